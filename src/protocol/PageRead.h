#pragma once
// Reading the Settings page from a module's replies: "#P0", "#P1" and, for
// the user-defined CAN rate, "#PU", each placed on the page with the option
// rules the read applies. The window and the command line read with the
// same steps (PageFromReplies, or its three steps for a caller that
// exchanges in between).
#include "ModelLimits.h"
#include "Settings.h"
#include "SettingsPage.h"

#include <QByteArray>
#include <QLocale>

namespace protocol {

// "#P0": the six RS-232 selections. An out-of-list code selects nothing.
void PlaceRs232Reply(SettingsPage &page, const QByteArray &reply, const ListSizes &sizes);
// "#P1": the standard, CAN rate and reserved code; the identifier texts by
// the layout of the standard selected (values derived by FieldHexValue); on
// a pair-capable module the flags with the pair, fixed-Tx-ID and
// end-of-command rules. A module that is not pair-capable leaves the flags
// and the end of command as they were, and the Tx CAN ID text as it was
// (its value derived from it again).
void PlaceCanReply(SettingsPage &page, const QByteArray &reply, const ModuleIdentity &module,
                   const ListSizes &sizes);
// Flags read from "#P1": on unless the character is "0" (an absent one is on).
bool FlagIsOn(const QByteArray &flag);
// The read asks for the timing group ("#PU"): timing group used and the
// user-defined CAN rate selected.
bool ReadsTimingGroup(const SettingsPage &page, const ModuleIdentity &module);
// "#PU": the four field texts, the fields enabled and the rate calculated
// from them. Throws ConversionError for a non-hex character at 3..9,
// leaving the page unchanged.
void PlaceTimingReply(SettingsPage &page, const QByteArray &reply, const QLocale &locale);

// The read's three steps, each placing one non-empty reply on the page as
// it is then (the window lets other handlers run while it waits for the
// next reply, so it starts each step from what its controls show). The
// Tx CAN ID text of the page handed to PageWithCanReply must be the one last
// read from a pair-capable module (empty before any): a module that is not
// pair-capable puts that text back into the field, whatever the field showed.
SettingsPage PageWithRs232Reply(const SettingsPage &page, const ModuleIdentity &module,
                                const QByteArray &reply);
// The CAN reply with its pair part and the pair options' rules. Unless the
// timing group is read next (ReadsTimingGroup), the read ends here: the
// timing fields reset (UsesTimingGroup) and the standard rule applied.
SettingsPage PageWithCanReply(const SettingsPage &page, const ModuleIdentity &module,
                              const QByteArray &reply);
// The timing reply and the standard rule: the read's last step. Throws
// ConversionError (PlaceTimingReply), leaving the page unchanged.
SettingsPage PageWithTimingReply(const SettingsPage &page, const QByteArray &reply,
                                 const QLocale &locale);
// The CAN reply's fields as the read takes them, in the layout of the
// standard that `page` (the page after PageWithCanReply) selects: the
// acceptance texts a later write puts back (PlanWrite's storedCode and
// storedMask, the texts before the standard rule) and, from a pair-capable
// module (hasPairPart), the Tx CAN ID text as last read.
CanFields CanFieldsAsRead(const SettingsPage &page, const QByteArray &canReply,
                          const ModuleIdentity &module);

// The whole read, its three steps with these replies: `previous` is what the
// page held before (a module that is not pair-capable keeps its pair part),
// with the Tx CAN ID text as PageWithCanReply needs it. `timingReply` is
// looked at only when ReadsTimingGroup. An empty reply ends the read there
// (the window shows its error then; after an empty timing reply the
// standard rule is not applied), and so does a timing reply that does not
// convert (ConversionError is thrown).
SettingsPage PageFromReplies(const SettingsPage &previous, const ModuleIdentity &module,
                             const QByteArray &rs232Reply, const QByteArray &canReply,
                             const QByteArray &timingReply, const QLocale &locale);

} // namespace protocol
