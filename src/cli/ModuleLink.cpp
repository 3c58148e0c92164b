/*
 * Wraps a SerialDevice for the command-line tool. The constructor configures the port to block on
 * every wait. Each exchange first drains stale input, then writes one line and reads one reply
 * within the timeout, turning a vanished device into CliError(kExitDeviceLost). Query adds a check
 * that the reply fits the command sent. WakeUp decides the module's mode and whether the
 * checksummed wake-up was needed, and Identify asks for version, maker and model. With verbose
 * set, LineLog writes every byte exchanged and each note to stderr.
 */
#include "ModuleLink.h"

#include "Framing.h"
#include "Identification.h"
#include "OpenFailure.h"
#include "ReplyFit.h"
#include "SerialDevice.h"
#include "TextEscape.h"
#include "WakeUp.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace cli {

// Prints nothing unless verbose output was asked for at construction.
void LineLog::Note(const QString &text) const
{
    if (!FOn)
        return;
    // Local time to the millisecond, for example 14:03:07.512.
    const QByteArray stamp = QDateTime::currentDateTime().toString("HH:mm:ss.zzz").toLatin1();
    std::fprintf(stderr, "%s %s  %s\n", stamp.constData(), FPrefix.constData(), text.toLocal8Bit().constData());
}

void LineLog::Log(char direction, const QByteArray &bytes) const
{
    if (!FOn)
        return;
    const QByteArray stamp = QDateTime::currentDateTime().toString("HH:mm:ss.zzz").toLatin1();
    // The bytes pass through EscapeControls before printing.
    std::fprintf(stderr, "%s %s%c %s\n", stamp.constData(), FPrefix.constData(), direction, EscapeControls(bytes).constData());
}

