// Why a COM port could not be opened, from the Windows error code of
// CreateFileA.
#include "OpenFailurePlatform.h"

#include <windows.h>

TOpenFailure OpenFailureFromErrno(int error)
{
    switch (DWORD(error)) {
    case ERROR_SUCCESS: return TOpenFailure::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY: return TOpenFailure::Absent;
    // A COM port is exclusive: Windows answers a second open with "access
    // denied", Wine with a sharing violation.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return TOpenFailure::InUse;
    default: return TOpenFailure::Other;
    }
}

QString PermissionDeniedText(const QString &device) { return QStringLiteral("access to %1 is denied").arg(device); }

QString InUseText(const QString &device)
{
    return QStringLiteral("%1 is in use by another program (or access to it is denied)").arg(device);
}

QString SystemErrorText(int error) { return qt_error_string(error); }
