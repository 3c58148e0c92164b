// veltaro-sim: a simulated converter module on a pseudo-terminal, for trying
// the program by hand and for the end-to-end tests. Prints the device and an
// export line for the program, logs every line it receives, and runs until
// SIGINT or SIGTERM.
#include "ModuleSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Initialised before main runs. Log timestamps and --vanish-after are both measured from it.
const Clock::time_point ProgramStart = Clock::now();

// Printable ASCII as it is, CR and LF as \r and \n, other bytes as \xHH.
QByteArray Visible(const QByteArray &bytes)
{
    // The backslash is doubled so that a literal "\r" in the data cannot be mistaken for an
    // escaped CR. Example: byte 0x07 becomes "\x07".
    QByteArray out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

[[noreturn]] void Fail(const QString &message)
{
    // Exits with status 2 without removing any link already created.
    std::fprintf(stderr, "veltaro-sim: %s\n", message.toLocal8Bit().constData());
    std::exit(2);
}

// Removes the link only while it still names our device.
void RemoveLink(const QString &link, const QString &device)
{
    // Example: if something else has replaced the link, or it now points elsewhere, it is left
    // alone.
    if (!link.isEmpty() && QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == device)
        ::unlink(link.toLocal8Bit().constData());
}

// What the command line asks for beyond the module's profile.
struct RunOptions {
    sim::Profile profile;
    // -1 marks an option as absent, because 0 is a valid rate meaning unpaced.
    double trafficRate = -1; // lines per second; -1: no traffic
    double floodRate = -1;   // bytes per second; -1: no flood
    double vanishAfter = -1; // seconds; -1: never
    int port = 1;
    QString link;
};

struct OptionSet {
    // The help text lists the words straight from the profile table, so it always matches what
    // ProfileByName accepts.
    QCommandLineOption profile{"profile", "Comma-separated profile words: " + sim::ProfileWords().join(", ") + ".", "NAME"};
    QCommandLineOption mode{"mode", "Module mode: config or operation.", "MODE"};
    QCommandLineOption firmware{"firmware", "Firmware version text (four characters).", "TEXT"};
    QCommandLineOption maker{"maker", "Maker name (seven characters).", "TEXT"};
    QCommandLineOption model{"model", "Model name.", "TEXT"};
    QCommandLineOption refusePlain{"refuse-plain-wakeup", "Refuse \"#A\"; answer only \"#A64\"."};
    QCommandLineOption silent{"silent", "Answer nothing at all."};
    QCommandLineOption refuseWrites{"refuse-writes", "Refuse every settings write."};
    QCommandLineOption refuseQuery{"refuse-query", "Answer this query with \"?\" (e.g. \"#P0\"; repeatable).", "QUERY"};
    QCommandLineOption lateReply{"late-reply", "Hold back the reply to this query (e.g. \"#PV\") and send it just before "
                                               "the reply to the next line.",
                                 "QUERY"};
    QCommandLineOption unsavedWrites{"unsaved-writes", "Acknowledge settings writes but keep the settings as they were."};
    QCommandLineOption replyDelay{"reply-delay", "Take this many milliseconds before each reply.", "MS"};
    QCommandLineOption vanishAtWrite{"vanish-at-write", "Close the device, unanswered, when the Nth settings write arrives.",
                                     "N"};
    QCommandLineOption standard{"can-standard", "CAN standard: 2.0A or 2.0B.", "STANDARD"};
    QCommandLineOption baud{"can-baud", "CAN baud code, one hexadecimal digit 0 to A (A: user-defined).", "CODE"};
    QCommandLineOption pair{"pair", "Pair connection: on or off.", "ON|OFF"};
    QCommandLineOption onLine{"on-line", "Operation mode, a line from the program: ignore, ack or echo.", "WHAT"};
    QCommandLineOption traffic{"traffic", "Send a mix of t/T/e/E lines at this rate (0: as fast as possible).",
                               "LINES_PER_SECOND"};
    QCommandLineOption flood{"flood", "Send numbered 't' lines with 8 data bytes at 921600 bit/s."};
    QCommandLineOption floodRate{"flood-rate", "Flood at this byte rate instead (0: unpaced); implies --flood.",
                                 "BYTES_PER_SECOND"};
    QCommandLineOption vanish{"vanish-after", "Close the device after this many seconds.", "SECONDS"};
    QCommandLineOption link{"link", "Create a symbolic link PATH to the device (removed at exit).", "PATH"};
    // The default "1" makes parser.value return 1 when --port is not given.
    QCommandLineOption port{"port", "COM number for the printed export line (default 1).", "N", "1"};

    void AddTo(QCommandLineParser &parser) const
    {
        for (const auto &opt : {profile, mode, firmware, maker, model, refusePlain, silent, refuseWrites, refuseQuery,
                                lateReply, unsavedWrites, vanishAtWrite, replyDelay, standard, baud, pair, onLine,
                                traffic, flood, floodRate, vanish, link, port})
            parser.addOption(opt);
    }
};

// The value of `option` when it is one of `allowed`, else the end with `complaint`.
QString OneOf(const QCommandLineParser &parser, const QCommandLineOption &option, const QStringList &allowed,
              const char *complaint)
{
    // The match is exact and case-sensitive, so "ON" is rejected by --pair.
    const QString value = parser.value(option);
    if (!allowed.contains(value))
        Fail(complaint);
    return value;
}

// A number not below zero, or the end with `complaint`.
double NonNegative(const QCommandLineParser &parser, const QCommandLineOption &option, const char *complaint)
{
    bool ok = false;
    const double value = parser.value(option).toDouble(&ok);
    if (!ok || value < 0)
        Fail(complaint);
    return value;
}

// The module's profile words first, then the options that change single parts of it.
sim::Profile ProfileFromOptions(const QCommandLineParser &parser, const OptionSet &o)
{
    bool known = true;
    // An absent --profile gives an empty value, which yields the default profile.
    sim::Profile profile = sim::ProfileByName(parser.value(o.profile), &known);
    if (!known)
        Fail("unknown profile word in \"" + parser.value(o.profile) + "\"; known: " + sim::ProfileWords().join(", "));
    if (parser.isSet(o.mode))
        profile.mode = OneOf(parser, o.mode, {"config", "operation"}, "--mode takes config or operation") == "config"
                           ? 'S'
                           : 'R';
    if (parser.isSet(o.firmware))
        profile.firmware = parser.value(o.firmware).toLatin1();
    if (parser.isSet(o.maker))
        profile.maker = parser.value(o.maker).toLatin1();
    if (parser.isSet(o.model))
        profile.model = parser.value(o.model).toLatin1();
    // The flags are OR'd in, so an option can switch a behaviour on but never off one set by a
    // profile word.
    profile.refusePlainWakeUp |= parser.isSet(o.refusePlain);
    profile.silent |= parser.isSet(o.silent);
    profile.refuseWrites |= parser.isSet(o.refuseWrites);
    for (const QString &query : parser.values(o.refuseQuery))
        profile.refusedQueries.append(query.toLatin1());
    if (parser.isSet(o.lateReply))
        profile.lateReplyTo = parser.value(o.lateReply).toLatin1();
    profile.unsavedWrites |= parser.isSet(o.unsavedWrites);
    if (parser.isSet(o.replyDelay))
        profile.replyDelayMs = int(NonNegative(parser, o.replyDelay, "--reply-delay takes a number of milliseconds"));
    if (parser.isSet(o.vanishAtWrite)) {
        bool ok = false;
        profile.vanishAtWrite = parser.value(o.vanishAtWrite).toInt(&ok);
        if (!ok || profile.vanishAtWrite < 1)
            Fail("--vanish-at-write takes a write's number from 1");
    }
    if (parser.isSet(o.standard)) {
        // Uppercased so that "2.0b" is accepted. It is applied through the same profile word, so
        // the acceptance code, mask and CAN identifier change with it.
        const QString standard = parser.value(o.standard).toUpper();
        if (standard != "2.0A" && standard != "2.0B")
            Fail("--can-standard takes 2.0A or 2.0B");
        sim::ApplyProfileWords(profile, standard);
    }
    if (parser.isSet(o.baud)) {
        bool ok = false;
        // Parsed as hexadecimal, so "a" and "A" give 10 and select userbaud. A code from 0 to 9
        // sets only canBaud and leaves the clock and bit-timing values as they were.
        const int code = parser.value(o.baud).toInt(&ok, 16);
        if (!ok || code < 0 || code > 10)
            Fail("--can-baud takes one hexadecimal digit 0 to A");
        if (code == 10)
            sim::ApplyProfileWords(profile, "userbaud");
        else
            profile.settings.canBaud = code;
    }
    if (parser.isSet(o.pair))
        sim::ApplyProfileWords(profile, OneOf(parser, o.pair, {"on", "off"}, "--pair takes on or off") == "on"
                                            ? "pair"
                                            : "nopair");
    if (parser.isSet(o.onLine))
        sim::ApplyProfileWords(profile, OneOf(parser, o.onLine, {"ignore", "ack", "echo"},
                                              "--on-line takes ignore, ack or echo"));
    return profile;
}

RunOptions ReadOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("A simulated converter module on a pseudo-terminal.");
    parser.addHelpOption();
    const OptionSet o;
    o.AddTo(parser);
    // On --help, or on an unknown option or one missing its value, QCommandLineParser::process
    // prints a message and exits.
    parser.process(app);

    RunOptions run;
    run.profile = ProfileFromOptions(parser, o);
    if (parser.isSet(o.traffic))
        run.trafficRate = NonNegative(parser, o.traffic, "--traffic takes a number of lines per second");
    // --flood-rate is checked after --flood and overrides its rate.
    if (parser.isSet(o.flood))
        run.floodRate = sim::FloodBytesPerSecond;
    if (parser.isSet(o.floodRate))
        run.floodRate = NonNegative(parser, o.floodRate, "--flood-rate takes a number of bytes per second");
    // --traffic 0 counts as given, because 0 ≥ 0, so it also excludes a flood.
    if (run.trafficRate >= 0 && run.floodRate >= 0)
        Fail("--traffic and --flood exclude each other");
    if (parser.isSet(o.vanish))
        run.vanishAfter = NonNegative(parser, o.vanish, "--vanish-after takes a number of seconds");
    bool ok = false;
    run.port = parser.value(o.port).toInt(&ok);
    if (!ok || run.port < 1)
        Fail("--port takes a COM number from 1");
    run.link = parser.value(o.link);
    return run;
}

