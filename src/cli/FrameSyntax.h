#pragma once
// The CAN frame a send is asked for, given either by options (--id, --ext,
// --rtr, --dlc and data bytes) or as one argument in the frame syntax of
// can-utils' cansend: "123#1122", "1ABCDEF0#R", "123#R4", "123#11.22.33".
#include <QString>
#include <QStringList>

namespace cli {

struct FrameRequest {
    QString id; // hexadecimal digits as given
    bool extended = false;
    bool remote = false;
    int dlc = -1;      // -1: the number of data bytes (0 for a remote frame)
    QStringList bytes; // two hexadecimal digits each, D1 first
};

// True when `text` is meant as a frame ("ID#..."): it holds a "#".
bool LooksLikeFrameText(const QString &text);

// Reads "ID#DATA" or "ID#R[DLC]": 3 identifier digits for a standard frame,
// 8 for an extended one; up to 8 data bytes of two digits, "." allowed
// between them. Throws CliError(kExitUsage) saying what the syntax takes.
FrameRequest ParseFrameText(const QString &text);

} // namespace cli
