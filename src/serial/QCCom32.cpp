/*
 * Drives one serial port through the platform SerialDevice created with the object, adding
 * COM-number mapping, optional user prompts and reply framing. Changing the rate, port,
 * handshaking or device path reopens a port that is open. WriteString and ReadResponseAfter open
 * the port on demand. A read either takes what is queued or, with a terminator set, waits in short
 * polling passes until the terminator arrives, FResponseTime runs out or the device goes away,
 * running EventPump between passes. FInUse marks a read in progress so a handler run by the pump
 * cannot start a second one, and FTimedOut and FLastOpenError keep the outcome for the caller.
 */
#include "QCCom32.h"

#include "ComPortMap.h"
#include "SerialDevice.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Longest a polling pass blocks on the port before the event pump runs again.
constexpr int MaxPassWaitMs = 5;
// Converts FResponseTime and pass waits between milliseconds and QElapsedTimer nanoseconds.
constexpr qint64 NsPerMs = 1000000;

// A decimal integer (optional sign, at least one digit) in the 32-bit range.
std::optional<int32_t> ParseDecimal(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Empty text, or a sign with no digit after it, is not a number.
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // One past INT32_MAX is let through so "-2147483648" parses; "2147483648" passes here but
        // fails the range check once no minus sign applies.
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Appends the character a pending code stands for; false when it is no number.
bool AppendCode(QByteArray &terminator, const QString &pending)
{
    const std::optional<int32_t> code = ParseDecimal(pending);
    if (!code)
        return false;
    // "#269" gives the same byte as "#13", and "#-1" gives 0xFF.
    terminator.append(static_cast<char>(static_cast<uint8_t>(*code))); // modulo 256
    return true;
}

// Time a pass may block: up to the deadline, at most a few milliseconds.
int PassWaitMs(qint64 leftNs)
{
    if (leftNs <= 0)
        return 0;
    // Rounds up so a pass never returns before the deadline: 1,200,000 ns left gives 2 ms, while
    // anything over 5 ms left is capped at 5.
    return static_cast<int>(std::min<qint64>((leftNs + NsPerMs - 1) / NsPerMs, MaxPassWaitMs));
}

// Clears a flag when the scope ends, however it ends.
class FlagRelease {
public:
    // Used for FInUse, so a read clears its reentry guard on every return path.
    explicit FlagRelease(bool &flag) : FFlag(flag) { FFlag = true; }
    ~FlagRelease() { FFlag = false; }
    FlagRelease(const FlagRelease &) = delete;
    FlagRelease &operator=(const FlagRelease &) = delete;

private:
    bool &FFlag;
};

} // namespace

TQCCom32::TQCCom32() : FDevice(CreateSerialDevice()) {}

TQCCom32::~TQCCom32() { Close(); }

void TQCCom32::SetBaud(int32_t baud)
{
    // An unchanged value returns early, avoiding a needless close and reopen.
    if (baud == FBaud)
        return;
    FBaud = baud;
    ReopenIfOpen();
}

void TQCCom32::SetPort(int32_t port)
{
    if (port == FPort)
        return;
    FPort = port;
    ReopenIfOpen();
}

void TQCCom32::SetHandshaking(THandshake h)
{
    if (h == FHandshaking)
        return;
    FHandshaking = h;
    ReopenIfOpen();
}

void TQCCom32::SetEndOfResponse(const QString &text)
{
    FEndOfResponse = text;
    // Decoded once here, so every read compares plain bytes.
    FResponseTerminator = DecodeTerminator(text);
}

