// The pseudo-terminal, the threads and the logging of the simulated module.
// The answers themselves are in ModuleAnswers.cpp.
#include "ModuleSimulator.h"

#include "ModuleAnswers.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// Lines beyond this many are counted but not kept.
constexpr size_t MaxLoggedLines = 1000000;
// Lines that fall due together go out in one write, at most this many.
constexpr size_t MaxBatchLines = 512;
// Paced traffic that has fallen behind (the program is not reading) catches
// up at most this far instead of bursting.
constexpr auto MaxBacklog = std::chrono::milliseconds(20);

// One chunk queued by SendInPieces. The sender thread first waits gapBefore, then writes bytes in
// a single WriteAll call, so the program receives each chunk as one write.
struct Piece {
    QByteArray bytes;
    std::chrono::milliseconds gapBefore;
};

// Describes what TrafficLoop sends. line(i) yields line number i, counting from 0. When
// linesPerSecond is positive it decides the pace and bytesPerSecond is ignored. The job ends at
// count lines or once duration has passed, whichever limit is set and is reached first, or when it
// is stopped.
struct TrafficJob {
    std::function<QByteArray(uint64_t)> line;
    double linesPerSecond = 0; // pace by lines, or
    double bytesPerSecond = 0; // by bytes; both 0 = flood
    uint64_t count = 0;        // 0 = no limit
    std::chrono::milliseconds duration{0};
};

// Adds FD_CLOEXEC to the flags the descriptor already has, so a program started with exec from
// this process does not inherit the terminal ends.
void SetCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

} // namespace

// All state behind ModuleSimulator. It is shared by the I/O thread (IoLoop, which also runs
// HandleLine and so every reply), the sender thread, the traffic thread and the callers' threads.
// Each group of fields has its own mutex, and only writeMu serialises access to masterFd.
struct ModuleSimulator::Impl {
    // Profile, log and observer.
    mutable std::mutex mu;
    // Notified after each received line is logged. WaitForLines waits on it under mu.
    mutable std::condition_variable linesCv;
    Profile profile;
    // Holds at most MaxLoggedLines entries while receivedCount keeps counting, so ReceivedCount()
    // can exceed ReceivedLines().size().
    std::vector<ReceivedLine> received;
    size_t receivedCount = 0;
    RejectedLines rejected;
    // HandleLine copies both callbacks under mu and calls them only after mu is released.
    std::function<void(const ReceivedLine &, const QByteArray &)> observer;
    std::function<void(const QByteArray &)> beforeReply;

    // The pseudo-terminal. Every write holds writeMu so that lines from the
    // different threads never interleave inside a line.
    std::mutex writeMu;
    // The slave end stays open for the simulator's whole life, so the master does not see a
    // hang-up when the program closes its end. wakeFd is an eventfd that breaks IoLoop out of
    // poll. -1 means not open.
    int masterFd = -1, slaveFd = -1, wakeFd = -1;
    QString path;
    // Set once by a successful Start. StartTraffic does nothing until it is set.
    bool started = false;
    // The first thing Shutdown sets. Every loop and WriteAll checks it so that they stop.
    std::atomic<bool> closing{false};
    std::atomic<bool> vanished{false};
    // bytesSent counts every byte any WriteAll got through: replies, raw sends, pieces and
    // traffic. trafficLines counts only lines from TrafficLoop.
    std::atomic<uint64_t> bytesSent{0}, trafficLines{0};
    std::thread io;

    // Pieces sent with gaps, on the sender thread.
    mutable std::mutex sendMu;
    // HandleLine also waits on this for the reply delay, so that Shutdown's notify_all cuts that
    // delay short.
    mutable std::condition_variable sendCv; // new work, stop, or work done
    std::deque<Piece> pieces;
    // senderBusy stays true from the moment a piece is taken off the queue until its write
    // returns. This stops WaitSendsDone from reporting done while a piece is still waiting out its
    // gap.
    bool senderBusy = false, senderStop = false;
    std::thread sender;

