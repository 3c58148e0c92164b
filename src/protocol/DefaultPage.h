#pragma once
// What the Defaults button selects, and the page it writes.
#include "Identification.h"
#include "ModelLimits.h"
#include "SettingsPage.h"

#include <QString>

namespace protocol {

// What the Defaults button selects before it writes.
struct DefaultSelections {
    int rs232Baud = kBaudIndex115200; // kBaudIndex921600 for the R-2481 (multi-model)
    int dataBit = 3;                  // "8"
    int stopBit = 0;                  // "1"
    int parity = 0;                   // "None"
    int checksum = 0;                 // "No"
    int errorResponse = 0;            // "No"
    int standard = 0;                 // "2.0A"
    int canBaud = 4;                  // "125K"
    int reserved = 0;
    const char *acceptanceCode = "000";
    const char *acceptanceMask = "000";
    bool pairConnection = false;
};
DefaultSelections DefaultSettings(bool multiModel, const QString &model);
// The page the Defaults button writes, from the page shown (the Tx CAN ID
// and the pair check boxes stay as shown; the identifier fields keep their
// width: the window does not apply the standard rule here).
SettingsPage DefaultPage(const SettingsPage &shown, const ModuleIdentity &module);

} // namespace protocol
