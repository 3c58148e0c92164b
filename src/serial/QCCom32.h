#pragma once
// TQCCom32: one COM port; opens it raw 8N1, writes command lines and collects
// one reply bounded by a terminator and a response time. It knows nothing of
// the module's command set.
#include "OpenFailure.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

enum THandshake { hsNone = 0,
                  hsHardware = 1 };

class QObject;
class SerialDevice; // the operating-system layer (SerialDevice.h)
class SerialReadyNotifier;

// Questions the component asks the user when ShowErrors is on (the default)
// and Prompts is set. The window and veltaro-cli both turn ShowErrors off and
// set no Prompts, so neither asks; a window can plug its message boxes in here.
struct TQCCom32Prompts {
    virtual ~TQCCom32Prompts() = default;
    // "Error opening COM<n>: " with Abort and Retry; true means Retry.
    virtual bool RetryOpen(const QString &text) = 0;
    // "Port is in use -- operation aborted", OK only.
    virtual void PortInUse(const QString &text) = 0;
    // "Timeout waiting for response." with Abort and Retry; true means Retry.
    virtual bool RetryTimeout(const QString &text) = 0;
};

class TQCCom32 {
public:
    TQCCom32();
    ~TQCCom32();
    TQCCom32(const TQCCom32 &) = delete;
    TQCCom32 &operator=(const TQCCom32 &) = delete;

    bool AllowEvents() const { return FAllowEvents; }
    void SetAllowEvents(bool on) { FAllowEvents = on; }
    int32_t Baud() const { return FBaud; }
    void SetBaud(int32_t baud);
    QString EndOfResponse() const { return FEndOfResponse; }
    void SetEndOfResponse(const QString &text);
    QByteArray ResponseTerminator() const { return FResponseTerminator; }
    THandshake Handshaking() const { return FHandshaking; }
    void SetHandshaking(THandshake h);
    int32_t InCount() const;
    bool InUse() const { return FInUse; }
    uint32_t ResponseTime() const { return FResponseTime; }
    void SetResponseTime(uint32_t ms) { FResponseTime = ms; }
    bool Opened() const;
    int32_t Port() const { return FPort; }
    void SetPort(int32_t port);
    bool ShowErrors() const { return FShowErrors; }
    void SetShowErrors(bool on) { FShowErrors = on; }
    bool TimedOut() const { return FTimedOut; }
    QString Version() const { return QStringLiteral("1.4.0"); }
    void SetVersion(const QString &) {}

    std::function<void(TQCCom32 *)> OnTimeout;
    // Runs pending user-interface events once; used while a wait has AllowEvents.
    std::function<void()> EventPump;
    TQCCom32Prompts *Prompts = nullptr;

    bool Open();
    void Close();
    bool WriteString(const QByteArray &text);
    QByteArray ReadResponse();
    // ReadResponse for a caller that has just taken `alreadyRead` from the
    // port itself (ReadAvailable): the reply starts with those bytes and is
    // complete when they hold the terminator already. A refused call, or a
    // port that cannot be read, returns them unchanged.
    QByteArray ReadResponseAfter(const QByteArray &alreadyRead);
    void DoTimeout();

    // Reads what is waiting, up to `max` bytes, without blocking and without
    // asking for the count first (one system call, for a caller that polls
    // Handle() itself). 0 when nothing is there or the port is not usable;
    // an I/O error marks the device lost.
    int64_t ReadAvailable(char *buffer, int64_t max);

    // The device went away while open (hang-up, I/O error). Set once, cleared
    // by Open and Close; reads and writes fail at once while it is set.
    bool DeviceLost() const;
    // The open device is a serial line, not a file or another kind of
    // device (/dev/null); false while closed.
    bool IsSerialLine() const;
    // The file descriptor on POSIX (for poll and the CAN bridge); -1 while
    // closed and on Windows.
    int Handle() const;
    // Prepares a wait for input; returns the descriptor (POSIX) or event
    // (Windows) that becomes ready when input arrives, -1 while closed.
    intptr_t ArmReadyWait();
    // A notifier for the event loop that fires when input arrives (or the
    // device goes away), owned by `parent`; it follows the port across
    // reopening and is never enabled while the port is closed.
    SerialReadyNotifier *CreateReadyNotifier(QObject *parent);
    // The device Open opens: the one set by SetDevicePath, else the one
    // that Port maps to on this platform.
    QString DeviceName() const;
    // Opens `path` instead of the device Port maps to (reopening when open);
    // an empty path returns to the mapping.
    void SetDevicePath(const QString &path);
    // Why the last Open failed; Reason None after a successful one.
    TOpenError LastOpenError() const { return FLastOpenError; }

    // Decodes an EndOfResponse text ("#13" -> CR; letters before the first
    // "#" literal; an invalid code makes the whole text literal).
    static QByteArray DecodeTerminator(const QString &text);

private:
    bool FAllowEvents = false;
    int32_t FBaud = 9600;
    QString FEndOfResponse;
    QByteArray FResponseTerminator;
    THandshake FHandshaking = hsNone;
    bool FInUse = false;
    uint32_t FResponseTime = 1000;
    int32_t FPort = 1;
    bool FShowErrors = true;
    bool FTimedOut = false;
    QString FDevicePath;
    TOpenError FLastOpenError;
    std::unique_ptr<SerialDevice> FDevice;

    // A changed line setting takes effect on an open port by reopening it.
    void ReopenIfOpen();
    bool OpenOnce();
    bool AskRetryOpen();
    bool UsableForIo() const;
    void ReadWaitingInto(QByteArray &result, bool probeWhenEmpty);
    void WaitForTerminator(QByteArray &result);
    bool AskRetryTimeout();
    int WriteBudgetMs(qsizetype bytes) const;
};