    // Traffic, on its own thread; controlMu guards starting and stopping it.
    std::mutex controlMu;
    std::thread traffic;
    std::mutex trafficMu;
    std::condition_variable trafficCv;
    // Also passed to WriteAll as its abort flag, so a batch write blocked on a full terminal stops
    // when the traffic is stopped.
    std::atomic<bool> trafficStop{false};
    // Set true before the thread is created and false, under sendMu, as the thread's last act.
    // WaitSendsDone's predicate reads it under the same mutex.
    std::atomic<bool> trafficRunning{false};

    // Writes all of `bytes` unless the simulator is closing, `abort` is set
    // or `deadline` passes.
    void WriteAll(const QByteArray &bytes, Clock::time_point deadline = Clock::time_point::max(),
                  const std::atomic<bool> *abort = nullptr)
    {
        // The lock is held for the whole buffer, so bytes from another thread can never land
        // inside it. A write stuck on a full terminal therefore also holds up every other writer
        // until its own deadline.
        std::lock_guard lock(writeMu);
        qsizetype done = 0;
        while (masterFd >= 0 && done < bytes.size() && !closing && !(abort && *abort)) {
            // masterFd is non-blocking (set in Start), so a full terminal yields EAGAIN instead of
            // blocking with writeMu held.
            const ssize_t n = ::write(masterFd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                bytesSent += uint64_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Any other error abandons the rest of the buffer. A return of 0 or EAGAIN falls
            // through to the deadline check and the poll.
            if (n < 0 && errno != EAGAIN)
                return;
            // Replies and SendRaw pass a deadline one second ahead. Pieces and traffic pass the
            // maximum, so for them only closing or abort ends the wait.
            if (Clock::now() >= deadline)
                return;
            // Full: wait for room in short slices so that closing is seen.
            pollfd p{masterFd, POLLOUT, 0};
            ::poll(&p, 1, 20);
        }
    }

    // Adds 1 to the eventfd counter, which makes wakeFd readable for IoLoop's poll. The result of
    // the write is ignored.
    void Wake()
    {
        const uint64_t one = 1;
        if (wakeFd >= 0)
            [[maybe_unused]]
            auto r = ::write(wakeFd, &one, sizeof one);
    }

    // Maps a fault to its counter in rejected. None counts nothing. It is called with mu held.
    void Count(LineFault fault)
    {
        switch (fault) {
        case LineFault::None: break;
        case LineFault::Unknown: ++rejected.unknown; break;
        case LineFault::Malformed: ++rejected.malformed; break;
        case LineFault::BadChecksum: ++rejected.badChecksum; break;
        case LineFault::Overlong: ++rejected.overlong; break;
        }
    }

    // A complete line is answered; an overlong piece is only logged.
    void HandleLine(const QByteArray &line, bool complete)
    {
        // The timestamp is taken when the line is handled, before any reply delay.
        ReceivedLine rec{Clock::now(), line};
        ModuleAnswer answer;
        std::function<void(const ReceivedLine &, const QByteArray &)> obs;
        std::function<void(const QByteArray &)> before;
        int delayMs = 0;
        {
            std::lock_guard lock(mu);
            // The answer is computed with the profile under mu. An overlong piece never reaches
            // AnswerLine, so it gets no reply and leaves the profile as it is.
            answer = complete ? AnswerLine(profile, line) : ModuleAnswer{std::nullopt, LineFault::Overlong};
            delayMs = profile.replyDelayMs;
            rec.fault = answer.fault;
            if (received.size() < MaxLoggedLines)
                received.push_back(rec);
            ++receivedCount;
            Count(answer.fault);
            obs = observer;
            // Only complete lines reach the before-reply hook, as the header promises.
            before = complete ? beforeReply : nullptr;
        }
        // The notification comes after mu is released, so waiters in WaitForLines can take the
        // lock at once.
        linesCv.notify_all();
        if (before)
            before(line);
        // When the module vanishes, the line gets no reply and the observer is not called. The
        // line is still logged and counted above.
        if (answer.vanish) {
            VanishFromIo();
            return;
        }
        if (answer.reply && delayMs > 0) {
            // The module's own processing time, on this module's thread only.
            std::unique_lock lock(sendMu);
            // The predicate only reacts to closing. Other notifications on sendCv (piece done,
            // traffic ended) just re-check it and keep waiting out delayMs.
            sendCv.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return closing.load(); });
        }
        if (answer.reply)
            WriteAll(*answer.reply, Clock::now() + std::chrono::seconds(1));
        // The observer gets the reply that was attempted, or an empty array when there was none.
        // It is also called when WriteAll gave up early.
        if (obs)
            obs(rec, answer.reply.value_or(QByteArray()));
    }

    // Runs on the I/O thread. It assembles CR-terminated lines from the master end and hands each
    // one to HandleLine, so replies are sent from this thread in the order the lines arrived.
    void IoLoop()
    {
        QByteArray pending;
        char buf[4096];
        while (!closing) {
            // Waits without a timeout. Only data, a hang-up or Wake ends the wait.
            pollfd fds[2] = {{masterFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (closing)
                return;
            // Drains the eventfd counter so that wakeFd does not stay readable and make poll spin.
            if (fds[1].revents & POLLIN) {
                uint64_t v;
                [[maybe_unused]] auto r = ::read(wakeFd, &v, sizeof v);
            }
            if (fds[0].revents & POLLIN) {
                const ssize_t n = ::read(masterFd, buf, sizeof buf);
                if (n > 0) {
                    pending.append(buf, n);
                    qsizetype cr;
                    // Splits at every CR, keeping the CR with its line. Example: pending "#A\r#P"
                    // handles "#A\r" and keeps "#P" for the next read.
                    while ((cr = pending.indexOf('\r')) >= 0) {
                        HandleLine(pending.left(cr + 1), true);
                        pending.remove(0, cr + 1);
                    }
                    // The check runs only after the CRs have been removed. A remainder longer than
                    // MaxLineBytes without a CR is logged as Overlong in one piece and dropped.
                    if (pending.size() > MaxLineBytes) {
                        HandleLine(pending, false);
                        pending.clear();
                    }
                    // Skips the hang-up branch after a successful read.
                    continue;
                }
            }
            // A hang-up or error keeps poll returning at once. The 10 ms wait on wakeFd throttles
            // the loop and still lets Wake end it promptly.
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // No slave end open (cannot happen while ours is): do not spin.
                pollfd w{wakeFd, POLLIN, 0};
                ::poll(&w, 1, 10);
            }
        }
    }

    // Holds sendMu except while writing. Pieces go out strictly in queue order, each after its own
    // gap.
    void SenderLoop()
    {
        std::unique_lock lock(sendMu);
        while (true) {
            sendCv.wait(lock, [&] { return senderStop || !pieces.empty(); });
            if (senderStop)
                return;
            Piece piece = pieces.front();
            pieces.pop_front();
            senderBusy = true;
            // wait_for returns true only when senderStop became true. A timeout, meaning the gap
            // has passed, goes on to the write. The first piece of a SendInPieces call has a gap
            // of 0.
            if (sendCv.wait_for(lock, piece.gapBefore, [&] { return senderStop; }))
                return;
            // sendMu is released during the write so that SendInPieces can queue more pieces and
            // WaitSendsDone can check meanwhile.
            lock.unlock();
            WriteAll(piece.bytes);
            lock.lock();
            senderBusy = false;
            sendCv.notify_all();
        }
    }

    void TrafficLoop(TrafficJob job)
    {
        const Clock::time_point begin = Clock::now();
        Clock::time_point start = begin; // start of the pacing schedule
        uint64_t lines = 0;
        // Lines sent and bytes sent since `start`.
        uint64_t schedLines = 0, schedBytes = 0;
        // `next` always holds line number lines+inBatch, computed ahead of time, so the due check
        // in bytes mode can include the next line's size.
        QByteArray next = job.line(0);
        // When flooding, every line is due. The loop then writes batches of up to MaxBatchLines
        // back to back and never waits.
        const bool flood = job.linesPerSecond <= 0 && job.bytesPerSecond <= 0;
        std::unique_lock lock(trafficMu);
        while (!trafficStop && !closing) {
            const Clock::time_point now = Clock::now();
            // count 0 and duration 0 each mean no limit.
            if ((job.count && lines >= job.count) || (job.duration.count() > 0 && now - begin >= job.duration))
                break;
            const double elapsed = std::chrono::duration<double>(now - start).count();
            QByteArray batch;
            size_t inBatch = 0;
            auto due = [&] {
                if (flood)
                    return true;
                if (job.linesPerSecond > 0)
                    return double(schedLines + inBatch) <= elapsed * job.linesPerSecond;
                // In bytes mode the test is on bytes sent so far. The line that would be added is
                // not counted in it.
                return double(schedBytes + uint64_t(batch.size())) <= elapsed * job.bytesPerSecond;
            };
            // A batch stops at MaxBatchLines, at the remaining count, or at the first line not yet
            // due.
            while (inBatch < MaxBatchLines && (!job.count || lines + inBatch < job.count) && due()) {
                batch += next;
                ++inBatch;
                next = job.line(lines + inBatch);
            }
            if (!batch.isEmpty()) {
                lock.unlock();
                // No deadline is given, only the abort flag. A stalled reader blocks this thread
                // until the traffic is stopped or the simulator closes.
                WriteAll(batch, Clock::time_point::max(), &trafficStop);
                lock.lock();
                // The lines are counted once the write returns, including a write cut short by
                // trafficStop.
                lines += inBatch;
                schedLines += inBatch;
                schedBytes += uint64_t(batch.size());
                trafficLines += inBatch;
            }
            if (flood)
                continue;
            // When the next line falls due; never sooner than 1 ms from now.
            const double at = job.linesPerSecond > 0 ? double(schedLines) / job.linesPerSecond
                                                     : double(schedBytes) / job.bytesPerSecond;
            Clock::time_point wake = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
            const Clock::time_point after = Clock::now();
            // Example: if the write returned 50 ms after `wake` because the reader stalled, the
            // lag exceeds MaxBacklog (20 ms). The schedule restarts from now instead of bursting
            // 50 ms worth of lines.
            if (after - wake > MaxBacklog) {
                // Behind (the reader stalled): restart the schedule from now.
                start = after;
                schedLines = schedBytes = 0;
                wake = after;
            }
            // The 1 ms floor caps the loop at about one write per millisecond even when lines are
            // overdue.
            trafficCv.wait_until(lock, std::max(wake, after + std::chrono::milliseconds(1)),
                                 [&] { return trafficStop.load() || closing.load(); });
        }
        lock.unlock();
        // trafficRunning is cleared under sendMu and announced on sendCv, so WaitSendsDone cannot
        // check its predicate and then miss this change.
        std::lock_guard done(sendMu);
        trafficRunning = false;
        sendCv.notify_all();
    }

    // Both with controlMu held.
    void StopTraffic()
    {
        {
            std::lock_guard lock(trafficMu);
            // Set under trafficMu so that TrafficLoop cannot check its predicate and start waiting
            // in between and so miss the stop.
            trafficStop = true;
        }
        trafficCv.notify_all();
        if (traffic.joinable())
            traffic.join();
        // Reset after the join so that the next job starts unstopped.
        trafficStop = false;
    }

    void StartTraffic(TrafficJob job)
    {
        // Only one traffic job exists at a time. A new one replaces the running one.
        StopTraffic();
        if (!started || closing)
            return;
        // Set before the thread exists, so TrafficRunning() is true as soon as StartTraffic
        // returns.
        trafficRunning = true;
        traffic = std::thread([this, job = std::move(job)] { TrafficLoop(job); });
    }

    // The module's own going away, on the I/O thread: as Vanish, marked
    // first, so that whoever sees the device close also sees it vanished.
    void VanishFromIo()
    {
        vanished = true;
        Shutdown();
    }

    // Stops every thread and closes the pseudo-terminal.
    void Shutdown()
    {
        // Order matters. Closing comes first so that every loop and WriteAll stops. Then traffic
        // is joined, the sender is stopped and its queue dropped, and IoLoop is woken. The
        // descriptors are closed last, under writeMu, so no write is still using them.
        closing = true;
        {
            std::lock_guard control(controlMu);
            StopTraffic();
        }
        {
            std::lock_guard lock(sendMu);
            senderStop = true;
            pieces.clear();
            // Clearing senderBusy here lets any WaitSendsDone caller see the queue as done once it
            // is notified.
            senderBusy = false;
        }
        sendCv.notify_all();
        if (sender.joinable())
            sender.join();
        Wake();
        // Shutdown can run on the I/O thread (through VanishFromIo), which cannot join itself. The
        // destructor joins it later.
        if (io.joinable() && io.get_id() != std::this_thread::get_id())
            io.join();
        std::lock_guard lock(writeMu);
        if (masterFd >= 0)
            ::close(masterFd);
        if (slaveFd >= 0)
            ::close(slaveFd);
        // Setting -1 makes a second Shutdown, from Vanish followed by the destructor, close
        // nothing twice.
        masterFd = slaveFd = -1;
    }
};

