// veltaro-cli read, write and defaults against the simulator: the lines it
// sends are the lines the window sends for the same page, its refusals are
// the window's, and every failure has its exit status.
#include "CliModule.h"
#include "FormFixture.h"
#include "ModuleSimulator.h"

#include "ModuleAnswers.h"
#include "SettingsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

// The settings commands ("$...") among the lines a module received.
QList<QByteArray> WriteLines(const sim::ModuleSimulator &module)
{
    // Lines keep the order in which they were received, so comparing two results also checks the
    // sequence; lines not starting with '$', such as the '#' reads, are dropped.
    QList<QByteArray> lines;
    for (const QByteArray &line : Lines(module))
        if (line.startsWith('$'))
            lines << line;
    return lines;
}

// What the window sends when Setting (or Defaults) is pressed right after
// connecting to a module of `profile`.
QList<QByteArray> WindowWrite(const sim::Profile &profile, bool defaults)
{
    // The window's form is driven against its own simulator built from the same profile, so its
    // lines can be compared with what the CLI sends to a separate simulator.
    FormFixture fx(MultiModelEdition(), profile);
    fx.Connect();
    // Cleared after connecting so that the lines sent while connecting do not count; only what the
    // button press sends is returned.
    fx.Sim.ClearReceived();
    if (defaults)
        fx.Form->DefaultButtonClick();
    else
        fx.Form->SettingButtonClick();
    return WriteLines(fx.Sim);
}

// Each entry is a comma-separated profile string handed both to ProfileOf, for the window, and to
// CliModule, for the CLI, so both face the same simulated module; the set mixes models, firmware
// levels, CAN standards, pair settings and a model name no list knows.
const char *const kProfiles[] = {
    "default",
    "R-2481,2.0B,pair,userbaud",
    "R-2481,fw3,2.0A,nopair",
    "R-2416B,fw2,2.0B,pair",
    "R-2416B,fw2,2.0A,nopair",
    "R-2416,fw1,2.0B",
    "R-2416-GX,fw4,userbaud",
    "unknown,fw10",
};

} // namespace

TEST(CliSettings, ReadThenWriteFromSendsWhatTheWindowSends)
{
    for (const char *words : kProfiles) {
        SCOPED_TRACE(words);
        // An empty list is refused first, because two empty lists would make the comparison below
        // pass without proving anything.
        const QList<QByteArray> window = WindowWrite(ProfileOf(words), false);
        ASSERT_FALSE(window.isEmpty());

        CliModule module(words);
        // JSON is read so that its output can be fed back unchanged as the write's input.
        const CliResult read = module.Run({"read", "--format", "json"});
        ASSERT_EQ(read.status, 0) << read.err.constData();
        // Cleared so that the read's own lines are not counted among the write lines compared
        // below.
        module.Sim.ClearReceived();
        // "--from -" takes the settings from standard input, here the read's JSON passed as the
        // second argument of Run.
        const CliResult write = module.Run({"write", "--from", "-"}, read.out);
        EXPECT_EQ(write.status, 0) << write.err.constData();
        // The CLI's '$' lines must equal the window's line for line, in the same order.
        EXPECT_EQ(WriteLines(module.Sim), window);
        EXPECT_TRUE(write.out.endsWith("result=Setting OK!!!\n")) << write.out.constData();
        EXPECT_TRUE(write.err.isEmpty()) << write.err.constData(); // the rules changed nothing asked for
    }
}