// One log line per received line: time, the line, the reply, and why it was not taken.
void LogLine(const sim::ReceivedLine &line, const QByteArray &reply)
{
    // Called on the simulator's I/O thread for each line. The flush makes each entry appear at
    // once even when stdout is a pipe.
    const double t = std::chrono::duration<double>(line.at - ProgramStart).count();
    QByteArray entry = "<- " + Visible(line.bytes);
    if (!reply.isEmpty())
        entry += "  -> " + Visible(reply);
    if (line.fault != sim::LineFault::None)
        entry += QByteArray("  (not taken: ") + sim::LineFaultName(line.fault) + ")";
    std::printf("[%10.3f] %s\n", t, entry.constData());
    std::fflush(stdout);
}

void CreateLink(const QString &link, const QString &device)
{
    const QByteArray linkPath = link.toLocal8Bit();
    // Only an existing symbolic link is replaced. A regular file at that path makes symlink fail,
    // and the program ends.
    if (QFileInfo(link).isSymLink())
        ::unlink(linkPath.constData());
    if (::symlink(device.toLocal8Bit().constData(), linkPath.constData()) != 0)
        Fail("cannot create the link " + link + ": " + std::strerror(errno));
}

void PrintBanner(const RunOptions &run, const QString &device)
{
    const sim::Profile &profile = run.profile;
    std::printf("veltaro-sim: device %s, model %s, firmware %s, %s mode\n", device.toLocal8Bit().constData(),
                profile.model.constData(), profile.firmware.constData(),
                profile.mode == 'R' ? "operation" : "configuration");
    if (!run.link.isEmpty())
        std::printf("veltaro-sim: link %s -> %s\n", run.link.toLocal8Bit().constData(),
                    device.toLocal8Bit().constData());
    // The export line is printed last and flushed, so a caller reading stdout has the device path
    // before any traffic starts.
    std::printf("export VELTARO_COM%d=%s\n", run.port, device.toLocal8Bit().constData());
    std::fflush(stdout);
}

