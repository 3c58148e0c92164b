// veltaro-cli provision and verify against simulated units, each on its own
// pseudo-terminal: many units at once with one result each, the reports read
// by Python's own JUnit XML and CSV readers, every failure reason, recipe and
// usage errors that send nothing, and station mode with links appearing and
// vanishing in a folder that stands for /dev/serial/by-id.
#include "CliModule.h"
#include "ModuleSimulator.h"
#include "QCCom32.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

const QByteArray kRecipe = R"({"can": {"baud": "250K"}, "rs232": {"parity": "even"},
    "expect": {"model": "R-2416", "firmware_min": "2.10", "maker": "Veskora"}})";

// The by-id name of a unit with adapter serial `serial`.
QString ByIdName(const QString &serial)
{
    return QStringLiteral("usb-Veskora_RS232-CAN_%1-if00-port0").arg(serial);
}

// The settings commands ("$...") a module received.
int WritesReceived(const sim::ModuleSimulator &module)
{
    int writes = 0;
    for (const sim::ReceivedLine &line : module.ReceivedLines())
        writes += line.bytes.startsWith('$') ? 1 : 0;
    return writes;
}

// Units on pseudo-terminals, plugged in and pulled as links in a folder.
class Station {
public:
    // QTemporaryDir deletes the folder with its links, recipe and reports when the Station goes
    // out of scope; isValid is false only if the folder could not be made.
    Station() { EXPECT_TRUE(Dir.isValid()); }

    // The by-id folder is not created here: Plug creates it, and the station-mode tests create it
    // first so the CLI has a folder to watch from the start.
    QString ByIdDir() const { return Dir.filePath("by-id"); }
    QString File(const QString &name) const { return Dir.filePath(name); }

    // The simulator starts at once, so its DevicePath exists before any Plug or --port names it.
    // The map owns each unit: adding a serial again, as the station test does after Pull, destroys
    // the old simulator. A reference returned earlier is valid only while its map entry is.
    sim::ModuleSimulator &Add(const QString &serial, const sim::Profile &profile)
    {
        auto module = std::make_unique<sim::ModuleSimulator>(profile);
        EXPECT_TRUE(module->Start());
        sim::ModuleSimulator &added = *module;
        Units[serial] = std::move(module);
        return added;
    }
    // mkpath runs on every Plug because a test may have removed the whole folder, as the station
    // test does; it is a no-op when the folder exists. The link points at the simulator's
    // pseudo-terminal. Units.at throws for a serial that was never added.
    void Plug(const QString &serial)
    {
        QDir().mkpath(ByIdDir());
        EXPECT_TRUE(QFile::link(Units.at(serial)->DevicePath(), QDir(ByIdDir()).filePath(ByIdName(serial))));
    }
    // Removing the link takes the unit out of the folder the CLI watches. The remove fails the
    // test if the serial was never plugged.
    void Pull(const QString &serial)
    {
        Units.at(serial)->Vanish();
        EXPECT_TRUE(QFile::remove(QDir(ByIdDir()).filePath(ByIdName(serial))));
    }
    // Always writes the file named "recipe", so a second call on one Station overwrites the first.
    // Tests that need two recipe files at once write the second by hand. The content may be JSON,
    // as kRecipe is, or key=value lines.
    QString WriteRecipe(const QByteArray &content)
    {
        QFile file(File("recipe"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        return file.fileName();
    }

    QTemporaryDir Dir;
    // Public, so tests can reach a unit by its adapter serial. Keys are ordered, so iteration
    // visits serials in sorted order.
    std::map<QString, std::unique_ptr<sim::ModuleSimulator>> Units;
};

// Returns a copy that already holds the two settings kRecipe asks for. Such a unit reads back what
// the recipe wants, so provision reports already-configured and verify passes, with no write sent.
sim::Profile Configured(sim::Profile profile)
{
    profile.settings.canBaud = 5; // 250K
    profile.settings.parity = 2;  // even
    return profile;
}

// Python's readers on the reports: what they found, as JSON.
const char kReadReports[] = R"(
import csv, json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suite = root.find('testsuite')
out = {'root': root.tag, 'root_tests': root.get('tests'), 'root_failures': root.get('failures'),
       'tests': suite.get('tests'), 'failures': suite.get('failures'), 'errors': suite.get('errors'),
       'cases': {}, 'rows': {}}
for case in suite.iter('testcase'):
    props = {p.get('name'): p.get('value') for p in case.iter('property')}
    failure = case.find('failure')
    out['cases'][props['adapter_serial']] = {
        'name': case.get('name'), 'classname': case.get('classname'), 'time': float(case.get('time')),
        'type': failure.get('type') if failure is not None else '',
        'message': failure.get('message') if failure is not None else '',
        'text': failure.text if failure is not None else ''}
if len(sys.argv) > 2:
    with open(sys.argv[2], newline='') as f:
        reader = csv.DictReader(f)
        out['columns'] = reader.fieldnames
        for row in reader:
            out['rows'][row['adapter_serial']] = row
print(json.dumps(out))
)";

// Runs kReadReports with the report paths as its arguments: the first must be the JUnit XML, and
// an optional second is the CSV. Cases and rows come back keyed by adapter serial. A report
// without the adapter_serial property or column makes the script fail, and the exit-code check
// then prints its stderr. Requires python3 on PATH.
QJsonObject ReadReports(const QStringList &paths)
{
    QProcess python;
    // With "-c" the script text comes from the argument, and the paths after it become sys.argv[1]
    // and sys.argv[2].
    python.start("python3", QStringList{"-c", kReadReports} + paths);
    // A timeout fails the test, and the output read afterwards is whatever the script had produced
    // by then.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    // If the output is not JSON, object() is empty, so later lookups give empty strings and the
    // checks fail instead of crashing.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Splits --format json output into one object per line. Empty pieces, such as the one after the
// final newline, are skipped.
QList<QJsonObject> JsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    return objects;
}

} // namespace

