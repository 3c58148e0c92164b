/*
 * Turns module replies into a SettingsPage and a SettingsPage into write commands, applying the
 * option rules on both paths. The read copies the page and places one reply per step: RS-232, then
 * CAN, then timing only when ReadsTimingGroup holds. PageFromReplies chains these steps and stops
 * at the first empty reply. The write runs through PlanWrite: the refusal check, then the
 * buildability check, then the RS-232 and timing commands, and then the CAN command, built from a
 * copy of the page after the acceptance and pair rules. ModuleIdentity decides the list sizes,
 * whether the timing group is used and which CAN command form is built.
 */
#include "ModelRules.h"

#include "BitRate.h"
#include "ConversionError.h"
#include "HexText.h"
#include "Identification.h"
#include "Settings.h"

#include <initializer_list>

namespace protocol {

namespace {

constexpr int kFirstCanBaudAbove125K = 5; // "250K"
constexpr int kLastCanBaudAbove125K = 8;  // "1000K"
// 0x7FF and 0x1FFFFFFF are the largest 11-bit and 29-bit identifiers.
constexpr int32_t kMax11Bit = 0x7FF;
constexpr int32_t kMax29Bit = 0x1FFFFFFF;
// The largest reserved code FirstUnbuildableGroup accepts as one character (0 to 15).
constexpr int kMaxOneDigitCode = 15;

// Any negative index counts as no selection, and an empty list gives true.
bool AllSelected(std::initializer_list<int> indexes)
{
    for (int i : indexes)
        if (i < 0)
            return false;
    return true;
}

} // namespace

bool CanBaudIndexAbove125K(int canBaudIndex)
{
    return canBaudIndex >= kFirstCanBaudAbove125K && canBaudIndex <= kLastCanBaudAbove125K;
}

bool Needs921600Only(const QString &model, const QString &firmwareVersion)
{
    // Example: "R-2481" with "2.10" gives true; with "3.00" it gives false. An empty version also
    // gives true.
    return model == kModelR2481 && !IsVersion3Firmware(firmwareVersion);
}

// ---- CAN standard and identifier fields ----

bool IsStandard20A(int standardIndex)
{
    // Any other index, -1 included, means 2.0B.
    return standardIndex == 0;
}

int IdentifierDigits(bool standard20A)
{
    return standard20A ? 3 : 8;
}

int32_t IdentifierMaxValue(bool standard20A)
{
    return standard20A ? kMax11Bit : kMax29Bit;
}

QString IdentifierText(int32_t value, bool standard20A)
{
    // Example: 1 in 2.0A gives "001", and 0x7FF gives "7FF".
    return IntToHex(value, IdentifierDigits(standard20A));
}

// ---- the module and the edition ----

bool UsesTimingGroup(const ModuleIdentity &module)
{
    return module.userDefinedTiming && IsVersion3Firmware(module.firmwareVersion);
}

bool UsesLongCanForm(const ModuleIdentity &module)
{
    return IsPairCapable(module.firmwareMajor);
}

ListSizes ListSizesFor(const ModuleIdentity &module)
{
    ListSizes sizes;
    // The single-model edition always gets the twelve-rate list, even for an R-2481, so a reply
    // selecting 921600 (index 14) selects nothing there.
    sizes.rs232Baud = module.multiModel ? int(Rs232BaudListForModel(module.model).size())
                                        : int(Rs232BaudsUpTo115200().size());
    sizes.canBaud = int(CanBaudItems(module.userDefinedTiming).size());
    return sizes;
}

int ListSelection(int code, int size)
{
    // Example: code 12 with size 12 gives -1, since valid entries are 0 to 11.
    return code >= 0 && code < size ? code : -1;
}

// ---- option rules ----

void ApplyStandardRule(SettingsPage &page)
{
    const bool standard20A = IsStandard20A(page.standard);
    const int32_t max = IdentifierMaxValue(standard20A);
    // The three fields are walked as (text, value) pointer pairs so that one loop applies the same
    // clamp and padding to each.
    for (auto [text, value] : {std::pair{&page.acceptanceCodeText, &page.acceptanceCode},
                               std::pair{&page.acceptanceMaskText, &page.acceptanceMask},
                               std::pair{&page.txCanIdText, &page.txCanId}}) {
        // Example: switching to 2.0A with a mask of 0x1FFFFFFF clamps it to 0x7FF and sets its
        // text to "7FF".
        if (*value > max)
            *value = max;
        // A negative value is above every maximum as a field compares it:
        // the field keeps its text then.
        if (*value >= 0)
            *text = IdentifierText(*value, standard20A);
    }
}

void ApplyPairRule(SettingsPage &page)
{
    if (!page.pair)
        return;
    // Index 0 is "No" in both lists. Pair off leaves both selections as they are.
    page.checksum = 0;
    page.errorResponse = 0;
}

void ApplyFixedTxCanIdRule(SettingsPage &page)
{
    // With the box on, the text stays exactly as typed.
    if (!page.fixedTxCanId)
        page.txCanIdText = IdentifierText(page.txCanId, IsStandard20A(page.standard));
}

void ApplyEndOfCommandRule(SettingsPage &page, int code)
{
    // An out-of-range code leaves even endOfCommand unchanged.
    if (code < 0 || code >= kEndOfCommandCodes)
        return;
    page.endOfCommand = code;
    if (code == kEndOfCommandNone) {
        // The module needs the fixed Tx CAN ID then and cannot answer with it.
        page.fixedTxCanId = true;
        page.responseWithCanId = false;
    }
}

bool ApplyPairOffRule(SettingsPage &page)
{
    if (page.pair)
        return false;
    // The text "0" is not padded here. In PlanWrite, ApplyTxCanIdNotZeroRule then turns this 0
    // into 1 with padded text, so pair off in 2.0A ends as "001".
    page.txCanId = 0;
    page.txCanIdText = QStringLiteral("0");
    ApplyEndOfCommandRule(page, kEndOfCommandNone);
    return true;
}

bool ApplyTxCanIdNotZeroRule(SettingsPage &page)
{
    if (page.txCanId != 0)
        return false;
    page.txCanId = 1;
    page.txCanIdText = IdentifierText(1, IsStandard20A(page.standard));
    return true;
}

// ---- the settings read ----

void PlaceRs232Reply(SettingsPage &page, const QByteArray &reply, const ListSizes &sizes)
{
    const Rs232Codes codes = ParseRs232Reply(reply);
    page.rs232Baud = ListSelection(codes.baud, sizes.rs232Baud);
    page.dataBit = ListSelection(codes.dataBit, int(DataBitItems().size()));
    page.stopBit = ListSelection(codes.stopBit, int(StopBitItems().size()));
    page.parity = ListSelection(codes.parity, int(ParityItems().size()));
    // The checksum and the error response share the No/Yes list, so each is checked against its
    // size.
    page.checksum = ListSelection(codes.checksum, int(NoYesItems().size()));
    page.errorResponse = ListSelection(codes.errorResponse, int(NoYesItems().size()));
}

bool FlagIsOn(const QByteArray &flag)
{
    // Only an exact "0" is off: an empty array, "1" or any other byte is on.
    return flag != "0";
}

namespace {

void PlaceIdentifierText(QString &text, int32_t &value, const QByteArray &field)
{
    text = QString::fromLatin1(field);
    value = FieldHexValue(text);
}

void PlacePairPart(SettingsPage &page, const CanFields &fields)
{
    // The order matters: the pair rule comes first. The fixed-ID rule follows the flag it reads,
    // so padding depends on the flag just read. The end-of-command rule comes last, so "None"
    // overrides the fixed and response flags just read.
    page.pair = FlagIsOn(fields.pairFlag);
    if (!page.pair)
        return;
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
    // The standard must be on the page before CanFieldsAsRead, because the field layout follows
    // IsStandard20A(page.standard).
    page.standard = ListSelection(codes.standard, int(CanStandardItems().size()));
    page.reserved = codes.reserved;
    const CanFields fields = CanFieldsAsRead(page, reply, module);
    page.canBaud = ListSelection(codes.baud, sizes.canBaud);
    PlaceIdentifierText(page.acceptanceCodeText, page.acceptanceCode, fields.acceptanceCode);
    PlaceIdentifierText(page.acceptanceMaskText, page.acceptanceMask, fields.acceptanceMask);
    // Without a pair part the Tx CAN ID text last read is placed again.
    PlaceIdentifierText(page.txCanIdText, page.txCanId,
                        fields.hasPairPart ? fields.txCanId : page.txCanIdText.toLatin1());
    if (fields.hasPairPart)
        PlacePairPart(page, fields);
}

bool ReadsTimingGroup(const SettingsPage &page, const ModuleIdentity &module)
{
    // Example: a version-3 module with a preset rate such as "125K" skips "#PU".
    return UsesTimingGroup(module) && page.canBaud == kCanBaudUserDefined;
}

void PlaceTimingReply(SettingsPage &page, const QByteArray &reply, const QLocale &locale)
{
    const BitTimingCodes codes = ParseTimingReply(reply);
    // The texts are padded to 1, 2, 2 and 2 hex digits. The rate is then computed from those same
    // texts, so ShownRateMatchesRegisters holds for a freshly read page.
    page.clockModeText = IntToHex(codes.clockMode, 1);
    page.bt1Text = IntToHex(codes.bt1, 2);
    page.bt2Text = IntToHex(codes.bt2, 2);
    page.bt3Text = IntToHex(codes.bt3, 2);
    page.timingEnabled = true;
    page.rateText = CalculatedRateText(page, locale);
}

void ResetTimingFields(SettingsPage &page)
{
    // A default-constructed page supplies the blank values, so the reset always matches the
    // struct's defaults.
    const SettingsPage blank;
    page.clockModeText = blank.clockModeText;
    page.bt1Text = blank.bt1Text;
    page.bt2Text = blank.bt2Text;
    page.bt3Text = blank.bt3Text;
    page.rateText = blank.rateText;
    page.timingEnabled = false;
}

QString CalculatedRateText(const SettingsPage &page, const QLocale &locale)
{
    // The clock mode is taken by field value, while each register goes through HexTextToInt, which
    // can throw.
    const int clockMode = FieldHexValue(page.clockModeText);
    const int bt1 = HexTextToInt(page.bt1Text);
    const int bt2 = HexTextToInt(page.bt2Text);
    const int bt3 = HexTextToInt(page.bt3Text);
    return FormatBitRate(CalculateBitRate(clockMode, bt1, bt2, bt3), locale);
}

SettingsPage PageWithRs232Reply(const SettingsPage &page, const ModuleIdentity &module,
                                const QByteArray &reply)
{
    // Each step works on a copy, so a throw leaves the caller's page untouched.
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
    // On a module without the timing group, the timing fields stay as they were.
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
    // This applies the standard rule that PageWithCanReply held back for the timing read.
    ApplyStandardRule(next);
    return next;
}

CanFields CanFieldsAsRead(const SettingsPage &page, const QByteArray &canReply,
                          const ModuleIdentity &module)
{
    // Example: a page selecting 2.0B on a module with firmware major 2 is parsed with 8-digit
    // identifiers and the pair part.
    return ParseCanFields(canReply, IsStandard20A(page.standard), UsesLongCanForm(module));
}

SettingsPage PageFromReplies(const SettingsPage &previous, const ModuleIdentity &module,
                             const QByteArray &rs232Reply, const QByteArray &canReply,
                             const QByteArray &timingReply, const QLocale &locale)
{
    if (rs232Reply.isEmpty())
        return previous;
    const SettingsPage rs232 = PageWithRs232Reply(previous, module, rs232Reply);
    if (canReply.isEmpty())
        return rs232;
    const SettingsPage can = PageWithCanReply(rs232, module, canReply);
    // Example: a version-3 module with canBaud 10 and an empty timing reply returns the CAN page
    // with the standard rule never applied.
    if (!ReadsTimingGroup(can, module) || timingReply.isEmpty())
        return can;
    return PageWithTimingReply(can, timingReply, locale);
}

// ---- the write ----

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
    case WriteRefusal::None:
        break;
    }
    return {};
}

