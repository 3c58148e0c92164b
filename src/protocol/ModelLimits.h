#pragma once
// What a module's model and firmware allow, and which edition asks: the
// configuration rate, the R-2416-GX's CAN rate limit, the R-2481's old
// firmware, and the module as the settings rules take it (ModuleIdentity).
#include "Identification.h"

#include <QString>
#include <cstdint>

namespace protocol {

// The module takes configuration commands at this rate only; a wake-up
// answered with "S" at any other rate means operation mode.
constexpr int32_t kConfigurationBaud = 115200;
// The configuration rate's place in the list; the start value of the
// module's baud index and the connection dialog's entry in configuration mode.
constexpr int kConfigurationBaudIndex = kBaudIndex115200;

// The R-2416-GX's CAN controller runs at 125 kbit/s at most.
constexpr double kR2416GxMaxKbps = 125.0;
// CAN rate list indexes above 125K: 5 to 8 (250K, 500K, 800K, 1000K). 9 is
// 83.3K, which lies below though it stands after 1000K in the list; 10 is
// the user-defined rate, judged by its calculated value instead.
bool CanBaudIndexAbove125K(int canBaudIndex);

// An R-2481 with firmware older than 3.00 runs its RS-232 side at 921600
// only; the multi-model edition refuses any other write to it.
bool Needs921600Only(const QString &model, const QString &firmwareVersion);

// ---- the module and the edition ----

struct ModuleIdentity {
    QString model;                 // "#PM" name ("R-2416" until one is read)
    QString firmwareVersion;       // "#PV" text, e.g. "3.00"
    int firmwareMajor = 0;         // digit value of the version's first character
    bool multiModel = true;        // edition with the model rules (refusals, 921600 list)
    bool userDefinedTiming = true; // edition with the user-defined timing group
};
// The timing group is read and written: the edition has it and the firmware
// is version 3.
bool UsesTimingGroup(const ModuleIdentity &module);
// Pair-capable module: long CAN command "$P121" and the pair part of "#P1".
bool UsesLongCanForm(const ModuleIdentity &module);

} // namespace protocol