// Eight units, each with a profile set up to end differently, are found together through --match
// over the by-id folder and run in one invocation.
TEST(CliProvision, EightUnitsAtOnceEachWithItsOwnResultAndReports)
{
    Station station;
    struct Unit {
        const char *serial;
        sim::Profile profile;
        const char *result, *reason;
    };
    // Each row gives the expected result and reason word; the reason is empty for the two passing
    // outcomes.
    const Unit units[] = {
        {"SER01", ProfileOf("default"), "passed", ""},
        {"SER02", Configured(ProfileOf("R-2416,fw2")), "already-configured", ""},
        {"SER03", ProfileOf("R-2416-GX"), "failed", "expectation-not-met"},
        {"SER04", ProfileOf("R-2481"), "failed", "expectation-not-met"},
        {"SER05", ProfileOf("refuse-writes"), "failed", "not-acknowledged"},
        {"SER06", ProfileOf("silent"), "failed", "no-answer"},
        {"SER07", ProfileOf("unsaved-writes"), "failed", "differs"},
        {"SER08", ProfileOf("vanish-at-write2"), "failed", "device-lost"},
    };
    for (const Unit &unit : units) {
        station.Add(unit.serial, unit.profile);
        station.Plug(unit.serial);
    }
    // Makes sure the folder exists before the decoy link goes in; Plug has already created it.
    QDir().mkpath(station.ByIdDir());
    // A dangling link whose name the glob "usb-*" does not match. It must not become a ninth unit,
    // and the count of eight checks that.
    ASSERT_TRUE(QFile::link("/nonexistent", QDir(station.ByIdDir()).filePath("not-a-unit"))); // --match leaves it out
    const QString xml = station.File("line.xml"), csv = station.File("line.csv");
    // The report kind follows the file ending: one .xml and one .csv here. The usage test shows
    // other endings are rejected.
    const CliResult run = RunCli({"provision", station.WriteRecipe(kRecipe), "--match", "usb-*", "--by-id-dir",
                                  station.ByIdDir(), "--report", xml, "--report", csv, "--format", "json",
                                  "--timeout", "1500"});
    ASSERT_TRUE(run.finished);
    // Status 1 when any unit fails. Status 0 when all pass, as in the single-unit and verify
    // cases. Status 2 for recipe and usage errors.
    EXPECT_EQ(run.status, 1) << run.err.constData();
    // With --format json the summary goes to stderr. In text format it ends stdout instead, as the
    // verify test checks.
    EXPECT_TRUE(run.err.contains("provision: 8 units: 2 passed (1 already configured), 6 failed")) << run.err.constData();

    // One JSON object per unit, as each finishes: the silent one (two
    // wake-ups unanswered) holds up no other and comes last.
    const QList<QJsonObject> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 8) << run.out.constData();
    // Only SER06's last place is checked; the order of the other seven depends on timing.
    EXPECT_EQ(objects.last()["adapter_serial"].toString(), "SER06");
    // Keyed by serial, so the checks below do not depend on output order. A serial missing from
    // the output gives an empty object, and those checks fail.
    std::map<QString, QJsonObject> bySerial;
    for (const QJsonObject &object : objects)
        bySerial[object["adapter_serial"].toString()] = object;
    for (const Unit &unit : units) {
        SCOPED_TRACE(unit.serial);
        const QJsonObject object = bySerial[unit.serial];
        EXPECT_EQ(object["result"].toString(), unit.result);
        EXPECT_EQ(object["reason"].toString(), unit.reason) << object["message"].toString().toStdString();
        // The port reported is the by-id link path, not the pseudo-terminal it points to.
        EXPECT_EQ(object["port"].toString(), QDir(station.ByIdDir()).filePath(ByIdName(unit.serial)));
    }
    EXPECT_EQ(bySerial["SER01"]["model"].toString(), "R-2416");
    EXPECT_EQ(bySerial["SER02"]["firmware"].toString(), "2.10");
    EXPECT_EQ(bySerial["SER03"]["message"].toString(), "model R-2416-GX is not R-2416; nothing written");
    // startsWith is used because the message may continue past the groups and the quoted refusal
    // reply.
    EXPECT_TRUE(bySerial["SER05"]["message"].toString().startsWith("not acknowledged: rs232, timing, can (\"Setting Failed!!!\")"))
        << bySerial["SER05"]["message"].toString().toStdString();
    // The differences list can.baud before rs232.parity. Each entry holds the recipe's value and
    // the value read back.
    EXPECT_EQ(bySerial["SER07"]["differences"].toArray(),
              (QJsonArray{QJsonObject{{"key", "can.baud"}, {"wanted", "250K"}, {"read", "125K"}},
                          QJsonObject{{"key", "rs232.parity"}, {"wanted", "even"}, {"read", "none"}}}));
    // SER08 went away after rs232 was acknowledged. The result records that group as written, so
    // the unit may hold part of the recipe.
    EXPECT_EQ(bySerial["SER08"]["groups_written"].toArray(), QJsonArray{"rs232"});
    EXPECT_TRUE(bySerial["SER08"]["message"].toString().contains("went away while writing; groups acknowledged before: rs232"))
        << bySerial["SER08"]["message"].toString().toStdString();

    // What each unit got: the recipe, nothing, or the write and its read-back.
    EXPECT_EQ(station.Units["SER01"]->Settings().canBaud, 5);
    EXPECT_EQ(station.Units["SER01"]->Settings().parity, 2);
    // These four end before any '$' line: already configured, wrong model twice, and no answer.
    // Zero writes shows that expectations and the comparison are checked before writing.
    for (const char *untouched : {"SER02", "SER03", "SER04", "SER06"})
        EXPECT_EQ(WritesReceived(*station.Units[untouched]), 0) << untouched;

    // The reports, as a CI server and a spreadsheet script read them.
    const QJsonObject reports = ReadReports({xml, csv});
    // The XML root is testsuites, with one testsuite inside that holds a testcase per unit.
    EXPECT_EQ(reports["root"].toString(), "testsuites");
    EXPECT_EQ(reports["tests"].toString(), "8");
    EXPECT_EQ(reports["failures"].toString(), "6");
    EXPECT_EQ(reports["root_failures"].toString(), "6");
    // No errors: every failed unit is counted as a failure, at the root and in the suite alike.
    EXPECT_EQ(reports["errors"].toString(), "0");
    // The column order is fixed, and a spreadsheet script may depend on it.
    EXPECT_EQ(reports["columns"].toArray(), (QJsonArray{"time", "port", "adapter_serial", "model", "firmware", "result",
                                                        "reason", "differing_keys"}));
    for (const Unit &unit : units) {
        SCOPED_TRACE(unit.serial);
        const QJsonObject testCase = reports["cases"].toObject()[unit.serial].toObject();
        EXPECT_TRUE(testCase["name"].toString().contains(unit.serial));
        EXPECT_TRUE(testCase["name"].toString().contains(ByIdName(unit.serial)));
        EXPECT_EQ(testCase["classname"].toString(), "veltaro-cli.provision");
        // A passed unit has no failure element, so the script gives '', which matches its empty
        // reason word.
        EXPECT_EQ(testCase["type"].toString(), unit.reason);
        EXPECT_EQ(testCase["message"].toString(), bySerial[unit.serial]["message"].toString());
        const QJsonObject row = reports["rows"].toObject()[unit.serial].toObject();
        EXPECT_EQ(row["result"].toString(), unit.result);
        // The CSV reason column holds the full message, not the short reason word. For passed
        // units both are empty.
        EXPECT_EQ(row["reason"].toString(), bySerial[unit.serial]["message"].toString());
        EXPECT_EQ(row["port"].toString(), bySerial[unit.serial]["port"].toString());
        EXPECT_EQ(row["model"].toString(), bySerial[unit.serial]["model"].toString());
        // The time column only has to be filled; its value depends on when the run happened.
        EXPECT_FALSE(row["time"].toString().isEmpty());
    }
    const QJsonObject differs = reports["rows"].toObject()["SER07"].toObject();
    // Each differing key is written as "key: wanted X, read Y", and the entries are joined by ";
    // ".
    EXPECT_EQ(differs["differing_keys"].toString(), "can.baud: wanted 250K, read 125K; rs232.parity: wanted even, read none");
    // The same differences also appear in the text of the testcase's failure element, for a CI
    // server to show.
    EXPECT_TRUE(reports["cases"].toObject()["SER07"].toObject()["text"].toString().contains("can.baud: wanted 250K, read 125K"));
}

