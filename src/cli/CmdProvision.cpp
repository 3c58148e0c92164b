// provision and verify: a recipe written to (or compared with) many units at
// once, each on a thread of its own with its own port, so that a slow or
// dead unit holds up no other. With --watch the command waits for units to
// be plugged in (links appearing in the by-id folder), handles each once and
// forgets it when it is pulled, until SIGINT or SIGTERM.
#include "Commands.h"
#include "ModuleLink.h"
#include "Provisioning.h"
#include "SignalEvents.h"
#include "UnitPorts.h"
#include "UnitReports.h"
#include "UnitWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace cli {

namespace {

// A unit to handle: where it is and what names it.
struct Unit {
    QString key;  // the by-id name, or the device path for a --port unit
    QString port; // what is opened and reported
    QString adapterSerial;
    QString device; // the device it opens, to name each once
};

// Runs each unit on its own thread; finished reports wait in a queue and
// set Results().
class UnitRunner {
public:
    explicit UnitRunner(UnitJob job) : FJob(std::move(job)) { FJob.stop = &FStop; }
    ~UnitRunner()
    {
        FStop = true;
        for (auto &[id, thread] : FThreads)
            thread.join();
    }
    UnitRunner(const UnitRunner &) = delete;
    UnitRunner &operator=(const UnitRunner &) = delete;

    void Start(const Unit &unit)
    {
        const int id = ++FLastId;
        FRunningKeys.insert(unit.key);
        FThreads.emplace(id, std::thread([this, id, unit] {
                             UnitReport report = RunUnit(FJob, unit.port, unit.adapterSerial);
                             {
                                 std::lock_guard lock(FMutex);
                                 FDone.push_back({id, unit.key, std::move(report)});
                             }
                             FResults.Set();
                         }));
    }

    const ResultsEvent &Results() const { return FResults; }
    bool Busy() const { return !FThreads.empty(); }
    bool Running(const QString &key) const { return FRunningKeys.count(key) > 0; }
    void Stop() { FStop = true; }

    // The units finished since the last call, their threads joined.
    QList<QPair<QString, UnitReport>> TakeFinished()
    {
        FResults.Clear();
        std::vector<Finished> done;
        {
            std::lock_guard lock(FMutex);
            done.swap(FDone);
        }
        QList<QPair<QString, UnitReport>> reports;
        for (Finished &finished : done) {
            FThreads.at(finished.id).join();
            FThreads.erase(finished.id);
            FRunningKeys.erase(FRunningKeys.find(finished.key));
            reports.append({finished.key, std::move(finished.report)});
        }
        return reports;
    }

private:
    struct Finished {
        int id;
        QString key;
        UnitReport report;
    };

