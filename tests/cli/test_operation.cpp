// veltaro-cli ports, info, send and monitor against the simulator, the port
// failures, device loss, a silent module, and --help of every command.
#include "CliModule.h"
#include "FormFixture.h"
#include "ModuleAnswers.h"
#include "ModuleSimulator.h"
#include "QCCom32.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A monitor running against `module` with --verbose, so that the test sees
// what it has read (the log of each read on stderr).
class RunningMonitor {
public:
    // Constructing one blocks until the first read appears in the log, so a test may send traffic
    // as soon as the constructor returns. A missed answer is only reported through EXPECT_TRUE, so
    // the test still goes on with a running process.
    RunningMonitor(CliModule &module, const QStringList &args)
    {
        // The words "monitor" and "--verbose" come first, followed by the caller's own arguments,
        // all passed through module.Args before the process starts.
        StartCli(Process, module.Args(QStringList{"monitor", "--verbose"} + args));
        // Traffic must not overtake the wake-up's answer: the window, too,
        // takes a CAN line there for the answer.
        EXPECT_TRUE(WaitForLog(" < ")) << "the wake-up was not answered";
    }
    // Waits until the log on stderr holds `text`.
    bool WaitForLog(const QByteArray &text)
    {
        // Only stderr can wake waitForReadyRead below. Finish and tests reading stdout must set
        // the channel back themselves, as SignalsDurationAndSilence does.
        Process.setReadChannel(QProcess::StandardError);
        // Err is checked before any read and keeps everything read so far. Text that arrived
        // during an earlier call therefore returns true at once, and later calls may match text
        // logged long before.
        while (!Err.contains(text)) {
            // Five seconds without any new stderr ends the wait with false, even if the process is
            // still running.
            if (!Process.waitForReadyRead(5000))
                return false;
            Err += Process.readAllStandardError();
        }
        return true;
    }
    // The stderr already taken into Err is gone from the process, so FinishCli cannot see it.
    // Prepending restores the whole stderr in its order, with the early log first.
    CliResult Finish()
    {
        CliResult r = FinishCli(Process);
        r.err.prepend(Err);
        return r;
    }
    // Public, so tests can read stdout or terminate and signal the process directly between
    // WaitForLog and Finish.
    QProcess Process;
    // Every byte of stderr read so far by WaitForLog, kept for later matches and for Finish.
    QByteArray Err;
};

// Splits output into lines without the empty piece after a final newline. "a\nb\n" splits into
// "a", "b", "" and leaves "a", "b". Empty output splits into one empty piece and leaves no lines
// at all.
QList<QByteArray> OutputLines(const QByteArray &out)
{
    QList<QByteArray> lines = out.split('\n');
    // Only the last piece is dropped. Empty lines inside the output stay, so a blank line written
    // by the CLI still counts.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Picks the separator that ends the time stamp: ')' for a leading '(', else ',' if the line has
// any comma, else the first space. "(1.5) can0 123#" leaves " can0 123#", which is why the
// expected candump lines begin with a space.
QByteArray WithoutStamp(const QByteArray &line)
{
    // "(1702300000.123456) can0 ..." or "1702300000.123456,..." or "1702300000.123456 ...".
    const qsizetype cut = line.indexOf(line.startsWith('(') ? ')' : (line.contains(',') ? ',' : ' '));
    // With no separator found, indexOf gives -1 and mid(0) returns the whole line unchanged.
    return line.mid(cut + 1);
}

// The peak resident memory of a running process, in KiB (-1 when unknown).
long PeakMemoryKiB(qint64 pid)
{
    // Reads the Linux proc status file of the process. VmHWM is the peak resident set size so far,
    // so the value never falls between two calls.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:    1234 kB" gives "1234 kB" after the six-character key and trimming,
    // then "1234" as the first word.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    // Also reached when the file has no VmHWM line, for example after the process has ended.
    return -1;
}

} // namespace

// Checks the key=value text of info, its JSON form and the verbose log. It also checks which lines
// a module that refuses the plain wake-up receives.
TEST(CliInfo, ModesFirmwareChecksumAndIdentity)
{
    CliModule config("R-2416-GX,fw3");
    const CliResult a = config.Run({"info"});
    EXPECT_EQ(a.status, 0) << a.err.constData();
    EXPECT_EQ(a.out, "module.mode=configuration\nmodule.firmware=3.00\nmodule.checksum=false\n"
                     "module.maker=Veskora\nmodule.model=R-2416-GX\n");

    // This profile refuses the plain wake-up, so the simulator sees two wake-up lines, as checked
    // below, and the module reports a checksum.
    CliModule checksummed("operation,refuse-plain-wakeup,fw2");
    const CliResult b = checksummed.Run({"info", "--format", "json"});
    EXPECT_EQ(b.status, 0) << b.err.constData();
    // The JSON nests every field under "module". A missing key yields an empty object, so a
    // malformed reply fails the field checks rather than crashing.
    const QJsonObject module = QJsonDocument::fromJson(b.out).object()["module"].toObject();
    EXPECT_EQ(module["mode"].toString(), "operation");
    EXPECT_EQ(module["checksum"].toBool(), true);
    EXPECT_EQ(module["firmware"].toString(), "2.10");
    // Unlike the configuration-mode run above, this reply has no maker field.
    EXPECT_FALSE(module.contains("maker"));
    EXPECT_EQ(Lines(checksummed.Sim), (QList<QByteArray>{"#A\r", "#A64\r"}));

    // --verbose: every line written and read, time-stamped, on stderr only.
    const CliResult verbose = config.Run({"info", "--verbose"});
    EXPECT_EQ(verbose.out, a.out);
    // Each logged line has an HH:MM:SS.mmm stamp, then '>' for a written line and '<' for a read
    // one. A carriage return appears as the two characters backslash and r, hence the doubled
    // backslash in the raw string.
    const QRegularExpression logged(R"(\d\d:\d\d:\d\d\.\d{3} > #PM\\r\n\d\d:\d\d:\d\d\.\d{3} < !MR-2416-GX..\\r\n)");
    // The log is matched on stderr only. Stdout was already compared equal to the plain run just
    // above.
    EXPECT_TRUE(logged.match(QString::fromLatin1(verbose.err)).hasMatch()) << verbose.err.constData();

    // "S" at a rate other than 115200 is operation mode, as in the window.
    CliModule slow("default");
    // Only the first line is checked; it must name operation mode for the "default" profile at
    // this rate.
    EXPECT_TRUE(slow.Run({"info", "--baud", "57600"}).out.startsWith("module.mode=operation\n"));
}