// One unit per case, each on a fresh Station, named by --port with no by-id folder. Recipes here
// are key=value lines instead of JSON. A case names an output fragment, whether any write reached
// the unit, and the exit status.
TEST(CliProvision, EachReasonOfOneUnit)
{
    struct Case {
        const char *profile;
        QByteArray recipe;
        QStringList extra;
        const char *line; // in the unit's output line
        bool writes;
        int status;
    };
    // Two cases stand out. A default unit already at 125K is already configured, so it gets no
    // write and status 0. With --force the same recipe is written anyway and passes. --force does
    // not lift the refusal of timing.rate_kbps.
    const Case cases[] = {
        {"R-2416-GX", "can.baud=250K", {}, "FAILED (refused): CAN baud rate of R-2416-GX can not over than 125K!!! Nothing sent.", false, 1},
        {"R-2416,fw3,pair", "rs232.checksum=true", {}, "FAILED (refused): the settings rules would change rs232.checksum: asked true, written false; nothing sent", false, 1},
        {"R-2416,fw1", "can.pair_connection=true", {}, "FAILED (refused): can.pair_connection", false, 1},
        {"operation", "can.baud=250K", {}, "FAILED (wrong-mode): the module is in operation mode; provision needs configuration mode", false, 1},
        {"R-2416,fw2", "expect.firmware_min=3.00\ncan.baud=250K", {}, "FAILED (expectation-not-met): firmware 2.10 is older than 3.00", false, 1},
        {"default", "module.maker=Other\ncan.baud=250K", {}, "FAILED (expectation-not-met): module.maker: wanted Other, read Veskora", false, 1},
        {"default", "can.baud=125K\nmodule.model=R-2416", {}, ": already configured, R-2416 firmware 3.00", false, 0},
        // A key no write sets, as write refuses it: the registers kept, or
        // to be written, give another rate.
        {"default", "can.baud=125K\ntiming.rate_kbps=125", {}, "FAILED (refused): timing.rate_kbps cannot be written (it follows from timing.clock_mode and timing.bt1 to "
                                                               "bt3): \"125\" given, \"0\" here; nothing sent",
         false,
         1},
        {"default", "can.baud=250K\ntiming.rate_kbps=125", {"--force"}, "FAILED (refused): timing.rate_kbps cannot be written", false, 1},
        {"R-2416,userbaud", "timing.bt1=02\ntiming.rate_kbps=250", {}, ": passed", true, 0},
        {"default", "can.baud=125K", {"--force"}, ": passed, R-2416 firmware 3.00", true, 0},
        {"default", "can.acceptance_code=7ff\ncan.standard=2.0B", {}, ": passed", true, 0},
    };
    for (const Case &c : cases) {
        // The trace joins profile and recipe, so a failure names its case.
        SCOPED_TRACE((c.profile + (" " + c.recipe)).constData());
        Station station;
        sim::ModuleSimulator &module = station.Add("A", ProfileOf(c.profile));
        // Without --by-id-dir no adapter serial is known, so the output line begins with the
        // device path followed directly by ':'.
        const CliResult run = RunCli(QStringList{"provision", station.WriteRecipe(c.recipe), "--port", module.DevicePath()} + c.extra);
        EXPECT_EQ(run.status, c.status) << run.err.constData();
        EXPECT_TRUE(run.out.startsWith(module.DevicePath().toUtf8() + ":")) << run.out.constData();
        EXPECT_TRUE(run.out.contains(c.line)) << run.out.constData();
        // Only whether any '$' write arrived is compared, not how many.
        EXPECT_EQ(WritesReceived(module) > 0, c.writes);
    }
}

