#pragma once
// The port and the module behind it, as every command that talks to a module
// uses them: opening with the reason for a failure (exit status 3), the
// exchange of one command line and its reply, the wake-up as the window does
// it (learning mode, firmware and checksum), identification, and --verbose
// logging of every line written and read.
#include "CliCommon.h"
#include "QCCom32.h"

#include <QByteArray>
#include <QString>

namespace cli {

// Writes "<time> > line" / "<time> < line" on stderr when on, control
// characters made visible; with a prefix "<time> <prefix> > line", for
// several ports at once.
class LineLog {
public:
    explicit LineLog(bool on) : FOn(on) {}
    bool On() const { return FOn; }
    void SetPrefix(const QString &prefix) { FPrefix = prefix.toLocal8Bit() + ' '; }
    void Written(const QByteArray &bytes) const { Log('>', bytes); }
    void Read(const QByteArray &bytes) const { Log('<', bytes); }
    void Note(const QString &text) const;

private:
    void Log(char direction, const QByteArray &bytes) const;
    bool FOn;
    QByteArray FPrefix; // empty, or ends with a space
};

// "COM3" or "3" -> the COM number; a path (anything with a "/") -> 0 and the
// path. A usage error for anything else.
struct PortChoice {
    int comNumber = 0;
    QString devicePath;
};
PortChoice ParsePortOption(const QString &text);

enum class ModuleMode { Configuration,
                        Operation,
                        PairTest };
QString ModuleModeName(ModuleMode mode); // "configuration", "operation", "pair-test"

struct WakeUpResult {
    ModuleMode mode = ModuleMode::Operation;
    QString firmware;      // four characters from the reply (fewer when short)
    int firmwareMajor = 0; // AscToInt of the first
    bool checksum = false; // answered the checksummed wake-up: lines carry checksums
};

struct Identity {
    QString firmware; // from "#PV" (the wake-up's when it did not answer)
    QString maker;    // "#PC"
    QString model;    // "#PM"
};

class ModuleLink {
public:
    ModuleLink(const GlobalOptions &options);
    ~ModuleLink();

    // Opens the port at --baud with --timeout as response time. Throws
    // CliError(kExitPortUnavailable) naming the device and the reason; a
    // path that is no terminal device is "not a serial port" (a regular
    // file is never opened, so never written).
    void Open();
    // Writes `line` (logged). False when it did not go out whole; throws
    // CliError(kExitDeviceLost) when the device went away.
    bool Write(const QByteArray &line);
    // Writes `line` and returns the reply with its CR, empty when none came
    // within the response time (or the write failed). Input waiting before
    // the write (a late reply to an earlier command) is discarded first.
    // Device loss throws.
    QByteArray Exchange(const QByteArray &line);
    // Exchange for a query or settings write: throws CliError(kExitNoAnswer)
    // naming the command when the reply is not one of its answers or
    // refusals (protocol::FitOfReply), rather than read it as one.
    QByteArray Query(const QByteArray &line);
    // Reads and drops what is waiting on the port (logged with --verbose).
    void DiscardStaleInput();
    // The wake-up as the window sends it: "#A", then "#A64" when needed.
    // Throws CliError(kExitNoAnswer) with the window's text when the module
    // does not answer or answers with CAN traffic.
    WakeUpResult WakeUp();
    // "#PV", "#PC", "#PM" (configuration mode).
    Identity Identify(const WakeUpResult &wake);

    TQCCom32 &Port() { return FPort; }
    const LineLog &Log() const { return FLog; }
    // Names the port on every --verbose line.
    void SetLogPrefix(const QString &prefix) { FLog.SetPrefix(prefix); }
    QString DeviceName() const { return FPort.DeviceName(); }
    const GlobalOptions &Options() const { return FOptions; }

private:
    // Throws CliError(kExitDeviceLost) when the device has gone away.
    void CheckDevice();

    GlobalOptions FOptions;
    LineLog FLog;
    TQCCom32 FPort;
};

// Throws CliError(kExitNoAnswer) unless the module is in `wanted` mode;
// `command` names the command in the message.
void RequireMode(const WakeUpResult &wake, ModuleMode wanted, const QString &command);

// The wake-up of a command that talks to a module in operation mode (send,
// monitor, bridge): true when the module's lines carry checksums. Throws as
// WakeUp and RequireMode do.
bool WakeUpForOperation(ModuleLink &link, const QString &command);

// --pair-test (also --no-wakeup) of the commands that talk to a module in
// operation mode but may also listen to a pair-connection test or a busy bus.
QCommandLineOption NoWakeUpOption();
// WakeUpForOperation, unless --pair-test is given: then nothing is sent and
// lines carry no checksum.
bool WakeUpUnlessPairTest(ModuleLink &link, const CommandContext &context, const QString &command);

} // namespace cli
