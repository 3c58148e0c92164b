// send: a CAN message line or free text to a module in operation mode.
#include "CanMessage.h"
#include "Commands.h"
#include "ConversionError.h"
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
        QCommandLineOption("id", "Identifier, hexadecimal (3 digits standard, 8 extended).", "HEX"),
        QCommandLineOption("ext", "Extended identifier (29 bits): an \"e\"/\"E\" line."),
        QCommandLineOption("rtr", "Remote frame: no data bytes."),
        QCommandLineOption("dlc", "Data length code 0 to 8 (default: the number of data bytes given).", "N"),
        QCommandLineOption("text", "Send this free text instead of a CAN message line.", "TEXT"),
        QCommandLineOption("repeat", "Send the line N times (default 1); Ctrl+C or SIGTERM ends the repeats with a count.", "N"),
        QCommandLineOption("interval", "Milliseconds between repeats (default 500).", "MS"),
        NoWakeUpOption(),
    };
}

// The line's text: a CAN message line built as the Test page builds it, or
// the free text. Throws CliError(kExitUsage) for anything that can't be sent.
QByteArray LineText(const CommandContext &context)
{
    if (context.isSet("text")) {
        if (context.isSet("id") || !context.positional.isEmpty())
            throw CliError(kExitUsage, "--text sends free text; it takes no --id or data bytes");
        return protocol::FreeTextBytes(context.value("text"));
    }
    if (!context.isSet("id"))
        throw CliError(kExitUsage, "send needs --id (a CAN message line) or --text");
    const QStringList bytes = context.positional;
    if (bytes.size() > 8)
        throw CliError(kExitUsage, QStringLiteral("at most 8 data bytes, not %1").arg(bytes.size()));
    std::array<int32_t, 8> data{};
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        try {
            if (bytes[k].size() > 2)
                throw ConversionError::Integer(bytes[k]);
            data[size_t(k)] = protocol::HexTextToInt(bytes[k]);
        } catch (const ConversionError &) {
            throw CliError(kExitUsage, QStringLiteral("data byte %1: \"%2\" is not 00 to FF").arg(k + 1).arg(bytes[k]));
        }
    }
    const bool remote = context.isSet("rtr");
    const QString dlc = context.isSet("dlc") ? context.value("dlc") : QString::number(remote ? 0 : bytes.size());
    const QString id = context.value("id");
    const int idDigits = context.isSet("ext") ? 8 : 3;
    if (id.size() > idDigits)
        throw CliError(kExitUsage, QStringLiteral("--id: \"%1\" has more than %2 hexadecimal digits").arg(id).arg(idDigits));
    QByteArray line;
    try {
        line = protocol::BuildCanMessageLine(id, context.isSet("ext") ? "1" : "0", remote ? "1" : "0", dlc, data);
    } catch (const ConversionError &e) {
        throw CliError(kExitUsage, e.Message() + QStringLiteral(" (--id takes hexadecimal digits, --dlc 0 to 8)"));
    }
    // Built, so a data frame's DLC is one digit. Only the given bytes can go
    // out: a missing one would be sent as 00.
    if (!remote && dlc.toInt() > bytes.size())
        throw CliError(kExitUsage, QStringLiteral("--dlc %1 needs %1 data bytes, %2 given").arg(dlc).arg(bytes.size()));
    return line;
}

using Clock = std::chrono::steady_clock;

// Waits until `due`; true when a stop signal came first (not taken).
bool StopSignalBefore(const SignalEvents &stopSignals, Clock::time_point due)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        if (left <= 0)
            return false;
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
    const auto start = Clock::now();
    for (int n = 0; n < repeat; ++n) {
        if (n > 0 && StopSignalBefore(stopSignals, start + std::chrono::milliseconds(qint64(intervalMs) * n))) {
            stoppedBy = SignalEvents::Name(stopSignals.Take());
            return n;
        }
        if (!link.Write(line))
            throw CliError(kExitRefused, QStringLiteral("the line did not go out whole (\"Send Messages Failed!!!\")"));
    }
    return repeat;
}

int Run(CommandContext &context)
{
    const QByteArray text = LineText(context);
    const int repeat = context.isSet("repeat") ? IntOption("--repeat", context.value("repeat"), 1, 100000000) : 1;
    const int interval = context.isSet("interval") ? IntOption("--interval", context.value("interval"), 0, 86400000) : 500;

    ModuleLink link(context.global);
    link.Open();
    const bool checksum = WakeUpUnlessPairTest(link, context, QStringLiteral("send"));
    QString stoppedBy;
    const int sent = SendRepeated(link, protocol::OutgoingLine(text, checksum), repeat, interval, stoppedBy);
    if (!stoppedBy.isEmpty())
        WriteMessage(QStringLiteral("send: %1 of %2 lines sent; stopped by %3").arg(sent).arg(repeat).arg(stoppedBy));
    else if (repeat > 1)
        WriteMessage(QStringLiteral("send: %1 lines sent").arg(sent));
    return kExitDone;
}

} // namespace

Command SendCommand()
{
    return {"send",
            "Send a CAN message line (--id, --ext, --rtr, --dlc, data bytes) or free text (--text) to a module in "
            "operation mode, with the checksum when the module wants one.",
            Options,
            {"bytes", "Data bytes, hexadecimal, D1 first.", "[HH...]"},
            Run};
}

} // namespace cli