// verify on two units at once with --verbose. Only logged exchange lines, those holding " > " or "
// < ", are checked. Each must name its own port between spaces, so interleaved lines of the two
// units can be told apart.
TEST(CliProvision, VerboseLinesOfUnitsAtOnceNameTheirPort)
{
    Station station;
    const QString a = station.Add("A", ProfileOf("default")).DevicePath();
    const QString b = station.Add("B", ProfileOf("default")).DevicePath();
    const CliResult run = RunCli({"verify", station.WriteRecipe("can.baud=125K"), "--port", a, "--port", b, "--verbose"});
    EXPECT_EQ(run.status, 0) << run.err.constData();
    int logged = 0;
    for (const QByteArray &line : run.err.split('\n')) {
        if (!line.contains(" > ") && !line.contains(" < "))
            continue;
        ++logged;
        EXPECT_TRUE(line.contains(" " + a.toUtf8() + " ") || line.contains(" " + b.toUtf8() + " ")) << line.constData();
    }
    // At least six logged lines per unit.
    EXPECT_GE(logged, 2 * 6) << run.err.constData(); // each: wake-up, identification, the reads
    // Each unit was identified once: its expectations and its read share it.
    for (const auto &[serial, module] : station.Units) {
        int models = 0;
        for (const sim::ReceivedLine &line : module->ReceivedLines())
            models += line.bytes.startsWith("#PM") ? 1 : 0;
        // Exactly one "#PM" line per unit, even though identification serves two purposes.
        EXPECT_EQ(models, 1) << serial.toStdString();
    }
}

