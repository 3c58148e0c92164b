// bridge: the module as a SocketCAN interface. One poll loop over the serial
// port and a CAN_RAW socket: frames from the bus wait in a bounded queue for
// the slower serial line; lines from the module go straight to the bus.
#include "BridgeCore.h"
#include "Commands.h"
#include "ModuleLink.h"
#include "SignalEvents.h"

#include <cerrno>
#include <csignal>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sock_diag.h>

#include <linux/can/raw.h>

namespace cli {

namespace {

constexpr int kDefaultQueueLines = 256;
// Bytes taken from the queue for the port at a time.
constexpr qsizetype kWriteBatchBytes = 256;
// Frames read from the bus per wake-up, so that the port gets its turn.
constexpr int kBusReadBatch = 64;

QList<QCommandLineOption> Options()
{
    return {
        QCommandLineOption("can", "The SocketCAN interface, e.g. vcan0 or can0 (required; the bridge creates none).",
                           "IFACE"),
        QCommandLineOption("queue", QStringLiteral("Frames waiting for the serial line at most (default %1); "
                                                   "more are dropped and counted.")
                                        .arg(kDefaultQueueLines),
                           "FRAMES"),
    };
}

// A raw CAN socket bound to one interface; error frames and CAN FD frames
// are taken in so that they can be counted.
class CanSocket {
public:
    explicit CanSocket(const QString &name) : FName(name)
    {
        const QByteArray ifname = name.toLocal8Bit();
        if (ifname.isEmpty() || ifname.size() >= IFNAMSIZ)
            throw CliError(kExitUsage, QStringLiteral("--can: \"%1\" is not an interface name").arg(name));
        const unsigned index = if_nametoindex(ifname.constData());
        if (index == 0)
            throw CliError(kExitUsage, QStringLiteral("--can: there is no interface \"%1\" (create one with "
                                                      "\"ip link add dev %1 type vcan\")")
                                           .arg(name));
        FFd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
        if (FFd < 0)
            throw CliError(kExitUsage, QStringLiteral("cannot open a CAN socket: %1 (is the can-raw module loaded?)")
                                           .arg(ErrnoText(errno)));
        const int on = 1;
        const can_err_mask_t errors = CAN_ERR_MASK;
        setsockopt(FFd, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof on);
        setsockopt(FFd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = int(index);
        if (::bind(FFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(FFd);
            throw CliError(kExitUsage, QStringLiteral("--can: cannot use \"%1\": %2 (not a CAN interface?)")
                                           .arg(name, ErrnoText(error)));
        }
    }
    ~CanSocket() { ::close(FFd); }
    CanSocket(const CanSocket &) = delete;
    CanSocket &operator=(const CanSocket &) = delete;

    int Fd() const { return FFd; }

    // Reads one frame; 0 when none waits. The interface going away or down
    // ends the bridge.
    size_t Read(canfd_frame &frame)
    {
        const ssize_t got = ::read(FFd, &frame, sizeof frame);
        if (got >= 0)
            return size_t(got);
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            Gone(errno);
        return 0;
    }

    // Frames the kernel dropped because the socket's receive buffer was full.
    uint64_t KernelDrops() const
    {
        uint32_t info[SK_MEMINFO_VARS]{};
        socklen_t size = sizeof info;
        if (getsockopt(FFd, SOL_SOCKET, SO_MEMINFO, info, &size) != 0)
            return 0;
        return info[SK_MEMINFO_DROPS];
    }

    // False when the bus's queue is full (the frame is not sent).
    bool Write(const can_frame &frame)
    {
        for (;;) {
            if (::write(FFd, &frame, sizeof frame) == ssize_t(sizeof frame))
                return true;
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)
                return false;
            Gone(errno);
        }
    }

    // A pending socket error (the interface went down or away) ends it.
    void CheckError()
    {
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0)
            Gone(error);
    }

private:
    [[noreturn]] void Gone(int error) const
    {
        // Deleting an interface takes it down first: tell the two apart.
        const bool exists = if_nametoindex(FName.toLocal8Bit().constData()) != 0;
        const QString what = exists ? QStringLiteral("is down") : QStringLiteral("went away");
        throw CliError(kExitRefused, QStringLiteral("the CAN interface %1 %2 (%3)").arg(FName, what, ErrnoText(error)));
    }

    QString FName;
    int FFd = -1;
};

class Bridge {
public:
    Bridge(ModuleLink &link, CanSocket &bus, bool checksummed, size_t queueLines)
        : FLink(link), FBus(bus), FChecksummed(checksummed), FQueue(queueLines) {}

