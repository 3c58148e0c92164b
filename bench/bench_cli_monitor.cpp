// veltaro-cli monitor --format candump against the simulator's flood at the
// line's full rate (921600 bit/s: 92,160 bytes/s, about 4,200 lines/s) for
// 30 s, writing to a file. Prints the bytes and lines lost, the monitor's
// CPU, and how long a line takes from arrival (the monitor's time stamp on
// it) to being in the file (seen here through inotify).
//   bench_cli_monitor [seconds]
#include "ModuleSimulator.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that the monitor runs with this process's environment.
extern char **environ;

namespace {

// Uses the wall clock, not a steady one, because the result is subtracted from the monitor's own
// time stamps. Those stamps count real seconds, so both sides must be on the same clock for the
// latency to mean anything.
int64_t NowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Microseconds since the epoch. For example, tv_sec 5 and tv_nsec 123456789 give 5123456.
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// "(1702300000.123456) can0 123#DEADBEEF0000002A": the time stamp and the
// flood's sequence number (the last four data bytes), or false.
bool ParseLogLine(const QByteArray &line, int64_t &stampUs, uint64_t &seq)
{
    const qsizetype close = line.indexOf(')');
    const qsizetype hash = line.indexOf('#');
    // Only lines with exactly 16 characters after '#' (eight data bytes in hex) are taken as flood
    // lines. Anything else is counted as "other" by the caller.
    if (!line.startsWith('(') || close < 0 || hash < 0 || line.size() - hash - 1 != 16)
        return false;
    const QList<QByteArray> parts = line.mid(1, close - 1).split('.');
    if (parts.size() != 2)
        return false;
    // The digits after the dot are read as a plain count of microseconds. For example, "12.000345"
    // gives 12000345.
    stampUs = parts[0].toLongLong() * 1000000 + parts[1].toLongLong();
    bool ok = false;
    // Skips the '#' and the first eight hex digits, then reads the last eight as one big-endian
    // number. For example, a tail of "0000000C" gives sequence 12.
    seq = line.mid(hash + 9, 8).toULongLong(&ok, 16);
    return ok;
}

// Running counts over the whole log. lines holds parsed flood lines, bytesInFile holds every byte
// read, and other holds lines that did not parse. nextSeq starts at 0, so the first line must
// carry sequence 0. latencyMs gets one entry per parsed line.
struct Tally {
    uint64_t lines = 0, bytesInFile = 0, outOfOrder = 0, other = 0;
    uint64_t nextSeq = 0;
    std::vector<double> latencyMs;
};

// Reads what was appended to the log since the last call.
void ReadNewLines(int fd, QByteArray &pending, Tally &tally)
{
    // Reads until read returns 0 (no more data for now) or fails. The descriptor keeps its offset,
    // so the next call resumes exactly where this one stopped.
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, n);
        tally.bytesInFile += uint64_t(n);
    }
    // One time is taken for every line read in this call. A line's latency therefore also includes
    // the wait for this wake-up.
    const int64_t seen = NowUs();
    qsizetype from = 0;
    // Walks only complete lines. A trailing partial line stays in pending (see the remove below)
    // until its newline arrives on a later call.
    for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n', from)) {
        const QByteArray line = pending.mid(from, nl - from);
        from = nl + 1;
        int64_t stamp = 0;
        uint64_t seq = 0;
        if (!ParseLogLine(line, stamp, seq)) {
            ++tally.other;
            continue;
        }
        // A gap or a repeat is counted once, then the expected number moves to seq + 1. For
        // example, 0, 1, 3, 4 counts one line out of order, not two.
        if (seq != tally.nextSeq)
            ++tally.outOfOrder;
        tally.nextSeq = seq + 1;
        ++tally.lines;
        tally.latencyMs.push_back(double(seen - stamp) / 1000.0);
    }
    pending.remove(0, from);
}

