// The Windows names of COM ports. Pure text, so it builds (and is tested)
// everywhere; a Windows build returns it from ComDeviceName.
#include "ComPortMap.h"

QString WindowsComDevice(int port)
{
    // The device-namespace form opens every number; "COM10" and up would
    // name a file in the current directory.
    return QStringLiteral("\\\\.\\COM") + QString::number(port);
}