ModuleSimulator::ModuleSimulator(Profile profile) : d(std::make_unique<Impl>())
{
    d->profile = std::move(profile);
}

// Shutdown may have skipped joining the I/O thread when it ran there, so the join happens here.
// wakeFd is closed only after IoLoop can no longer poll it.
ModuleSimulator::~ModuleSimulator()
{
    d->Shutdown();
    if (d->io.joinable())
        d->io.join();
    if (d->wakeFd >= 0)
        ::close(d->wakeFd);
}

bool ModuleSimulator::Start()
{
    // A second Start opens nothing new. It reports false once the module has vanished, because a
    // vanished simulator is never reopened.
    if (d->started)
        return !d->vanished;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    // Raw at once, before the program opens its end: no echo, no CR/LF
    // translation, every byte passes unchanged.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        // CLOCAL ignores modem control lines and CREAD enables receiving. The speed is set as part
        // of the attributes.
        tio.c_cflag |= CLOCAL | CREAD;
        ::cfsetspeed(&tio, B115200);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    char name[128];
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // If either the name or the eventfd fails, everything opened so far is closed and started
    // stays false, so Start can be tried again.
    if (::ptsname_r(master, name, sizeof name) != 0 || wake < 0) {
        ::close(master);
        ::close(slave);
        if (wake >= 0)
            ::close(wake);
        return false;
    }
    SetCloexec(master);
    SetCloexec(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    d->masterFd = master;
    d->slaveFd = slave;
    d->wakeFd = wake;
    d->path = QString::fromLocal8Bit(name);
    // Set before the threads start.
    d->started = true;
    d->io = std::thread([this] { d->IoLoop(); });
    d->sender = std::thread([this] { d->SenderLoop(); });
    return true;
}

QString ModuleSimulator::DevicePath() const { return d->path; }

// A copy taken under mu, of at most MaxLoggedLines entries.
std::vector<ReceivedLine> ModuleSimulator::ReceivedLines() const
{
    std::lock_guard lock(d->mu);
    return d->received;
}

// Built only from the logged lines, overlong pieces included, each with its CR.
QByteArray ModuleSimulator::ReceivedBytes() const
{
    std::lock_guard lock(d->mu);
    QByteArray out;
    for (const ReceivedLine &line : d->received)
        out += line.bytes;
    return out;
}

// Resets the log, receivedCount and the fault counters together. WaitForLines counts from here.
void ModuleSimulator::ClearReceived()
{
    std::lock_guard lock(d->mu);
    d->received.clear();
    d->receivedCount = 0;
    d->rejected = {};
}

size_t ModuleSimulator::ReceivedCount() const
{
    std::lock_guard lock(d->mu);
    return d->receivedCount;
}

RejectedLines ModuleSimulator::Rejected() const
{
    std::lock_guard lock(d->mu);
    return d->rejected;
}

// Returns true at once when count is 0 or already reached, and false if the timeout passes first.
bool ModuleSimulator::WaitForLines(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->mu);
    return d->linesCv.wait_for(lock, timeout, [&] { return d->receivedCount >= count; });
}

