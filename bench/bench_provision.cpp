// veltaro-cli provision: 16 simulated units at once against one unit alone.
// Each unit is a simulator on its own pseudo-terminal (back at its defaults
// before every round, so every round writes and reads back; a few ms before
// each reply, as a real module takes); the units are
// named by links in a temporary folder and the command runs with --match.
// Prints, per case, the median of the rounds: wall time, the command's CPU
// time (user + system), its peak resident memory, and the slowest unit's
// own time; then the ratio of the two wall times.
//   bench_provision [rounds]
#include "ModuleSimulator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kReplyDelayMs = 5;

struct Round {
    double wallS = 0, cpuS = 0, slowestUnitS = 0;
    long peakKiB = 0;
    int status = -1, units = 0;
};

// Runs `args` (argv[0] included) and measures it; stdout is collected.
Round RunMeasured(const std::vector<QByteArray> &args)
{
    int outPipe[2];
    if (pipe(outPipe) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, VELTARO_CLI, &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(outPipe[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Round round;
    round.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    round.cpuS = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    round.peakKiB = usage.ru_maxrss;
    round.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const QByteArray &line : out.split('\n')) {
        const QJsonObject unit = QJsonDocument::fromJson(line).object();
        if (unit.isEmpty())
            continue;
        ++round.units;
        round.slowestUnitS = std::max(round.slowestUnitS, unit["seconds"].toDouble());
    }
    return round;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A module at its defaults that takes a few milliseconds for each reply,
// as a real one does (its processing, and 40 bytes at 115200 bit/s).
sim::Profile Unit()
{
    sim::Profile profile;
    profile.replyDelayMs = kReplyDelayMs;
    return profile;
}

struct Figures {
    double wallS, cpuS, slowestUnitS, peakKiB;
};

Figures Measure(int unitCount, int rounds, const QTemporaryDir &dir)
{
    const QString byId = dir.filePath(QStringLiteral("by-id-%1").arg(unitCount));
    QDir().mkpath(byId);
    std::vector<std::unique_ptr<sim::ModuleSimulator>> units;
    for (int i = 0; i < unitCount; ++i) {
        units.push_back(std::make_unique<sim::ModuleSimulator>());
        if (!units.back()->Start() || !QFile::link(units.back()->DevicePath(), QDir(byId).filePath(QStringLiteral("usb-Veskora_Bench_U%1-if00-port0").arg(i)))) {
            std::fprintf(stderr, "cannot start the simulated units\n");
            std::exit(1);
        }
    }
    const QString recipe = dir.filePath(QStringLiteral("recipe"));
    QFile file(recipe);
    if (!file.open(QIODevice::WriteOnly) || file.write("can.baud=250K\nrs232.parity=even\ncan.acceptance_code=7FF\nexpect.model=R-2416\n") < 0)
        std::exit(1);
    file.close();
    std::vector<double> wall, cpu, slowest, peak;
    for (int r = 0; r < rounds; ++r) {
        for (auto &unit : units)
            unit->SetProfile(Unit());
        const Round round = RunMeasured({VELTARO_CLI, "provision", recipe.toLocal8Bit(), "--match", "usb-*", "--by-id-dir",
                                         byId.toLocal8Bit(), "--format", "json"});
        if (round.status != 0 || round.units != unitCount) {
            std::fprintf(stderr, "round %d: exit status %d, %d units reported\n", r, round.status, round.units);
            std::exit(1);
        }
        wall.push_back(round.wallS);
        cpu.push_back(round.cpuS);
        slowest.push_back(round.slowestUnitS);
        peak.push_back(double(round.peakKiB));
    }
    return {Median(wall), Median(cpu), Median(slowest), Median(peak)};
}

void Print(const char *what, const Figures &f)
{
    std::printf("%-18s wall %7.1f ms   CPU %6.1f ms   peak memory %6.0f KiB   slowest unit %6.1f ms\n", what,
                f.wallS * 1000, f.cpuS * 1000, f.peakKiB, f.slowestUnitS * 1000);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("veltaro-cli provision, medians of %d rounds (each unit written and read back; "
                "the simulated module takes %d ms before each reply)\n",
                rounds, kReplyDelayMs);
    const Figures one = Measure(1, rounds, dir);
    Print("1 unit alone:", one);
    const Figures sixteen = Measure(16, rounds, dir);
    Print("16 units at once:", sixteen);
    std::printf("wall time, 16 units / 1 unit: %.2f (goal: below 1.5)\n", sixteen.wallS / one.wallS);
    std::printf("CPU per unit: %.2f ms alone, %.2f ms among 16\n", one.cpuS * 1000, sixteen.cpuS * 1000 / 16);
    return 0;
}