TEST(CliSettings, ARateOutsideTheModelsListIsReadAsNoneAndNotWritten)
{
    sim::Profile profile = ProfileOf("R-2416");
    profile.settings.rs232Baud = 14; // 921600: not in the R-2416's list
    // With the rate missing from the model's list, the window refuses the page, and the CLI must
    // refuse it as well.
    EXPECT_TRUE(WindowWrite(profile, false).isEmpty()) << "the window sends nothing either";

    CliModule module("default");
    // The module starts from the "default" profile and is then switched to the edited profile,
    // whose rate the model does not take.
    module.Sim.SetProfile(profile);
    // A plain read fails naming the group; --lenient prints it empty.
    const CliResult strict = module.Run({"read", "--format", "json"});
    // Status 4 with nothing on stdout: a read that cannot name every group prints nothing rather
    // than a partial page.
    EXPECT_EQ(strict.status, 4);
    EXPECT_TRUE(strict.out.isEmpty()) << strict.out.constData();
    EXPECT_TRUE(strict.err.contains("rs232 (the reply to #P0 holds a value the R-2416 does not take: rs232.baud)"))
        << strict.err.constData();
    const CliResult read = module.Run({"read", "--format", "json", "--lenient"});
    ASSERT_EQ(read.status, 0) << read.err.constData();
    EXPECT_TRUE(read.err.contains("could not read rs232")) << read.err.constData();
    // Under --lenient, the group that could not be read keeps its key, but the key holds JSON
    // null.
    EXPECT_TRUE(QJsonDocument::fromJson(read.out).object()["rs232"].toObject()["baud"].isNull()) << read.out.constData();
    // Feeding back the null rate fails with status 1 and "Setting Failed!!!", as the window does,
    // and not a single '$' line goes out.
    const CliResult write = module.Run({"write", "--from", "-"}, read.out);
    EXPECT_EQ(write.status, 1);
    EXPECT_TRUE(write.err.contains("Setting Failed!!!")) << write.err.constData();
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty());
    // Choosing a rate the list has makes the page writable again.
    EXPECT_EQ(module.Run({"write", "rs232.baud=115200"}).status, 0);
}

TEST(CliSettings, DefaultsSendWhatTheWindowsDefaultsSend)
{
    for (const char *words : {"default", "R-2481,2.0B,pair,userbaud", "R-2416B,fw2,2.0B,pair", "R-2416,fw1,2.0B"}) {
        SCOPED_TRACE(words);
        const QList<QByteArray> window = WindowWrite(ProfileOf(words), true);
        CliModule module(words);
        const CliResult result = module.Run({"defaults"});
        EXPECT_EQ(result.status, 0) << result.err.constData();
        EXPECT_EQ(WriteLines(module.Sim), window);
    }
}

// The default text output prints one key=value line per setting; the end-of-command line is
// matched without its value or newline, so only the key's presence is checked.
TEST(CliSettings, ReadNamesEveryValue)
{
    CliModule module("R-2481,2.0B,pair,userbaud");
    const CliResult text = module.Run({"read"});
    ASSERT_EQ(text.status, 0) << text.err.constData();
    for (const char *line : {"rs232.baud=921600\n", "rs232.parity=none\n", "rs232.checksum=false\n",
                             "can.standard=2.0B\n", "can.baud=user-defined\n", "can.pair_connection=true\n",
                             "can.end_of_command=", "timing.bt1=06\n", "timing.rate_kbps=125.00\n",
                             "module.mode=configuration\n", "module.model=R-2481\n", "module.maker=Veskora\n"})
        EXPECT_TRUE(text.out.contains(line)) << line << "\n"
                                             << text.out.constData();

    // "--format=json" is the one-argument form of the option that other tests pass as two
    // arguments.
    const CliResult json = module.Run({"read", "--format=json"});
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["rs232"].toObject()["baud"].toInt(), 921600);
    // toBool(true) makes a missing key read as true, so an absent checksum fails this check
    // instead of passing as false.
    EXPECT_EQ(root["rs232"].toObject()["checksum"].toBool(true), false);
    EXPECT_EQ(root["can"].toObject()["baud"].toString(), "user-defined");
    EXPECT_EQ(root["timing"].toObject()["rate_kbps"].toDouble(), 125.0);
    EXPECT_EQ(root["module"].toObject()["firmware"].toString(), "3.00");

    // Parts the module lacks are left out.
    CliModule old("R-2416,fw1");
    const CliResult oldRead = old.Run({"read"});
    EXPECT_FALSE(oldRead.out.contains("can.pair_connection"));
    EXPECT_FALSE(oldRead.out.contains("timing."));
}