ModuleSettings ModuleSimulator::Settings() const
{
    std::lock_guard lock(d->mu);
    return d->profile.settings;
}

// Replaces the whole profile, including writesReceived and the held reply.
void ModuleSimulator::SetProfile(const Profile &profile)
{
    std::lock_guard lock(d->mu);
    d->profile = profile;
}

Profile ModuleSimulator::CurrentProfile() const
{
    std::lock_guard lock(d->mu);
    return d->profile;
}

void ModuleSimulator::SetLineObserver(std::function<void(const ReceivedLine &, const QByteArray &)> observer)
{
    std::lock_guard lock(d->mu);
    d->observer = std::move(observer);
}

void ModuleSimulator::SetBeforeReply(std::function<void(const QByteArray &)> hook)
{
    std::lock_guard lock(d->mu);
    d->beforeReply = std::move(hook);
}

void ModuleSimulator::SendRaw(const QByteArray &bytes)
{
    // Runs on the caller's thread under writeMu, so it can wait up to a second behind a reply or a
    // traffic batch.
    d->WriteAll(bytes, Clock::now() + std::chrono::seconds(1));
}

void ModuleSimulator::SendTogether(const std::vector<QByteArray> &lines)
{
    QByteArray all;
    for (const QByteArray &line : lines)
        all += line;
    SendRaw(all);
}

