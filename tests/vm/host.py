#!/usr/bin/env python3
"""Host side of the VM rig: runs QEMU, keeps a simulator on a pseudo-terminal
behind each guest serial port, and answers the guest's requests on the
console ("@@ REQUEST ARGS"), e.g. to restart a simulator with other options
or to pull the USB adapter. Prints the guest's "ok"/"FAIL" lines and exits 0
only when at least one check ran and none failed."""
import argparse
import json
import os
import re
import select
import shlex
import signal
import socket
import subprocess
import sys
import threading
import time
import tty

BOOT_TIMEOUT_S = 90
# A KVM that does not boot the guest in this time is taken as unusable
# (seen on nested hosts): the rig starts again under emulation.
KVM_BOOT_TIMEOUT_S = 15
REQUEST_TIMEOUT_S = 60


def log(text):
    print(f"vm: {text}", file=sys.stderr, flush=True)


class Simulator:
    """veltaro-sim with its log of received lines."""

    def __init__(self, program, args):
        self.proc = subprocess.Popen([program, *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = []
        self.lock = threading.Lock()
        self.device = None
        head = self.proc.stdout.readline()
        match = re.search(r"device (\S+),", head)
        if not match:
            raise RuntimeError(f"simulator did not start: {head.strip()} {self.proc.stdout.read()}")
        self.device = match.group(1)
        threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        for line in self.proc.stdout:
            match = re.match(r"\[\s*[\d.]+\] <- (.*?)(  -> .*)?$", line.rstrip("\n"))
            if match:
                with self.lock:
                    self.lines.append(match.group(1))

    def received(self):
        with self.lock:
            return list(self.lines)

    def clear(self):
        with self.lock:
            self.lines.clear()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class ScriptedModule:
    """A module played by the host on a pseudo-terminal, for what the
    simulator cannot be asked to do from outside: it answers the wake-up
    (checksummed only, with `checksum`) with the reply cut into pieces of
    `piece_size` bytes sent `gap_ms` apart, and writes lines on request."""

    def __init__(self, piece_size=64, gap_ms=0, checksum=False):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.piece_size, self.gap, self.checksum = piece_size, gap_ms / 1000.0, checksum
        self.lines = []
        self.running = True
        self.write_lock = threading.Lock()
        threading.Thread(target=self._answer, daemon=True).start()

    @staticmethod
    def with_checksum(text):
        return text + b"%02X" % (sum(text) & 0xFF)

    def reply_to(self, line):
        if line == b"#A" and self.checksum:
            return b"?A\r"
        if line in (b"#A", b"#A64"):
            return self.with_checksum(b"!R3.00") + b"\r"
        return b""

    def _answer(self):
        pending = b""
        while self.running:
            try:
                pending += os.read(self.master, 4096)
            except OSError:
                return
            while b"\r" in pending:
                line, pending = pending.split(b"\r", 1)
                self.lines.append(line.decode(errors="replace") + "\\r")
                reply = self.reply_to(line)
                for i in range(0, len(reply), self.piece_size):
                    self.write(reply[i:i + self.piece_size])
                    time.sleep(self.gap)

    def write(self, data):
        with self.write_lock:
            os.write(self.master, data)

    def flood(self, bytes_per_second, seconds):
        """Numbered 22-byte frame lines ("t1238DEADBEEF" + 8-digit number),
        paced at `bytes_per_second`, from a thread; returns at once."""
        self.flooded = 0

        def send():
            started = time.monotonic()
            while self.running and time.monotonic() - started < seconds:
                due = int((time.monotonic() - started) * bytes_per_second / 22)
                batch = b"".join(b"t1238DEADBEEF%08X\r" % (n & 0xFFFFFFFF) for n in range(self.flooded, due))
                if batch:
                    self.write(batch)
                    self.flooded = due
                time.sleep(0.001)
        threading.Thread(target=send, daemon=True).start()

    def received(self):
        return list(self.lines)

    def clear(self):
        self.lines.clear()

    def stop(self):
        self.running = False
        os.close(self.slave)
        os.close(self.master)


class Qmp:
    def __init__(self, path):
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.file = self.sock.makefile("rw")
        self.file.readline()  # greeting
        self.execute("qmp_capabilities")

    def execute(self, command, **arguments):
        self.file.write(json.dumps({"execute": command, "arguments": arguments}) + "\n")
        self.file.flush()
        while True:
            reply = json.loads(self.file.readline())
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError(f"{command}: {reply['error'].get('desc')}")

    def hmp(self, command_line):
        out = self.execute("human-monitor-command", **{"command-line": command_line})
        if out.strip():
            raise RuntimeError(f"{command_line}: {out.strip()}")


class Rig:
    def __init__(self, opts):
        self.opts = opts
        self.sims = {}
        self.usb_generation = 0
        self.results = []
        self.qemu = None
        # Software emulation unless asked for KVM (VM_ACCEL=kvm): the build
        # machines offer a /dev/kvm that does not boot the guest.
        self.use_kvm = os.environ.get("VM_ACCEL") == "kvm" and os.access("/dev/kvm", os.R_OK | os.W_OK)

    # The guest's ports: "s1" is the second 8250 port (ttyS1), "u0" the
    # emulated FTDI adapter (ttyUSB0).
    def start(self):
        self.sims["s1"] = Simulator(self.opts.sim, ["--mode", "operation"])
        self.sims["u0"] = Simulator(self.opts.sim, ["--mode", "operation"])
        qmp_path = os.path.join(self.opts.work, "qmp.sock")
        accel = ["-accel", "kvm", "-cpu", "host"] if self.use_kvm else ["-accel", "tcg"]
        log("accelerator " + accel[1])
        cmd = ["qemu-system-x86_64", *accel, "-m", "512", "-smp", "1", "-nodefaults", "-no-reboot",
               "-display", "none", "-kernel", self.opts.kernel, "-initrd", self.opts.initrd,
               "-append", "console=ttyS0 quiet loglevel=3 panic=-1"
               + (f" veltaro.only={self.opts.only}" if self.opts.only else "")
               + f" veltaro.run={self.opts.run}",
               "-chardev", "stdio,id=con,signal=off", "-serial", "chardev:con",
               "-chardev", f"serial,id=s1,path={self.sims['s1'].device}", "-serial", "chardev:s1",
               "-device", "qemu-xhci,id=xhci",
               "-chardev", f"serial,id=u0c0,path={self.sims['u0'].device}",
               "-device", "usb-serial,id=u0,chardev=u0c0,bus=xhci.0",
               "-qmp", f"unix:{qmp_path},server=on,wait=off"]
        self.qemu = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.qmp = Qmp(qmp_path)
        self.qmp_lock = threading.Lock()

    def reply(self, text, lines=()):
        out = "".join(f"@@line {line}\n" for line in lines) + f"@@done {text}\n"
        self.qemu.stdin.write(out.encode())
        self.qemu.stdin.flush()

    # Requests from the guest -------------------------------------------------
    def request(self, words):
        what, port, args = words[0], words[1] if len(words) > 1 else "", words[2:]
        if what == "sim":
            self.replace_module(port, Simulator(self.opts.sim, args))
            self.reply(self.sims[port].device)
        elif what == "pieces":
            self.replace_module(port, ScriptedModule(int(args[0]), int(args[1])))
            self.reply(self.sims[port].device)
        elif what == "scripted":
            self.replace_module(port, ScriptedModule(checksum="checksum" in args))
            self.reply(self.sims[port].device)
        elif what == "flood":
            self.sims[port].flood(float(args[0]), float(args[1]))
            self.reply("flooding")
        elif what == "flooded":
            self.reply(str(self.sims[port].flooded))
        elif what == "emit":
            # Each argument a line; "+" stands for its checksum.
            for text in args:
                line = text.encode()
                if line.endswith(b"+"):
                    line = ScriptedModule.with_checksum(line[:-1])
                self.sims[port].write(line + b"\r")
            self.reply("emitted")
        elif what == "received":
            self.reply(str(len(self.sims[port].received())), self.sims[port].received())
        elif what == "count":
            self.reply(str(len(self.sims[port].received())))
        elif what in ("pause", "resume"):
            # A module that stops reading: the serial line backs up.
            os.kill(self.sims[port].proc.pid, signal.SIGSTOP if what == "pause" else signal.SIGCONT)
            self.reply(what)
        elif what == "clear":
            self.sims[port].clear()
            self.reply("cleared")
        elif what == "unplug":
            self.qmp.execute("device_del", id=port)
            self.reply("unplugged")
        elif what == "unplug-later":
            self.reply("will unplug")
            threading.Timer(int(args[0]) / 1000.0, self.qmp_unplug_later, [port]).start()
        elif what == "plug":
            self.plug_usb(port)
            self.reply("plugged")
        else:
            self.reply(f"error unknown request {what}")

    def qmp_unplug_later(self, port):
        with self.qmp_lock:
            self.qmp.execute("device_del", id=port)

    def replace_module(self, port, sim):
        old = self.sims.pop(port, None)
        self.sims[port] = sim
        if port.startswith("s"):
            self.qmp.hmp(f"chardev-change {port} serial,path={sim.device}")
        else:
            # The USB adapter does not take a new character device while
            # plugged: pull it and plug a new one wired to the new simulator.
            self.unplug_usb(port)
            self.plug_usb(port)
        if old:
            old.stop()

    def unplug_usb(self, port):
        try:
            self.qmp.execute("device_del", id=port)
        except RuntimeError:
            pass  # already pulled
        deadline = time.monotonic() + 10
        while any(d.get("name") == port for d in self.usb_devices()):
            if time.monotonic() > deadline:
                raise RuntimeError(f"{port} did not go away")
            time.sleep(0.02)

    def usb_devices(self):
        return self.qmp.execute("qom-list", path="/machine/peripheral")

    def plug_usb(self, port):
        try:
            self.qmp.execute("chardev-remove", id=f"{port}c{self.usb_generation}")
        except RuntimeError:
            pass  # still held by a device QEMU has not let go of yet
        self.usb_generation += 1
        chardev = f"{port}c{self.usb_generation}"
        self.qmp.execute("chardev-add", id=chardev,
                         backend={"type": "serial", "data": {"device": self.sims[port].device}})
        self.qmp.execute("device_add", driver="usb-serial", id=port, chardev=chardev, bus="xhci.0")

    # Main loop ---------------------------------------------------------------
    def run(self):
        started = time.monotonic()
        buffer = b""
        booted = False
        deadline = started + (KVM_BOOT_TIMEOUT_S if self.use_kvm else BOOT_TIMEOUT_S)
        while True:
            timeout = deadline - time.monotonic()
            if timeout <= 0:
                if self.use_kvm and not booted:
                    log("no boot under KVM; starting again under emulation")
                    self.stop()
                    self.use_kvm = False
                    self.start()
                    return self.run()
                log("timed out waiting for the guest" + (" to boot" if not booted else ""))
                return False
            ready, _, _ = select.select([self.qemu.stdout], [], [], timeout)
            if not ready:
                continue
            chunk = os.read(self.qemu.stdout.fileno(), 65536)
            if not chunk:
                log("QEMU ended")
                return self.summary(started, ended=False)
            buffer += chunk
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                line = raw.decode(errors="replace").rstrip("\r")
                if self.opts.verbose:
                    log("console: " + line)
                if line.startswith("@@booted"):
                    booted = True
                    log(f"guest booted in {time.monotonic() - started:.1f} s")
                elif line.startswith("@@end"):
                    return self.summary(started, ended=True)
                elif line.startswith("@@log "):
                    log(line[6:])
                elif line.startswith("@@out "):
                    print(line[6:], flush=True)
                elif line.startswith("@@ "):
                    try:
                        with self.qmp_lock:
                            self.request(shlex.split(line[3:]))
                    except Exception as error:  # the guest must hear back
                        log(f"request {line[3:]!r} failed: {error}")
                        self.reply(f"error {error}")
                elif line.startswith("ok ") or line.startswith("FAIL "):
                    print(line, flush=True)
                    self.results.append(line)
                deadline = time.monotonic() + (REQUEST_TIMEOUT_S if booted else BOOT_TIMEOUT_S)

    def summary(self, started, ended):
        failed = [r for r in self.results if r.startswith("FAIL")]
        log(f"{len(self.results)} checks, {len(failed)} failed, {time.monotonic() - started:.1f} s in the VM")
        return ended and (self.results or self.opts.run != "checks") and not failed

    def stop(self):
        if self.qemu and self.qemu.poll() is None:
            self.qemu.kill()
            self.qemu.wait()
        for sim in self.sims.values():
            sim.stop()
        self.sims.clear()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--only", default="")
    parser.add_argument("--run", default="checks", help="the guest script under /checks to run")
    parser.add_argument("--verbose", action="store_true", default=bool(os.environ.get("VM_VERBOSE")))
    opts = parser.parse_args()
    rig = Rig(opts)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        rig.start()
        ok = rig.run()
    finally:
        rig.stop()
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
