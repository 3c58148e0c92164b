#pragma once
// CPU seconds used so far (user + system) by the process (RUSAGE_SELF) or
// the calling thread (RUSAGE_THREAD), and by the toolkit's own helper threads.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

inline double CpuSeconds(int who = RUSAGE_SELF)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the live threads that carry a name of their own (the
// toolkit names its helpers: the D-Bus connection, the X event reader);
// threads that kept the process's name (the main thread, the simulator's)
// are not counted.
inline double NamedThreadsCpuSeconds()
{
    const auto readAll = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    const QByteArray processName = readAll(QStringLiteral("/proc/self/comm"));
    const double tick = double(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    const QStringList tids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tids) {
        const QString dir = QStringLiteral("/proc/self/task/") + tid;
        if (readAll(dir + QStringLiteral("/comm")) == processName)
            continue;
        // Fields after the name in parentheses: state is the first, utime
        // and stime the 12th and 13th.
        const QByteArray stat = readAll(dir + QStringLiteral("/stat"));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            seconds += double(fields[11].toLongLong() + fields[12].toLongLong()) / tick;
    }
    return seconds;
}
