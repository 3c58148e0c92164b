/*
 * Classifies a device path: absent when empty or stat fails, no permission when read-write access
 * is refused for a permission or read-only reason, otherwise present.
 */
#include "SettingsDlg.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

DevicePresence ProbeDevice(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (device.isEmpty() || ::stat(path.constData(), &st) != 0)
        return DevicePresence::Absent;
    if (::access(path.constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return DevicePresence::NoPermission;
    return DevicePresence::Present;
}
