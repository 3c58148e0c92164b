#pragma once
// The platform's part of the open failure texts (OpenFailurePosix.cpp,
// OpenFailureWindows.cpp), for OpenFailureText.
#include "OpenFailure.h"

// Who may open `device`, for a refused open.
QString PermissionDeniedText(const QString &device);
// That another program holds `device`.
QString InUseText(const QString &device);
// The system's text for one of its error numbers.
QString SystemErrorText(int error);