QString WriteOutcomeText(bool succeeded)
{
    return succeeded ? QStringLiteral("Setting OK!!!") : QStringLiteral("Setting Failed!!!");
}

bool ShownRateMatchesRegisters(const SettingsPage &page, const QLocale &locale)
{
    try {
        // This is an exact text comparison, so a rate that differs from the computed one only in
        // formatting also counts as a mismatch.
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
    // For a preset rate, only an R-2416-GX with index 5 to 8 is refused; 9 (83.3K) passes.
    if (page.canBaud != kCanBaudUserDefined)
        return gx && CanBaudIndexAbove125K(page.canBaud) ? WriteRefusal::R2416GxOver125K
                                                         : WriteRefusal::None;
    const double rate = ParseBitRate(page.rateText, locale); // throws
    // The over-125 check comes before the calculation check. Example: "250.00" on an R-2416-GX
    // gives R2416GxOver125K even when the registers give another rate.
    if (rate > kR2416GxMaxKbps && gx)
        return WriteRefusal::R2416GxOver125K;
    // A rate of 0 is the reset state's "0", so fields reset by a preset read and then switched to
    // user-defined count as not calculated.
    if (rate == 0 || !ShownRateMatchesRegisters(page, locale))
        return WriteRefusal::RateNotCalculated;
    return WriteRefusal::None;
}

} // namespace