    // Runs until a signal ends it; device or interface loss throw.
    int Run(SignalEvents &events)
    {
        for (;;) {
            const bool toSend = !FQueue.Empty() || !FSending.isEmpty();
            pollfd fds[3] = {{FLink.Port().Handle(), short(POLLIN | (toSend ? POLLOUT : 0)), 0},
                             {FBus.Fd(), POLLIN, 0},
                             {events.Fd(), POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0 && errno != EINTR)
                throw CliError(kExitDeviceLost, "waiting for the port failed: " + ErrnoText(errno));
            if ((fds[2].revents & POLLIN) && HandleSignal(events.Take()))
                return Finish(QStringLiteral("stopped"), kExitDone);
            if (fds[1].revents & POLLERR)
                FBus.CheckError();
            if (fds[1].revents & POLLIN)
                TakeFromBus();
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
                TakeFromModule();
            if (FLink.Port().DeviceLost())
                return Finish(QStringLiteral("the device %1 went away").arg(FLink.DeviceName()), kExitDeviceLost);
            if (fds[0].revents & POLLOUT)
                SendQueued();
        }
    }

    // The counters on stderr (at exit, and on SIGUSR1).
    void Report(const QString &why)
    {
        FCounters.droppedSocket = FBus.KernelDrops();
        WriteMessage(QStringLiteral("bridge: %1; %2").arg(CountersText(FCounters), why));
    }

    int Finish(const QString &why, int status)
    {
        FCounters.unsent = FQueue.Size() + FSendingLines;
        Report(why);
        return status;
    }

    // Called when an exception ends the bridge.
    void ReportEnd(const QString &why) { Finish(why, 0); }

private:
    // True when the signal ends the bridge.
    bool HandleSignal(int signal)
    {
        if (signal != SIGUSR1)
            return signal != 0;
        Report(QStringLiteral("running"));
        return false;
    }

    void TakeFromBus()
    {
        for (int i = 0; i < kBusReadBatch; ++i) {
            canfd_frame frame{};
            const size_t got = FBus.Read(frame);
            if (got == 0)
                return;
            switch (ClassifyBusFrame(frame, got)) {
            case BusFrameKind::Frame:
                Queue(reinterpret_cast<const can_frame &>(frame));
                break;
            case BusFrameKind::Error:
                ++FCounters.errorFrames;
                Note(QStringLiteral("error frame %1 not forwarded").arg(frame.can_id & CAN_ERR_MASK, 8, 16, QChar('0')));
                break;
            case BusFrameKind::Fd:
                ++FCounters.fdFrames;
                Note(QStringLiteral("CAN FD frame %1 not forwarded").arg(frame.can_id & CAN_EFF_MASK, 0, 16));
                break;
            case BusFrameKind::Malformed:
                break;
            }
        }
    }

    void Queue(const can_frame &frame)
    {
        if (!FQueue.Push(LineForBusFrame(frame, FChecksummed)))
            ++FCounters.droppedQueue;
    }

    // Writes queued lines as far as the port takes them without waiting (the
    // component's write waits for the driver); the rest goes on the next
    // POLLOUT. A line counts as sent once its last byte is out.
    void SendQueued()
    {
        if (FSending.isEmpty()) {
            FSending = FQueue.TakeFront(kWriteBatchBytes, FSendingLines);
            FLink.Log().Written(FSending);
        }
        const ssize_t put = ::write(FLink.Port().Handle(), FSending.constData(), size_t(FSending.size()));
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            throw CliError(kExitDeviceLost, QStringLiteral("the device %1 went away (%2)")
                                                .arg(FLink.DeviceName(), ErrnoText(errno)));
        if (put <= 0)
            return;
        FSending.remove(0, put);
        if (FSending.isEmpty()) {
            FCounters.toSerial += FSendingLines;
            FSendingLines = 0;
        }
    }

    void TakeFromModule()
    {
        const QByteArray bytes = FLink.Port().ReadResponse();
        if (bytes.isEmpty())
            return;
        FLink.Log().Read(bytes);
        for (const QByteArray &line : FReader.Feed(bytes, FCounters)) {
            const uint64_t badChecksums = FCounters.badChecksums;
            const std::optional<can_frame> frame = BusFrameForLine(line, FChecksummed, FCounters);
            if (!frame) {
                Note(QStringLiteral("%1 not forwarded: \"%2\"")
                         .arg(FCounters.badChecksums != badChecksums ? "bad checksum," : "not a CAN frame,",
                              QString::fromLatin1(line)));
                continue;
            }
            if (FBus.Write(*frame))
                ++FCounters.toBus;
            else
                ++FCounters.droppedBus;
        }
    }

    void Note(const QString &text) const { FLink.Log().Note(text); }

    ModuleLink &FLink;
    CanSocket &FBus;
    bool FChecksummed;
    LineQueue FQueue;
    QByteArray FSending;      // taken from the queue, not yet all written
    size_t FSendingLines = 0; // the lines in FSending
    BridgeCounters FCounters;
    ModuleLineReader FReader;
};

int Run(CommandContext &context)
{
    if (!context.isSet("can"))
        throw CliError(kExitUsage, QStringLiteral("bridge needs --can IFACE"));
    const int queueLines = context.isSet("queue")
                               ? IntOption("--queue", context.value("queue"), 1, 1000000)
                               : kDefaultQueueLines;
    CanSocket bus(context.value("can"));

    ModuleLink link(context.global);
    link.Open();
    const bool checksummed = WakeUpForOperation(link, QStringLiteral("bridge"));
    link.Port().SetEndOfResponse(QString()); // from here bytes are taken as they come
    SignalEvents events({SIGINT, SIGTERM, SIGHUP, SIGUSR1});
    WriteMessage(QStringLiteral("bridge: %1 <-> %2, lines %3 checksum; SIGUSR1 shows the counters")
                     .arg(link.DeviceName(), context.value("can"), checksummed ? "with" : "without"));
    Bridge bridge(link, bus, checksummed, size_t(queueLines));
    try {
        return bridge.Run(events);
    } catch (const CliError &) {
        bridge.ReportEnd(QStringLiteral("ended"));
        throw;
    }
}

} // namespace

Command BridgeCommand()
{
    return {"bridge",
            "Bridge the module (operation mode) and a SocketCAN interface both ways: frames from --can go to the "
            "module as CAN message lines, lines from the module go to --can as frames. Counters at the end and on "
            "SIGUSR1.",
            Options,
            {},
            Run};
}

} // namespace cli
