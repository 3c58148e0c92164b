/*
 * Answers what a module's model and firmware allow. It decides whether a CAN rate index exceeds
 * 125K, whether an R-2481 is held to 921600, and, from a ModuleIdentity, whether the timing group
 * and the long CAN form are used.
 */
#include "ModelLimits.h"

#include "Identification.h"

namespace protocol {

namespace {

constexpr int kFirstCanBaudAbove125K = 5; // "250K"
constexpr int kLastCanBaudAbove125K = 8;  // "1000K"

} // namespace

bool CanBaudIndexAbove125K(int canBaudIndex)
{
    // The range is inclusive: 4 ("125K"), 9 and 10 all give false.
    return canBaudIndex >= kFirstCanBaudAbove125K && canBaudIndex <= kLastCanBaudAbove125K;
}

bool Needs921600Only(const QString &model, const QString &firmwareVersion)
{
    return model == kModelR2481 && !IsVersion3Firmware(firmwareVersion);
}

// ---- the module and the edition ----

bool UsesTimingGroup(const ModuleIdentity &module)
{
    // Both must hold: a version-3 module in an edition without the group does not use it.
    return module.userDefinedTiming && IsVersion3Firmware(module.firmwareVersion);
}

bool UsesLongCanForm(const ModuleIdentity &module)
{
    return IsPairCapable(module.firmwareMajor);
}

} // namespace protocol
