/*
 * Places a module's RS-232 reply, then its CAN reply, then (for the user-defined CAN rate) its
 * bit-timing reply on a SettingsPage. Each PageWith step copies the page it is given, places one
 * reply on the copy and applies the option rules that belong to that step. The CAN step decides
 * whether a timing step follows. PageFromReplies chains the steps and stops at the first empty
 * reply; along that chain the standard rule runs once, either at the end of the CAN step or after
 * the timing reply.
 */
#include "PageRead.h"

#include "HexText.h"
#include "Settings.h"

namespace protocol {

void PlaceRs232Reply(SettingsPage &page, const QByteArray &reply, const ListSizes &sizes)
{
    const Rs232Codes codes = ParseRs232Reply(reply);
    // The baud list's length depends on the module (ListSizesFor), while the other five selections
    // are checked against fixed item lists.
    page.rs232Baud = ListSelection(codes.baud, sizes.rs232Baud);
    page.dataBit = ListSelection(codes.dataBit, int(DataBitItems().size()));
    page.stopBit = ListSelection(codes.stopBit, int(StopBitItems().size()));
    page.parity = ListSelection(codes.parity, int(ParityItems().size()));
    page.checksum = ListSelection(codes.checksum, int(NoYesItems().size()));
    page.errorResponse = ListSelection(codes.errorResponse, int(NoYesItems().size()));
}

bool FlagIsOn(const QByteArray &flag)
{
    // Only the exact text "0" is off, so an empty field, "1" or any other character counts as on.
    return flag != "0";
}

namespace {

// The text is kept as the raw Latin-1 field, and the numeric value is always derived from that
// same text, so the two cannot disagree.
void PlaceIdentifierText(QString &text, int32_t &value, const QByteArray &field)
{
    text = QString::fromLatin1(field);
    value = FieldHexValue(text);
}

void PlacePairPart(SettingsPage &page, const CanFields &fields)
{
    page.pair = FlagIsOn(fields.pairFlag);
    // With the pair flag off, the fixed-Tx-ID flag, the response flag and the end of command keep
    // their previous values.
    if (!page.pair)
        return;
    // The pair rule runs before the fixed-Tx-ID flag is set, and that flag's rule runs only after
    // it, so each rule sees the flags in the order the read sets them.
    ApplyPairRule(page);
    page.fixedTxCanId = FlagIsOn(fields.txCanIdFlag);
    ApplyFixedTxCanIdRule(page);
    page.responseWithCanId = FlagIsOn(fields.respWithCanIdFlag);
    ApplyEndOfCommandRule(page, fields.endOfCommand);
}

} // namespace

void PlaceCanReply(SettingsPage &page, const QByteArray &reply, const ModuleIdentity &module,
                   const ListSizes &sizes)
{
    const CanCodes codes = ParseCanCodes(reply);
    page.standard = ListSelection(codes.standard, int(CanStandardItems().size()));
    page.reserved = codes.reserved;
    // This must follow the standard's placement above, because CanFieldsAsRead picks the field
    // layout from page.standard.
    const CanFields fields = CanFieldsAsRead(page, reply, module);
    page.canBaud = ListSelection(codes.baud, sizes.canBaud);
    PlaceIdentifierText(page.acceptanceCodeText, page.acceptanceCode, fields.acceptanceCode);
    PlaceIdentifierText(page.acceptanceMaskText, page.acceptanceMask, fields.acceptanceMask);
    // Without a pair part the Tx CAN ID text last read is placed again.
    PlaceIdentifierText(page.txCanIdText, page.txCanId,
                        fields.hasPairPart ? fields.txCanId : page.txCanIdText.toLatin1());
    // Only a reply with a pair part touches the pair flags.
    if (fields.hasPairPart)
        PlacePairPart(page, fields);
}

bool ReadsTimingGroup(const SettingsPage &page, const ModuleIdentity &module)
{
    // Both conditions must hold: a timing-capable module whose rate is not user-defined skips the
    // timing step.
    return UsesTimingGroup(module) && page.canBaud == kCanBaudUserDefined;
}

void PlaceTimingReply(SettingsPage &page, const QByteArray &reply, const QLocale &locale)
{
    const BitTimingCodes codes = ParseTimingReply(reply);
    page.clockModeText = IntToHex(codes.clockMode, 1);
    page.bt1Text = IntToHex(codes.bt1, 2);
    page.bt2Text = IntToHex(codes.bt2, 2);
    page.bt3Text = IntToHex(codes.bt3, 2);
    page.timingEnabled = true;
    // The rate is worked out last, from the page that already holds the new field texts.
    page.rateText = CalculatedRateText(page, locale);
}

SettingsPage PageWithRs232Reply(const SettingsPage &page, const ModuleIdentity &module,
                                const QByteArray &reply)
{
    // Works on a copy, so the caller's page is unchanged whatever this step places.
    SettingsPage next = page;
    PlaceRs232Reply(next, reply, ListSizesFor(module));
    return next;
}

SettingsPage PageWithCanReply(const SettingsPage &page, const ModuleIdentity &module,
                              const QByteArray &reply)
{
    SettingsPage next = page;
    PlaceCanReply(next, reply, module, ListSizesFor(module));
    if (ReadsTimingGroup(next, module))
        return next; // the timing reply comes first; without one the standard rule is not applied
    // If the rate is not user-defined, a timing-capable module gets its timing fields cleared
    // instead of keeping values from an earlier read.
    if (UsesTimingGroup(module))
        ResetTimingFields(next);
    ApplyStandardRule(next);
    return next;
}

SettingsPage PageWithTimingReply(const SettingsPage &page, const QByteArray &reply,
                                 const QLocale &locale)
{
    SettingsPage next = page;
    PlaceTimingReply(next, reply, locale);
    ApplyStandardRule(next);
    return next;
}

CanFields CanFieldsAsRead(const SettingsPage &page, const QByteArray &canReply,
                          const ModuleIdentity &module)
{
    // The layout depends on two things: whether the standard on the page is 2.0A, and whether the
    // module uses the long CAN form.
    return ParseCanFields(canReply, IsStandard20A(page.standard), UsesLongCanForm(module));
}

SettingsPage PageFromReplies(const SettingsPage &previous, const ModuleIdentity &module,
                             const QByteArray &rs232Reply, const QByteArray &canReply,
                             const QByteArray &timingReply, const QLocale &locale)
{
    // Each empty reply returns the page as built so far; for example, a non-empty RS-232 reply
    // with an empty CAN reply yields a page with only the RS-232 selections placed.
    if (rs232Reply.isEmpty())
        return previous;
    const SettingsPage rs232 = PageWithRs232Reply(previous, module, rs232Reply);
    if (canReply.isEmpty())
        return rs232;
    const SettingsPage can = PageWithCanReply(rs232, module, canReply);
    // When the timing group is not read, a non-empty timing reply is ignored.
    if (!ReadsTimingGroup(can, module) || timingReply.isEmpty())
        return can;
    return PageWithTimingReply(can, timingReply, locale);
}

} // namespace protocol