// The maker string holds two control characters: SOH and ESC.
TEST(CliProvision, AModulesControlCharactersStayVisibleAndTheReportsReadable)
{
    Station station;
    sim::Profile profile = ProfileOf("default");
    profile.maker = "Ve\x01\x1Bora"; // seven characters, as the module sends them
    sim::ModuleSimulator &module = station.Add("ODD", profile);
    station.Plug("ODD");
    const QString xml = station.File("odd.xml");
    // "--match *" takes every link in the folder; here that is only ODD's.
    const CliResult run = RunCli({"provision", station.WriteRecipe(kRecipe), "--match", "*", "--by-id-dir", station.ByIdDir(),
                                  "--report", xml});
    EXPECT_EQ(run.status, 1);
    // In by-id mode a line is the link path, " (adapter SERIAL)", then the result. The control
    // characters appear as the escapes \x01 and \x1B instead of raw bytes.
    EXPECT_TRUE(run.out.startsWith(QDir(station.ByIdDir()).filePath(ByIdName("ODD")).toUtf8() + " (adapter ODD): FAILED (expectation-not-met): maker Ve\\x01\\x1Bora is not Veskora; "
                                                                                                "nothing written\n"))
        << run.out.constData();
    // ElementTree refuses XML 1.0 text that holds raw SOH or ESC. A report that parses therefore
    // shows they were kept out of it.
    EXPECT_EQ(ReadReports({xml})["cases"].toObject()["ODD"].toObject()["type"].toString(), "expectation-not-met");
    EXPECT_EQ(WritesReceived(module), 0);
}

// SIGINT arrives while the first unit is still being read. The unit must end as interrupted, with
// no write sent.
TEST(CliProvision, CtrlCLeavesAUnitNotYetWrittenUnwritten)
{
    Station station;
    sim::Profile slow = ProfileOf("default");
    slow.replyDelayMs = 100; // the read takes a second
    sim::ModuleSimulator &module = station.Add("SLOW", slow);
    QProcess process;
    StartCli(process, {"provision", station.WriteRecipe(kRecipe), "--port", module.DevicePath()});
    // Waiting for the first received line makes sure the CLI is already talking to the unit, not
    // still starting, when the signal arrives.
    ASSERT_TRUE(module.WaitForLines(1, std::chrono::seconds(10)));
    SignalCli(process, SIGINT);
    const CliResult run = FinishCli(process);
    EXPECT_EQ(run.status, 1);
    // An interrupted unit counts as failed, so the status is 1.
    EXPECT_TRUE(run.out.contains(": FAILED (interrupted): interrupted by a signal; nothing written\n")) << run.out.constData();
    EXPECT_TRUE(run.err.contains("SIGINT: no new unit starts")) << run.err.constData();
    EXPECT_EQ(WritesReceived(module), 0);
}

