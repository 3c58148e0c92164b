#pragma once
// Why a serial device could not be opened, in the terms a user can act on.
#include <QString>

enum class TOpenFailure {
    None,             // the last open succeeded (or none was tried)
    Absent,           // no such device (unplugged, wrong name, no mapping)
    PermissionDenied, // the user may not open it (not in the device's group)
    InUse,            // another program holds it
    Other,            // anything else; see Errno
};

struct TOpenError {
    TOpenFailure Reason = TOpenFailure::None;
    int Errno = 0;  // the system's error number, 0 when none
    QString Device; // the device that was tried

    bool operator==(const TOpenError &) const = default;
};

// Sorts a system error number of a failed open.
TOpenFailure OpenFailureFromErrno(int error);

// One line for the user, for example
//   "/dev/ttyUSB0 is in use by another program"
//   "permission denied on /dev/ttyUSB0 (group dialout): add the user to group dialout ..."
//   "permission denied on /dev/ttyS0: only root may open it (owner root, group root, mode 0600)"
// Empty for TOpenFailure::None.
QString OpenFailureText(const TOpenError &error);