    UnitJob FJob;
    std::atomic<bool> FStop{false};
    ResultsEvent FResults;
    int FLastId = 0;
    std::map<int, std::thread> FThreads;
    std::multiset<QString> FRunningKeys;
    std::mutex FMutex;
    std::vector<Finished> FDone;
};

QList<QCommandLineOption> UnitOptions(bool provision)
{
    QList<QCommandLineOption> options = {
        QCommandLineOption("match", "Every unit whose name in the by-id folder matches GLOB (a shell pattern, "
                                    "e.g. 'usb-FTDI_*'); repeatable, and may go with --port.",
                           "GLOB"),
        QCommandLineOption("by-id-dir", "The folder of stable port names that --match looks in "
                                        "(default /dev/serial/by-id).",
                           "DIR", kDefaultByIdDir),
        QCommandLineOption("watch", "Station mode: wait for units matching --match to be plugged in, handle each "
                                    "once, forget it when pulled; one line per unit with a running tally, until "
                                    "Ctrl+C or SIGTERM, then a summary."),
        QCommandLineOption("report", "Also write the results to FILE: JUnit XML (FILE.xml) or CSV (FILE.csv), "
                                     "kept up to date as units finish; repeatable.",
                           "FILE"),
    };
    if (provision)
        options.append(QCommandLineOption("force", "Write the recipe even to a unit that already holds it."));
    return options;
}

QByteArray ReadRecipeFile(const QString &path)
{
    QString error;
    const std::optional<QByteArray> content = ReadInputFile(path, error);
    if (!content)
        throw CliError(kExitUsage, QStringLiteral("cannot read the recipe \"%1\": %2; nothing sent").arg(path, error));
    return *content;
}

protocol::Recipe LoadRecipe(const CommandContext &context, bool provision)
{
    if (context.positional.size() != 1)
        throw CliError(kExitUsage, QStringLiteral("%1 takes one RECIPE file (see --help)")
                                       .arg(provision ? "provision" : "verify"));
    protocol::Recipe recipe;
    QString error;
    if (!protocol::ParseRecipe(ReadRecipeFile(context.positional.first()), recipe, error))
        throw CliError(kExitUsage, QStringLiteral("recipe \"%1\": %2; nothing sent").arg(context.positional.first(), error));
    if (provision && recipe.settings.isEmpty())
        throw CliError(kExitUsage, QStringLiteral("recipe \"%1\" holds no setting to write (verify checks units without "
                                                  "writing); nothing sent")
                                       .arg(context.positional.first()));
    return recipe;
}

// The device a --port value opens (a COM number mapped as the window maps it).
QString DeviceOf(const GlobalOptions &options, const QString &port)
{
    GlobalOptions one = options;
    one.port = port;
    return ModuleLink(one).DeviceName();
}

// The same device is one unit, however it was named.
QString DeviceKey(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

class UnitSet {
public:
    UnitSet(const CommandContext &context, const GlobalOptions &options)
        : FDir(QDir::cleanPath(context.value("by-id-dir"))), FGlobs(context.values("match"))
    {
        if (context.isSet("port"))
            for (const QString &port : context.values("port")) {
                ParsePortOption(port); // a usage error before anything is opened
                FPorts << port;
            }
        FOptions = options;
    }

    bool Empty() const { return FPorts.isEmpty() && FGlobs.isEmpty(); }
    const QString &Dir() const { return FDir; }
    const QStringList &Globs() const { return FGlobs; }

    Unit ByIdUnit(const QString &name) const
    {
        const QString path = QDir(FDir).filePath(name);
        return {name, path, AdapterSerialFromByIdName(name), path};
    }

    // The by-id names matching any --match now.
    QStringList MatchingNow() const { return MatchingNames(FDir, FGlobs); }

    // The --port units: keyed by the device each opens.
    QList<Unit> PortUnits() const
    {
        QList<Unit> units;
        for (const QString &port : FPorts) {
            const QString device = DeviceOf(FOptions, port);
            units << Unit{device, port, AdapterSerialFromByIdName(ByIdNameOf(FDir, device)), device};
        }
        return units;
    }

    // Every unit named now, each device once.
    QList<Unit> All() const
    {
        QList<Unit> units = PortUnits();
        for (const QString &name : MatchingNow())
            units << ByIdUnit(name);
        QList<Unit> distinct;
        QStringList devices;
        for (const Unit &unit : units) {
            const QString device = DeviceKey(unit.device);
            if (!devices.contains(device)) {
                devices << device;
                distinct << unit;
            }
        }
        return distinct;
    }

private:
    QString FDir;
    QStringList FGlobs, FPorts;
    GlobalOptions FOptions;
};

// Results as they come: stdout (a line or a JSON object), the report files
// and the tally.
class ResultSink {
public:
    ResultSink(const GlobalOptions &options, ReportFiles &reports, bool runningTally)
        : FJson(options.format == OutputFormat::Json), FReports(reports), FRunningTally(runningTally)
    {
    }

    void Add(const UnitReport &report)
    {
        FTally.Add(report);
        if (FJson) {
            WriteOut(QJsonDocument(UnitJson(report)).toJson(QJsonDocument::Compact) + '\n');
        } else {
            QString line = UnitLine(report);
            if (FRunningTally)
                line += QStringLiteral("  [%1]").arg(TallyText(FTally));
            WriteOut(line.toUtf8() + '\n');
        }
        FReports.Add(report);
    }

    // The summary (stdout in text, stderr beside JSON) and the exit status.
    int Finish(const QString &command) const
    {
        const QString summary = QStringLiteral("%1: %2").arg(command, TallyText(FTally));
        if (FJson)
            WriteMessage(summary);
        else
            WriteOut(summary.toUtf8() + '\n');
        return FTally.failed > 0 ? kExitRefused : kExitDone;
    }

private:
    bool FJson;
    ReportFiles &FReports;
    bool FRunningTally;
    UnitTally FTally;
};

// What one wait brought.
struct Events {
    bool stop = false;          // SIGINT or SIGTERM
    bool folderChanged = false; // the by-id folder changed (or is to be looked at again)
    QStringList finished;       // the keys of the units that finished
    QStringList gone;           // names removed from the folder
};

// Waits for finished units (passing them to `sink`), signals and changes of
// the watched folder.
Events WaitForEvents(UnitRunner &runner, SignalEvents &stopSignals, ResultSink &sink, FolderWatch *watch)
{
    Events events;
    events.folderChanged = WaitForUnitEvents(runner.Results(), stopSignals, watch);
    for (const auto &[key, report] : runner.TakeFinished()) {
        sink.Add(report);
        events.finished << key;
    }
    if (events.folderChanged)
        events.gone = watch->Drain();
    const int signal = stopSignals.Take();
    if (signal != 0) {
        WriteMessage(QStringLiteral("SIG%1: no new unit starts; units being written are finished")
                         .arg(SignalEvents::Name(signal)));
        runner.Stop();
        events.stop = true;
    }
    return events;
}

void FinishRunning(UnitRunner &runner, SignalEvents &stopSignals, ResultSink &sink)
{
    while (runner.Busy())
        WaitForEvents(runner, stopSignals, sink, nullptr);
}

int RunOnce(const UnitSet &units, UnitRunner &runner, SignalEvents &stopSignals, ResultSink &sink, const QString &command)
{
    const QList<Unit> all = units.All();
    if (all.isEmpty()) {
        WriteMessage(QStringLiteral("%1: no unit: --match %2 matches nothing in %3")
                         .arg(command, units.Globs().join(", "), units.Dir()));
        return kExitRefused;
    }
    for (const Unit &unit : all)
        runner.Start(unit);
    FinishRunning(runner, stopSignals, sink);
    return sink.Finish(command);
}

// Station mode: units matching --match as they come and go.
int RunWatch(const UnitSet &units, UnitRunner &runner, SignalEvents &stopSignals, ResultSink &sink, const QString &command)
{
    FolderWatch watch(units.Dir());
    // --port units are handled once, at the start.
    QStringList portDevices;
    for (const Unit &unit : units.PortUnits()) {
        portDevices << DeviceKey(unit.device);
        runner.Start(unit);
    }
    std::set<QString> present;   // handled or being handled, still plugged in
    std::set<QString> replugged; // plugged in again while its earlier run goes on
    const auto start = [&](const QString &name) {
        const Unit unit = units.ByIdUnit(name);
        if (portDevices.contains(DeviceKey(unit.device)))
            return;
        if (runner.Running(name))
            replugged.insert(name);
        else
            runner.Start(unit);
    };
    const auto rescan = [&](const QStringList &gone) {
        for (const QString &name : gone)
            present.erase(name);
        const QStringList now = units.MatchingNow();
        for (auto it = present.begin(); it != present.end();)
            it = now.contains(*it) ? std::next(it) : present.erase(it);
        for (const QString &name : now)
            if (present.insert(name).second)
                start(name);
    };
    rescan({});
    WriteMessage(QStringLiteral("%1: watching %2 for %3; Ctrl+C ends").arg(command, units.Dir(), units.Globs().join(", ")));
    for (Events events; !events.stop;) {
        events = WaitForEvents(runner, stopSignals, sink, &watch);
        for (const QString &key : events.finished)
            if (replugged.erase(key) && present.count(key) && !events.stop)
                runner.Start(units.ByIdUnit(key));
        if (events.folderChanged && !events.stop)
            rescan(events.gone);
    }
    FinishRunning(runner, stopSignals, sink);
    return sink.Finish(command);
}

int RunUnits(CommandContext &context, bool provision)
{
    const QString command = provision ? QStringLiteral("provision") : QStringLiteral("verify");
    const protocol::Recipe recipe = LoadRecipe(context, provision);
    const UnitSet units(context, context.global);
    if (units.Empty())
        throw CliError(kExitUsage, QStringLiteral("%1 needs units: --port PORT (repeatable) or --match GLOB").arg(command));
    const bool watch = context.isSet("watch");
    const QString noByIdFolder = ByIdFolderUnavailable();
    if (!noByIdFolder.isEmpty() && (watch || context.isSet("match") || context.isSet("by-id-dir")))
        throw CliError(kExitUsage, noByIdFolder);
    if (watch && units.Globs().isEmpty())
        throw CliError(kExitUsage, QStringLiteral("--watch needs --match GLOB: the units to wait for"));
    ReportFiles reports(context.values("report"), command);

    // Blocked before any thread starts, so that every thread inherits the mask.
    SignalEvents stopSignals({SIGINT, SIGTERM});
    UnitJob job;
    job.recipe = recipe;
    job.write = provision;
    job.force = provision && context.isSet("force");
    job.options = context.global;
    job.command = command;
    UnitRunner runner(job);
    ResultSink sink(context.global, reports, watch);
    return watch ? RunWatch(units, runner, stopSignals, sink, command)
                 : RunOnce(units, runner, stopSignals, sink, command);
}

const QStringList kRecipeHelp = {"recipe",
                                 "Settings as read prints them (JSON or key=value), only the keys that matter, and "
                                 "optional expect.model, expect.firmware_min, expect.maker; \"-\" for stdin.",
                                 "RECIPE"};

} // namespace

Command ProvisionCommand()
{
    return {"provision",
            "Write a recipe to units (configuration mode) and prove it by reading back: many at once (--port "
            "repeated, --match), one result each; exit 0 when all passed, 1 when any failed.",
            [] { return UnitOptions(true); }, kRecipeHelp, [](CommandContext &context) { return RunUnits(context, true); }};
}

Command VerifyCommand()
{
    return {"verify",
            "Compare units with a recipe, writing nothing: many at once (--port repeated, --match), one result "
            "each; exit 0 when all match, 1 when any differs or fails.",
            [] { return UnitOptions(false); }, kRecipeHelp, [](CommandContext &context) { return RunUnits(context, false); }};
}

} // namespace cli
