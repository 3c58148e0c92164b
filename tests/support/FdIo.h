#pragma once
// Whole writes and bounded reads on the test's end of a pseudo-terminal.
// (The simulator has its own: it is product code and depends on no test.)
#include <QByteArray>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

// Writes every byte, going on after EINTR and waiting out EAGAIN; false when
// the descriptor fails.
inline bool WriteAllFd(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

// Bytes read until `count` have come or nothing arrives for `quietMs`.
inline QByteArray ReadUpToFd(int fd, qsizetype count, int quietMs)
{
    QByteArray got;
    char buffer[4096];
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN))
            break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}
