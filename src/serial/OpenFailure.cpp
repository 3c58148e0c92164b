#include "OpenFailure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>

namespace {

// The group that owns `device` (dialout for serial adapters on Debian), or
// empty when it can't be told.
QString OwningGroup(const QString &device)
{
    struct stat st {};
    if (stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    const group *g = getgrgid(st.st_gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString();
}

QString PermissionText(const QString &device)
{
    const QString group = OwningGroup(device);
    if (group.isEmpty() || group == QLatin1String("root"))
        return QStringLiteral("permission denied on %1: serial devices belong to group dialout; "
                              "add the user to it (then log in again)").arg(device);
    return QStringLiteral("permission denied on %1 (group %2): add the user to group %2 "
                          "(then log in again)").arg(device, group);
}

} // namespace

TOpenFailure OpenFailureFromErrno(int error)
{
    switch (error) {
    case 0: return TOpenFailure::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return TOpenFailure::Absent;
    case EACCES:
    case EPERM:
    case EROFS: return TOpenFailure::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK: return TOpenFailure::InUse;
    default: return TOpenFailure::Other;
    }
}

QString OpenFailureText(const TOpenError &error)
{
    const QString &device = error.Device;
    if (error.Reason != TOpenFailure::None && device.isEmpty())
        return QStringLiteral("no device is mapped to this port");
    switch (error.Reason) {
    case TOpenFailure::None: return {};
    case TOpenFailure::Absent: return QStringLiteral("%1 does not exist").arg(device);
    case TOpenFailure::PermissionDenied: return PermissionText(device);
    case TOpenFailure::InUse: return QStringLiteral("%1 is in use by another program").arg(device);
    case TOpenFailure::Other: break;
    }
    return QStringLiteral("%1 cannot be opened: %2").arg(device, QString::fromLocal8Bit(std::strerror(error.Errno)));
}
