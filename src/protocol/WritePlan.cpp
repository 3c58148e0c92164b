/*
 * Builds the whole settings write from a SettingsPage before anything is sent. PlanWrite first
 * checks for refusals, then checks that every group can be built, then builds the RS-232 command,
 * the timing command when the module uses it, and the CAN command. The CAN command is built from a
 * copy of the page after the acceptance texts are taken and the pair-off and Tx-ID rules are
 * applied; that copy is returned for the window to show. A ConversionError from the rate text or
 * the register texts propagates out of PlanWrite.
 */
#include "WritePlan.h"

#include "BitRate.h"
#include "ConversionError.h"
#include "HexText.h"
#include "Identification.h"
#include "Settings.h"

#include <initializer_list>

namespace protocol {

namespace {

// This is the largest value one hex digit carries, and the limit the reserved code must fit in.
constexpr int kMaxOneDigitCode = 15;

bool AllSelected(std::initializer_list<int> indexes)
{
    // An empty list counts as all selected.
    for (int i : indexes)
        if (i < 0)
            return false;
    return true;
}

} // namespace

bool ShownRateMatchesRegisters(const SettingsPage &page, const QLocale &locale)
{
    try {
        // The rate is recomputed from the current register texts and compared as formatted text. A
        // rate shown for earlier registers, or formatted in another locale, does not match.
        return CalculatedRateText(page, locale) == page.rateText;
    } catch (const ConversionError &) {
        return false; // registers that give no rate cannot have given the shown one
    }
}

namespace {

WriteRefusal TimingRefusal(const SettingsPage &page, const ModuleIdentity &module,
                           const QLocale &locale)
{
    const bool gx = module.model == kModelR2416Gx;
    // A preset rate is checked only against the limit for kModelR2416Gx. The shown rate text is
    // not read in that case.
    if (page.canBaud != kCanBaudUserDefined)
        return gx && CanBaudIndexAbove125K(page.canBaud) ? WriteRefusal::R2416GxOver125K
                                                         : WriteRefusal::None;
    // ParseBitRate's ConversionError is not caught here, so a rate text that is not a decimal
    // number stops the whole plan.
    const double rate = ParseBitRate(page.rateText, locale); // throws
    if (rate > kR2416GxMaxKbps && gx)
        return WriteRefusal::R2416GxOver125K;
    // A parsed rate of 0 counts as never calculated. So does a shown rate that the current
    // registers do not reproduce.
    if (rate == 0 || !ShownRateMatchesRegisters(page, locale))
        return WriteRefusal::RateNotCalculated;
    return WriteRefusal::None;
}

} // namespace

WriteRefusal CheckWriteRefusal(const SettingsPage &page, const ModuleIdentity &module,
                               const QLocale &locale)
{
    // The single-model edition returns None without checking anything.
    if (!module.multiModel)
        return WriteRefusal::None;
    // Timing refusals are checked before the 921600 refusal, so a module that meets both reports
    // the timing refusal.
    if (UsesTimingGroup(module)) {
        const WriteRefusal refusal = TimingRefusal(page, module, locale);
        if (refusal != WriteRefusal::None)
            return refusal;
    }
    if (Needs921600Only(module.model, module.firmwareVersion))
        return WriteRefusal::R2481Needs921600;
    return WriteRefusal::None;
}

SettingsGroup FirstUnbuildableGroup(const SettingsPage &page)
{
    // Every group of every module is built from the page's selections alone.
    if (!AllSelected({page.rs232Baud, page.dataBit, page.stopBit, page.parity, page.checksum,
                      page.errorResponse}))
        return SettingsGroup::Rs232;
    // The reserved digit is carried back as read; a reply that held no digit
    // there cannot be written back in one character.
    const bool reservedFits = page.reserved >= 0 && page.reserved <= kMaxOneDigitCode;
    if (!AllSelected({page.standard, page.canBaud}) || !reservedFits)
        return SettingsGroup::Can;
    return SettingsGroup::None;
}

QByteArray Rs232GroupCommand(const SettingsPage &page)
{
    return BuildRs232Command(page.rs232Baud, page.dataBit, page.stopBit, page.parity,
                             page.checksum, page.errorResponse);
}

QByteArray TimingGroupCommand(const SettingsPage &page)
{
    // A preset rate sends the fixed preset command and ignores the timing texts, so bad texts
    // cannot throw in this case.
    if (page.canBaud != kCanBaudUserDefined)
        return PresetTimingCommand();
    // Converted in field order, so a failure names the first bad text.
    const int clockMode = HexTextToInt(page.clockModeText);
    const int bt1 = HexTextToInt(page.bt1Text);
    const int bt2 = HexTextToInt(page.bt2Text);
    const int bt3 = HexTextToInt(page.bt3Text);
    return BuildTimingCommand(clockMode, bt1, bt2, bt3);
}

QByteArray CanGroupCommand(const SettingsPage &page, const ModuleIdentity &module)
{
    CanCommandInput in;
    in.standardIndex = page.standard;
    in.baudIndex = page.canBaud;
    in.reserved = page.reserved;
    in.standard20A = IsStandard20A(page.standard);
    in.acceptanceCode = page.acceptanceCode;
    in.acceptanceMask = page.acceptanceMask;
    in.txCanId = page.txCanId;
    // Each flag is '1' only when pair connection is on, so without pair all three are '0' whatever
    // the boxes hold. The pair flag itself follows page.pair.
    const auto flag = [&page](bool on) { return page.pair && on ? '1' : '0'; };
    in.pair = flag(true);
    in.txFlag = flag(page.fixedTxCanId);
    in.respFlag = flag(page.responseWithCanId);
    in.endOfCommand = page.endOfCommand;
    // UsesLongCanForm chooses between the long form, which carries the Tx CAN ID, the flags and
    // the end of command, and the short form without them.
    return BuildCanCommand(in, UsesLongCanForm(module));
}

std::optional<int32_t> ConvertAcceptanceText(const QString &text)
{
    try {
        // This uses the same conversion as the timing registers, but a text that does not convert
        // gives no value instead of throwing.
        return HexTextToInt(text);
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

bool TakeAcceptanceText(QString &text, int32_t &value, const QString &stored)
{
    const std::optional<int32_t> converted = ConvertAcceptanceText(text);
    if (!converted) {
        // The stored text replaces the field's text, and the value is taken from that stored text,
        // so text and value agree again.
        text = stored;
        value = FieldHexValue(stored);
        return false;
    }
    value = *converted;
    return true;
}

bool WriteSucceeded(bool rs232Acked, bool timingAcked, bool canAcked, bool maskConverted)
{
    // The timing flag is ANDed like the others, so when no timing command was sent it has to be
    // given as true. A code that failed to convert does not enter the result.
    return rs232Acked && timingAcked && canAcked && maskConverted;
}

WritePlan PlanWrite(const SettingsPage &page, const ModuleIdentity &module,
                    const QString &storedCode, const QString &storedMask, const QLocale &locale)
{
    WritePlan plan;
    plan.page = page;
    // Refusals are checked on the page as given, before any rule changes it.
    plan.refusal = CheckWriteRefusal(page, module, locale);
    // This is the only refusal that changes the returned page, so the 921600 selection is shown
    // even though nothing is sent.
    if (plan.refusal == WriteRefusal::R2481Needs921600)
        plan.page.rs232Baud = kBaudIndex921600; // the one rate such a module runs
    if (plan.refusal != WriteRefusal::None)
        return plan;
    // Buildability is checked on the page as given. None of the later steps changes any list
    // selection or the reserved code.
    plan.unbuildable = FirstUnbuildableGroup(page);
    if (plan.unbuildable != SettingsGroup::None)
        return plan;
    // The RS-232 and timing commands come from the page as given. A register text that does not
    // convert throws here, before any acceptance field is changed.
    plan.rs232 = Rs232GroupCommand(page);
    if (UsesTimingGroup(module))
        plan.timing = TimingGroupCommand(page);
    SettingsPage &out = plan.page;
    // A failed code conversion only puts the stored text back. Only the mask's result is passed to
    // WriteSucceeded.
    plan.codeConverted =
        TakeAcceptanceText(out.acceptanceCodeText, out.acceptanceCode, storedCode);
    plan.maskConverted = TakeAcceptanceText(out.acceptanceMaskText, out.acceptanceMask, storedMask);
    // Order matters here. Pair off first sets the Tx CAN ID to 0, and the next rule turns 0 into
    // 1. A write without pair connection therefore sends ID 1 with end of command None.
    ApplyPairOffRule(out);
    ApplyTxCanIdNotZeroRule(out);
    plan.can = CanGroupCommand(out, module);
    return plan;
}

} // namespace protocol
