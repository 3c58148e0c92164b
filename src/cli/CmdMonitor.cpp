// monitor: every line the module sends, as it arrives, with a host time stamp.
#include "Commands.h"
#include "LineSplitter.h"
#include "ModuleLink.h"
#include "MonitorFormat.h"
#include "PortWait.h"
#include "SignalEvents.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

QList<QCommandLineOption> Options()
{
    return {
        QCommandLineOption("name", "Interface name in candump lines (default can0).", "NAME"),
        QCommandLineOption("duration", "Stop after this many seconds.", "SECONDS"),
        QCommandLineOption("count", "Stop after this many lines.", "N"),
        QCommandLineOption("output", "Write to FILE instead of stdout (created or emptied).", "FILE"),
        NoWakeUpOption(),
    };
}

MonitorFormat FormatOption(const CommandContext &context)
{
    // The global parsing has checked the name against the command's formats.
    const QString name = context.global.formatName;
    if (name == QLatin1String("raw"))
        return MonitorFormat::Raw;
    if (name == QLatin1String("csv"))
        return MonitorFormat::Csv;
    return MonitorFormat::Candump;
}

int64_t NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Where the lines go: a file or stdout, written through at once.
class Sink {
public:
    explicit Sink(const QString &path)
    {
        if (path.isEmpty() || path == QLatin1String("-"))
            return;
        FFd = CreateOutputFile(path);
        if (FFd < 0)
            throw CliError(kExitUsage, QStringLiteral("--output: cannot create \"%1\": %2").arg(path, ErrnoText(errno)));
        FOwned = true;
    }
    ~Sink()
    {
        if (FOwned)
            ::close(FFd);
    }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    void Write(const QByteArray &bytes)
    {
        if (!WriteAll(FFd, bytes))
            throw CliError(kExitUsage, QStringLiteral("cannot write the output: %1").arg(ErrnoText(errno)));
    }

private:
    int FFd = STDOUT_FILENO;
    bool FOwned = false;
};

struct Counts {
    uint64_t lines = 0, frames = 0; // lines written (a cut line's pieces each count)
    uint64_t cutLines = 0;          // lines longer than kMaxLineBytes, written in pieces
};

class Monitor {
public:
    Monitor(ModuleLink &link, Sink &sink, const MonitorStyle &style, uint64_t maxLines)
        : FLink(link), FSink(sink), FStyle(style), FMaxLines(maxLines) {}

    // Reads what is waiting and writes its complete lines. False when done
    // (the count reached). `hungUp`: the port reported a hang-up or error.
    bool TakeInput(bool hungUp)
    {
        // Readable: one read takes what is there. A hang-up goes through the
        // component's full read, which tells data from a device gone away.
        QByteArray bytes;
        if (hungUp) {
            bytes = FLink.Port().ReadResponse();
        } else {
            FBuffer.resize(kReadChunk);
            FBuffer.resize(qsizetype(std::max<int64_t>(0, FLink.Port().ReadAvailable(FBuffer.data(), kReadChunk))));
            bytes = FBuffer;
        }
        if (bytes.isEmpty())
            return true;
        // Every line of one read arrived together: one time stamp, one write.
        const QByteArray stamp = TimeStampText(NowUs());
        FLink.Log().Read(bytes);
        FOut.clear();
        FSplitter.Feed(bytes, [this, &stamp](const QByteArray &line, bool cut) {
            Format(line, stamp, cut);
            return !Done();
        });
        FSink.Write(FOut);
        return !Done();
    }
    // Writes a line cut off at the end, so nothing is dropped silently.
    void Finish()
    {
        bool cut = false;
        const QByteArray rest = FSplitter.Rest(cut);
        if (rest.isEmpty() || Done())
            return;
        FOut.clear();
        Format(rest, TimeStampText(NowUs()), cut);
        FSink.Write(FOut);
    }
    bool Done() const { return FMaxLines > 0 && FCounts.lines >= FMaxLines; }
    Counts Seen() const
    {
        Counts counts = FCounts;
        counts.cutLines = FSplitter.CutLines();
        return counts;
    }

private:
    void Format(const QByteArray &bytes, const QByteArray &stamp, bool cut)
    {
        const bool isFrame = AppendMonitorLine(FOut, FStyle, bytes, stamp, cut);
        ++FCounts.lines;
        FCounts.frames += isFrame ? 1 : 0;
    }