void StartSending(sim::ModuleSimulator &module, const RunOptions &run)
{
    if (run.trafficRate >= 0) {
        std::vector<QByteArray> lines;
        // Each sample text is used twice, without and then with its checksum, and the lines are
        // cycled with count 0 until StopTraffic.
        for (bool extended : {false, true})
            for (const QByteArray &l : sim::SampleTrafficLines(extended))
                lines.push_back(l);
        module.StartTraffic(lines, run.trafficRate, 0);
    } else if (run.floodRate >= 0) {
        // No duration is passed, so the flood runs until StopTraffic.
        module.StartFlood(run.floodRate);
    }
}

// Waits for SIGINT or SIGTERM, closing the device when its time has come.
void RunUntilStopped(sim::ModuleSimulator &module, const RunOptions &run, const QString &device,
                     const sigset_t &stopSignals)
{
    // The vanish time is measured from program start, not from the moment the device opened.
    const Clock::time_point vanishAt =
        run.vanishAfter >= 0
            ? ProgramStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(run.vanishAfter))
            : Clock::time_point::max();
    while (true) {
        // With no vanish pending, the wait is an hour and simply repeats.
        timespec wait{3600, 0};
        if (!module.Vanished() && vanishAt != Clock::time_point::max()) {
            const auto left = std::max(Clock::duration::zero(), vanishAt - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            // The remaining time is clamped at zero, so an overdue vanish makes sigtimedwait
            // return immediately.
            wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
        }
        // A timeout or an interruption returns a value other than SIGINT or SIGTERM, and the loop
        // goes on to the vanish check.
        const int sig = sigtimedwait(&stopSignals, nullptr, &wait);
        if (sig == SIGINT || sig == SIGTERM)
            return;
        // Vanished() turns true after the first Vanish, so the device is closed and reported once
        // only.
        if (!module.Vanished() && Clock::now() >= vanishAt) {
            module.Vanish();
            RemoveLink(run.link, device);
            std::printf("veltaro-sim: device closed\n");
            std::fflush(stdout);
        }
    }
}

