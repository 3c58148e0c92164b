// veltaro-cli read, write and defaults against the simulator: the lines it
// sends are the lines the window sends for the same page, its refusals are
// the window's, and every failure has its exit status.
#include "CliModule.h"
#include "FormFixture.h"
#include "ModuleSimulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// The settings commands ("$...") among the lines a module received.
QList<QByteArray> WriteLines(const sim::ModuleSimulator &module)
{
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
    FormFixture fx(MultiModelEdition(), profile);
    fx.Connect();
    fx.Sim.ClearReceived();
    if (defaults)
        fx.Form->DefaultButtonClick();
    else
        fx.Form->SettingButtonClick();
    return WriteLines(fx.Sim);
}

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
        const QList<QByteArray> window = WindowWrite(ProfileOf(words), false);
        ASSERT_FALSE(window.isEmpty());

        CliModule module(words);
        const CliResult read = module.Run({"read", "--format", "json"});
        ASSERT_EQ(read.status, 0) << read.err.constData();
        module.Sim.ClearReceived();
        const CliResult write = module.Run({"write", "--from", "-"}, read.out);
        EXPECT_EQ(write.status, 0) << write.err.constData();
        EXPECT_EQ(WriteLines(module.Sim), window);
        EXPECT_TRUE(write.out.endsWith("result=Setting OK!!!\n")) << write.out.constData();
        EXPECT_TRUE(write.err.isEmpty()) << write.err.constData(); // the rules changed nothing asked for
    }
}

TEST(CliSettings, ARateOutsideTheModelsListIsReadAsNoneAndNotWritten)
{
    sim::Profile profile = ProfileOf("R-2416");
    profile.settings.rs232Baud = 14; // 921600: not in the R-2416's list
    EXPECT_TRUE(WindowWrite(profile, false).isEmpty()) << "the window sends nothing either";

    CliModule module("default");
    module.Sim.SetProfile(profile);
    const CliResult read = module.Run({"read", "--format", "json"});
    ASSERT_EQ(read.status, 0) << read.err.constData();
    EXPECT_TRUE(QJsonDocument::fromJson(read.out).object()["rs232"].toObject()["baud"].isNull()) << read.out.constData();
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

TEST(CliSettings, ReadNamesEveryValue)
{
    CliModule module("R-2481,2.0B,pair,userbaud");
    const CliResult text = module.Run({"read"});
    ASSERT_EQ(text.status, 0) << text.err.constData();
    for (const char *line : {"rs232.baud=921600\n", "rs232.parity=none\n", "rs232.checksum=false\n",
                             "can.standard=2.0B\n", "can.baud=user-defined\n", "can.pair_connection=true\n",
                             "can.end_of_command=", "timing.bt1=06\n", "timing.rate_kbps=125.00\n",
                             "module.mode=configuration\n", "module.model=R-2481\n", "module.maker=Veskora\n"})
        EXPECT_TRUE(text.out.contains(line)) << line << "\n" << text.out.constData();

    const CliResult json = module.Run({"read", "--format=json"});
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["rs232"].toObject()["baud"].toInt(), 921600);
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
    const CliResult timing = module.Run({"write", "can.baud=user-defined", "timing.bt1=0E", "timing.bt2=0E",
                                         "timing.bt3=0A", "--dry-run"});
    EXPECT_EQ(timing.status, 0) << timing.err.constData();
    EXPECT_TRUE(timing.out.contains("$PU0900E0E0A")) << timing.out.constData();
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty()) << "a dry run sends nothing";
}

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
        {"R-2416-GX,fw3", {"write", "can.baud=user-defined", "timing.bt1=00", "timing.bt2=00", "timing.bt3=00"},
         1, "CAN baud rate of R-2416-GX can not over than 125K!!!"},
        {"R-2481,fw2", {"write", "can.baud=125K"}, 1,
         "The firmware version is less than version 3.00, it just uses one RS-232 baud rate 921600!!!"},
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
    EXPECT_EQ(module.Run({"write", "--from", "-"}, "{\"can\": {\"baud\": ").status, 2);
    const CliResult wrongKind = module.Run({"write", "--from", "-"}, "{\"can\": {\"pair_connection\": 3}}");
    EXPECT_EQ(wrongKind.status, 2);
    EXPECT_TRUE(wrongKind.err.contains("true or false")) << wrongKind.err.constData();
    EXPECT_TRUE(WriteLines(module.Sim).isEmpty());
}

TEST(CliSettings, UnacknowledgedGroupsFailWithStatus1)
{
    CliModule module("R-2481,2.0B,pair,refuse-writes");
    const CliResult result = module.Run({"write", "can.baud=500K"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.out.contains("rs232=not acknowledged\n")) << result.out.constData();
    EXPECT_TRUE(result.out.contains("result=Setting Failed!!!")) << result.out.constData();
    EXPECT_EQ(WriteLines(module.Sim).size(), 3) << "every group is still sent";
}

TEST(CliSettings, KeyValueFileAndChangesOfTheStandard)
{
    CliModule module("R-2416B,fw2,2.0A,pair");
    const CliResult result = module.Run({"write", "--from", "-", "--format", "json"},
                                        "# a comment\ncan.standard=2.0B\ncan.acceptance_code=1ABCDEF0\n\n");
    EXPECT_EQ(result.status, 0) << result.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(result.out).object()["result"].toString(), "Setting OK!!!");
    EXPECT_EQ(module.Sim.Settings().canStandard, 1);
    EXPECT_EQ(module.Sim.Settings().acceptanceCode, 0x1ABCDEF0u);
}
