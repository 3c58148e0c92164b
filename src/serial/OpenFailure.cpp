// One line for the user about a failed open, the same on every platform; the
// platform files give the parts only they know.
#include "OpenFailurePlatform.h"

QString OpenFailureText(const TOpenError &error)
{
    const QString &device = error.Device;
    if (error.Reason != TOpenFailure::None && device.isEmpty())
        return QStringLiteral("no device is mapped to this port");
    switch (error.Reason) {
    case TOpenFailure::None: return {};
    case TOpenFailure::Absent: return QStringLiteral("%1 does not exist").arg(device);
    case TOpenFailure::PermissionDenied: return PermissionDeniedText(device);
    case TOpenFailure::InUse: return InUseText(device);
    case TOpenFailure::Other: break;
    }
    return QStringLiteral("%1 cannot be opened: %2").arg(device, SystemErrorText(error.Errno));
}