TEST(CliSettings, ChangesAndTheRulesThatOverrideThem)
{
    CliModule module("R-2481,2.0B,pair,userbaud");
    // Pair connection on: checksum stays "No"; the change is reported.
    const CliResult result = module.Run({"write", "can.baud=250K", "rs232.checksum=true"});
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_TRUE(result.err.contains("rs232.checksum: asked true, written false")) << result.err.constData();
    EXPECT_EQ(module.Sim.Settings().canBaud, 5);
    EXPECT_EQ(module.Sim.Settings().checksum, 0);
    // Preset rate on version-3 firmware: the timing group goes out cleared.
    EXPECT_TRUE(WriteLines(module.Sim).contains(ChecksummedLine("$PU090000000")));

    // The registers give the rate: it is never the stale one.
    module.Sim.ClearReceived();
    // With a user-defined rate, the timing line is built from the registers given, and 0E, 0E, 0A
    // appear in order in it; --dry-run prints the lines on stdout instead of sending them.
    const CliResult timing = module.Run({"write", "can.baud=user-defined", "timing.bt1=0E", "timing.bt2=0E",
                                         "timing.bt3=0A", "--dry-run"});
    EXPECT_EQ(timing.status, 0) << timing.err.constData();
    EXPECT_TRUE(timing.out.contains("$PU0900E0E0A")) << timing.out.constData();
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty()) << "a dry run sends nothing";
}

// The cases show the status classes: 1 for refusals the window also gives, 2 for bad keys, values,
// arguments or input files, and 4 when the module is in the wrong mode or does not answer.
TEST(CliSettings, RefusalsAndInvalidValuesSendNothing)
{
    struct Case {
        const char *profile;
        QStringList args;
        int status;
        const char *message;
    };
    const Case cases[] = {
        {"R-2416-GX,fw3", {"write", "can.baud=250K"}, 1, "CAN baud rate of R-2416-GX can not over than 125K!!!"},
        {"R-2416-GX,fw3", {"write", "can.baud=user-defined", "timing.bt1=00", "timing.bt2=00", "timing.bt3=00"}, 1, "CAN baud rate of R-2416-GX can not over than 125K!!!"},
        {"R-2481,fw2", {"write", "can.baud=125K"}, 1, "The firmware version is less than version 3.00, it just uses one RS-232 baud rate 921600!!!"},
        {"R-2481,fw2", {"defaults"}, 1, "it just uses one RS-232 baud rate 921600!!!"},
        {"default", {"write", "colour=red"}, 2, "unknown key \"colour\""},
        {"default", {"write", "can.baud=2K"}, 2, "can.baud: \"2K\" is not allowed; it takes 10K, 20K"},
        {"default", {"write", "rs232.baud=921600"}, 2, "rs232.baud: \"921600\" is not allowed here; it takes 110"},
        {"default", {"write", "can.acceptance_code=800"}, 2, "at most (2.0A)"},
        {"R-2416,fw1", {"write", "can.pair_connection=true"}, 2, "no pair connection"},
        {"R-2416,fw2", {"write", "timing.bt1=01"}, 2, "no user-defined bit timing"},
        {"default", {"write"}, 2, "write needs KEY=VALUE"},
        {"default", {"write", "--from", "/nonexistent/settings.json"}, 2, "cannot read"},
        // Opens, then fails to read: nothing of it is taken.
        {"default", {"write", "--from", "/proc/self/mem"}, 2, "cannot read"},
        {"default", {"write", "--from", "-", "can.baud=125K"}, 2, "not both"},
        {"operation", {"read"}, 4, "read needs a module in configuration mode"},
        {"silent", {"write", "can.baud=125K"}, 4, "no answer from the module"},
    };
    // Whatever the failure, stdout stays empty and the module receives no '$' line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " on " + c.profile);
        CliModule module(c.profile);
        const CliResult result = module.Run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err.constData();
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.constData();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.constData();
        EXPECT_TRUE(WriteLines(module.Sim).isEmpty());
    }
    // A file that is not JSON, and a JSON value of the wrong kind.
    CliModule module("default");
    // Truncated JSON is a usage error, status 2, even though the file itself could be read.
    EXPECT_EQ(module.Run({"write", "--from", "-"}, "{\"can\": {\"baud\": ").status, 2);
    // A number where true or false is required is refused by its type, not coerced to a truth
    // value.
    const CliResult wrongKind = module.Run({"write", "--from", "-"}, "{\"can\": {\"pair_connection\": 3}}");
    EXPECT_EQ(wrongKind.status, 2);
    EXPECT_TRUE(wrongKind.err.contains("true or false")) << wrongKind.err.constData();
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty());
}

