// monitor: every line the module sends, as it arrives, with a host time stamp.
#include "Commands.h"
#include "LineSplitter.h"
#include "ModuleLink.h"
#include "MonitorFormat.h"
#include "PortWait.h"
#include "SignalEvents.h"

#include <QFile>
#include <QFileInfo>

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
        QCommandLineOption("output", "Write to FILE instead of stdout, created or emptied once the module has "
                                     "answered the wake-up (with --pair-test: once its first line came); a file is "
                                     "left as it is when the module is absent or silent.",
                           "FILE"),
        QCommandLineOption("rejects", "Write the lines that are no CAN frames (kept out of the candump and csv logs, "
                                      "and of every format with --filter) to FILE: \"<time> <why>: <line>\". "
                                      "Without it they are only counted.",
                           "FILE"),
        QCommandLineOption("filter", "Keep only the frames that pass: ID:MASK (identifier & MASK == ID & MASK), "
                                     "ID~MASK (not equal), hexadecimal, as candump takes them (an ID of 8 digits "
                                     "is extended). Repeatable: a frame passes when any filter passes it.",
                           "ID:MASK"),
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
    if (name == QLatin1String("jsonl"))
        return MonitorFormat::Jsonl;
    return MonitorFormat::Candump;
}

int64_t NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Where the lines go: a file or stdout, written through at once. A file is
// opened (created or emptied) by Open, not before: a command that fails
// before the module has answered leaves it as it was.
class Sink {
public:
    // A file that could not be written is a usage error before anything
    // is sent, as it was when the file was opened at once.
    Sink(QString path, QByteArray header, const char *option)
        : FPath(std::move(path)), FHeader(std::move(header)), FOption(option)
    {
        if (FPath.isEmpty() || FPath == QLatin1String("-"))
            return;
        const QFileInfo file(FPath);
        const QByteArray checked = QFile::encodeName(file.exists() ? FPath : file.absolutePath());
        if (::access(checked.constData(), W_OK) != 0)
            throw CliError(kExitUsage, QStringLiteral("%1: cannot create \"%2\": %3").arg(QLatin1String(FOption), FPath, ErrnoText(errno)));
    }
    ~Sink()
    {
        if (FOwned)
            ::close(FFd);
    }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;

    bool Wanted() const { return !FPath.isEmpty(); }
    void Open()
    {
        if (FOpen)
            return;
        FOpen = true;
        if (FPath != QLatin1String("-")) {
            FFd = CreateOutputFile(FPath);
            if (FFd < 0)
                throw CliError(kExitUsage, QStringLiteral("%1: cannot create \"%2\": %3").arg(QLatin1String(FOption), FPath, ErrnoText(errno)));
            FOwned = true;
        }
        Write(FHeader);
    }
    void Write(const QByteArray &bytes)
    {
        Open();
        if (!WriteAll(FFd, bytes))
            throw CliError(kExitUsage, QStringLiteral("cannot write the output: %1").arg(ErrnoText(errno)));
    }

private:
    QString FPath; // "-": stdout
    QByteArray FHeader;
    const char *FOption;
    int FFd = STDOUT_FILENO;
    bool FOpen = false, FOwned = false;
};

struct Counts {
    uint64_t lines = 0, frames = 0; // lines seen (a cut line's pieces each count)
    uint64_t cutLines = 0;          // lines longer than kMaxLineBytes, taken in pieces
    uint64_t filteredOut = 0;       // frames no --filter passed
    uint64_t rejected = 0;          // lines kept out of the output as no frames
};