// Takes the vector by value, so sorting leaves the caller's list as it was. The index is rounded
// to the nearest rank: for 4 values and p 0.5, 0.5 × 3 + 0.5 = 2, so element 2 is returned.
double Percentile(std::vector<double> v, double p)
{
    // An empty list gives 0, which also keeps size() − 1 from wrapping around.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    // If the argument is not a number, atoi gives 0 seconds.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    sim::Profile profile = sim::ProfileByName("operation");
    sim::ModuleSimulator module(profile);
    if (!module.Start()) {
        std::fprintf(stderr, "the simulator could not open a pseudo-terminal\n");
        return 1;
    }
    QTemporaryDir dir;
    const QByteArray log = (dir.path() + "/flood.log").toLocal8Bit();
    const QByteArray port = "--port=" + module.DevicePath().toLocal8Bit();
    // The monitor's stderr goes to this pipe, so the code below can wait for its "watching"
    // message.
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // Run until stopped, as one watches a bus: SIGTERM ends it once the flood is in.
    const char *args[] = {VELTARO_CLI, port.constData(), "monitor", "--format", "candump", "--output",
                          log.constData(), nullptr};
    pid_t pid = 0;
    // Taken before the spawn, so the wall time covers the monitor's whole life, start-up included.
    // It is the basis for the CPU share.
    const auto spawned = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, VELTARO_CLI, &actions, nullptr, const_cast<char **>(args), environ) != 0) {
        std::perror("veltaro-cli");
        return 1;
    }
    // The parent closes its write end so that read returns 0 once the monitor exits, instead of
    // blocking forever.
    close(errPipe[1]);

    // The flood starts once the monitor is watching (its wake-up answered).
    QByteArray messages;
    while (!messages.contains("watching")) {
        char buffer[512];
        const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
        // End of file or an error here means the monitor stopped before it reported that it was
        // watching.
        if (n <= 0) {
            std::fprintf(stderr, "monitor ended early: %s\n", messages.constData());
            return 1;
        }
        messages.append(buffer, n);
    }
    // Bytes the simulator sent before the flood (the wake-up exchange) are subtracted later, so
    // "bytes lost" covers only the flood.
    const uint64_t bytesBefore = module.BytesSent();

    const int logFd = open(log.constData(), O_RDONLY | O_CLOEXEC);
    const int watch = inotify_init1(IN_CLOEXEC);
    // IN_MODIFY wakes the loop whenever the monitor writes to the log.
    inotify_add_watch(watch, log.constData(), IN_MODIFY);
    Tally tally;
    QByteArray pending;

    module.StartFlood(sim::FloodBytesPerSecond, std::chrono::seconds(seconds));
    // Allows 5 s beyond the flood for the monitor to finish writing.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 5);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{watch, POLLIN, 0};
        // The 200 ms timeout makes the loop also check the end condition when nothing is being
        // written.
        if (poll(&p, 1, 200) > 0) {
            // The events are only drained. The wake-up is all that matters, because ReadNewLines
            // reads everything new anyway.
            char events[4096];
            (void)read(watch, events, sizeof events);
        }
        ReadNewLines(logFd, pending, tally);
        // Stops early once the simulator has finished and every line it sent has been parsed from
        // the log.
        if (!module.TrafficRunning() && tally.lines >= module.TrafficLinesSent())
            break;
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's resource use, which gives the CPU times and the peak resident
    // memory below.
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - spawned).count();
    // One last read catches anything the monitor wrote after the loop's final pass, including
    // while it was ending.
    ReadNewLines(logFd, pending, tally);

    const uint64_t linesSent = module.TrafficLinesSent();
    const uint64_t bytesSent = module.BytesSent() - bytesBefore;
    const double user = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    const double system = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
    const double cpu = user + system;
    // Derived from parsed flood lines times the fixed line size, not from bytesInFile, so "other"
    // lines do not count as received.
    const uint64_t bytesReceived = tally.lines * uint64_t(sim::FloodLineBytes);
    std::printf("monitor --format candump, flood at %.0f bytes/s for %d s\n", sim::FloodBytesPerSecond, seconds);
    std::printf("lines sent            %llu (%.0f lines/s)\n", (unsigned long long)linesSent, double(linesSent) / seconds);
    std::printf("lines in the log      %llu (out of order %llu, other lines %llu)\n", (unsigned long long)tally.lines,
                (unsigned long long)tally.outOfOrder, (unsigned long long)tally.other);
    // Signed arithmetic, so an excess of lines shows as a negative number instead of wrapping
    // around.
    std::printf("lines lost            %lld\n", (long long)linesSent - (long long)tally.lines);
    std::printf("bytes lost            %lld (of %llu sent)\n", (long long)bytesSent - (long long)bytesReceived,
                (unsigned long long)bytesSent);
    // Gives two shares. For example, 1.5 s of CPU over a 36 s run is 4.17 %, and charged to a 30 s
    // flood it is 5.00 %.
    std::printf("monitor CPU           %.3f s (user %.3f, system %.3f) over its %.1f s run: %.2f %% of one core;\n"
                "                      all of it charged to the %d s of flood: %.2f %%\n",
                cpu, user, system, wall, 100.0 * cpu / wall, seconds, 100.0 * cpu / seconds);
    std::printf("monitor max RSS       %ld KiB\n", usage.ru_maxrss);
    std::printf("arrival to written    median %.3f ms, 99th %.3f ms, worst %.3f ms (upper bounds: seen via inotify)\n",
                Percentile(tally.latencyMs, 0.5), Percentile(tally.latencyMs, 0.99),
                tally.latencyMs.empty() ? 0.0 : *std::max_element(tally.latencyMs.begin(), tally.latencyMs.end()));
    // −1 when the monitor did not exit normally, for example when SIGTERM ended it.
    std::printf("exit status           %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