// The VELTARO_COM7 variable ties port number 7 to the simulator's device. Every port spelling must
// reach it, and ports must list the device with that number in both formats.
TEST(CliInfo, ComNumbersAreMappedAsTheWindowMapsThem)
{
    CliModule module("default");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTARO_COM7", module.Sim.DevicePath());
    // "COM7", "com7" and a bare "7" all have to resolve to the same device, with status 0.
    for (const char *port : {"COM7", "com7", "7"}) {
        const CliResult r = RunCli({"info", "--port", port}, {}, env);
        EXPECT_EQ(r.status, 0) << port << r.err.constData();
    }
    const CliResult ports = RunCli({"ports", "--format=json"}, {}, env);
    EXPECT_EQ(ports.status, 0);
    bool listed = false;
    // Any entry may match, so other serial devices on the host do not disturb the check.
    for (const QJsonValue &v : QJsonDocument::fromJson(ports.out).array())
        listed |= v["device"].toString() == module.Sim.DevicePath() && v["com"].toInt() == 7;
    EXPECT_TRUE(listed) << ports.out.constData();
    // The text format puts the device path, then a tab, then the COM name and another tab.
    EXPECT_TRUE(RunCli({"ports"}, {}, env).out.contains((module.Sim.DevicePath() + "\tCOM7\t").toUtf8()));
}

// Opening failures end with status 3 and a reason; a malformed port name is a usage error with
// status 2.
TEST(CliPort, FailuresToOpenSayWhyWithStatus3)
{
    const CliResult absent = RunCli({"info", "--port", "/dev/veltaro-absent"});
    EXPECT_EQ(absent.status, 3);
    EXPECT_TRUE(absent.err.contains("/dev/veltaro-absent does not exist")) << absent.err.constData();

    CliModule module("default");
    // A second open of the simulator's device from within the test keeps it busy for the whole CLI
    // run.
    TQCCom32 holder;
    holder.SetShowErrors(false);
    holder.SetDevicePath(module.Sim.DevicePath());
    ASSERT_TRUE(holder.Open());
    const CliResult inUse = module.Run({"read"});
    EXPECT_EQ(inUse.status, 3);
    EXPECT_TRUE(inUse.err.contains("is in use by another program")) << inUse.err.constData();
    // The busy port must fail before any byte reaches the module, so the simulator records no
    // line.
    EXPECT_TRUE(Lines(module.Sim).isEmpty());

    const CliResult bad = RunCli({"info", "--port", "COMX"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("--port")) << bad.err.constData();
}

// A regular file, /dev/null (a device but not a terminal) and a directory are each refused by
// info, read and monitor. The file's content is checked afterwards to show nothing was written to
// it.
TEST(CliPort, APathThatIsNoTerminalIsNotASerialPort)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.json");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"can\": {\"baud\": \"250K\"}}\n");
    }
    for (const QString &path : {file, QStringLiteral("/dev/null"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        for (const char *command : {"info", "read", "monitor"}) {
            // A short --timeout keeps each run brief in case a command did wait for an answer.
            const CliResult r = RunCli({command, "--port", path, "--timeout", "100"});
            EXPECT_EQ(r.status, 3) << r.err.constData();
            EXPECT_TRUE(r.err.contains((path + " is not a serial port").toUtf8())) << r.err.constData();
        }
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{\"can\": {\"baud\": \"250K\"}}\n") << "the file is untouched";
}

// Makes a device node for the simulator's terminal and opens it as an unprivileged user. The
// message must then name the group to join, or say that only root may open the node.
TEST(CliPort, PermissionDeniedSaysWhoMayOpenTheDevice)
{
    const group *dialout = getgrnam("dialout");
    // Creating device nodes and changing user need root, and the first case needs a dialout group
    // on the host.
    if (geteuid() != 0 || !dialout)
        GTEST_SKIP() << "needs root (to make a device node and drop to another user) and a dialout group";
    struct Case {
        gid_t group;
        mode_t mode;
        QByteArray message; // after "permission denied on <node>"
    };
    const Case cases[] = {
        // Owned by group dialout, as serial adapters are: that group is named.
        {dialout->gr_gid, 0660, " (group dialout): add the user to group dialout"},
        // root:root 0600 (a built-in port on some systems): no group helps.
        {0, 0600, ": only root may open it (owner root, group root, mode 0600)"},
    };
    CliModule module("default");
    // st_rdev, the major and minor number of the simulator's terminal, is reused so the new node
    // reaches the same device.
    struct stat st {};
    ASSERT_EQ(stat(module.Sim.DevicePath().toLocal8Bit().constData(), &st), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.constData());
        // A device node for the simulator's terminal, opened by a user
        // outside its group.
        QTemporaryDir dir;
        const QByteArray node = (dir.path() + "/ttyVELTARO0").toLocal8Bit();
        // mknod's mode is reduced by the umask, so the chmod that follows sets the exact mode the
        // message is expected to quote.
        ASSERT_EQ(mknod(node.constData(), S_IFCHR | c.mode, st.st_rdev), 0);
        ASSERT_EQ(chown(node.constData(), 0, c.group), 0);
        ASSERT_EQ(chmod(node.constData(), c.mode), 0);
        // The temporary directory is opened up so that user 65534 can reach the node and meet the
        // node's own permission check.
        ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);

        QProcess process;
        // Runs in the child before exec. It clears extra groups first, then the group, then the
        // user, since setgid is no longer allowed once root is dropped. Exit code 99 shows a
        // failed drop.
        process.setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(99);
        });
        StartCli(process, {"info", "--port", QString::fromLocal8Bit(node)});
        const CliResult r = FinishCli(process);
        EXPECT_EQ(r.status, 3) << r.err.constData();
        EXPECT_TRUE(r.err.contains("permission denied on " + node + c.message)) << r.err.constData();
    }
}

