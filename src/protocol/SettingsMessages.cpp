/*
 * Maps each write refusal and the outcome of a write to the fixed text shown in the window's
 * message boxes and reported by the command line. None gives an empty string, so a caller can show
 * nothing.
 */
#include "SettingsMessages.h"

namespace protocol {

QString WriteRefusalText(WriteRefusal refusal)
{
    switch (refusal) {
    case WriteRefusal::R2416GxOver125K:
        return QStringLiteral("CAN baud rate of R-2416-GX can not over than 125K!!!");
    case WriteRefusal::RateNotCalculated:
        return QStringLiteral("Please calculate the CAN baud rate!!!");
    case WriteRefusal::R2481Needs921600:
        return QStringLiteral("The firmware version is less than version 3.00, it just uses one "
                              "RS-232 baud rate 921600!!!");
    // None leaves the switch and reaches the empty return, as does any value outside the enum.
    case WriteRefusal::None:
        break;
    }
    return {};
}

QString WriteOutcomeText(bool succeeded)
{
    return succeeded ? QStringLiteral("Setting OK!!!") : QStringLiteral("Setting Failed!!!");
}

} // namespace protocol
