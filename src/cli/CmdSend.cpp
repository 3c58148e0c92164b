// send: a CAN message line or free text to a module in operation mode.
#include "CanMessage.h"
#include "Commands.h"
#include "ConversionError.h"
#include "FrameSyntax.h"
#include "HexText.h"
#include "ModuleLink.h"
#include "PortWait.h"
#include "SignalEvents.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace cli {

namespace {

QList<QCommandLineOption> Options()
{
    return {
        QCommandLineOption("id", "Identifier, hexadecimal: 1 to 3 digits (standard), 1 to 8 with --ext.", "HEX"),
        QCommandLineOption("ext", "Extended identifier (29 bits): an \"e\"/\"E\" line."),
        QCommandLineOption("rtr", "Remote frame: it carries no data bytes, so none may be given (status 2); "
                                  "its length is --dlc (default 0)."),
        QCommandLineOption("dlc", "Data length code, a whole number from 0 to 8 (default: the number of data bytes "
                                  "given). A data frame needs that many bytes.",
                           "N"),
        QCommandLineOption("text", "Send this free text instead of a CAN message line.", "TEXT"),
        QCommandLineOption("repeat", "Send the line N times (default 1); Ctrl+C or SIGTERM ends the repeats with a count.", "N"),
        QCommandLineOption("interval", "Milliseconds between repeats (default 500).", "MS"),
        NoWakeUpOption(),
    };
}

// Returns true for an empty string, so callers must reject emptiness themselves, as
// FrameFromOptions and LineText do.
bool AllHex(const QString &text)
{
    for (QChar c : text)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return false;
    return true;
}

// The frame from --id, --ext, --rtr, --dlc and the data bytes.
FrameRequest FrameFromOptions(const CommandContext &context)
{
    FrameRequest request;
    request.id = context.value("id");
    request.extended = context.isSet("ext");
    request.remote = context.isSet("rtr");
    request.bytes = context.positional;
    // The length is set only when --dlc is given; LineText treats a negative dlc as not given.
    if (context.isSet("dlc"))
        request.dlc = IntOption("--dlc", context.value("dlc"), 0, 8);
    // A standard identifier allows 3 digits and an extended one 8. For example, "1ABC" without
    // --ext has 4 digits and is refused with a hint to use --ext.
    const int idDigits = request.extended ? 8 : 3;
    if (request.id.isEmpty() || !AllHex(request.id))
        throw CliError(kExitUsage, QStringLiteral("--id: \"%1\" is not hexadecimal; it takes 1 to %2 digits 0-9, A-F")
                                       .arg(request.id)
                                       .arg(idDigits));
    if (request.id.size() > idDigits)
        throw CliError(kExitUsage, QStringLiteral("--id: \"%1\" has more than %2 hexadecimal digits%3").arg(request.id).arg(idDigits).arg(request.extended ? QString() : QStringLiteral(" (--ext for an extended identifier)")));
    // A remote frame carries no data, so any positional bytes are refused rather than dropped.
    if (request.remote && !request.bytes.isEmpty())
        throw CliError(kExitUsage, QStringLiteral("--rtr sends a remote frame, which carries no data bytes (%1 given); "
                                                  "give its length with --dlc 0 to 8")
                                       .arg(request.bytes.size()));
    return request;
}

FrameRequest RequestedFrame(const CommandContext &context)
{
    // Only a single positional argument that looks like a frame is read as frame text. Anything
    // else is taken as data bytes, which needs --id.
    const bool frameText = context.positional.size() == 1 && LooksLikeFrameText(context.positional.first());
    if (!frameText) {
        if (!context.isSet("id"))
            throw CliError(kExitUsage, "send needs a frame (123#1122, 1ABCDEF0#R), --id (a CAN message line) or --text");
        return FrameFromOptions(context);
    }
    // Frame text already holds the identifier, type and length, so all four frame options are
    // refused alongside it.
    for (const char *option : {"id", "ext", "rtr", "dlc"})
        if (context.isSet(option))
            throw CliError(kExitUsage, QStringLiteral("\"%1\" gives the whole frame; it takes no --%2")
                                           .arg(context.positional.first(), QLatin1String(option)));
    return ParseFrameText(context.positional.first());
}

// The line's text: a CAN message line built as the Test page builds it, or
// the free text. Throws CliError(kExitUsage) for anything that can't be sent.
QByteArray LineText(const CommandContext &context)
{
    if (context.isSet("text")) {
        // Free text excludes every frame input: --id, a frame, or data bytes.
        if (context.isSet("id") || !context.positional.isEmpty())
            throw CliError(kExitUsage, "--text sends free text; it takes no --id, frame or data bytes");
        return protocol::FreeTextBytes(context.value("text"));
    }
    const FrameRequest frame = RequestedFrame(context);
    const QStringList &bytes = frame.bytes;
    if (bytes.size() > 8)
        throw CliError(kExitUsage, QStringLiteral("at most 8 data bytes, not %1").arg(bytes.size()));
    std::array<int32_t, 8> data{};
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        // Each byte takes one or two hex digits, so "A" means 0x0A. Three digits or an empty byte
        // is refused, and the number in the message counts from 1.
        if (bytes[k].isEmpty() || bytes[k].size() > 2 || !AllHex(bytes[k]))
            throw CliError(kExitUsage, QStringLiteral("data byte %1: \"%2\" is not 00 to FF").arg(k + 1).arg(bytes[k]));
        data[size_t(k)] = protocol::HexTextToInt(bytes[k]);
    }
    // Worked cases: --id 123 11 22 gives dlc 2; --rtr without --dlc gives 0; --dlc 4 with two
    // bytes on a data frame is refused just below; a remote frame may take --dlc 8, since it sends
    // no bytes.
    const int dlc = frame.dlc >= 0 ? frame.dlc : (frame.remote ? 0 : int(bytes.size()));
    // Only the given bytes can go out: a missing one would be sent as 00.
    if (!frame.remote && dlc > bytes.size())
        throw CliError(kExitUsage, QStringLiteral("--dlc %1 needs %1 data bytes, %2 given").arg(dlc).arg(bytes.size()));
    // Every input has been checked by this point, so the catch only turns an unexpected refusal by
    // the builder into a usage error.
    try {
        return protocol::BuildCanMessageLine(frame.id, frame.extended ? "1" : "0", frame.remote ? "1" : "0",
                                             QString::number(dlc), data);
    } catch (const ConversionError &e) {
        // Checked above; kept so that no value the builder refuses goes unexplained.
        throw CliError(kExitUsage, QStringLiteral("the frame cannot be built: ") + e.Message());
    }
}