// Example: 10 bytes with pieceSize 4 queue pieces of 4, 4 and 2 bytes. The first piece has no gap
// and the other two have `gap`. Empty bytes queue nothing, and a pieceSize below 1 becomes 1.
void ModuleSimulator::SendInPieces(const QByteArray &bytes, int pieceSize, std::chrono::milliseconds gap)
{
    if (pieceSize < 1)
        pieceSize = 1;
    {
        std::lock_guard lock(d->sendMu);
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            d->pieces.push_back({bytes.mid(at, pieceSize), at == 0 ? std::chrono::milliseconds(0) : gap});
    }
    d->sendCv.notify_all();
}

void ModuleSimulator::StartTraffic(const std::vector<QByteArray> &lines, double linesPerSecond, size_t count)
{
    // An empty list returns without touching any traffic already running.
    if (lines.empty())
        return;
    TrafficJob job;
    job.line = [lines](uint64_t i) { return lines[size_t(i % lines.size())]; };
    job.linesPerSecond = linesPerSecond;
    job.count = count;
    std::lock_guard control(d->controlMu);
    d->StartTraffic(std::move(job));
}

void ModuleSimulator::StartFlood(double bytesPerSecond, std::chrono::milliseconds duration)
{
    TrafficJob job;
    job.line = FloodLine;
    job.bytesPerSecond = bytesPerSecond;
    job.duration = duration;
    std::lock_guard control(d->controlMu);
    d->StartTraffic(std::move(job));
}

void ModuleSimulator::StopTraffic()
{
    std::lock_guard control(d->controlMu);
    d->StopTraffic();
}

bool ModuleSimulator::TrafficRunning() const { return d->trafficRunning; }

// Also waits for traffic to end. While a job with count 0 and no duration runs, this returns false
// only when the timeout passes.
bool ModuleSimulator::WaitSendsDone(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->sendMu);
    return d->sendCv.wait_for(lock, timeout,
                              [&] { return d->pieces.empty() && !d->senderBusy && !d->trafficRunning; });
}

uint64_t ModuleSimulator::BytesSent() const { return d->bytesSent; }

uint64_t ModuleSimulator::TrafficLinesSent() const { return d->trafficLines; }

void ModuleSimulator::Vanish()
{
    // Does nothing before Start or a second time. Unlike VanishFromIo, vanished is set only after
    // Shutdown has returned.
    if (!d->started || d->vanished)
        return;
    d->Shutdown();
    d->vanished = true;
}

bool ModuleSimulator::Vanished() const { return d->vanished; }

} // namespace sim