// Bytes already waiting on the port are dropped before the first command. The output is the same
// as a clean run of this profile.
TEST(CliReplies, InputWaitingBeforeACommandIsDiscarded)
{
    // A reply that came after an earlier program gave up waiting for it.
    CliModule module("R-2416-GX,fw3");
    // A reply sent before the CLI starts stays queued on the terminal until the CLI opens it.
    module.Sim.SendRaw(sim::SummedReply("!CVeskora"));
    const CliResult r = module.Run({"info"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out, "module.mode=configuration\nmodule.firmware=3.00\nmodule.checksum=false\n"
                     "module.maker=Veskora\nmodule.model=R-2416-GX\n");
}

// For both commands, the mismatched reply ends the run with status 4 and an empty stdout, and the
// CLI sends nothing after #PC.
TEST(CliReplies, AReplyThatIsNotTheCommandsOwnFailsWithStatus4)
{
    // "#PV" is answered only with the next reply, after the response time:
    // the firmware would be read as the maker.
    for (const char *command : {"info", "read"}) {
        SCOPED_TRACE(command);
        CliModule module("R-2416-GX,fw3,late-version");
        // 200 ms is short enough that the late answer to #PV only arrives after the CLI has given
        // up on it.
        const CliResult r = module.Run({command, "--timeout", "200"});
        EXPECT_EQ(r.status, 4) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.contains("the reply to #PC does not belong to it (\"!V3.00")) << r.err.constData();
        EXPECT_EQ(Lines(module.Sim).last(), "#PC\r") << "nothing more is sent";
    }
}