// Four ports that are not usable units: a regular file, /dev/null, a path that does not exist, and
// a real pseudo-terminal opened elsewhere. Each must get its own reason without anything being
// sent.
TEST(CliProvision, PortsThatAreNoUnit)
{
    Station station;
    sim::ModuleSimulator &held = station.Add("held", ProfileOf("default"));
    // Stays open until the end of the test, so the CLI finds the port taken.
    TQCCom32 other; // another program holding the port
    other.SetShowErrors(false);
    other.SetDevicePath(held.DevicePath());
    ASSERT_TRUE(other.Open());
    QFile file(station.File("mistyped"));
    // 8 is the length of "keep me\n".
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("keep me\n") == 8);
    file.close();

    const CliResult run = RunCli({"provision", station.WriteRecipe("can.baud=250K"), "--port", file.fileName(), "--port",
                                  "/dev/null", "--port", "/nonexistent/ttyUSB9", "--port", held.DevicePath()});
    EXPECT_EQ(run.status, 1);
    for (const QString &line : {file.fileName() + ": FAILED (not-a-serial-port): " + file.fileName() + " is not a serial port",
                                QStringLiteral("/dev/null: FAILED (not-a-serial-port)"),
                                QStringLiteral("/nonexistent/ttyUSB9: FAILED (no-device): cannot open the port: /nonexistent/ttyUSB9 does not exist"),
                                held.DevicePath() + ": FAILED (in-use)"})
        EXPECT_TRUE(run.out.contains(line.toUtf8())) << line.toStdString() << "\n"
                                                     << run.out.constData();
    // The file still holds its original text, so the CLI wrote nothing to a path that is not a
    // serial port.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me\n");
    // ReceivedCount counts every line, so zero means the held unit got nothing at all, not even a
    // wake-up.
    EXPECT_EQ(held.ReceivedCount(), 0u);
}

TEST(CliProvision, VerifyComparesAndWritesNothing)
{
    Station station;
    sim::ModuleSimulator &same = station.Add("SAME", Configured(ProfileOf("default")));
    sim::ModuleSimulator &other = station.Add("OTHER", ProfileOf("default"));
    // Only SAME is plugged, so only its line gets "(adapter SAME)". OTHER has no link and is named
    // by its device path alone.
    station.Plug("SAME");
    // A unit named by --port is known by its adapter serial through the folder.
    const CliResult run = RunCli({"verify", station.WriteRecipe(kRecipe), "--port", same.DevicePath(), "--port",
                                  other.DevicePath(), "--by-id-dir", station.ByIdDir()});
    // Status 1 because OTHER's settings differ from the recipe.
    EXPECT_EQ(run.status, 1) << run.err.constData();
    EXPECT_TRUE(run.out.contains(same.DevicePath().toUtf8() + " (adapter SAME): passed, R-2416 firmware 3.00\n")) << run.out.constData();
    EXPECT_TRUE(run.out.contains(other.DevicePath().toUtf8() + ": FAILED (differs): settings differ: can.baud: wanted 250K, "
                                                               "read 125K; rs232.parity: wanted even, read none\n"))
        << run.out.constData();
    // "0 already configured": verify counts matches as passed, not as already configured.
    EXPECT_TRUE(run.out.endsWith("verify: 2 units: 1 passed (0 already configured), 1 failed\n")) << run.out.constData();
    // verify sends no '$' write, not even to the unit that differs.
    EXPECT_EQ(WritesReceived(same) + WritesReceived(other), 0);

    // The same device named twice is one unit.
    const CliResult twice = RunCli({"verify", station.WriteRecipe(kRecipe), "--port", same.DevicePath(), "--match", "*SAME*",
                                    "--by-id-dir", station.ByIdDir()});
    EXPECT_EQ(twice.status, 0) << twice.out.constData();
    EXPECT_TRUE(twice.out.endsWith("verify: 1 unit: 1 passed (0 already configured), 0 failed\n")) << twice.out.constData();
}

