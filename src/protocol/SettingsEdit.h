#pragma once
// The Settings page as named values: what a read shows, and changes given by
// name applied to the page as a user would make them on it (each with the
// rule its control runs), checked against what the module's lists and
// fields allow.
#include "ModelLimits.h"
#include "SettingsKeys.h"
#include "SettingsPage.h"

namespace protocol {

// The page's settings under their key names (no module.* keys). Keys of
// parts the module lacks are left out: the pair part on a module that is
// not pair-capable, the timing group without it. A list with no selection
// gives an empty value.
NamedValues PageNamedValues(const SettingsPage &page, const ModuleIdentity &module);

// The user's choice of a CAN rate: a preset clears and disables the timing
// fields; the user-defined rate enables them and leaves their texts.
void ChooseCanBaud(SettingsPage &page, const ModuleIdentity &module, int canBaudIndex);

// The values of `requested` that differ from `shown` (a value given as it
// stands is no change: its control's rule does not run).
NamedValues ChangedValues(const NamedValues &requested, const NamedValues &shown);

// Applies `changes` (canonical values, see ParseAssignments) in the order a
// user would make them on the page: the RS-232 lists, pair connection (its
// rule takes checksum and error response over), the CAN standard (its rule
// re-pads the identifier fields), the CAN rate, the acceptance fields, end
// of command, the two pair options and the Tx CAN ID, the timing registers;
// each control's rule runs as it changes. A control the page does not offer
// at that point (checksum with pair connection on, the pair options with it
// off, the fixed Tx CAN ID with end of command "None", the timing fields
// with a preset rate) keeps its value. The user-defined rate
// is then calculated from the registers. False, with `error` naming the key
// and the values allowed, for a value the module's list or field does not
// take (the page is then unusable).
bool ApplyNamedChanges(SettingsPage &page, const ModuleIdentity &module, const NamedValues &changes,
                       QString &error);

// Each change whose key shows another value on `page` (the rules changed
// it): "key: asked X, written Y".
QStringList OverriddenChanges(const NamedValues &changes, const SettingsPage &page,
                              const ModuleIdentity &module);

} // namespace protocol