    ModuleLink &FLink;
    Sink &FSink;
    MonitorStyle FStyle;
    uint64_t FMaxLines;
    LineSplitter FSplitter;
    static constexpr int kReadChunk = 65536;
    QByteArray FBuffer; // one read's bytes, reused
    QByteArray FOut;    // the output of one read, reused
    Counts FCounts;
};

QString Summary(const Counts &counts, const QString &why)
{
    return QStringLiteral("monitor: %1 lines seen (%2 CAN frames, %3 other); %4 lines cut (longer than %5 bytes); %6")
        .arg(counts.lines).arg(counts.frames).arg(counts.lines - counts.frames).arg(counts.cutLines)
        .arg(kMaxLineBytes).arg(why);
}

MonitorStyle StyleOption(const CommandContext &context)
{
    MonitorStyle style;
    style.format = FormatOption(context);
    if (context.isSet("name"))
        style.interfaceName = context.value("name").toLocal8Bit();
    if (style.interfaceName.isEmpty() || style.interfaceName.contains(' ') || style.interfaceName.contains('#'))
        throw CliError(kExitUsage, "--name takes an interface name without blanks or \"#\"");
    return style;
}

// Why watching ended; `why` says it for the summary.
int Watch(ModuleLink &link, Monitor &monitor, SignalEvents &stopSignals, int durationS, QString &why)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(durationS);
    for (;;) {
        int waitMs = -1;
        if (durationS > 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                why = QStringLiteral("duration over");
                return kExitDone;
            }
            waitMs = int(left);
        }
        const PortWaitResult woke = WaitForPortOrSignal(&link.Port(), stopSignals, waitMs);
        if (woke.stopSignal) {
            why = QStringLiteral("stopped by ") + SignalEvents::Name(stopSignals.Take());
            return kExitDone;
        }
        if (woke.portReady && !monitor.TakeInput(woke.portHungUp)) {
            why = QStringLiteral("count reached");
            return kExitDone;
        }
        if (link.Port().DeviceLost()) {
            why = QStringLiteral("the device went away");
            return kExitDeviceLost;
        }
    }
}

int Run(CommandContext &context)
{
    MonitorStyle style = StyleOption(context);
    const int durationS = context.isSet("duration") ? IntOption("--duration", context.value("duration"), 1, 31536000) : 0;
    const uint64_t maxLines = context.isSet("count") ? uint64_t(IntOption("--count", context.value("count"), 1, INT_MAX)) : 0;
    Sink sink(context.value("output"));

    ModuleLink link(context.global);
    link.Open();
    style.checksummed = WakeUpUnlessPairTest(link, context, QStringLiteral("monitor"));
    // From here every byte is taken as it comes, not as replies.
    link.Port().SetEndOfResponse(QString());
    SignalEvents stopSignals;
    Monitor monitor(link, sink, style, maxLines);
    sink.Write(MonitorHeader(style.format));
    WriteMessage(QStringLiteral("monitor: watching %1; Ctrl+C ends").arg(link.DeviceName()));
    QString why;
    const int status = Watch(link, monitor, stopSignals, durationS, why);
    monitor.Finish();
    WriteMessage(Summary(monitor.Seen(), why));
    return status;
}

} // namespace

Command MonitorCommand()
{
    return {"monitor",
            "Write every line the module sends (operation mode, or --pair-test), as it arrives, with a host time "
            "stamp in microseconds: raw, candump -L log, or CSV.",
            Options, {}, Run, {"raw", "candump", "csv"}};
}

} // namespace cli