TEST(CliSettings, UnacknowledgedGroupsFailWithStatus1)
{
    // The "refuse-writes" profile makes the simulator refuse writes, so every group is reported as
    // not acknowledged.
    CliModule module("R-2481,2.0B,pair,refuse-writes");
    const CliResult result = module.Run({"write", "can.baud=500K"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.contains("rs232=not acknowledged\n")) << result.out.constData();
    EXPECT_TRUE(result.out.contains("result=Setting Failed!!!")) << result.out.constData();
    // A refused group does not stop the others: all three group lines are still sent, and the
    // failure appears only in the outcome and the status.
    EXPECT_EQ(WriteLines(module.Sim).size(), 3) << "every group is still sent";
}

TEST(CliSettings, KeyValueFileAndChangesOfTheStandard)
{
    // The profile starts on 2.0A, so the file changes the standard and sets a code wider than 2.0A
    // takes; both must reach the module.
    CliModule module("R-2416B,fw2,2.0A,pair");
    // The input is key=value text rather than JSON; the comment and blank lines are skipped, and
    // "--format json" governs only the printed outcome.
    const CliResult result = module.Run({"write", "--from", "-", "--format", "json"},
                                        "# a comment\ncan.standard=2.0B\ncan.acceptance_code=1ABCDEF0\n\n");
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(result.out).object()["result"].toString(), "Setting OK!!!");
    // Checked on the simulator's stored settings rather than on the printed result.
    EXPECT_EQ(module.Sim.Settings().canStandard, 1);
    EXPECT_EQ(module.Sim.Settings().acceptanceCode, 0x1ABCDEF0u);
}

TEST(CliSettings, AReadWhoseReplyWasRefusedFailsUnlessLenient)
{
    // "refuse-rs232-read" makes the module refuse the rs232 read.
    CliModule module("R-2481,2.0B,pair,refuse-rs232-read");
    const CliResult read = module.Run({"read"});
    EXPECT_EQ(read.status, 4);
    EXPECT_TRUE(read.out.isEmpty()) << read.out.constData();
    // The error names the group and quotes the module's refusal.
    EXPECT_TRUE(read.err.contains("could not read the settings: rs232 (#P0 was refused: \"?\")")) << read.err.constData();
    const CliResult lenient = module.Run({"read", "--lenient"});
    EXPECT_EQ(lenient.status, 0) << lenient.err.constData();
    // Under --lenient, the unread group's keys print with empty values, and the other groups still
    // print their read values.
    EXPECT_TRUE(lenient.out.contains("rs232.baud=\n")) << lenient.out.constData();
    EXPECT_TRUE(lenient.out.contains("can.baud=125K\n")) << lenient.out.constData();
}

TEST(CliSettings, AFileWithoutSettingsIsAUsageErrorAndSendsNothing)
{
    // The inputs are empty input, an empty object, a file holding only a comment, and a file
    // holding only a read-only module key; none gives anything to write.
    for (const QByteArray &input : {QByteArray(), QByteArray("{}"), QByteArray("\n# a comment only\n"),
                                    QByteArray("{\"module\": {\"model\": \"R-2416\"}}")}) {
        SCOPED_TRACE(input.constData());
        CliModule module("default");
        const CliResult r = module.Run({"write", "--from", "-"}, input);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains("holds no setting to write")) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        // Lines rather than WriteLines: the check is that the module receives no line at all, so
        // the failure comes before any contact.
        EXPECT_TRUE(Lines(module.Sim).isEmpty()) << "not even the wake-up";
    }
}