// Every case must exit with status 2, print its error on stderr, and print nothing on stdout. The
// unit must receive no byte, so recipe and option errors are all found before any port is opened.
TEST(CliProvision, RecipeAndUsageErrorsTouchNoUnit)
{
    Station station;
    sim::ModuleSimulator &module = station.Add("A", ProfileOf("default"));
    const QString port = module.DevicePath();
    const QString good = station.WriteRecipe("can.baud=250K");
    QFile bad(station.File("bad"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A firmware_min of "new" is rejected when the recipe is read, even though the can.baud line
    // is valid.
    bad.write("can.baud=250K\nexpect.firmware_min=new\n");
    bad.close();
    QFile onlyExpect(station.File("only-expect"));
    ASSERT_TRUE(onlyExpect.open(QIODevice::WriteOnly));
    // Holds only an expectation, which provision refuses because there is nothing to write.
    onlyExpect.write("expect.model=R-2416\n");
    onlyExpect.close();
    struct Case {
        QStringList args;
        const char *message;
    };
    // --force is accepted by provision and unknown to verify. A report path ending in neither .xml
    // nor .csv is refused, and so is one whose folder does not exist.
    const Case cases[] = {
        {{"provision", bad.fileName(), "--port", port}, "expect.firmware_min: \"new\" is not allowed"},
        {{"provision", station.File("missing"), "--port", port}, "cannot read the recipe"},
        {{"provision", onlyExpect.fileName(), "--port", port}, "holds no setting to write"},
        {{"provision", "--port", port}, "provision takes one RECIPE file"},
        {{"provision", good, good, "--port", port}, "provision takes one RECIPE file"},
        {{"provision", good}, "provision needs units: --port PORT (repeatable) or --match GLOB"},
        {{"verify", good, "--port", port, "--watch"}, "--watch needs --match GLOB"},
        {{"provision", good, "--port", port, "--report", station.File("r.txt")}, "--report takes a file ending in .xml"},
        {{"provision", good, "--port", port, "--report", station.File("no/such/dir/r.xml")}, "--report: cannot write"},
        {{"provision", good, "--port", port, "--report", station.File("no/such/dir/r.csv")}, "--report: cannot write"},
        {{"provision", good, "--port", port, "--port", "bogus"}, "--port: \"bogus\" is not a COM port"},
        {{"provision", good, "--port", port, "--format", "csv"}, "--format takes text, json"},
        {{"verify", good, "--port", port, "--force"}, "Unknown option 'force'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Every case gets a recipe on stdin. Without "-", as in the missing-RECIPE case, the CLI
        // must not read it.
        const CliResult run = RunCli(c.args, "can.baud=250K\n");
        EXPECT_EQ(run.status, 2) << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    }
    // Zero received lines across all thirteen cases.
    EXPECT_EQ(module.ReceivedCount(), 0u);
    // The recipe from stdin.
    const CliResult piped = RunCli({"verify", "-", "--port", port}, "can.baud=125K\n");
    EXPECT_EQ(piped.status, 0) << piped.err.constData();
}

namespace {

// veltaro-cli in station mode, read line by line as it runs.
class RunningStation {
public:
    // Blocks until stderr says "watching", so the test plugs units only after the CLI is watching
    // the folder.
    explicit RunningStation(const QStringList &args)
    {
        StartCli(Process, args);
        EXPECT_TRUE(WaitFor(Err, QProcess::StandardError, "watching")) << Err.constData();
    }
    // Waits until stdout holds `count` lines; the limit only bounds a failing test.
    bool WaitForLines(int count)
    {
        // Empty text makes WaitFor count newlines instead of looking for a string.
        return WaitFor(Out, QProcess::StandardOutput, {}, count);
    }
    // Drops the piece after the last newline, which is empty or a line not yet finished.
    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = Out.split('\n');
        lines.removeLast();
        return lines;
    }
    // Whatever was already read before the signal is prepended, so the result holds the output of
    // the whole run.
    CliResult Stop(int signal)
    {
        SignalCli(Process, signal);
        CliResult r = FinishCli(Process);
        r.out.prepend(Out);
        r.err.prepend(Err);
        return r;
    }
    QProcess Process;

private:
    // Reads only the given channel; the other channel stays buffered in the QProcess. Returns
    // false if 20 s pass with no new data, and that only bounds a failing test.
    bool WaitFor(QByteArray &buffer, QProcess::ProcessChannel channel, const QByteArray &text, int lines = 0)
    {
        Process.setReadChannel(channel);
        // Counts over everything read so far. For example, with lines=3 it is done once the buffer
        // holds three newlines, whatever text is still unfinished.
        const auto done = [&] { return text.isEmpty() ? buffer.count('\n') >= lines : buffer.contains(text); };
        while (!done()) {
            if (!Process.waitForReadyRead(20000))
                return false;
            buffer += channel == QProcess::StandardError ? Process.readAllStandardError() : Process.readAllStandardOutput();
        }
        return true;
    }
    QByteArray Out, Err;
};

} // namespace

// One station-mode run sees four arrivals: a new unit, a second unit with a decoy link, the first
// unit returning, and a unit arriving after the folder itself was removed. It ends on SIGTERM with
// a summary and a report.
TEST(CliProvision, StationModeHandlesUnitsAsTheyComeAndGo)
{
    Station station;
    QDir().mkpath(station.ByIdDir());
    const QString xml = station.File("shift.xml");
    // The glob matches the Veskora by-id names only.
    RunningStation run({"provision", station.WriteRecipe(kRecipe), "--watch", "--match", "usb-Veskora_*", "--by-id-dir",
                        station.ByIdDir(), "--report", xml});

    station.Add("SER01", ProfileOf("default"));
    station.Plug("SER01");
    ASSERT_TRUE(run.WaitForLines(1));
    // In station mode each unit's line ends with a running tally in brackets.
    EXPECT_TRUE(run.Lines()[0].contains("(adapter SER01): passed, R-2416 firmware 3.00  [1 unit: 1 passed (0 already configured), 0 failed]"))
        << run.Lines()[0].constData();
    // Records what SER01 has received so far, to show later that it is not contacted again.
    const size_t linesSeen = station.Units["SER01"]->ReceivedCount();

    // Another unit, and a link --match does not take: SER01 is not handled again.
    station.Add("SER02", ProfileOf("R-2481"));
    station.Plug("SER02");
    // A second link to SER02's device under a name the glob does not match. It must produce no
    // extra line.
    ASSERT_TRUE(QFile::link(station.Units["SER02"]->DevicePath(), QDir(station.ByIdDir()).filePath("usb-Other_X_1-if00")));
    ASSERT_TRUE(run.WaitForLines(2));
    EXPECT_TRUE(run.Lines()[1].contains("(adapter SER02): FAILED (expectation-not-met): model R-2481 is not R-2416"))
        << run.Lines()[1].constData();
    EXPECT_TRUE(run.Lines()[1].endsWith("[2 units: 1 passed (0 already configured), 1 failed]")) << run.Lines()[1].constData();
    // SER01 is unchanged: a unit already handled is not handled again while its link stays.
    EXPECT_EQ(station.Units["SER01"]->ReceivedCount(), linesSeen);

    // Pulled and plugged in again: forgotten, so handled again.
    station.Pull("SER01");
    station.Add("SER01", Configured(ProfileOf("default")));
    station.Plug("SER01");
    ASSERT_TRUE(run.WaitForLines(3));
    EXPECT_TRUE(run.Lines()[2].contains("(adapter SER01): already configured")) << run.Lines()[2].constData();

    // The folder goes with the last adapter and comes back with the next.
    station.Pull("SER01");
    station.Pull("SER02");
    // The folder is removed entirely. The CLI must keep running and notice the folder again when
    // Plug recreates it for SER03.
    ASSERT_TRUE(QDir(station.ByIdDir()).removeRecursively());
    station.Add("SER03", ProfileOf("default"));
    station.Plug("SER03");
    ASSERT_TRUE(run.WaitForLines(4));
    EXPECT_TRUE(run.Lines()[3].contains("(adapter SER03): passed")) << run.Lines()[3].constData();

    const CliResult end = run.Stop(SIGTERM);
    // Status 1 because SER02 failed. The summary counts four handlings, with SER01 counted twice.
    EXPECT_EQ(end.status, 1) << end.err.constData();
    EXPECT_TRUE(end.out.endsWith("provision: 4 units: 3 passed (1 already configured), 1 failed\n")) << end.out.constData();
    EXPECT_TRUE(end.err.contains("SIGTERM")) << end.err.constData();
    const QJsonObject report = ReadReports({xml});
    // The report lists all four cases. The script keys cases by serial, so only the later SER01
    // case remains in its map; the count is read from the XML attribute.
    EXPECT_EQ(report["tests"].toString(), "4");
    EXPECT_EQ(report["failures"].toString(), "1");
    EXPECT_EQ(report["cases"].toObject()["SER02"].toObject()["type"].toString(), "expectation-not-met");
}

// Station mode stopped by Ctrl-C before any unit appeared. Status 0, and the only stdout is the
// zero-unit summary.
TEST(CliProvision, StationModeEndsOnCtrlCWithNoUnit)
{
    Station station;
    QDir().mkpath(station.ByIdDir());
    RunningStation run({"verify", station.WriteRecipe(kRecipe), "--watch", "--match", "usb-*", "--by-id-dir", station.ByIdDir()});
    const CliResult end = run.Stop(SIGINT);
    EXPECT_EQ(end.status, 0) << end.err.constData();
    EXPECT_EQ(end.out, "verify: 0 units: 0 passed (0 already configured), 0 failed\n");
}

// Top-level help lists both commands. Each command's help begins with its usage line and names its
// options, including the expect.firmware_min key. verify's help omits --force, matching the
// "Unknown option 'force'" error.
TEST(CliProvision, HelpNamesTheOptions)
{
    const CliResult top = RunCli({"--help"});
    EXPECT_TRUE(top.out.contains("\n  provision ") && top.out.contains("\n  verify ")) << top.out.constData();
    const CliResult provision = RunCli({"provision", "--help"});
    EXPECT_EQ(provision.status, 0);
    EXPECT_TRUE(provision.out.startsWith("Usage: veltaro-cli provision [options] RECIPE")) << provision.out.constData();
    for (const char *option : {"--port", "--match", "--by-id-dir", "--watch", "--report", "--force", "expect.firmware_min"})
        EXPECT_TRUE(provision.out.contains(option)) << option;
    const CliResult verify = RunCli({"verify", "--help"});
    EXPECT_TRUE(verify.out.contains("--watch"));
    EXPECT_FALSE(verify.out.contains("--force"));
}