class Monitor {
public:
    Monitor(ModuleLink &link, Sink &sink, Sink &rejects, const MonitorStyle &style, uint64_t maxLines)
        : FLink(link), FSink(sink), FRejects(rejects), FStyle(style), FMaxLines(maxLines) {}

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
        FRejected.clear();
        FSplitter.Feed(bytes, [this, &stamp](const QByteArray &line, bool cut) {
            Format(line, stamp, cut);
            return !Done();
        });
        Flush();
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
        FRejected.clear();
        Format(rest, TimeStampText(NowUs()), cut);
        Flush();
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
        bool isFrame = false;
        const LineFate fate = AppendMonitorLine(FOut, FStyle, bytes, stamp, cut, isFrame);
        ++FCounts.lines;
        FCounts.frames += isFrame ? 1 : 0;
        FCounts.filteredOut += fate == LineFate::FilteredOut ? 1 : 0;
        if (fate == LineFate::Rejected) {
            ++FCounts.rejected;
            if (FRejects.Wanted())
                AppendRejectLine(FRejected, FStyle, bytes, stamp, cut);
        }
    }
    // The output file is opened with the first line even when every line
    // of this read was kept out of it (--pair-test: the module was heard).
    void Flush()
    {
        FSink.Write(FOut);
        if (!FRejected.isEmpty())
            FRejects.Write(FRejected);
    }

    ModuleLink &FLink;
    Sink &FSink, &FRejects;
    MonitorStyle FStyle;
    uint64_t FMaxLines;
    LineSplitter FSplitter;
    static constexpr int kReadChunk = 65536;
    QByteArray FBuffer;   // one read's bytes, reused
    QByteArray FOut;      // the output of one read, reused
    QByteArray FRejected; // the rejects file's lines of one read
    Counts FCounts;
};

QString Summary(const Counts &counts, const MonitorStyle &style, const QString &rejectsPath, const QString &why)
{
    QString text = QStringLiteral("monitor: %1 lines seen (%2 CAN frames, %3 other); %4 lines cut (longer than %5 bytes)")
                       .arg(counts.lines)
                       .arg(counts.frames)
                       .arg(counts.lines - counts.frames)
                       .arg(counts.cutLines)
                       .arg(kMaxLineBytes);
    if (!style.filters.isEmpty())
        text += QStringLiteral("; %1 frames filtered out").arg(counts.filteredOut);
    if (counts.rejected > 0)
        text += rejectsPath.isEmpty()
                    ? QStringLiteral("; %1 lines that are no frames left out (--rejects FILE keeps them)").arg(counts.rejected)
                    : QStringLiteral("; %1 lines that are no frames written to %2").arg(counts.rejected).arg(rejectsPath);
    return text + QStringLiteral("; ") + why;
}

MonitorStyle StyleOption(const CommandContext &context)
{
    MonitorStyle style;
    style.format = FormatOption(context);
    if (context.isSet("name"))
        style.interfaceName = context.value("name").toLocal8Bit();
    if (style.interfaceName.isEmpty() || style.interfaceName.contains(' ') || style.interfaceName.contains('#'))
        throw CliError(kExitUsage, "--name takes an interface name without blanks or \"#\"");
    for (const QString &text : context.values("filter")) {
        FrameFilter filter;
        if (!ParseFrameFilter(text, filter))
            throw CliError(kExitUsage, QStringLiteral("--filter takes ID:MASK or ID~MASK in hexadecimal (e.g. 123:7FF, "
                                                      "1ABCDEF0:1FFFFFFF, 100~700), not \"%1\"")
                                           .arg(text));
        style.filters.append(filter);
    }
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
    const QString output = context.isSet("output") && !context.value("output").isEmpty() ? context.value("output") : "-";
    Sink sink(output, MonitorHeader(style.format), "--output");
    const QString rejectsPath = context.value("rejects");
    Sink rejects(rejectsPath, {}, "--rejects");

    ModuleLink link(context.global);
    link.Open();
    style.checksummed = WakeUpUnlessPairTest(link, context, QStringLiteral("monitor"));
    // The module answered (or, for a pair test, is listened to): from here
    // the output is written, and every byte is taken as it comes.
    if (!context.isSet("pair-test"))
        sink.Open();
    link.Port().SetEndOfResponse(QString());
    SignalEvents stopSignals;
    Monitor monitor(link, sink, rejects, style, maxLines);
    WriteMessage(QStringLiteral("monitor: watching %1; Ctrl+C ends").arg(link.DeviceName()));
    QString why;
    const int status = Watch(link, monitor, stopSignals, durationS, why);
    monitor.Finish();
    WriteMessage(Summary(monitor.Seen(), style, rejectsPath, why));
    return status;
}

} // namespace

Command MonitorCommand()
{
    return {"monitor",
            "Write every line the module sends (operation mode, or --pair-test), as it arrives, with a host time "
            "stamp in microseconds: raw, candump -L log (frames only), CSV in python-can's columns (frames only), "
            "or JSON lines.",
            Options,
            {},
            Run,
            {"raw", "candump", "csv", "jsonl"}};
}

} // namespace cli