void PrintRejected(const sim::RejectedLines &rejected)
{
    std::printf("veltaro-sim: lines not taken: %llu (unknown %llu, malformed %llu, bad checksum %llu, overlong %llu)\n",
                (unsigned long long)rejected.Total(), (unsigned long long)rejected.unknown,
                (unsigned long long)rejected.malformed, (unsigned long long)rejected.badChecksum,
                (unsigned long long)rejected.overlong);
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are taken with sigtimedwait; block them before any
    // thread starts so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("veltaro-sim");
    const RunOptions run = ReadOptions(app);

    sim::ModuleSimulator module(run.profile);
    // Set before Start, as the observer must be, so the first line is already logged.
    module.SetLineObserver(LogLine);
    if (!module.Start())
        Fail(QString("cannot open a pseudo-terminal: ") + std::strerror(errno));
    const QString device = module.DevicePath();
    if (!run.link.isEmpty())
        CreateLink(run.link, device);
    PrintBanner(run, device);

    StartSending(module, run);
    RunUntilStopped(module, run, device, stopSignals);
    // Traffic is stopped explicitly here. Leaving main destroys the simulator, which shuts down
    // its threads and closes the device.
    module.StopTraffic();
    RemoveLink(run.link, device);
    // The counts cover the whole run, because nothing calls ClearReceived.
    PrintRejected(module.Rejected());
    return 0;
}
