/*
 * Linux waits of the main thread: unit threads bump a non-blocking eventfd, and an inotify
 * descriptor watches the by-id folder and its parent. WaitForUnitEvents polls the stop signal, the
 * eventfd and, when given, the inotify fd at once. A true result tells the caller to call Drain,
 * which empties the event queue, collects removed names and re-adds any watch the kernel dropped.
 */
#include "UnitWait.h"

#include "CliCommon.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace cli {

ResultsEvent::ResultsEvent()
{
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        throw CliError(kExitRefused, QStringLiteral("cannot wait for units: %1").arg(ErrnoText(errno)));
    FHandle = fd;
}

ResultsEvent::~ResultsEvent() { ::close(int(FHandle)); }

void ResultsEvent::Set()
{
    const uint64_t one = 1;
    // Adds 1 to the eventfd counter, making it readable; several Sets before a Clear add up and
    // still wake one poll.
    [[maybe_unused]] const auto written = ::write(int(FHandle), &one, sizeof one);
}

void ResultsEvent::Clear()
{
    uint64_t count = 0;
    // Reading an eventfd returns and zeroes its counter; on a counter already at zero the
    // non-blocking read fails at once instead of blocking.
    [[maybe_unused]] const auto got = ::read(int(FHandle), &count, sizeof count);
}

QString ByIdFolderUnavailable() { return {}; }

struct FolderWatch::State {
    QString dir;
    int fd = -1;
    int dirWatch = -1, parentWatch = -1;

    // The poll timeout: none while the folder is watched.
    int RetryMs() const { return dirWatch >= 0 ? -1 : 1000; }

    void Arm()
    {
        const uint32_t entries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
        // A failed inotify_add_watch returns -1, so a folder that is missing stays unwatched and
        // the next Arm tries again.
        if (dirWatch < 0)
            dirWatch = ::inotify_add_watch(fd, QFile::encodeName(dir).constData(), entries | IN_DELETE_SELF | IN_MOVE_SELF);
        if (parentWatch < 0)
            parentWatch = ::inotify_add_watch(fd, QFile::encodeName(QFileInfo(dir).absolutePath()).constData(), entries);
    }
};

FolderWatch::FolderWatch(QString dir) : FState(std::make_unique<State>())
{
    FState->dir = std::move(dir);
    FState->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FState->fd < 0)
        throw CliError(kExitRefused, QStringLiteral("cannot watch %1: %2").arg(FState->dir, ErrnoText(errno)));
    FState->Arm();
}

FolderWatch::~FolderWatch() { ::close(FState->fd); }

QStringList FolderWatch::Drain()
{
    State &s = *FState;
    QStringList gone;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(s.fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->wd == s.dirWatch && event->len > 0 && (event->mask & (IN_DELETE | IN_MOVED_FROM)))
                gone << QFile::decodeName(event->name);
            // IN_IGNORED means the kernel removed the watch, for example when its folder is
            // deleted; forgetting its id lets Arm add it anew.
            if (event->mask & IN_IGNORED) {
                if (event->wd == s.dirWatch)
                    s.dirWatch = -1;
                if (event->wd == s.parentWatch)
                    s.parentWatch = -1;
            }
            // Each record is the fixed header followed by len bytes of name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    s.Arm();
    return gone;
}

bool WaitForUnitEvents(const ResultsEvent &results, const SignalEvents &stopSignals, FolderWatch *watch)
{
    pollfd fds[3] = {{stopSignals.Fd(), POLLIN, 0},
                     {int(results.WaitHandle()), POLLIN, 0},
                     {watch ? watch->Platform().fd : -1, POLLIN, 0}};
    if (::poll(fds, watch ? 3 : 2, watch ? watch->Platform().RetryMs() : -1) < 0 && errno != EINTR)
        throw CliError(kExitRefused, QStringLiteral("cannot wait for units: %1").arg(ErrnoText(errno)));
    // While the folder is unwatched, the one-second timeout also returns true, so the caller's
    // Drain retries Arm.
    return watch && ((fds[2].revents & POLLIN) || watch->Platform().RetryMs() >= 0);
}

} // namespace cli