WriteRefusal CheckWriteRefusal(const SettingsPage &page, const ModuleIdentity &module,
                               const QLocale &locale)
{
    // The single-model edition skips every check.
    if (!module.multiModel)
        return WriteRefusal::None;
    if (UsesTimingGroup(module)) {
        const WriteRefusal refusal = TimingRefusal(page, module, locale);
        if (refusal != WriteRefusal::None)
            return refusal;
    }
    // UsesTimingGroup needs version-3 firmware and this test needs the opposite for the same text,
    // so at most one of these two checks can refuse a given module.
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
    // With a preset rate, the register texts are never converted, so bad texts cannot throw here.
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
    // A flag is '1' only when pair connection is on and its option is on. The pair flag itself is
    // '1' exactly when page.pair is true.
    const auto flag = [&page](bool on) { return page.pair && on ? '1' : '0'; };
    in.pair = flag(true);
    in.txFlag = flag(page.fixedTxCanId);
    in.respFlag = flag(page.responseWithCanId);
    in.endOfCommand = page.endOfCommand;
    return BuildCanCommand(in, UsesLongCanForm(module));
}

std::optional<int32_t> ConvertAcceptanceText(const QString &text)
{
    try {
        return HexTextToInt(text);
    } catch (const ConversionError &) {
        return std::nullopt;
    }
}

