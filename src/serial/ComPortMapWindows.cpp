// The Windows names of COM ports. Pure text, so it builds (and is tested)
// everywhere; a Windows build returns it from ComDeviceName.
#include "ComPortMap.h"

QString WindowsComDevice(int port)
{
    // From COM10 on only the device-namespace form opens.
    const QString prefix = port < 10 ? QStringLiteral("COM") : QStringLiteral("\\\\.\\COM");
    return prefix + QString::number(port);
}
