// Why a device could not be opened, from POSIX error numbers and the
// device's owner, group and mode.
#include "OpenFailurePlatform.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

QString GroupName(gid_t gid)
{
    const group *g = getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

QString UserName(uid_t uid)
{
    const passwd *p = getpwuid(uid);
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

} // namespace

// Who may open the device, from its owner, group and mode: members of its
// group when the group may read and write it (the group is named, dialout
// for serial adapters on Debian), else its owner alone.
QString PermissionDeniedText(const QString &device)
{
    struct stat st {};
    if (stat(QFile::encodeName(device).constData(), &st) != 0)
        return QStringLiteral("permission denied on %1").arg(device);
    const QString group = GroupName(st.st_gid);
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return QStringLiteral("permission denied on %1 (group %2): add the user to group %2 "
                              "(then log in again)")
            .arg(device, group);
    const QString owner = UserName(st.st_uid);
    const QString who = st.st_uid == 0 ? QStringLiteral("only root may open it")
                                       : QStringLiteral("only its owner %1 (and root) may open it").arg(owner);
    return QStringLiteral("permission denied on %1: %2 (owner %3, group %4, mode %5)")
        .arg(device, who, owner, group, QString::number(st.st_mode & 07777, 8).rightJustified(4, u'0'));
}

QString InUseText(const QString &device) { return QStringLiteral("%1 is in use by another program").arg(device); }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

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
