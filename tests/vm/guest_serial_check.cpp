// The serial component on a real driver, run inside the VM against the
// simulator on the host:  guest_serial_check DEVICE DRIVER HOSTPORT
// Prints "ok DRIVER.check" or "FAIL DRIVER.check: why" per check. Asks the
// host for a differently configured module over the console ("@@ ...",
// answered by "@@done ..."); see tests/vm/host.py.
#include "QCCom32.h"
#include "SerialLineRate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <linux/serial.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

QString Device;
std::string Driver;
std::string HostPort;
int Failures = 0;

void Report(const std::string &check, bool passed, const std::string &why = {})
{
    if (passed) {
        std::printf("ok %s.%s\n", Driver.c_str(), check.c_str());
    } else {
        ++Failures;
        std::printf("FAIL %s.%s: %s\n", Driver.c_str(), check.c_str(), why.c_str());
    }
    std::fflush(stdout);
}

// Asks the host and returns its answer (the text after "@@done ").
std::string AskHost(const std::string &request)
{
    std::printf("@@ %s\n", request.c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("@@done", 0) == 0)
            return line.size() > 7 ? line.substr(7) : std::string();
    }
    return "error console closed";
}

// The USB device number behind a ttyUSB device; empty while there is none.
QByteArray UsbDeviceNumber()
{
    const QString tty = "/sys/class/tty/" + QFileInfo(Device).fileName() + "/device/../../devnum";
    QFile file(tty);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Asks the host for something that may plug a new adapter in, and waits
// until the guest has the new one: a new USB device number with its node,
// unchanged for 300 ms (a quick unplug and plug can make the hub driver
// enumerate the new device twice).
std::string AskHostAndWaitForAdapter(const std::string &request)
{
    const QByteArray before = UsbDeviceNumber();
    const std::string answer = AskHost(request);
    if (HostPort[0] != 'u')
        return answer;
    QElapsedTimer clock, steady;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < 10000) {
        const QByteArray now = QFileInfo::exists(Device) ? UsbDeviceNumber() : QByteArray();
        if (now.isEmpty() || now == before || now != seen) {
            seen = now;
            steady.start();
        } else if (steady.elapsed() >= 300) {
            break;
        }
        ::usleep(20000);
    }
    return answer;
}

// A module with these simulator options behind the port.
void UseModule(const std::string &options)
{
    AskHostAndWaitForAdapter("sim " + HostPort + " " + options);
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Printable(const QByteArray &bytes)
{
    std::string out;
    for (char c : bytes)
        out += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

// A port on Device with a carriage return as the end of a reply.
struct Port {
    TQCCom32 com;
    explicit Port(int32_t baud = 115200, uint32_t responseMs = 1000)
    {
        com.SetShowErrors(false);
        com.SetDevicePath(Device);
        com.SetBaud(baud);
        com.SetEndOfResponse("#13");
        com.SetResponseTime(responseMs);
    }
};

// The module's wake-up reply in operation mode: "!R3.00", checksum, CR.
bool IsWakeUpReply(const QByteArray &reply)
{
    return reply.size() == 9 && reply.startsWith("!R3.00") && reply.endsWith('\r');
}

void CheckRawMode()
{
    Port port;
    if (!port.com.Open())
        return Report("raw_mode", false, OpenFailureText(port.com.LastOpenError()).toStdString());
    termios t{};
    if (tcgetattr(port.com.Handle(), &t) != 0)
        return Report("raw_mode", false, std::strerror(errno));
    std::string why;
    if (t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN))
        why += " local modes left on;";
    if (t.c_oflag & OPOST)
        why += " output processing on;";
    if (t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK | BRKINT))
        why += " input translation on;";
    if ((t.c_cflag & CSIZE) != CS8 || (t.c_cflag & (PARENB | CSTOPB | CRTSCTS)))
        why += " not 8N1 without flow control;";
    if (!(t.c_cflag & CREAD) || !(t.c_cflag & CLOCAL))
        why += " receiver off or modem control on;";
    if (t.c_cc[VMIN] != 0 || t.c_cc[VTIME] != 0)
        why += " reads may wait;";
    Report("raw_mode", why.empty(), why);
}

// The rates checked, each with the standard termios constant that tools
// reading the port's settings see.
const struct {
    int32_t rate;
    speed_t constant;
} kRates[] = {
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {921600, B921600},
};

// Highest rate the driver's clock gives (16 clocks a bit on a UART).
int64_t DriverMaxRate(int fd)
{
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0 || info.baud_base <= 0)
        return INT32_MAX;
    return info.baud_base;
}

// Each rate is read back through both interfaces (what other tools see) and
// carries a wake-up exchange. A rate above what the driver's clock allows
// must not stop the port from opening, and the port then tells the rate it
// really runs at.
void CheckRates()
{
    for (const auto &[rate, constant] : kRates) {
        const std::string check = "rate_" + std::to_string(rate);
        Port port(rate);
        if (!port.com.Open()) {
            Report(check, false, OpenFailureText(port.com.LastOpenError()).toStdString());
            continue;
        }
        const int fd = port.com.Handle();
        termios t{};
        tcgetattr(fd, &t);
        const int32_t readBack = LineRate(fd);
        const bool driverCan = rate <= DriverMaxRate(fd);
        port.com.WriteString("#A\r");
        const QByteArray reply = port.com.ReadResponse();
        std::string why;
        if (driverCan && readBack != rate)
            why += " termios2 reads back " + std::to_string(readBack) + ";";
        if (driverCan && cfgetospeed(&t) != constant)
            why += " the standard constant is not set (tools reading termios see another rate);";
        if (!driverCan && (readBack == rate || readBack <= 0))
            why += " the driver cannot run at this rate but reads back " + std::to_string(readBack) + ";";
        if (!IsWakeUpReply(reply))
            why += " no wake-up reply (" + Printable(reply) + ");";
        if (!driverCan && why.empty())
            std::printf("@@log %s: %d bit/s is above the driver's clock; the port runs at %d\n", Driver.c_str(),
                        rate, readBack);
        Report(check, why.empty(), why);
    }
}