bool TakeAcceptanceText(QString &text, int32_t &value, const QString &stored)
{
    const std::optional<int32_t> converted = ConvertAcceptanceText(text);
    // On failure, both the text and the value revert to the stored text. On success, only the
    // value changes.
    if (!converted) {
        text = stored;
        value = FieldHexValue(stored);
        return false;
    }
    value = *converted;
    return true;
}

bool WriteSucceeded(bool rs232Acked, bool timingAcked, bool canAcked, bool maskConverted)
{
    // The caller passes true for timingAcked when no timing command was sent. The acceptance
    // code's conversion does not decide the outcome.
    return rs232Acked && timingAcked && canAcked && maskConverted;
}

WritePlan PlanWrite(const SettingsPage &page, const ModuleIdentity &module,
                    const QString &storedCode, const QString &storedMask, const QLocale &locale)
{
    WritePlan plan;
    plan.page = page;
    plan.refusal = CheckWriteRefusal(page, module, locale);
    // Even a refused write changes the plan's page, so the shown RS-232 rate becomes 921600.
    if (plan.refusal == WriteRefusal::R2481Needs921600)
        plan.page.rs232Baud = kBaudIndex921600; // the one rate such a module runs
    if (plan.refusal != WriteRefusal::None)
        return plan;
    plan.unbuildable = FirstUnbuildableGroup(page);
    if (plan.unbuildable != SettingsGroup::None)
        return plan;
    // The RS-232 and timing commands come from the caller's page, and the CAN command from the
    // page after the rules. A ConversionError from TimingGroupCommand discards the whole plan
    // before any rule runs.
    plan.rs232 = Rs232GroupCommand(page);
    if (UsesTimingGroup(module))
        plan.timing = TimingGroupCommand(page);
    SettingsPage &out = plan.page;
    plan.codeConverted =
        TakeAcceptanceText(out.acceptanceCodeText, out.acceptanceCode, storedCode);
    plan.maskConverted = TakeAcceptanceText(out.acceptanceMaskText, out.acceptanceMask, storedMask);
    // The order matters: pair off sets the Tx CAN ID to 0, and the next rule raises it to 1.
    ApplyPairOffRule(out);
    ApplyTxCanIdNotZeroRule(out);
    plan.can = CanGroupCommand(out, module);
    return plan;
}

// ---- the Defaults button ----

DefaultSelections DefaultSettings(bool multiModel, const QString &model)
{
    DefaultSelections d;
    // A single-model R-2481 keeps index 11 (115200).
    if (multiModel && model == kModelR2481)
        d.rs232Baud = kBaudIndex921600;
    return d;
}

SettingsPage DefaultPage(const SettingsPage &shown, const ModuleIdentity &module)
{
    const DefaultSelections d = DefaultSettings(module.multiModel, module.model);
    // Starting from the shown page keeps its Tx CAN ID and option boxes. The end-of-command rule
    // below then turns the fixed box on and the response box off.
    SettingsPage page = shown;
    page.rs232Baud = d.rs232Baud;
    page.dataBit = d.dataBit;
    page.stopBit = d.stopBit;
    page.parity = d.parity;
    page.checksum = d.checksum;
    page.errorResponse = d.errorResponse;
    page.standard = d.standard;
    page.canBaud = d.canBaud;
    page.reserved = d.reserved;
    page.acceptanceCodeText = QString::fromLatin1(d.acceptanceCode);
    page.acceptanceCode = FieldHexValue(page.acceptanceCodeText);
    page.acceptanceMaskText = QString::fromLatin1(d.acceptanceMask);
    page.acceptanceMask = FieldHexValue(page.acceptanceMaskText);
    page.pair = d.pairConnection;
    // The default CAN rate is the preset "125K", so the timing fields go back to their blank
    // state.
    ResetTimingFields(page);
    ApplyEndOfCommandRule(page, kEndOfCommandNone);
    return page;
}

} // namespace protocol