PortChoice ParsePortOption(const QString &text)
{
    // Text holding a slash or backslash is used as a device path exactly as given, with no COM
    // number.
    if (text.contains(u'/') || text.contains(u'\\'))
        return {0, text};
    // Accepts "COM3", "com3" or "3", with up to four digits and surrounding blanks trimmed.
    static const QRegularExpression com(QStringLiteral("^(?:COM)?([0-9]{1,4})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(text.trimmed());
    const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
    // "COM0" matches but yields 0, so it is refused along with text that does not match.
    if (number < 1)
        throw CliError(kExitUsage, QStringLiteral("--port: \"%1\" is not a COM port (\"COM3\" or \"3\") "
                                                  "or a device path (\"/dev/ttyUSB0\")")
                                       .arg(text));
    // A COM number leaves the device path empty.
    return {number, {}};
}

QString ModuleModeName(ModuleMode mode)
{
    switch (mode) {
    case ModuleMode::Configuration: return QStringLiteral("configuration");
    case ModuleMode::Operation: return QStringLiteral("operation");
    case ModuleMode::PairTest: return QStringLiteral("pair-test");
    }
    // Reached only for a value outside the enum's three members.
    return {};
}

ModuleLink::ModuleLink(const GlobalOptions &options) : FOptions(options), FLog(options.verbose)
{
    // Every wait blocks on the port: no event loop runs in this program.
    FPort.SetShowErrors(false);
    FPort.SetAllowEvents(false);
    FPort.SetEndOfResponse(QStringLiteral("#13"));
    FPort.SetResponseTime(uint32_t(options.timeoutMs));
    FPort.SetBaud(options.baud);
    const PortChoice choice = ParsePortOption(options.port);
    if (choice.comNumber > 0)
        FPort.SetPort(choice.comNumber);
    // The device path is set in both cases; for a COM number it is the empty path ParsePortOption
    // returned.
    FPort.SetDevicePath(choice.devicePath);
}

// Closes the port on every way out of a command, including a thrown CliError.
ModuleLink::~ModuleLink() { FPort.Close(); }

namespace {

CliError NotASerialPort(const QString &device)
{
    return CliError(kExitPortUnavailable, QStringLiteral("cannot open the port: %1 is not a serial port "
                                                         "(not a terminal device); nothing written to it")
                                              .arg(device));
}

} // namespace

void ModuleLink::Open()
{
    // A mistyped file name or a folder is refused unopened, so it is never
    // written.
    if (IsFileOrFolder(DeviceName()))
        throw NotASerialPort(DeviceName());
    if (!FPort.Open())
        throw CliError(kExitPortUnavailable, QStringLiteral("cannot open the port: ") + OpenFailureText(FPort.LastOpenError()));
    // A character device that is no terminal (/dev/null, /dev/zero) takes
    // no line settings and answers nothing a module would.
    if (!FPort.IsSerialLine()) {
        // The port is closed before the throw, since nothing was written to it.
        FPort.Close();
        throw NotASerialPort(DeviceName());
    }
    FLog.Note(QStringLiteral("opened %1 at %2 bit/s").arg(DeviceName()).arg(FOptions.baud));
}

// Called after each port operation, so a vanished device surfaces as kExitDeviceLost rather than
// as an empty read or a failed write.
void ModuleLink::CheckDevice()
{
    if (FPort.DeviceLost())
        throw CliError(kExitDeviceLost, QStringLiteral("the device %1 went away").arg(DeviceName()));
}

bool ModuleLink::Write(const QByteArray &line)
{
    FLog.Written(line);
    const bool written = FPort.WriteString(line);
    // This check runs even after a successful write and can throw before the result is returned.
    CheckDevice();
    return written;
}

void ModuleLink::DiscardStaleInput()
{
    // Bounded: on a bus that never pauses (the wake-up then fails anyway)
    // this must not read forever.
    constexpr int kMaxReads = 64;
    char buffer[4096];
    qint64 discarded = 0;
    int64_t n = 0;
    // Reads only what is already buffered, at most 64 reads of 4096 bytes, and stops at the first
    // read that returns 0 or less.
    for (int reads = 0; reads < kMaxReads && (n = FPort.ReadAvailable(buffer, sizeof buffer)) > 0; ++reads) {
        // Discarded bytes still appear in the verbose log.
        FLog.Read(QByteArray(buffer, qsizetype(n)));
        discarded += n;
    }
    CheckDevice();
    if (discarded > 0)
        FLog.Note(QStringLiteral("discarded %1 bytes that came before the command").arg(discarded));
}

QByteArray ModuleLink::Exchange(const QByteArray &line)
{
    // Drained first so that bytes left over from an earlier command are not taken as this
    // command's reply.
    DiscardStaleInput();
    // A failed write returns the same empty reply as no answer within the timeout.
    if (!Write(line))
        return {};
    // Blocks until the end-of-response mark set in the constructor arrives or the timeout runs
    // out.
    const QByteArray reply = FPort.ReadResponse();
    CheckDevice();
    if (reply.isEmpty())
        FLog.Note(QStringLiteral("no reply within %1 ms").arg(FOptions.timeoutMs));
    else
        FLog.Read(reply);
    return reply;
}

QByteArray ModuleLink::Query(const QByteArray &line)
{
    const QByteArray reply = Exchange(line);
    // Only a Foreign fit throws; any other fit returns the reply unchanged for the caller to
    // judge.
    if (protocol::FitOfReply(line, reply) == protocol::ReplyFit::Foreign)
        throw CliError(kExitNoAnswer, QStringLiteral("the reply to %1 does not belong to it (\"%2\"): a late reply to "
                                                     "an earlier command, or another's; nothing more is sent")
                                          .arg(QString::fromLatin1(EscapeControls(line.chopped(1))),
                                               QString::fromLatin1(EscapeControls(reply))));
    return reply;
}

namespace {

WakeUpResult FromReply(const QByteArray &reply, ModuleMode mode, bool checksum)
{
    WakeUpResult result;
    result.mode = mode;
    // Firmware text and major number are read from the same reply the mode was judged on.
    result.firmware = QString::fromLatin1(protocol::FirmwareVersionFromReply(reply));
    result.firmwareMajor = protocol::FirmwareMajorFromReply(reply);
    result.checksum = checksum;
    return result;
}

} // namespace

WakeUpResult ModuleLink::WakeUp()
{
    using protocol::WakeUpOutcome;
    const QByteArray reply = Exchange(protocol::kWakeUp);
    // The plain wake-up's reply, judged against the configured baud, settles every case but
    // TryChecksummed, which goes on to a second, checksummed wake-up.
    switch (protocol::PlainWakeUpOutcome(reply, FOptions.baud)) {
    case WakeUpOutcome::Configuration: return FromReply(reply, ModuleMode::Configuration, false);
    // A module in configuration mode but at another rate is reported as being in operation mode.
    case WakeUpOutcome::ConfigurationAtOtherRate:
    case WakeUpOutcome::Operation: return FromReply(reply, ModuleMode::Operation, false);
    case WakeUpOutcome::TooLong:
        throw CliError(kExitNoAnswer, QString::fromLatin1(protocol::TooLongText(false)));
    case WakeUpOutcome::Failed:
        throw CliError(kExitNoAnswer, QStringLiteral("unexpected answer to the wake-up from the module on %1")
                                          .arg(DeviceName()));
    case WakeUpOutcome::TryChecksummed: break;
    }
    // The second exchange drains stale input and writes afresh, just like the first.
    const QByteArray second = Exchange(protocol::kWakeUpChecksummed);
    switch (protocol::ChecksummedWakeUpOutcome(second)) {
    case WakeUpOutcome::Operation: return FromReply(second, ModuleMode::Operation, true);
    case WakeUpOutcome::TooLong:
        throw CliError(kExitNoAnswer, QString::fromLatin1(protocol::TooLongText(true)));
    // Any other outcome of the second attempt falls through to the error below.
    default: break;
    }
    // The message says "no answer" only when both replies were empty; otherwise the module sent
    // something that could not be used.
    const QString what = reply.isEmpty() && second.isEmpty() ? QStringLiteral("no answer") : QStringLiteral("no usable answer");
    throw CliError(kExitNoAnswer, QStringLiteral("%1 from the module on %2 within %3 ms")
                                      .arg(what, DeviceName())
                                      .arg(FOptions.timeoutMs));
}

Identity ModuleLink::Identify(const WakeUpResult &wake)
{
    Identity id;
    // Starts from the wake-up's firmware and is replaced only if the version query gets an answer.
    id.firmware = wake.firmware;
    // A refusal ("?") is kept out as no answer is: it names nothing.
    const auto answer = [this](const QByteArray &query) {
        // Query can still throw for a Foreign reply or a lost device; only non-answers are turned
        // into an empty array here.
        const QByteArray reply = Query(query);
        return protocol::FitOfReply(query, reply) == protocol::ReplyFit::Answer ? reply : QByteArray();
    };
    const QByteArray version = answer(protocol::kQueryVersion);
    if (!version.isEmpty())
        id.firmware = QString::fromLatin1(protocol::FirmwareVersionFromReply(version));
    const QByteArray company = answer(protocol::kQueryCompany);
    if (!company.isEmpty())
        id.maker = QString::fromLatin1(protocol::CompanyNameFromReply(company));
    const QByteArray model = answer(protocol::kQueryModel);
    // The window starts with "R-2416" and keeps it when "#PM" goes unanswered.
    id.model = model.isEmpty() ? QStringLiteral("R-2416") : QString::fromLatin1(protocol::ModelNameFromReply(model));
    return id;
}

void RequireMode(const WakeUpResult &wake, ModuleMode wanted, const QString &command)
{
    if (wake.mode == wanted)
        return;
    QString hint;
    // The baud hint is added only when configuration mode was the mode wanted.
    if (wanted == ModuleMode::Configuration)
        hint = QStringLiteral(" (configuration mode answers only at 115200 bit/s)");
    throw CliError(kExitNoAnswer, QStringLiteral("%1 needs a module in %2 mode; this one is in %3 mode%4")
                                      .arg(command, ModuleModeName(wanted), ModuleModeName(wake.mode), hint));
}

bool WakeUpForOperation(ModuleLink &link, const QString &command)
{
    const WakeUpResult wake = link.WakeUp();
    RequireMode(wake, ModuleMode::Operation, command);
    // Returns whether the module answered only the checksummed wake-up.
    return wake.checksum;
}

QCommandLineOption NoWakeUpOption()
{
    return QCommandLineOption({"pair-test", "no-wakeup"},
                              "Send nothing before the command's work, not even the wake-up (so no checksum): the "
                              "pair-connection test, or a bus already busy (the wake-up's answer would be lost "
                              "among CAN lines).");
}

bool WakeUpUnlessPairTest(ModuleLink &link, const CommandContext &context, const QString &command)
{
    // With --pair-test set, nothing is sent and false comes back, so no checksum is used.
    // Otherwise the module must answer in operation mode, or CliError is thrown.
    return !context.isSet("pair-test") && WakeUpForOperation(link, command);
}

} // namespace cli
