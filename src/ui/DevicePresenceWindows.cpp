#include "SettingsDlg.h"

#include <windows.h>

DevicePresence ProbeDevice(const QString &device)
{
    // "\\.\COM3" is present when the system knows a device named COM3;
    // whether another program holds it only an open would tell.
    QString name = device;
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name.remove(0, 4);
    if (name.isEmpty())
        return DevicePresence::Absent;
    wchar_t target[512];
    const bool known = QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name.utf16()), target, 512) != 0;
    return known ? DevicePresence::Present : DevicePresence::Absent;
}