// "AB#13#10" gives "AB\r\n". A "#" with no digits before the next "#", as in "##13", fails to
// parse and makes the whole text literal.
QByteArray TQCCom32::DecodeTerminator(const QString &text)
{
    QByteArray terminator;
    QString pending;
    bool codeState = false;
    for (const QChar c : text) {
        if (c == u'#') {
            if (codeState && !AppendCode(terminator, pending))
                return text.toLatin1();
            pending.clear();
            codeState = true;
        } else if (codeState) {
            pending.append(c);
        } else {
            terminator.append(c.toLatin1());
        }
    }
    // A lone trailing "#" leaves nothing pending and adds no byte: "A#" gives "A".
    if (!pending.isEmpty() && !AppendCode(terminator, pending))
        return text.toLatin1();
    return terminator;
}

bool TQCCom32::Opened() const { return FDevice->isOpen(); }

bool TQCCom32::DeviceLost() const { return FDevice->lost(); }

bool TQCCom32::IsSerialLine() const { return FDevice->isSerialLine(); }

int TQCCom32::Handle() const { return FDevice->handle(); }

intptr_t TQCCom32::ArmReadyWait() { return FDevice->armReadyWait(); }

SerialReadyNotifier *TQCCom32::CreateReadyNotifier(QObject *parent)
{
    return CreateSerialReadyNotifier(*FDevice, parent);
}

QString TQCCom32::DeviceName() const
{
    // An unmapped port gives an empty name, which the POSIX layer refuses with ENOENT and
    // OpenFailureText reports as no device mapped.
    return FDevicePath.isEmpty() ? ComDeviceName(FPort) : FDevicePath;
}

void TQCCom32::SetDevicePath(const QString &path)
{
    if (path == FDevicePath)
        return;
    FDevicePath = path;
    ReopenIfOpen();
}

bool TQCCom32::UsableForIo() const { return Opened() && !FDevice->lost(); }

int32_t TQCCom32::InCount() const
{
    if (!UsableForIo())
        return 0;
    const int32_t waiting = FDevice->bytesWaiting();
    // bytesWaiting can notice a hang-up on the way; a device lost during the query reports 0.
    return FDevice->lost() ? 0 : waiting;
}

bool TQCCom32::Open()
{
    if (Opened())
        Close();
    // Without ShowErrors and Prompts this is a single try.
    while (!OpenOnce()) {
        if (!AskRetryOpen())
            return false;
    }
    return true;
}

void TQCCom32::ReopenIfOpen()
{
    if (Opened()) {
        Close();
        // A failed reopen leaves the port closed, with the reason in FLastOpenError.
        Open();
    }
}

bool TQCCom32::OpenOnce()
{
    SerialLineSettings settings;
    settings.baud = FBaud;
    settings.hardwareFlow = FHandshaking == hsHardware;
    const QString device = DeviceName();
    const bool opened = FDevice->open(device, settings);
    if (opened) {
        FLastOpenError = {};
        return true;
    }
    const int error = FDevice->openError();
    // A failure with no error number still counts as a failure, never as None.
    const TOpenFailure reason = error ? OpenFailureFromErrno(error) : TOpenFailure::Other;
    FLastOpenError = {reason, error, device};
    return false;
}

bool TQCCom32::AskRetryOpen()
{
    if (!FShowErrors || !Prompts)
        return false;
    return Prompts->RetryOpen(QStringLiteral("Error opening COM%1: ").arg(FPort));
}

void TQCCom32::Close() { FDevice->close(); }