void CheckExclusiveOpen()
{
    Port first, second;
    if (!first.com.Open())
        return Report("exclusive_open", false, "first open failed");
    const bool secondOpened = second.com.Open();
    const bool inUse = second.com.LastOpenError().Reason == TOpenFailure::InUse;
    first.com.Close();
    const bool afterClose = second.com.Open();
    Report("exclusive_open", !secondOpened && inUse && afterClose,
           secondOpened ? "a second opener got the port" : !inUse ? "the refusal does not say in use"
                                                                  : "not free again after close");
}

void CheckInCount()
{
    Port port;
    port.com.Open();
    const int32_t before = port.com.InCount();
    port.com.WriteString("#A\r");
    QElapsedTimer clock;
    clock.start();
    while (port.com.InCount() < 9 && clock.elapsed() < 3000)
        ::usleep(5000);
    const int32_t waiting = port.com.InCount();
    const QByteArray reply = port.com.ReadResponse();
    const int32_t after = port.com.InCount();
    Report("in_count", before == 0 && waiting == 9 && IsWakeUpReply(reply) && after == 0,
           "before " + std::to_string(before) + ", with the reply waiting " + std::to_string(waiting) + ", after "
               + std::to_string(after));
}

// The host answers each line with a wake-up reply cut into 3-byte pieces
// 60 ms apart: one ReadResponse returns it whole.
void CheckReplyInPieces()
{
    AskHostAndWaitForAdapter("pieces " + HostPort + " 3 60");
    Port port(115200, 2000);
    port.com.Open();
    QElapsedTimer clock;
    clock.start();
    port.com.WriteString("#A\r");
    const QByteArray reply = port.com.ReadResponse();
    const qint64 ms = clock.elapsed();
    Report("reply_in_pieces", IsWakeUpReply(reply) && ms >= 100 && ms < 1500,
           "got \"" + Printable(reply) + "\" after " + std::to_string(ms) + " ms");
}

// A silent module: ReadResponse gives up after the response time, not
// before, not much later, and reports the timeout once.
void CheckResponseTimeWait()
{
    UseModule("--mode operation --silent");
    Port port(115200, 400);
    port.com.Open();
    int timeouts = 0;
    port.com.OnTimeout = [&](TQCCom32 *) { ++timeouts; };
    QElapsedTimer clock;
    clock.start();
    port.com.WriteString("#A\r");
    const QByteArray reply = port.com.ReadResponse();
    const qint64 ms = clock.elapsed();
    Report("response_time_wait", reply.isEmpty() && port.com.TimedOut() && timeouts == 1 && ms >= 400 && ms < 1000,
           std::to_string(ms) + " ms, " + std::to_string(timeouts) + " timeouts, reply \"" + Printable(reply) + "\"");
}

// The adapter is pulled while a reply is awaited: the wait ends soon after,
// the loss is seen once and stays, nothing spins, no timeout is reported.
void CheckUnplug()
{
    UseModule("--mode operation --silent");
    Port port(115200, 5000);
    if (!port.com.Open()) {
        // What the guest's kernel saw of the adapter, for the rig's log.
        std::system("ls /dev/ttyUSB* 2>&1 | sed 's/^/@@log /'; dmesg | tail -15 | sed 's/^/@@log /'");
        return Report("unplug", false, OpenFailureText(port.com.LastOpenError()).toStdString());
    }
    int timeouts = 0;
    port.com.OnTimeout = [&](TQCCom32 *) { ++timeouts; };
    AskHost("unplug-later " + HostPort + " 500");
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = CpuSeconds();
    port.com.WriteString("#A\r");
    const QByteArray reply = port.com.ReadResponse();
    const qint64 ms = clock.elapsed();
    const double cpu = CpuSeconds() - cpuBefore;
    const bool lost = port.com.DeviceLost();
    clock.restart();
    const bool writeRefused = !port.com.WriteString("#A\r");
    const QByteArray again = port.com.ReadResponse();
    const qint64 againMs = clock.elapsed();
    char numbers[200];
    std::snprintf(numbers, sizeof numbers, "wait %lld ms, cpu %.3f s, lost %d, timeouts %d, next read %lld ms",
                  (long long)ms, cpu, lost, timeouts, (long long)againMs);
    Report("unplug", lost && ms < 3000 && cpu < 0.2 * ms / 1000.0 + 0.05 && timeouts == 0 && writeRefused && again.isEmpty() && againMs < 50 && port.com.DeviceLost(),
           numbers);
    port.com.Close();
    Report("unplug_close_clears", !port.com.DeviceLost() && !port.com.Open(), "lost state kept or device still there");
    AskHostAndWaitForAdapter("plug " + HostPort);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DEVICE DRIVER HOSTPORT\n", argv[0]);
        return 2;
    }
    Device = QString::fromLocal8Bit(argv[1]);
    Driver = argv[2];
    HostPort = argv[3];
    const bool pluggable = HostPort[0] == 'u';

    UseModule("--mode operation");
    CheckRawMode();
    CheckRates();
    CheckExclusiveOpen();
    CheckInCount();
    CheckReplyInPieces();
    CheckResponseTimeWait();
    if (pluggable)
        CheckUnplug();
    return Failures == 0 ? 0 : 1;
}