using Clock = std::chrono::steady_clock;

// Waits until `due`; true when a stop signal came first (not taken).
bool StopSignalBefore(const SignalEvents &stopSignals, Clock::time_point due)
{
    for (;;) {
        // Rounding up means a fraction of a millisecond left still waits 1 ms instead of returning
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        if (left <= 0)
            return false;
        // The wait is capped to int range. The loop repeats because the wait can end before `due`
        // without any signal.
        if (WaitForPortOrSignal(nullptr, stopSignals, int(std::min<int64_t>(left, INT32_MAX))).stopSignal)
            return true;
    }
}

// Sends `line` `repeat` times, `intervalMs` apart. Ctrl+C or SIGTERM between
// the repeats ends it early (`stoppedBy` names the signal). Returns the
// number of lines sent.
int SendRepeated(ModuleLink &link, const QByteArray &line, int repeat, int intervalMs, QString &stoppedBy)
{
    SignalEvents stopSignals;
    // Each repeat is due at start + n × interval, so time spent writing does not add drift. With
    // 500 ms, the third line is due at start + 1000 ms.
    const auto start = Clock::now();
    for (int n = 0; n < repeat; ++n) {
        // The product is computed in 64 bits because repeat can reach 100,000,000 and interval
        // 86,400,000 ms.
        if (n > 0 && StopSignalBefore(stopSignals, start + std::chrono::milliseconds(qint64(intervalMs) * n))) {
            // The signal is taken here so it can be named. n is the number of lines already sent.
            stoppedBy = SignalEvents::Name(stopSignals.Take());
            return n;
        }
        // A failed write ends the command with status kExitRefused. Lines already sent are not
        // counted in any message.
        if (!link.Write(line))
            throw CliError(kExitRefused, QStringLiteral("the line did not go out whole (\"Send Messages Failed!!!\")"));
    }
    return repeat;
}

int Run(CommandContext &context)
{
    // The line is built before the port is opened, so any usage error comes before anything is
    // opened or sent.
    const QByteArray text = LineText(context);
    const int repeat = context.isSet("repeat") ? IntOption("--repeat", context.value("repeat"), 1, 100000000) : 1;
    const int interval = context.isSet("interval") ? IntOption("--interval", context.value("interval"), 0, 86400000) : 500;

    ModuleLink link(context.global);
    link.Open();
    // The result of this call decides whether OutgoingLine appends a checksum to the line.
    const bool checksum = WakeUpUnlessPairTest(link, context, QStringLiteral("send"));
    QString stoppedBy;
    const int sent = SendRepeated(link, protocol::OutgoingLine(text, checksum), repeat, interval, stoppedBy);
    // A count is printed only when a signal stopped the repeats or more than one line was asked
    // for. A single send prints nothing.
    if (!stoppedBy.isEmpty())
        WriteMessage(QStringLiteral("send: %1 of %2 lines sent; stopped by %3").arg(sent).arg(repeat).arg(stoppedBy));
    else if (repeat > 1)
        WriteMessage(QStringLiteral("send: %1 lines sent").arg(sent));
    return kExitDone;
}

} // namespace

Command SendCommand()
{
    // Options is passed uncalled, as ReadCommand passes a lambda, and the positional argument is a
    // frame or the data bytes that go with --id.
    return {"send",
            "Send a CAN message line (a frame as cansend takes it, 123#1122 or 1ABCDEF0#R; or --id, --ext, --rtr, "
            "--dlc and data bytes) or free text (--text) to a module in operation mode, with the checksum when the "
            "module wants one.",
            Options,
            {"frame", "A frame ID#DATA or ID#R[DLC] (3 identifier digits standard, 8 extended), or with --id the "
                      "data bytes, hexadecimal, D1 first.",
             "[FRAME | HH...]"},
            Run};
}

} // namespace cli