// Compares the exact lines sent for each argument form. The first case shows the layout: "t", the
// 3-digit identifier 123, the length 2, then the bytes 11 and 22. Extended identifiers take 8
// digits with "e", remote frames use the capital letter, and a short identifier such as 1 is
// padded to 001.
TEST(CliSend, LinesAsTheTestPageBuildsThem)
{
    struct Case {
        const char *profile;
        QStringList args;
        QList<QByteArray> sent; // after the wake-up
    };
    const Case cases[] = {
        {"operation", {"--id", "123", "11", "22"}, {"t12321122\r"}},
        {"operation,refuse-plain-wakeup", {"--id", "123", "11", "22"}, {"t1232112202\r"}},
        {"operation", {"--id", "1ABCDEF0", "--ext", "--rtr", "--dlc", "8"}, {"E1ABCDEF08\r"}},
        {"operation", {"--id", "7FF", "--dlc", "0"}, {"t7FF0\r"}},
        {"operation", {"--text", "hello #A"}, {"hello #A\r"}},
        {"operation", {"--id", "1", "AA", "--repeat", "3", "--interval", "5"}, {"t0011AA\r", "t0011AA\r", "t0011AA\r"}},
        // cansend's frame syntax.
        {"operation", {"123#1122"}, {"t12321122\r"}},
        {"operation", {"1ABCDEF0#R"}, {"E1ABCDEF00\r"}},
        {"operation", {"123#R4"}, {"T1234\r"}},
        {"operation", {"00000123#11.22.33"}, {"e000001233112233\r"}},
        {"operation", {"7ff#"}, {"t7FF0\r"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CliModule module(c.profile);
        const CliResult r = module.Run(QStringList{"send"} + c.args);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        // Only the profile that refuses the plain wake-up gets two wake-up lines before the
        // frames.
        const size_t wakeUps = QByteArray(c.profile).contains("refuse-plain") ? 2 : 1;
        // The CLI may exit before the simulator has taken every line, so the expected count is
        // awaited first.
        EXPECT_TRUE(module.Sim.WaitForLines(wakeUps + size_t(c.sent.size()), 5s));
        QList<QByteArray> lines = Lines(module.Sim);
        // Drops the wake-up lines from the front only, so a frame text that starts with "#A" later
        // would still be compared.
        while (!lines.isEmpty() && lines.first().startsWith("#A"))
            lines.removeFirst();
        EXPECT_EQ(lines, c.sent);
    }

    // Without a wake-up (pair test) nothing else goes out.
    CliModule pair("default");
    EXPECT_EQ(pair.Run({"send", "--pair-test", "--id", "5", "01"}).status, 0);
    EXPECT_TRUE(pair.Sim.WaitForLines(1, 5s));
    EXPECT_EQ(Lines(pair.Sim), QList<QByteArray>{"t005101\r"});
}

// Every malformed argument is refused with status 2 and a message before anything is written, not
// even the wake-up.
TEST(CliSend, InvalidLinesAndTheWrongModeSendNothing)
{
    struct Case {
        QStringList args;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {{"send", "--id", "XYZ"}, 2, "--id: \"XYZ\" is not hexadecimal; it takes 1 to 3 digits 0-9, A-F"},
        {{"send", "--id", "1000"}, 2, "more than 3 hexadecimal digits (--ext for an extended identifier)"},
        {{"send", "--id", "1", "1FF"}, 2, "data byte 1"},
        {{"send", "--id", "1", "--dlc", "9"}, 2, "--dlc takes a whole number from 0 to 8, not \"9\""},
        {{"send", "--id", "1", "--rtr", "11", "22"}, 2, "--rtr sends a remote frame, which carries no data bytes (2 given)"},
        {{"send", "12#11"}, 2, "\"12#11\" is not a frame; it takes ID#DATA or ID#R[DLC]"},
        {{"send", "123#112"}, 2, "is not a frame"},
        {{"send", "123#1122."}, 2, "is not a frame"},
        {{"send", "123#R9"}, 2, "is not a frame"},
        {{"send", "123#112233445566778899"}, 2, "is not a frame"},
        {{"send", "123#R", "--ext"}, 2, "\"123#R\" gives the whole frame; it takes no --ext"},
        {{"send", "--id", "1", "--dlc", "2", "AA"}, 2, "--dlc 2 needs 2 data bytes"},
        {{"send", "--id", "1", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 2, "at most 8 data bytes"},
        {{"send"}, 2, "send needs a frame (123#1122, 1ABCDEF0#R), --id (a CAN message line) or --text"},
        {{"send", "--id", "1", "--repeat", "0"}, 2, "--repeat takes a whole number from 1"},
        {{"send", "--id", "1", "--bogus"}, 2, "Unknown option 'bogus'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        CliModule module("operation");
        const CliResult r = module.Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        // A '$' in the message would show text the user never typed.
        EXPECT_FALSE(r.err.contains('$')) << "no character the user did not type";
        EXPECT_TRUE(Lines(module.Sim).isEmpty()) << "nothing at all is sent";
    }
    CliModule config("default");
    // Here the arguments are valid but the module's mode is wrong. This is status 4 after the
    // wake-up alone, the only line the simulator records.
    const CliResult wrongMode = config.Run({"send", "--id", "1"});
    EXPECT_EQ(wrongMode.status, 4);
    EXPECT_TRUE(wrongMode.err.contains("send needs a module in operation mode")) << wrongMode.err.constData();
    EXPECT_EQ(Lines(config.Sim), QList<QByteArray>{"#A\r"});
}

// Each line read must appear either in the output or in the final counts. The run ends by pulling
// the device, which gives status 5.
TEST(CliMonitor, EveryLineIsWrittenOrCounted)
{
    // With the four odd lines, the checksummed frame and the unterminated tail, the monitor sees
    // 12 lines: the 7 sample frames plus the checksummed one make 8 frames, and the other 4 are
    // not.
    std::vector<QByteArray> traffic = sim::SampleTrafficLines(false);
    traffic.push_back("say \"hello\"\x01\r");            // not a frame
    traffic.push_back(sim::SampleTrafficLines(true)[0]); // checksummed: still a frame
    traffic.push_back("t1232112203\r");                  // a wrong checksum (02 is right)
    traffic.push_back("e200000001AB\r");                 // 30 bits of identifier: no CAN frame
    const QByteArray tail = "t123";                      // cut off by the end
    struct Case {
        const char *format;
        QList<QByteArray> expected; // without time stamps
        QList<QByteArray> rejects;  // the --rejects file, without time stamps
    };
    // Each reject gives its reason and the line with control bytes written as escapes; the raw
    // format writes no rejects.
    const QList<QByteArray> allRejects = {"not a frame: say \"hello\"\\x01\\r", "bad checksum: t1232112203\\r",
                                          "not a frame: e200000001AB\\r", "not a frame: t123"};
    const Case cases[] = {
        {"candump", {" can0 123#1122334455667788", " can0 7FF#", " can0 123#R2", " can0 1ABCDEF0#1A2B3C", " can0 00000123#R8", " can0 000#88", " can0 00000000#AA55", " can0 123#1122334455667788"}, allRejects},
        {"csv", {"0x123,0,0,0,8,ESIzRFVmd4g=", "0x7FF,0,0,0,0,", "0x123,0,1,0,2,", "0x1ABCDEF0,1,0,0,3,Gis8", "0x00000123,1,1,0,8,", "0x000,0,0,0,1,iA==", "0x00000000,1,0,0,2,qlU=", "0x123,0,0,0,8,ESIzRFVmd4g="}, allRejects},
        {"raw", {"t12381122334455667788\\r", "t7FF0\\r", "T1232\\r", "e1ABCDEF031A2B3C\\r", "E000001238\\r", "t000188\\r", "e000000002AA55\\r", "say \"hello\"\\x01\\r", "t123811223344556677888A\\r", "t1232112203\\r", "e200000001AB\\r", "t123"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        CliModule module("operation");
        QTemporaryDir dir;
        const QString rejectsFile = dir.filePath("rejects.txt");
        // --rejects names a file in a fresh temporary directory for each format.
        RunningMonitor monitor(module, {"--format", c.format, "--rejects", rejectsFile});
        QByteArray bytes;
        for (const QByteArray &line : traffic)
            bytes += line;
        // All lines go out in one write, with the tail unterminated at the very end.
        module.Sim.SendRaw(bytes + tail);
        // The cut-off line is taken when the device goes away.
        ASSERT_TRUE(monitor.WaitForLog(tail + "\n"));
        // Pulling the device after the tail is logged ensures every byte was read first. Status 5
        // and "the device went away" come from this step.
        module.Sim.Vanish();
        const CliResult r = monitor.Finish();
        EXPECT_EQ(r.status, 5) << r.err.constData();
        QList<QByteArray> lines = OutputLines(r.out);
        // Only csv writes a header line; it is checked and removed before the frames are compared.
        if (QByteArray(c.format) == "csv") {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.takeFirst(), "timestamp,arbitration_id,extended,remote,error,dlc,data");
        }
        ASSERT_EQ(lines.size(), c.expected.size()) << r.out.constData();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(WithoutStamp(lines[i]), c.expected[i]);
        QFile rejects(rejectsFile);
        QList<QByteArray> rejected;
        // In raw format the file may not exist. An unopened file then counts as no rejects, which
        // is what the raw case expects.
        if (rejects.open(QIODevice::ReadOnly))
            for (const QByteArray &line : OutputLines(rejects.readAll()))
                rejected << line.mid(line.indexOf(' ') + 1);
        EXPECT_EQ(rejected, c.rejects);
        // The counts line is the same for every format; the part about the rejects file appears
        // only when there are rejects.
        const QByteArray counted = "monitor: 12 lines seen (8 CAN frames, 4 other); 0 lines cut (longer than 4096 bytes); ";
        EXPECT_TRUE(r.err.contains(counted + (c.rejects.isEmpty() ? QByteArray() : "4 lines that are no frames written to " + rejectsFile.toUtf8() + "; ")
                                   + "the device went away"))
            << r.err.constData();
    }
}

// In jsonl each line, frame or not, becomes one JSON object holding its original line. A non-frame
// line carries an error field instead of frame fields.
TEST(CliMonitor, JsonLinesHoldEveryLine)
{
    CliModule module("operation");
    // --count 3 ends the monitor with status 0 after the three lines, so no signal or device loss
    // is needed.
    RunningMonitor monitor(module, {"--format", "jsonl", "--count", "3"});
    module.Sim.SendTogether({"t12321122\r", "E1ABCDEF04\r", "say \"hi\"\\\x01\r"});
    const CliResult r = monitor.Finish();
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QList<QByteArray> lines = OutputLines(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.constData();
    QList<QJsonObject> objects;
    for (const QByteArray &line : lines) {
        QJsonParseError error;
        objects << QJsonDocument::fromJson(line, &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        // The time is in Unix seconds; above 1.7e9 rules out a stamp relative to the start of the
        // run.
        EXPECT_GT(objects.last()["time"].toDouble(), 1.7e9) << line.constData();
    }
    EXPECT_EQ(objects[0]["id"].toString(), "123");
    EXPECT_EQ(objects[0]["data"].toString(), "1122");
    EXPECT_EQ(objects[0]["dlc"].toInt(), 2);
    // toBool(true) makes a missing "extended" key read as true, so the check also requires the key
    // to be present.
    EXPECT_FALSE(objects[0]["extended"].toBool(true));
    EXPECT_EQ(objects[0]["line"].toString(), "t12321122\r");
    EXPECT_TRUE(objects[1]["extended"].toBool());
    EXPECT_TRUE(objects[1]["remote"].toBool());
    EXPECT_EQ(objects[1]["dlc"].toInt(), 4);
    EXPECT_EQ(objects[2]["error"].toString(), "not a frame");
    EXPECT_EQ(objects[2]["line"].toString(), QString::fromLatin1("say \"hi\"\\\x01\r"));
}

// Runs candump-style ID:MASK and ID~MASK filters over the sample traffic. The passed frames keep
// their order, and the summary counts how many were dropped.
TEST(CliMonitor, FiltersAsCandumpTakesThem)
{
    struct Case {
        QStringList filters;
        QList<QByteArray> frames; // candump frames, in the sample traffic's order
    };
    const Case cases[] = {
        // The mask leaves out the extended flag: 00000123 passes too.
        {{"123:7FF"}, {"123#1122334455667788", "123#R2", "00000123#R8"}},
        {{"1ABCDEF0:1FFFFFFF"}, {"1ABCDEF0#1A2B3C"}},
        // The extended flag (bit 31) in the mask: standard frames only.
        {{"123:800007FF"}, {"123#1122334455667788", "123#R2"}},
        {{"123:7FF", "7FF:7FF"}, {"123#1122334455667788", "7FF#", "123#R2", "00000123#R8"}},
        {{"123~7FF"}, {"7FF#", "1ABCDEF0#1A2B3C", "000#88", "00000000#AA55"}},
    };
    const std::vector<QByteArray> traffic = sim::SampleTrafficLines(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filters.join(' ').toStdString());
        // The count is one more than the sample lines to cover the noise line. Runs where most
        // frames are filtered out still end through --count, so it has to count lines read, not
        // lines written.
        QStringList args = {"--count", QString::number(traffic.size() + 1)};
        for (const QString &filter : c.filters)
            args << "--filter" << filter;
        CliModule module("operation");
        RunningMonitor monitor(module, args);
        std::vector<QByteArray> lines = traffic;
        lines.push_back("noise\r");
        module.Sim.SendTogether(lines);
        const CliResult r = monitor.Finish();
        EXPECT_EQ(r.status, 0) << r.err.constData();
        QList<QByteArray> frames;
        for (const QByteArray &line : OutputLines(r.out))
            frames << WithoutStamp(line).mid(6); // after " can0 "
        EXPECT_EQ(frames, c.frames);
        // Only frames are said to be filtered out: 7 sample frames minus those passed. The noise
        // line is not part of this number.
        EXPECT_TRUE(r.err.contains(QByteArray::number(qsizetype(traffic.size()) - c.frames.size()) + " frames filtered out"))
            << r.err.constData();
    }
    // Each malformed filter is rejected with status 2 before any port is opened; no simulator is
    // set up at all.
    for (const char *bad : {"123", "123:", ":7FF", "12G:7FF", "123:123456789", "0x123:7FF", "123:7FF:1"}) {
        const CliResult r = RunCli({"monitor", "--filter", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.err.contains("--filter takes ID:MASK or ID~MASK")) << r.err.constData();
    }
}

// The file named by --output is replaced only once the module has answered. A silent or
// configuration-mode module leaves an old file whole, and a path that cannot be created is refused
// before anything is sent.
TEST(CliMonitor, AnOutputFileIsLeftAloneUntilTheModuleAnswers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bus.log");
    // Returns "(missing)" when the file cannot be read, so a deleted file fails the comparisons.
    const auto content = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // Writes a known old content that every later check looks for.
    const auto keep = [&file] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yesterday's log\n");
    };
    for (const char *profile : {"silent", "config"}) {
        SCOPED_TRACE(profile);
        keep();
        CliModule module(profile);
        const CliResult r = module.Run({"monitor", "--timeout", "100", "--output", file});
        EXPECT_EQ(r.status, 4) << r.err.constData();
        EXPECT_EQ(content(), "yesterday's log\n");
    }
    // A file that cannot be created is a usage error before anything is sent.
    CliModule absentDir("operation");
    // Status 2 and an empty simulator record show the check happens before the wake-up.
    const CliResult noDir = absentDir.Run({"monitor", "--output", dir.filePath("no/such/dir/bus.log")});
    EXPECT_EQ(noDir.status, 2) << noDir.err.constData();
    EXPECT_TRUE(noDir.err.contains("--output: cannot create")) << noDir.err.constData();
    EXPECT_TRUE(Lines(absentDir.Sim).isEmpty());
    // A pair test (nothing sent): the file is emptied with the first line heard.
    keep();
    CliModule pair("operation");
    // No wake-up is sent and no line arrives within the one-second duration, so the file is never
    // emptied.
    const CliResult quiet = pair.Run({"monitor", "--pair-test", "--duration", "1", "--output", file});
    EXPECT_EQ(quiet.status, 0) << quiet.err.constData();
    EXPECT_EQ(content(), "yesterday's log\n");
    // An answer: the file is emptied and written.
    CliModule module("operation");
    RunningMonitor monitor(module, {"--count", "1", "--output", file});
    // One frame with length 0, which candump writes as "123#" after the ") can0 " of its stamp.
    module.Sim.SendTogether({"t1230\r"});
    EXPECT_EQ(monitor.Finish().status, 0);
    EXPECT_TRUE(content().endsWith(") can0 123#\n")) << content().constData();
    EXPECT_FALSE(content().contains("yesterday"));
}

namespace {

// The log written by `monitor --format FORMAT --output FILE` for the sample
// traffic with lines that are no frames among it.
QString MonitorLog(QTemporaryDir &dir, const char *format)
{
    CliModule module("operation");
    const QString file = dir.filePath(QStringLiteral("bus.") + format);
    std::vector<QByteArray> traffic = sim::SampleTrafficLines(false);
    // The noise line goes third, among the frames, so readers of the log meet a gap in the middle
    // as well as at the end.
    traffic.insert(traffic.begin() + 2, "noise\r");
    traffic.push_back("e200000001AB\r");
    // The count equals the number of lines sent, so the monitor ends with status 0 once the last,
    // invalid line is read.
    RunningMonitor monitor(module, {"--count", QString::number(traffic.size()), "--output", file, "--name", "vcan3",
                                    "--format", format});
    module.Sim.SendTogether(traffic);
    const CliResult r = monitor.Finish();
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("2 lines that are no frames left out")) << r.err.constData();
    return file;
}

} // namespace

// Converts the candump log with can-utils' log2asc and compares the received frames. This shows
// the file follows the candump log syntax those tools read.
TEST(CliMonitor, CandumpLogIsReadByCanUtils)
{
    const QString log2asc = QStandardPaths::findExecutable("log2asc");
    if (log2asc.isEmpty())
        GTEST_SKIP() << "log2asc (Debian package can-utils) is not installed";
    QTemporaryDir dir;
    const QString file = MonitorLog(dir, "candump");

    QProcess convert;
    // -I names the input log, and vcan3 matches the --name given when it was written.
    convert.start(log2asc, {"-I", file, "vcan3"});
    ASSERT_TRUE(convert.waitForFinished(10000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().constData();
    const QList<QByteArray> asc = convert.readAllStandardOutput().split('\n');
    QList<QByteArray> frames;
    for (const QByteArray &line : asc)
        if (line.contains(" Rx "))
            frames << line.simplified().mid(line.simplified().indexOf(' ') + 1);
    EXPECT_EQ(frames, (QList<QByteArray>{"1 123 Rx d 8 11 22 33 44 55 66 77 88", "1 7FF Rx d 0", "1 123 Rx r 2",
                                         "1 1ABCDEF0x Rx d 3 1A 2B 3C", "1 123x Rx r 8", "1 0 Rx d 1 88",
                                         "1 0x Rx d 2 AA 55"}));
}

// Reads the candump and csv logs with python-can's readers. Both must yield the same seven frames,
// with identifier, kind, length and data.
TEST(CliMonitor, CandumpAndCsvLogsAreReadByPythonCan)
{
    // Debian's python3 has the package; a python3 of its own may not.
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    QProcess probe;
    probe.start(python, {"-c", "import can"});
    // An empty path makes start fail, and the isEmpty check then skips the test; a python3 without
    // the can module skips too.
    if (python.isEmpty() || !probe.waitForFinished(20000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python-can (Debian package python3-can) is not installed";
    const char *script = R"(
import can, sys
reader = can.CanutilsLogReader if sys.argv[1] == "candump" else can.CSVReader
for m in reader(sys.argv[2]):
    kind = ("x" if m.is_extended_id else "") + ("r" if m.is_remote_frame else "")
    print("%X%s %d %s" % (m.arbitration_id, kind, m.dlc, bytes(m.data or b"").hex().upper()))
)";
    // Remote frames print no data but keep their length, and an identifier of zero prints as "0".
    const QByteArray expected = "123 8 1122334455667788\n7FF 0 \n123r 2 \n1ABCDEF0x 3 1A2B3C\n123xr 8 \n0 1 88\n"
                                "0x 2 AA55\n";
    for (const char *format : {"candump", "csv"}) {
        SCOPED_TRACE(format);
        QTemporaryDir dir;
        const QString file = MonitorLog(dir, format);
        QProcess read;
        read.start(python, {"-c", script, format, file});
        ASSERT_TRUE(read.waitForFinished(20000));
        EXPECT_EQ(read.exitCode(), 0) << read.readAllStandardError().constData();
        EXPECT_EQ(read.readAllStandardOutput(), expected);
    }
}

// Three ways a monitor can end: SIGTERM with status 0 and a summary, --duration with status 0, and
// no answer to the wake-up with status 4.
TEST(CliMonitor, SignalsDurationAndSilence)
{
    CliModule module("operation");
    RunningMonitor monitor(module, {"--format", "raw"});
    module.Sim.SendTogether({"t1230\r", "t1240\r"});
    QByteArray out;
    monitor.Process.setReadChannel(QProcess::StandardOutput);
    // Stdout is read before the signal to show each line is written as soon as it arrives, not at
    // exit.
    while (out.count('\n') < 2 && monitor.Process.waitForReadyRead(5000))
        out += monitor.Process.readAllStandardOutput();
    monitor.Process.terminate();
    const CliResult r = monitor.Finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(out.count('\n'), 2) << "each line written as it arrives";
    EXPECT_TRUE(r.err.contains("2 lines seen (2 CAN frames, 0 other); 0 lines cut (longer than 4096 bytes); stopped by TERM")) << r.err.constData();

    CliModule quiet("operation");
    const CliResult timed = quiet.Run({"monitor", "--duration", "1"});
    EXPECT_EQ(timed.status, 0);
    EXPECT_TRUE(timed.err.contains("0 lines seen")) << timed.err.constData();

    CliModule silent("silent");
    const CliResult noAnswer = silent.Run({"monitor", "--timeout", "100"});
    EXPECT_EQ(noAnswer.status, 4);
    EXPECT_TRUE(noAnswer.err.contains("no answer from the module")) << noAnswer.err.constData();
    // With no answer to the plain wake-up, the second wake-up form is tried, and nothing more is
    // sent.
    EXPECT_EQ(Lines(silent.Sim), (QList<QByteArray>{"#A\r", "#A64\r"}));
}

// A line longer than 4096 bytes comes out in pieces of at most 4096 bytes. The frame text at its
// end is never taken for a frame, and a frame after the CR is read normally.
TEST(CliMonitor, ALineTooLongIsWrittenInMarkedPieces)
{
    // 4990 bytes and a frame's text before the CR: longer than 4096 bytes.
    const QByteArray longLine = QByteArray(4990, 'y') + "t1230\r";
    // 4990 'y' plus "t1230" give 4096 bytes, then 894 'y' with "t1230" and the escaped CR. The cut
    // line ends in the second piece.
    const QByteArray first(4096, 'y'), second = QByteArray(894, 'y') + "t1230\\r";
    struct Case {
        const char *format;
        QList<QByteArray> expected; // after the time stamp
    };
    // The logs of frames keep the pieces out (counted): only raw shows them.
    const Case cases[] = {
        {"raw", {"[cut] " + first, "[cut] " + second, "t1230\\r"}},
        {"candump", {" can0 123#"}},
        {"csv", {"0x123,0,0,0,0,"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        CliModule module("operation");
        // --count 3 covers the two pieces and the real frame that follows.
        RunningMonitor monitor(module, {"--format", c.format, "--count", "3"});
        // Its end looks like a frame, yet belongs to the long line: no frame.
        module.Sim.SendRaw(longLine + "t1230\r");
        const CliResult r = monitor.Finish();
        EXPECT_EQ(r.status, 0) << r.err.constData();
        QList<QByteArray> lines = OutputLines(r.out);
        if (QByteArray(c.format) == "csv" && !lines.isEmpty())
            lines.removeFirst(); // the header
        ASSERT_EQ(lines.size(), c.expected.size()) << r.out.constData();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(WithoutStamp(lines[i]), c.expected[i]);
        // The counts are the same in every format, even though candump and csv write only the
        // frame.
        EXPECT_TRUE(r.err.contains("3 lines seen (1 CAN frames, 2 other); 1 lines cut (longer than 4096 bytes)"))
            << r.err.constData();
    }
}

// Sends 50 MiB with no line end, then a CR and a frame. Every byte must come out in 4096-byte
// pieces while the process's peak memory grows by less than 16 MiB.
TEST(CliMonitor, MemoryStaysBoundedWhenTheModuleNeverEndsALine)
{
    constexpr qsizetype kRunBytes = 50 * 1024 * 1024;
    // Growth of the peak while the run flows through: far below the run, as
    // it is never held whole (unbounded, the peak grows by more than the run).
    constexpr long kGrowthLimitKiB = 16 * 1024;
    CliModule module("operation");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Under AddressSanitizer freed blocks are held back for a while, which
    // would count as growth; no effect on an ordinary build.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
    QProcess monitor;
    StartCli(monitor, module.Args({"monitor", "--format", "raw"}), env);
    monitor.setReadChannel(QProcess::StandardError);
    QByteArray err;
    // "monitor: watching" is awaited so the starting peak is read after start-up allocations.
    while (!err.contains("monitor: watching") && monitor.waitForReadyRead(5000))
        err += monitor.readAllStandardError();
    ASSERT_TRUE(err.contains("monitor: watching")) << err.constData();
    const long startKiB = PeakMemoryKiB(monitor.processId());

    // 64 KiB pieces with no pause keep the input flowing as fast as the process reads it.
    module.Sim.SendInPieces(QByteArray(kRunBytes, 'x') + "\rt1230\r", 65536, 0ms);
    // Every byte comes out, in pieces, while the test reads the output.
    monitor.setReadChannel(QProcess::StandardOutput);
    qsizetype xs = 0, lines = 0;
    QByteArray tail;
    // The last 64 bytes are kept across reads so the final frame is found even when its text is
    // split between two reads.
    while (!tail.endsWith(" t1230\\r\n") && monitor.waitForReadyRead(10000)) {
        const QByteArray out = monitor.readAllStandardOutput();
        xs += out.count('x');
        lines += out.count('\n');
        tail = (tail + out).right(64);
    }
    ASSERT_TRUE(tail.endsWith(" t1230\\r\n")) << tail.constData();
    // The peak is read before the signal, while the process still exists.
    const long peakKiB = PeakMemoryKiB(monitor.processId());
    monitor.terminate();
    const CliResult r = FinishCli(monitor);
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(xs, kRunBytes);
    // 52428800 / 4096 = 12800 full pieces, plus the CR that ends the cut line and the frame: 12802
    // lines.
    EXPECT_EQ(lines, kRunBytes / 4096 + 2); // the pieces, the CR ending the cut line, the frame
    ASSERT_GT(startKiB, 0);
    EXPECT_LT(peakKiB - startKiB, kGrowthLimitKiB) << "peak " << peakKiB << " KiB";
    // 12801 other lines are the 12800 pieces and the end of the cut line; the frame is the one CAN
    // frame.
    EXPECT_TRUE(r.err.contains("(1 CAN frames, 12801 other); 1 lines cut (longer than 4096 bytes); stopped by TERM"))
        << r.err.constData();
}

// A signal during a long --repeat ends send with status 0. The count it reports matches the lines
// the module received after the wake-up.
TEST(CliSend, StopSignalsEndTheRepeatsWithACount)
{
    for (const auto &[signal, name] : {std::pair{SIGINT, "INT"}, std::pair{SIGTERM, "TERM"}}) {
        SCOPED_TRACE(name);
        CliModule module("operation");
        QProcess sender;
        StartCli(sender, module.Args({"send", "--id", "1", "--repeat", "100000", "--interval", "20"}));
        ASSERT_TRUE(module.Sim.WaitForLines(3, 5s)); // the wake-up and two lines
        SignalCli(sender, signal);
        // The 10-second limit shows the signal ended the run long before 100000 repeats at 20 ms
        // would.
        const CliResult r = FinishCli(sender, 10000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        const QRegularExpressionMatch counted =
            QRegularExpression(QStringLiteral("send: (\\d+) of 100000 lines sent; stopped by %1").arg(name))
                .match(QString::fromUtf8(r.err));
        ASSERT_TRUE(counted.hasMatch()) << r.err.constData();
        // The count is what the module received, after the wake-up.
        const int sent = counted.captured(1).toInt();
        EXPECT_GE(sent, 2);
        // The simulator may still be taking the last lines, so the reported count plus the wake-up
        // is awaited before the totals are compared.
        EXPECT_TRUE(module.Sim.WaitForLines(size_t(sent) + 1, 5s));
        EXPECT_EQ(Lines(module.Sim).size(), sent + 1);
    }
    CliModule module("operation");
    // An uninterrupted run reports its total without a stop reason.
    const CliResult whole = module.Run({"send", "--id", "1", "--repeat", "3", "--interval", "1"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_TRUE(whole.err.contains("send: 3 lines sent")) << whole.err.constData();
}

// Losing the device ends a running send and a read waiting for a reply with status 5. A later
// command on the lost path fails to open with status 3.
TEST(CliDevice, LossDuringACommandEndsItWithStatus5)
{
    CliModule module("operation");
    // An open slave end keeps the terminal's number taken after the module
    // goes, so that no other test's terminal can appear under its path.
    const int numberHolder = ::open(module.Sim.DevicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(numberHolder, 0);
    QProcess sender;
    StartCli(sender, module.Args({"send", "--id", "1", "--repeat", "100000", "--interval", "5"}));
    ASSERT_TRUE(module.Sim.WaitForLines(3, 5s));
    module.Sim.Vanish();
    const CliResult r = FinishCli(sender);
    EXPECT_EQ(r.status, 5);
    EXPECT_TRUE(r.err.contains("went away")) << r.err.constData();

    // Pulled while a reply is awaited: the wait ends at once, not after the
    // response time (the limit of FinishCli is well below it).
    CliModule silent("silent");
    QProcess reader;
    // The 60-second timeout is far longer than the 10-second limit on FinishCli, so finishing in
    // time proves the loss ended the wait.
    StartCli(reader, silent.Args({"read", "--timeout", "60000"}));
    ASSERT_TRUE(silent.Sim.WaitForLines(1, 5s));
    silent.Sim.Vanish();
    const CliResult pulled = FinishCli(reader, 10000);
    EXPECT_TRUE(pulled.finished);
    EXPECT_EQ(pulled.status, 5) << pulled.err.constData();

    // A device that is gone before the command starts is absent.
    const CliResult gone = module.Run({"info"});
    EXPECT_EQ(gone.status, 3) << gone.err.constData();
    ::close(numberHolder);
}

// Every command appears in the top-level help, and each has its own --help with a usage line and
// --port. A missing, unknown or misused command or format gives status 2.
TEST(CliHelp, EveryCommandHasHelp)
{
    const CliResult top = RunCli({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char *command : {"ports", "info", "read", "write", "defaults", "send", "monitor"}) {
        // Commands are listed indented by two spaces at the start of a line and followed by a
        // space, so a command that is only a prefix of another's name does not match.
        EXPECT_TRUE(top.out.contains(QByteArray("\n  ") + command + ' ')) << command;
        const CliResult help = RunCli({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(help.out.startsWith(QByteArray("Usage: veltaro-cli ") + command)) << help.out.constData();
        EXPECT_TRUE(help.out.contains("--port")) << command;
    }
    EXPECT_TRUE(RunCli({"write", "--help"}).out.contains("--dry-run"));
    EXPECT_TRUE(RunCli({"monitor", "--help"}).out.contains("--duration"));
    EXPECT_EQ(RunCli({}).status, 2);
    const CliResult unknown = RunCli({"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown command \"frobnicate\""));
    EXPECT_EQ(RunCli({"info", "--format", "xml"}).status, 2);
    // json is refused for monitor even though info accepts it; monitor's form is jsonl.
    EXPECT_EQ(RunCli({"monitor", "--format", "json"}).status, 2);
}

namespace {

// The bash completion as bash runs it, with the helpers it takes from the
// bash-completion package given plainly.
QByteArray Complete(const QStringList &words)
{
    QStringList quoted;
    // Each word is wrapped in single quotes so an empty last word still counts as a word in
    // COMP_WORDS.
    for (const QString &word : words)
        quoted << "'" + word + "'";
    const QString script = QStringLiteral(
                               "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]}; "
                               "words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; }\n"
                               "_filedir() { COMPREPLY=(FILES); }\ncompopt() { :; }\ncomplete() { :; }\n"
                               "source '%1'\nCOMP_WORDS=(%2); COMP_CWORD=%3; _veltaro_cli; echo \"${COMPREPLY[*]}\"\n")
                               .arg(VELTARO_CLI_COMPLETION, quoted.join(' '))
                               .arg(words.size() - 1);
    QProcess bash;
    bash.start("bash", {"-c", script});
    // A bash that does not finish within 10 seconds leaves whatever output it wrote so far, which
    // then fails the comparisons.
    bash.waitForFinished(10000);
    return bash.readAllStandardOutput().trimmed();
}

} // namespace

// The commands offered match the help's command list in order. Format values and file arguments
// complete as expected, and each option in a command's help and each write key is offered.
TEST(CliHelp, BashCompletionKnowsTheCommandsOptionsAndKeys)
{
    // The commands --help lists, under "Commands:".
    QByteArray commands;
    const QByteArray top = RunCli({"--help"}).out;
    // Ten characters skip "Commands:\n". The list ends at the first line not indented by two
    // spaces, and each command is that line's first word.
    for (const QByteArray &line : top.mid(top.indexOf("Commands:\n") + 10).split('\n')) {
        if (!line.startsWith("  "))
            break;
        commands += (commands.isEmpty() ? "" : " ") + line.trimmed().split(' ').first();
    }
    ASSERT_FALSE(commands.isEmpty()) << top.constData();
    // startsWith lets the completion offer more words after the listed commands, but in the same
    // order.
    EXPECT_TRUE(Complete({"veltaro-cli", ""}).startsWith(commands)) << commands.constData();
    EXPECT_EQ(Complete({"veltaro-cli", "monitor", "--format", ""}), "raw candump csv jsonl");
    EXPECT_EQ(Complete({"veltaro-cli", "read", "--format", ""}), "text json");
    EXPECT_EQ(Complete({"veltaro-cli", "write", "--from", ""}), "FILES");
    // Every option a command's --help lists, and every key write takes.
    for (const char *command : {"read", "write", "defaults", "send", "monitor", "provision", "verify"}) {
        const QByteArray completed = Complete({"veltaro-cli", command, "--"});
        const CliResult help = RunCli({command, "--help"});
        // Each "--name" anywhere in the help text counts, including options named inside
        // descriptions.
        QRegularExpressionMatchIterator it = QRegularExpression(R"(--([a-z-]+))").globalMatch(QString::fromUtf8(help.out));
        while (it.hasNext()) {
            const QByteArray option = it.next().captured(0).toUtf8();
            // Padding both sides with spaces means one option is not found merely as a prefix of
            // another, longer one.
            EXPECT_TRUE((' ' + completed + ' ').contains(' ' + option + ' ')) << command << " " << option.constData();
        }
    }
    // The keys are checked with their trailing '=', the form in which write takes key=value.
    const QByteArray keys = Complete({"veltaro-cli", "write", ""});
    for (const char *key : {"rs232.baud=", "can.end_of_command=", "timing.bt3="})
        EXPECT_TRUE(keys.contains(key)) << keys.constData();
}