// Read-only keys may appear in a write only when they hold the module's own value, which lets one
// unit's read be fed to another unit; any other value is a usage error and nothing is sent.
TEST(CliSettings, ReadOnlyKeysPassOnlyWithTheModulesValue)
{
    struct Case {
        QStringList args;
        int status;
        const char *message; // on stderr; empty: nothing at all
    };
    const Case cases[] = {
        {{"write", "module.model=R-2416", "module.firmware=3.00", "can.baud=250K"}, 0, ""},
        {{"write", "timing.rate_kbps=125", "can.baud=250K"}, 0, ""},
        {{"write", "module.model=R-2481", "can.baud=250K"}, 2, "module.model cannot be written (it describes the module): \"R-2481\" given, \"R-2416\" here; nothing sent"},
        {{"write", "timing.rate_kbps=250", "can.baud=250K"}, 2, "timing.rate_kbps cannot be written (it follows from timing.clock_mode and timing.bt1 to bt3)"},
        {{"write", "module.checksum=true", "can.baud=250K"}, 2, "module.checksum cannot be written"},
        // The rate as read, or as the registers written give it (a good
        // unit's read fed to another), and no other.
        {{"write", "timing.bt1=02", "timing.rate_kbps=250"}, 0, ""},
        {{"write", "timing.bt1=02", "timing.rate_kbps=125"}, 0, ""},
        {{"write", "timing.bt1=02", "timing.rate_kbps=500"}, 2, "timing.rate_kbps cannot be written (it follows from timing.clock_mode and timing.bt1 to bt3): \"500\" "
                                                                "given, \"125.00\" here; nothing sent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Every case starts from a fresh R-2416 with user-defined timing, so the cases do not
        // affect one another.
        CliModule module("R-2416,userbaud");
        const CliResult r = module.Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.constData();
        if (*c.message)
            EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        // Lines go out exactly when the write succeeds, and a failing case sends nothing.
        EXPECT_EQ(WriteLines(module.Sim).isEmpty(), c.status != 0);
    }
}

TEST(CliSettings, EveryOverriddenValueIsNamedAndStrictRefusesIt)
{
    const QStringList change = {"write", "can.pair_connection=false", "can.response_with_id=true"};
    CliModule module("R-2481,2.0B,pair");
    // With --strict, any value the rules would change makes the write fail with status 1 before
    // anything is sent; each change and the count are named.
    const CliResult strict = module.Run(QStringList(change) << "--strict");
    EXPECT_EQ(strict.status, 1);
    EXPECT_TRUE(strict.err.contains("the settings rules changed can.response_with_id: asked true, written false"))
        << strict.err.constData();
    EXPECT_TRUE(strict.err.contains("--strict: the settings rules would write 1 value other than asked; nothing sent"))
        << strict.err.constData();
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty());

    // The same change without --strict is written, with the override still reported on stderr.
    const CliResult written = module.Run(change);
    EXPECT_EQ(written.status, 0) << written.err.constData();
    EXPECT_TRUE(written.err.contains("can.response_with_id: asked true, written false")) << written.err.constData();
    // Compared with the character '0', since the simulator stores these flags as characters.
    EXPECT_EQ(module.Sim.Settings().pairFlag, '0');
    EXPECT_EQ(module.Sim.Settings().respWithCanIdFlag, '0');
    // Nothing overridden: --strict writes.
    EXPECT_EQ(module.Run({"write", "can.baud=250K", "--strict"}).status, 0);
}

// A write whose module is signalled or pulled just before it answers
// `line`: what was written and acknowledged is said.
struct Interruption {
    const char *before; // the settings line the module is about to answer
    bool pull;          // the device goes away; else Ctrl+C (SIGINT)
    // Expected exit status of the CLI process.
    int status;
    // Expected start of stdout: the state of each group and the reason for stopping.
    const char *outcome;
    // Text stderr must contain.
    const char *message;
};