int TQCCom32::WriteBudgetMs(qsizetype bytes) const
{
    // Ten bit times per byte at the line rate, plus a second of slack.
    const int64_t rate = FBaud > 0 ? FBaud : 9600;
    // 100 bytes at 9600 bit/s: 100*10*1000/9600 = 104 ms, plus 1000 gives 1104 ms. A rate of 0 or
    // less is treated as 9600.
    const int64_t ms = int64_t(bytes) * 10 * 1000 / rate + 1000;
    return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

bool TQCCom32::WriteString(const QByteArray &text)
{
    if (!Opened() && !Open())
        return false;
    if (FDevice->lost())
        return false;
    // An empty text still opens the port but writes nothing.
    if (text.isEmpty())
        return true;
    return FDevice->write(text.constData(), text.size(), WriteBudgetMs(text.size()));
}

void TQCCom32::DoTimeout()
{
    if (OnTimeout)
        OnTimeout(this);
}

QByteArray TQCCom32::ReadResponse() { return ReadResponseAfter(QByteArray()); }

QByteArray TQCCom32::ReadResponseAfter(const QByteArray &alreadyRead)
{
    QByteArray result = alreadyRead;
    // A handler run by EventPump during a wait lands here and gets its own bytes back unchanged.
    if (FInUse) {
        if (FShowErrors && Prompts)
            Prompts->PortInUse(QStringLiteral("Port is in use -- operation aborted"));
        return result;
    }
    if (!Opened() && !Open())
        return result;
    if (FDevice->lost())
        return result;
    const FlagRelease inUse(FInUse);
    // Without a terminator, the reply is whatever is queued now, with no wait.
    if (FResponseTerminator.isEmpty())
        ReadWaitingInto(result, false);
    else if (!result.contains(FResponseTerminator))
        WaitForTerminator(result);
    return result;
}

int64_t TQCCom32::ReadAvailable(char *buffer, int64_t max)
{
    if (!UsableForIo())
        return 0;
    return FDevice->read(buffer, max);
}

void TQCCom32::ReadWaitingInto(QByteArray &result, bool probeWhenEmpty)
{
    const int32_t waiting = FDevice->bytesWaiting();
    if (waiting > 0) {
        const qsizetype start = result.size();
        result.resize(start + waiting);
        const int64_t got = FDevice->read(result.data() + start, waiting);
        // The read can return fewer bytes than counted, or a negative count; the buffer shrinks to
        // what actually arrived.
        result.resize(start + std::max<int64_t>(got, 0));
    } else if (probeWhenEmpty) {
        // Poll said readable but nothing is queued: a read tells data from
        // end of file (a device that went away).
        char byte = 0;
        if (FDevice->read(&byte, 1) == 1)
            result.append(byte);
    }
}

void TQCCom32::WaitForTerminator(QByteArray &result)
{
    // Both are fixed for this wait; changes take effect at the next one.
    const QByteArray terminator = FResponseTerminator;
    const qint64 limitNs = qint64(FResponseTime) * NsPerMs;
    QElapsedTimer clock;
    clock.start();
    FTimedOut = false;
    for (;;) {
        // Each pass blocks at most MaxPassWaitMs, so the pump and the deadline check run often.
        const bool readable = FDevice->waitReadable(PassWaitMs(limitNs - clock.nsecsElapsed()));
        const qsizetype before = result.size();
        // Poll found nothing: the queue is empty, no need to ask for its count.
        if (readable || FDevice->lost())
            ReadWaitingInto(result, readable);
        if (result.size() > before) {
            // Only the new bytes, plus the tail a split terminator may start in.
            const qsizetype from = std::max<qsizetype>(0, before - (terminator.size() - 1));
            if (result.indexOf(terminator, from) >= 0)
                return;
        }
        if (!UsableForIo())
            return; // the device went away: nothing more will come
        // Checked after reading, so bytes that came in during the last pass still count.
        if (clock.nsecsElapsed() > limitNs)
            FTimedOut = true;
        if (FAllowEvents && EventPump)
            EventPump();
        if (FTimedOut) {
            DoTimeout();
            if (!UsableForIo() || !AskRetryTimeout())
                return;
            FTimedOut = false;
            // A retry gives another full FResponseTime and keeps the bytes gathered so far.
            clock.restart();
        } else if (!UsableForIo()) {
            return; // closed (or lost) by a handler the pump ran
        }
    }
}

bool TQCCom32::AskRetryTimeout()
{
    // With no one to ask, a timeout ends the wait and TimedOut() stays true for the caller.
    if (!FShowErrors || !Prompts)
        return false;
    return Prompts->RetryTimeout(QStringLiteral("Timeout waiting for response."));
}