// The CLI runs as a separate process so that a real signal can reach it, and the simulator's hook
// fires just before the chosen line is answered.
TEST(CliSettings, AnInterruptedWriteSaysWhichGroupsWereWritten)
{
    const Interruption cases[] = {
        {"$P0", false, 1, "rs232=acknowledged\ntiming=not sent\ncan=not sent\ninterrupted=stopped by INT\n",
         "write interrupted (stopped by INT): rs232 acknowledged; timing not sent; can not sent"},
        {"$PU", true, 5, "rs232=acknowledged\ntiming=not acknowledged\ncan=not sent\ninterrupted=the device ",
         "write interrupted (the device "},
    };
    for (const Interruption &c : cases) {
        SCOPED_TRACE(c.before);
        CliModule module("R-2416,userbaud");
        QProcess writer;
        // Set only after StartCli returns, so the hook can run while it is still 0; the > 0 check
        // then skips sending the signal.
        std::atomic<qint64> pid{0};
        // The hook sees every line before the simulator replies, and acts only on the line that
        // starts with c.before.
        module.Sim.SetBeforeReply([&](const QByteArray &line) {
            if (!line.startsWith(c.before))
                return;
            if (c.pull)
                module.Sim.Vanish();
            else if (pid.load() > 0) // never kill(0): the test's own group
                ::kill(pid_t(pid.load()), SIGINT);
        });
        StartCli(writer, module.Args({"write", "can.baud=250K", "rs232.parity=odd"}));
        pid = writer.processId();
        // Waits for the process to end and collects its status, stdout and stderr.
        const CliResult r = FinishCli(writer);
        EXPECT_EQ(r.status, c.status) << r.err.constData();
        EXPECT_TRUE(r.out.startsWith(c.outcome)) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        if (!c.pull) {
            // The signal arrives before the reply to "$P0", yet that group counts as acknowledged
            // and nothing follows it, so exactly one '$' line was received.
            EXPECT_EQ(WriteLines(module.Sim).size(), 1) << "nothing after the signal";
            EXPECT_EQ(module.Sim.Settings().parity, 1) << "the first group was written";
            // The CAN baud keeps the profile's own value, because the CAN group was never sent.
            EXPECT_EQ(module.Sim.Settings().canBaud, 10) << "the CAN group was not";
        }
    }
    // The same in JSON.
    CliModule module("R-2416,userbaud");
    QProcess writer;
    std::atomic<qint64> pid{0};
    // SIGTERM just before the reply to "$PU": the group in flight is still reported as
    // acknowledged, and the later CAN group is not sent.
    module.Sim.SetBeforeReply([&](const QByteArray &line) {
        if (line.startsWith("$PU") && pid.load() > 0)
            ::kill(pid_t(pid.load()), SIGTERM);
    });
    StartCli(writer, module.Args({"write", "can.baud=250K", "--format", "json"}));
    pid = writer.processId();
    const CliResult r = FinishCli(writer);
    EXPECT_EQ(r.status, 1) << r.err.constData();
    const QJsonObject outcome = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(outcome["rs232"].toString(), "acknowledged");
    EXPECT_EQ(outcome["timing"].toString(), "acknowledged");
    EXPECT_EQ(outcome["can"].toString(), "not sent");
    EXPECT_EQ(outcome["interrupted"].toString(), "stopped by TERM");
    // An interrupted write reports "interrupted" in place of a "result" key.
    EXPECT_FALSE(outcome.contains("result"));
}

TEST(CliSettings, DryRunAsJsonAndTheKeysInHelp)
{
    CliModule module("R-2416,userbaud");
    const CliResult r = module.Run({"write", "can.baud=250K", "--dry-run", "--format", "json"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    const QJsonObject lines = QJsonDocument::fromJson(r.out).object();
    // QJsonObject returns its keys sorted, so this order is alphabetical, not the order in which
    // the groups are sent.
    EXPECT_EQ(lines.keys(), (QStringList{"can", "rs232", "timing"})) << r.out.constData();
    EXPECT_TRUE(lines["can"].toString().startsWith("$P12105")) << r.out.constData();
    // The timing line is the cleared register line followed by its checksum from ModuleSum.
    EXPECT_EQ(lines["timing"].toString(), "$PU090000000" + QString::fromLatin1(sim::ModuleSum("$PU090000000")));
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty());

    // RunCli needs no module, because help is printed without one.
    const CliResult help = RunCli({"write", "--help"});
    EXPECT_EQ(help.status, 0);
    // Each key in SettingKeys must appear in the help text, so a key added to that table must also
    // be listed there.
    for (const protocol::SettingKey &key : protocol::SettingKeys())
        EXPECT_TRUE(help.out.contains(key.name.toLatin1())) << key.name.toStdString();
    for (const char *allowed : {"none, odd, even", "1 to 8 hexadecimal digits", "none, cr, lf, cr_lf, lf_cr",
                                "10K, 20K, 50K, 100K, 125K, 250K, 500K, 800K, 1000K, 83.3K, user-defined"})
        EXPECT_TRUE(help.out.contains(allowed)) << allowed << help.out.constData();
}
