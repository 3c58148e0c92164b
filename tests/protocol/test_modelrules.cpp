// The shared settings rules: model limits, the option rules on a page, the
// read from replies, the refusals and the commands a write builds.
#include "BitRate.h"
#include "ConversionError.h"
#include "../support/ConversionMessage.h"
#include "../support/QtPrinters.h"
#include "../support/SettingsPages.h"
#include "ModelRules.h"
#include "Settings.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// The C locale keeps the formatting and parsing of rate texts the same on any system.
const QLocale kC = QLocale::c();

using testkit::Module;

// A page as the read leaves it for the simulator's default module.
SettingsPage DefaultsShown()
{
    // Acceptance texts and the Tx ID text use the three-digit 2.0A width, and the Tx ID is 1
    // rather than 0.
    SettingsPage p = testkit::DefaultListsPage();
    p.acceptanceCodeText = p.acceptanceMaskText = QStringLiteral("000");
    p.txCanIdText = QStringLiteral("001");
    p.txCanId = 1;
    return p;
}

// A "#P1" reply: head, standard, baud, reserved, code, mask, Tx ID, flags, end code.
QByteArray CanReply(char standard, char baud, const QByteArray &code, const QByteArray &mask,
                    const QByteArray &txId, const QByteArray &flagsAndEnd)
{
    // Reply positions: 3 is the standard, 4 the CAN baud, 5 the reserved '0', 6 to 13 the code, 14
    // to 21 the mask, 22 to 29 the Tx ID, and the flags and end code start at 30. Under 2.0A the
    // code and mask are read from the second to fourth characters (1A2B3C4D yields A2B), the Tx ID
    // from its last three.
    return "!1" + QByteArray(1, standard) + baud + '0' + code + mask + txId + flagsAndEnd + '\r';
}

} // namespace

TEST(ModelLimits, CanBaudIndexesAbove125K)
{
    // Indexes 5 to 8, and no others from -1 to 11, count as above 125K.
    for (int index = -1; index <= 11; ++index)
        EXPECT_EQ(CanBaudIndexAbove125K(index), index >= 5 && index <= 8) << index;
}

TEST(ModelLimits, OldR2481FirmwareNeeds921600Only)
{
    struct Row { const char *model, *firmware; bool only921600; };
    // R-2481 with firmware below 3.00 or empty needs 921600; other model texts never do.
    for (const Row &r : {Row{"R-2481", "2.10", true}, Row{"R-2481", "", true},
                         Row{"R-2481", "3.00", false}, Row{"R-2416", "2.10", false},
                         Row{"R-2481B", "2.10", false}})
        EXPECT_EQ(Needs921600Only(r.model, r.firmware), r.only921600) << r.model << r.firmware;
}

TEST(ModelLimits, ConfigurationRateAndItsListPlaces)
{
    EXPECT_EQ(kConfigurationBaudIndex, kBaudIndex115200);
    // List sizes are one past the last selectable index; the single-model edition shortens the
    // R-2481 lists.
    const ListSizes r2481 = ListSizesFor(Module("R-2481"));
    EXPECT_EQ(r2481.rs232Baud, kBaudIndex921600 + 1);
    EXPECT_EQ(ListSizesFor(Module("R-2416")).rs232Baud, kBaudIndex115200 + 1);
    ModuleIdentity single = Module("R-2481");
    single.multiModel = false;
    single.userDefinedTiming = false;
    EXPECT_EQ(ListSizesFor(single).rs232Baud, 12);
    EXPECT_EQ(ListSizesFor(single).canBaud, 10);
}

TEST(Identifiers, WidthMaximumAndTextByStandard)
{
    struct Row { int standard; int32_t value; int digits; int32_t max; QString text; };
    // Standard 0 alone is 2.0A, with three digits up to 0x7FF; 1, 2 and -1 all give 2.0B, with
    // eight digits up to 0x1FFFFFFF. IdentifierText pads but never cuts, so -1 shows as FFFFFFFF
    // even under 2.0A.
    for (const Row &r : {Row{0, 0x5, 3, 0x7FF, "005"}, Row{1, 0x5, 8, 0x1FFFFFFF, "00000005"},
                         Row{-1, 0x1ABCDEF0, 8, 0x1FFFFFFF, "1ABCDEF0"},
                         Row{0, -1, 3, 0x7FF, "FFFFFFFF"}, Row{2, 0x7FF, 8, 0x1FFFFFFF, "000007FF"}}) {
        const bool standard20A = IsStandard20A(r.standard);
        EXPECT_EQ(IdentifierDigits(standard20A), r.digits) << r.standard;
        EXPECT_EQ(IdentifierMaxValue(standard20A), r.max) << r.standard;
        EXPECT_EQ(IdentifierText(r.value, standard20A), r.text) << r.standard;
    }
}

TEST(OptionRules, StandardRuleLowersToTheMaximumAndPads)
{
    SettingsPage p;
    p.standard = 0;
    p.acceptanceCode = 0x1ABCDEF0;
    p.acceptanceMask = 0x123;
    p.txCanId = -1;
    p.txCanIdText = QStringLiteral("FFFFFFFF");
    // Under 2.0A the code 0x1ABCDEF0 drops to the 0x7FF maximum and the texts are padded to three
    // digits.
    ApplyStandardRule(p);
    EXPECT_EQ(p.acceptanceCode, 0x7FF);
    EXPECT_EQ(p.acceptanceCodeText, "7FF");
    EXPECT_EQ(p.acceptanceMaskText, "123");
    EXPECT_EQ(p.txCanIdText, "FFFFFFFF"); // a negative value keeps its text
    p.standard = 1;
    // Switching to 2.0B pads the same mask text to eight digits.
    ApplyStandardRule(p);
    EXPECT_EQ(p.acceptanceMaskText, "00000123");
    const SettingsPage once = p;
    // A second run leaves the page equal, so the rule is idempotent.
    ApplyStandardRule(p);
    EXPECT_EQ(p, once);
}

TEST(OptionRules, EndOfCommandNoneForcesTheFixedIdAndNoResponse)
{
    struct Row { int code; int endOfCommand; bool fixed, response; };
    // Code 0 sets end of command to none, forcing fixed Tx ID on and response off. Codes 1 and 4
    // are stored as they are. Code 7, and -35 (AscToInt of a carriage return), leave the page as
    // it was.
    for (const Row &r : {Row{0, 0, true, false}, Row{1, 1, false, true}, Row{4, 4, false, true},
                         Row{7, 3, false, true}, Row{-35, 3, false, true}}) {
        SettingsPage p;
        p.endOfCommand = 3;
        p.fixedTxCanId = false;
        p.responseWithCanId = true;
        ApplyEndOfCommandRule(p, r.code);
        EXPECT_EQ(p.endOfCommand, r.endOfCommand) << r.code;
        EXPECT_EQ(p.fixedTxCanId, r.fixed) << r.code;
        EXPECT_EQ(p.responseWithCanId, r.response) << r.code;
    }
}

TEST(OptionRules, PairOffClearsTheIdWhichTheWriteThenSetsToOne)
{
    struct Row { bool pair; int standard; int32_t id; int32_t idAfter; QString textAfter; int endAfter; };
    for (const Row &r : {Row{false, 0, 0x123, 1, "001", 0}, Row{false, 1, 0x123, 1, "00000001", 0},
                         Row{true, 0, 0x123, 0x123, "123", 2}, Row{true, 1, 0, 1, "00000001", 2}}) {
        SettingsPage p;
        p.pair = r.pair;
        p.standard = r.standard;
        p.txCanId = r.id;
        p.txCanIdText = QStringLiteral("123");
        p.endOfCommand = 2;
        // The pair-off rule reports whether pair is off; if so, the ID is cleared and end of
        // command set to 0. The not-zero rule then sets the ID to 1, with a text as wide as the
        // standard. With pair on, ID 0x123 and its text stay, and an ID of 0 still becomes 1.
        EXPECT_EQ(ApplyPairOffRule(p), !r.pair);
        ApplyTxCanIdNotZeroRule(p);
        EXPECT_EQ(p.txCanId, r.idAfter) << r.pair << r.standard;
        EXPECT_EQ(p.txCanIdText, r.textAfter) << r.pair << r.standard;
        EXPECT_EQ(p.endOfCommand, r.endAfter);
    }
}

TEST(PageFromReplies, TwoZeroBAndTwoZeroALayouts)
{
    const QByteArray code = "1A2B3C4D", mask = "00000123", tx = "00000000";
    // The RS-232 reply !00B30000 gives baud index 0x0B = 11 and data bit 3. Under 2.0B the code
    // and mask are read whole, and the all-zero Tx ID comes out as 00000001.
    SettingsPage b = PageFromReplies({}, Module(), "!00B30000\r",
                                     CanReply('1', '4', code, mask, tx, "0000"), {}, kC);
    EXPECT_EQ(b.acceptanceCodeText, "1A2B3C4D");
    EXPECT_EQ(b.acceptanceMaskText, "00000123");
    EXPECT_EQ(b.txCanIdText, "00000001");
    SettingsPage a = PageFromReplies({}, Module(), "!00B30000\r",
                                     CanReply('0', '4', code, mask, tx, "0000"), {}, kC);
    // Only positions 7 to 9 are read ("A2B"); the 2.0A maximum then lowers it.
    EXPECT_EQ(a.acceptanceCodeText, "7FF");
    EXPECT_EQ(a.acceptanceCode, 0x7FF);
    EXPECT_EQ(a.txCanIdText, "001");
    EXPECT_EQ(a.rs232Baud, 11);
    EXPECT_EQ(a.dataBit, 3);
}

TEST(PageFromReplies, CodesOutsideTheListsSelectNothing)
{
    // Rate code 0C is index 12, past the twelve-entry R-2416 list, and data bit 9 is outside its
    // list, so both select -1; the R-2481 list does hold index 12. Standard 2 selects nothing, but
    // its fields are read at 2.0B width. CAN baud A is index 10, the user-defined rate, but
    // firmware 2.10 reads no timing group, so the clock mode text stays 0.
    SettingsPage p = PageFromReplies({}, Module("R-2416", "2.10"), "!00C90000\r",
                                     CanReply('2', 'A', "00000000", "00000000", "00000001", "0000"),
                                     {}, kC);
    EXPECT_EQ(p.rs232Baud, -1); // 0C on a list that ends at 115200
    EXPECT_EQ(p.dataBit, -1);
    EXPECT_EQ(p.standard, -1); // laid out as 2.0B
    EXPECT_EQ(p.acceptanceCodeText, "00000000");
    EXPECT_EQ(p.canBaud, 10); // user-defined, but no timing on 2.10
    EXPECT_EQ(p.clockModeText, "0");
    EXPECT_EQ(PageFromReplies({}, Module("R-2481"), "!00C30000\r", {}, {}, kC).rs232Baud, 12);
}

TEST(PageFromReplies, PairPartAndItsRules)
{
    struct Row {
        QByteArray flagsAndEnd;
        bool pair, fixed, response;
        int endOfCommand;
        int checksum;
    };
    // The flags are pair, fixed Tx ID, response and end code. In 1010, end code 0 applies the
    // end-of-command rule, forcing fixed on and response off. In 1117, end code 7 is out of range,
    // so the earlier 3 stays, and an empty field reads all three flags as on. With pair on the
    // checksum comes out 0, while pair off (0111) keeps the 1 the RS-232 reply gives.
    for (const Row &r : {Row{"0111", false, false, false, 3, 1},
                         Row{"1011", true, false, true, 1, 0},
                         Row{"1010", true, true, false, 0, 0},
                         Row{"1117", true, true, true, 3, 0},
                         Row{"", true, true, true, 3, 0}}) {
        SettingsPage before;
        before.endOfCommand = 3;
        const SettingsPage p = PageFromReplies(
            before, Module(), "!00B30010\r",
            CanReply('0', '4', "00000000", "00000000", "00000123", r.flagsAndEnd), {}, kC);
        const std::string row = r.flagsAndEnd.toStdString();
        EXPECT_EQ(p.pair, r.pair) << row;
        EXPECT_EQ(p.fixedTxCanId, r.fixed) << row;
        EXPECT_EQ(p.responseWithCanId, r.response) << row;
        EXPECT_EQ(p.endOfCommand, r.endOfCommand) << row;
        EXPECT_EQ(p.checksum, r.checksum) << row;
        EXPECT_EQ(p.txCanIdText, "123") << row;
    }
}

TEST(PageFromReplies, ModuleWithoutPairPartKeepsTheEarlierOne)
{
    SettingsPage before;
    before.txCanIdText = QStringLiteral("00000321");
    before.txCanId = 0x321;
    before.pair = true;
    before.endOfCommand = 4;
    // Firmware 1.05 has major digit 1 and is not pair-capable, so the earlier Tx ID, pair and end
    // of command are kept.
    const SettingsPage p =
        PageFromReplies(before, Module("R-2416", "1.05"), "!00B30000\r",
                        CanReply('0', '4', "00000000", "00000000", "", ""), {}, kC);
    EXPECT_EQ(p.txCanIdText, "321"); // the standard rule pads it for 2.0A
    EXPECT_TRUE(p.pair);
    EXPECT_EQ(p.endOfCommand, 4);
}

TEST(PageFromReplies, TimingGroupOnlyForTheUserDefinedRateOnVersion3)
{
    const QByteArray can = CanReply('0', 'A', "00000000", "00000000", "00000001", "0000");
    // Timing reply !U1A3070F gives the clock mode 1, then registers A3, 07 and 0F, two hex digits
    // each, from which the rate text is calculated. Only version-3 firmware reads it, and a
    // non-hex register digit throws.
    const SettingsPage p = PageFromReplies({}, Module(), "!00B30000\r", can, "!U1A3070F\r", kC);
    EXPECT_EQ(p.clockModeText, "1");
    EXPECT_EQ(p.bt1Text, "A3");
    EXPECT_EQ(p.bt2Text, "07");
    EXPECT_EQ(p.bt3Text, "0F");
    EXPECT_TRUE(p.timingEnabled);
    EXPECT_EQ(p.rateText, FormatBitRate(CalculateBitRate(1, 0xA3, 0x07, 0x0F), kC));
    EXPECT_TRUE(ReadsTimingGroup(p, Module()));
    EXPECT_FALSE(ReadsTimingGroup(p, Module("R-2416", "2.10")));
    EXPECT_THROW(PageFromReplies({}, Module(), "!00B30000\r", can, "!U1A3G70F\r", kC),
                 ConversionError);

    SettingsPage shown = p;
    // A preset CAN rate (code 4) resets the registers to 00 and the rate to 0 and disables timing.
    // This holds even though the earlier page had them and a timing reply is given.
    const SettingsPage preset = PageFromReplies(
        shown, Module(), "!00B30000\r",
        CanReply('0', '4', "00000000", "00000000", "00000001", "0000"), "!U1A3070F\r", kC);
    EXPECT_EQ(preset.bt1Text, "00");
    EXPECT_EQ(preset.rateText, "0");
    EXPECT_FALSE(preset.timingEnabled);
}

TEST(PageFromReplies, AnEmptyReplyEndsTheReadThere)
{
    const SettingsPage before = DefaultsShown();
    // An empty RS-232 reply returns the earlier page unchanged, whatever the CAN reply holds. An
    // empty CAN reply keeps the earlier CAN fields.
    EXPECT_EQ(PageFromReplies(before, Module(), {}, "!1", {}, kC), before);
    const SettingsPage rs232Only = PageFromReplies(before, Module(), "!00930000\r", {}, {}, kC);
    EXPECT_EQ(rs232Only.rs232Baud, 9);
    EXPECT_EQ(rs232Only.canBaud, before.canBaud);
    // An empty timing reply: no standard rule, so no value is lowered.
    const SettingsPage noTiming = PageFromReplies(
        {}, Module(), "!00B30000\r",
        CanReply('1', 'A', "3FFFFFFF", "00000000", "00000001", "0000"), {}, kC);
    // 3FFFFFFF lies above the 2.0B maximum 0x1FFFFFFF yet stays.
    EXPECT_EQ(noTiming.acceptanceCodeText, "3FFFFFFF");
    EXPECT_EQ(noTiming.clockModeText, "0");
    EXPECT_FALSE(noTiming.timingEnabled);
}

// The steps a caller takes when it exchanges between them: each starts from
// the page as it is then, so a change made meanwhile (here the standard)
// is what the last step's standard rule sees.
TEST(PageFromReplies, StepsStartFromThePageAsItIsThen)
{
    const QByteArray userDefined = CanReply('1', 'A', "3FFFFFFF", "00000123", "00000000", "1010");
    const SettingsPage can =
        PageWithCanReply(PageWithRs232Reply({}, Module(), "!00B30011\r"), Module(), userDefined);
    EXPECT_EQ(can.acceptanceCodeText, "3FFFFFFF"); // the timing reply comes first
    EXPECT_EQ(can.checksum, 0);                    // the pair rule did apply
    SettingsPage meanwhile = can;
    meanwhile.standard = 0;
    // The standard was set to 0 before the timing step, so its standard rule lowers the code to
    // 7FF and writes the mask 0x123 in three digits.
    const SettingsPage last = PageWithTimingReply(meanwhile, "!U0060E2E\r", kC);
    EXPECT_EQ(last.acceptanceCodeText, "7FF");
    EXPECT_EQ(last.acceptanceMaskText, "123");
    EXPECT_EQ(last.rateText, FormatBitRate(CalculateBitRate(0, 0x06, 0x0E, 0x2E), kC));
    // A 'G' in a register throws on the timing step alone as well.
    EXPECT_THROW(PageWithTimingReply(can, "!U006G0E2E\r", kC), ConversionError);
}

// The texts a later write puts back are those of the reply, before the
// standard rule; the Tx CAN ID only from a pair-capable module.
TEST(PageFromReplies, FieldsAsReadFollowTheStandardRead)
{
    const QByteArray reply = CanReply('0', '4', "1A2B3C4D", "01230000", "00000000", "1010");
    const SettingsPage a = PageWithCanReply({}, Module(), reply);
    // The read texts are A2B and 123, taken from the reply, while the page shows the lowered 7FF.
    // A module that is not pair-capable reports no pair part.
    const CanFields read = CanFieldsAsRead(a, reply, Module());
    EXPECT_EQ(read.acceptanceCode, "A2B");
    EXPECT_EQ(a.acceptanceCodeText, "7FF");
    EXPECT_EQ(read.acceptanceMask, "123");
    EXPECT_TRUE(read.hasPairPart);
    EXPECT_EQ(read.txCanId, "001");
    EXPECT_FALSE(CanFieldsAsRead(a, reply, Module("R-2416", "1.05")).hasPairPart);
}

TEST(WriteRefusals, ByModelFirmwareAndShownRate)
{
    const QString r125 = FormatBitRate(CalculateBitRate(0, 0x06, 0x0E, 0x2E), kC); // 125.00
    const QString r250 = FormatBitRate(CalculateBitRate(0, 0x02, 0x0E, 0x2E), kC); // 250.00
    struct Row {
        const char *model, *firmware;
        int canBaud;
        QString bt1, rate;
        WriteRefusal refusal;
    };
    // On version 3 the R-2416-GX is refused for preset indexes 5 to 8 and for a user-defined rate
    // above 125K, while 4 and 9 pass; the R-2416 has no such limit. A user-defined rate also needs
    // a shown rate calculated from the present registers: 0, or one from other bt1 (00 or empty),
    // gives RateNotCalculated. On 2.10 the GX passes at 8 and 10, and the R-2481 is refused at the
    // RS-232 rate DefaultsShown holds.
    for (const Row &r : {
             Row{"R-2416-GX", "3.00", 5, "06", "0", WriteRefusal::R2416GxOver125K},
             Row{"R-2416-GX", "3.00", 8, "06", "0", WriteRefusal::R2416GxOver125K},
             Row{"R-2416-GX", "3.00", 9, "06", "0", WriteRefusal::None},
             Row{"R-2416-GX", "3.00", 4, "06", "0", WriteRefusal::None},
             Row{"R-2416-GX", "3.00", 10, "06", r125, WriteRefusal::None},
             Row{"R-2416-GX", "3.00", 10, "02", r250, WriteRefusal::R2416GxOver125K},
             Row{"R-2416", "3.00", 10, "02", r250, WriteRefusal::None},
             Row{"R-2416", "3.00", 10, "06", "0", WriteRefusal::RateNotCalculated},
             // the shown rate was calculated for other registers
             Row{"R-2416-GX", "3.00", 10, "00", r125, WriteRefusal::RateNotCalculated},
             Row{"R-2416", "3.00", 10, "", r125, WriteRefusal::RateNotCalculated},
             Row{"R-2416-GX", "2.10", 8, "06", "0", WriteRefusal::None},
             Row{"R-2416-GX", "2.10", 10, "06", "0", WriteRefusal::None},
             Row{"R-2481", "2.10", 4, "06", "0", WriteRefusal::R2481Needs921600},
             Row{"R-2481", "3.00", 4, "06", "0", WriteRefusal::None},
         }) {
        SettingsPage p = DefaultsShown();
        p.canBaud = r.canBaud;
        p.bt1Text = r.bt1;
        p.bt2Text = QStringLiteral("0E");
        p.bt3Text = QStringLiteral("2E");
        p.rateText = r.rate;
        EXPECT_EQ(CheckWriteRefusal(p, Module(r.model, r.firmware), kC), r.refusal)
            << r.model << " " << r.firmware << " " << r.canBaud << " " << r.rate.toStdString();
    }
}

TEST(WriteRefusals, SingleModelEditionRefusesNothingAndTextsAreTheWindows)
{
    ModuleIdentity single = Module("R-2481", "2.10");
    single.multiModel = false;
    single.userDefinedTiming = false;
    SettingsPage p = DefaultsShown();
    p.canBaud = 8;
    // With multiModel and userDefinedTiming off, both the R-2481 on 2.10 and CAN index 8 pass. The
    // text for None is empty.
    EXPECT_EQ(CheckWriteRefusal(p, single, kC), WriteRefusal::None);
    EXPECT_EQ(WriteRefusalText(WriteRefusal::None), QString());
    EXPECT_EQ(WriteRefusalText(WriteRefusal::RateNotCalculated),
              "Please calculate the CAN baud rate!!!");
    EXPECT_EQ(WriteRefusalText(WriteRefusal::R2416GxOver125K),
              "CAN baud rate of R-2416-GX can not over than 125K!!!");
    EXPECT_EQ(WriteRefusalText(WriteRefusal::R2481Needs921600),
              "The firmware version is less than version 3.00, it just uses one RS-232 baud rate "
              "921600!!!");
}

TEST(WriteRefusals, UnreadableShownRateIsAConversionFailure)
{
    SettingsPage p = DefaultsShown();
    p.canBaud = 10;
    p.rateText = QStringLiteral("ABC");
    // With the user-defined index, the shown rate must parse in the given locale, so ABC throws
    // the floating-point conversion error.
    EXPECT_EQ(ConversionMessage([&] { CheckWriteRefusal(p, Module(), kC); }),
              "'ABC' is not a valid floating point value.");
}

TEST(WriteCommands, EveryGroupMustBeBuildable)
{
    struct Row { void (*change)(SettingsPage &); SettingsGroup group; };
    for (const Row &r : {
             // The RS-232 rate and error response must select a list entry, as must the standard
             // and the CAN rate. For the reserved digit, 16 and -48 fail while 7 passes. If a
             // group cannot be built, the plan carries neither an RS-232 nor a CAN command.
             Row{[](SettingsPage &) {}, SettingsGroup::None},
             Row{[](SettingsPage &p) { p.rs232Baud = -1; }, SettingsGroup::Rs232},
             Row{[](SettingsPage &p) { p.errorResponse = -1; }, SettingsGroup::Rs232},
             Row{[](SettingsPage &p) { p.standard = -1; }, SettingsGroup::Can},
             Row{[](SettingsPage &p) { p.canBaud = -1; }, SettingsGroup::Can},
             Row{[](SettingsPage &p) { p.reserved = 16; }, SettingsGroup::Can},
             Row{[](SettingsPage &p) { p.reserved = -48; }, SettingsGroup::Can},
         }) {
        SettingsPage p = DefaultsShown();
        r.change(p);
        EXPECT_EQ(FirstUnbuildableGroup(p), r.group);
        const WritePlan plan = PlanWrite(p, Module(), "000", "000", kC);
        EXPECT_EQ(plan.unbuildable, r.group);
        EXPECT_EQ(plan.rs232.isEmpty(), r.group != SettingsGroup::None);
        EXPECT_EQ(plan.can.isEmpty(), r.group != SettingsGroup::None);
    }
}

TEST(WriteCommands, PlanOfTheDefaultsPerModule)
{
    struct Row { const char *model, *firmware; QByteArray rs232, timing, can; };
    // The defaults write RS-232 rate code 0B (index 11, 115200) for the R-2416 and 0E (index 14,
    // 921600) for the R-2481. Version 3 adds a timing command of zeros and a CAN command ending in
    // Tx ID, flags and end code. Firmware 1.05 gets no timing command and a CAN command that stops
    // after the mask. The pair, standard, rate and reserved choices on the shown page do not reach
    // the plan.
    for (const Row &r : {
             Row{"R-2416", "3.00", "$P0090B30000", "$PU090000000",
                 "$P121040" "00000000" "00000000" "00000001" "000" "0"},
             Row{"R-2416", "1.05", "$P0090B30000", "", "$P115040" "0000000000000000"},
             Row{"R-2481", "3.00", "$P0090E30000", "$PU090000000",
                 "$P121040" "00000000" "00000000" "00000001" "000" "0"},
         }) {
        const ModuleIdentity m = Module(r.model, r.firmware);
        SettingsPage shown = DefaultsShown();
        shown.pair = true;
        shown.standard = 1;
        shown.canBaud = 10;
        shown.reserved = 7;
        const WritePlan plan = PlanWrite(DefaultPage(shown, m), m, "000", "000", kC);
        EXPECT_EQ(plan.refusal, WriteRefusal::None) << r.model;
        EXPECT_EQ(plan.rs232, r.rs232) << r.model;
        EXPECT_EQ(plan.timing, r.timing) << r.model;
        EXPECT_EQ(plan.can, r.can) << r.model;
        EXPECT_TRUE(plan.maskConverted);
        EXPECT_EQ(plan.page.txCanIdText, "001");
    }
}

TEST(WriteCommands, UserDefinedTimingAndItsConversionFailure)
{
    SettingsPage p = DefaultsShown();
    p.canBaud = 10;
    p.clockModeText = QStringLiteral("1");
    p.bt1Text = QStringLiteral("A3");
    p.bt2Text = QStringLiteral("7");
    p.bt3Text = QStringLiteral("0F");
    // The command is $PU09, then the clock mode and each register as two digits, so bt2 7 is
    // padded to 07. An empty register text throws, while a preset CAN index sends zeros without
    // reading the texts.
    EXPECT_EQ(TimingGroupCommand(p), "$PU091A3070F");
    p.bt2Text.clear();
    EXPECT_THROW(TimingGroupCommand(p), ConversionError);
    p.canBaud = 4;
    EXPECT_EQ(TimingGroupCommand(p), "$PU090000000");
}

TEST(WriteCommands, PairFlagsGoOutOnlyWithPairConnection)
{
    SettingsPage p = DefaultsShown();
    p.standard = 1;
    p.txCanId = 0x321;
    p.fixedTxCanId = true;
    p.responseWithCanId = true;
    p.endOfCommand = 4;
    p.pair = true;
    // CanGroupCommand sends flags 111 only with pair on and 000 without; end code 4 goes out
    // either way. PlanWrite first applies the pair-off rules, so Tx ID 1 and end code 0 go out,
    // and the page shows 00000001.
    EXPECT_EQ(CanGroupCommand(p, Module()), "$P121140" "00000000" "00000000" "00000321" "111" "4");
    p.pair = false;
    EXPECT_EQ(CanGroupCommand(p, Module()), "$P121140" "00000000" "00000000" "00000321" "000" "4");
    const WritePlan plan = PlanWrite(p, Module(), "0", "0", kC);
    EXPECT_EQ(plan.can, "$P121140" "00000000" "00000000" "00000001" "000" "0");
    EXPECT_EQ(plan.page.txCanIdText, "00000001");
}

TEST(WriteCommands, AcceptanceTextsThatDoNotConvert)
{
    struct Row { QString code, mask; QByteArray can; bool codeConverted, maskConverted; };
    // A code or mask text that does not convert is replaced by the as-read text passed in
    // (00ABCDEF or 00001234), in both the command and the plan's page. 80000000 and FFFFFFFF
    // convert as 32-bit patterns.
    for (const Row &r : {Row{"", "1FF", "$P115140" "00ABCDEF" "000001FF", false, true},
                         Row{"7", "", "$P115140" "00000007" "00001234", true, false},
                         Row{"80000000", "FFFFFFFF", "$P115140" "80000000" "FFFFFFFF", true, true}}) {
        SettingsPage p = DefaultsShown();
        p.standard = 1;
        p.acceptanceCodeText = r.code;
        p.acceptanceMaskText = r.mask;
        const WritePlan plan = PlanWrite(p, Module("R-2416", "1.05"), "00ABCDEF", "00001234", kC);
        EXPECT_EQ(plan.can, r.can) << r.code.toStdString() << "/" << r.mask.toStdString();
        EXPECT_EQ(plan.codeConverted, r.codeConverted);
        EXPECT_EQ(plan.maskConverted, r.maskConverted);
        EXPECT_EQ(plan.page.acceptanceCodeText, r.codeConverted ? r.code : "00ABCDEF");
    }
    // WriteSucceeded is false when either its first or its last result is false, and true when all
    // four hold.
    EXPECT_FALSE(WriteSucceeded(true, true, true, false));
    EXPECT_FALSE(WriteSucceeded(false, true, true, true));
    EXPECT_TRUE(WriteSucceeded(true, true, true, true));
}

// A refused write sends nothing; the R-2481 with older firmware moves the
// page's RS-232 rate to the one rate it runs.
TEST(WriteRefusals, ThePlansPageAfterARefusal)
{
    SettingsPage p = DefaultsShown();
    // On the R-2481 with 2.10, the plan's page moves to the 921600 index and no command is built.
    const WritePlan old2481 = PlanWrite(p, Module("R-2481", "2.10"), "000", "000", kC);
    EXPECT_EQ(old2481.refusal, WriteRefusal::R2481Needs921600);
    EXPECT_EQ(old2481.page.rs232Baud, kBaudIndex921600);
    EXPECT_TRUE(old2481.rs232.isEmpty() && old2481.can.isEmpty());
    p.canBaud = 6;
    // The GX refusal at index 6 leaves the page exactly as it was.
    const WritePlan gx = PlanWrite(p, Module("R-2416-GX"), "000", "000", kC);
    EXPECT_EQ(gx.refusal, WriteRefusal::R2416GxOver125K);
    EXPECT_EQ(gx.page, p);
}

TEST(Defaults, SelectionsByEditionAndModel)
{
    // Only the R-2481 with the first argument true defaults to 921600.
    EXPECT_EQ(DefaultSettings(true, "R-2481").rs232Baud, kBaudIndex921600);
    EXPECT_EQ(DefaultSettings(false, "R-2481").rs232Baud, kBaudIndex115200);
    EXPECT_EQ(DefaultSettings(true, "R-2416-GX").rs232Baud, kBaudIndex115200);
    SettingsPage shown = DefaultsShown();
    shown.standard = 1;
    shown.fixedTxCanId = false;
    shown.responseWithCanId = true;
    shown.endOfCommand = 2;
    // The standard, fixed ID, response and end-of-command choices of the shown page are all
    // replaced by the defaults.
    const SettingsPage d = DefaultPage(shown, Module());
    EXPECT_EQ(d.standard, 0);
    EXPECT_EQ(d.canBaud, 4);
    EXPECT_EQ(d.acceptanceCodeText, "000");
    EXPECT_EQ(d.endOfCommand, kEndOfCommandNone);
    EXPECT_TRUE(d.fixedTxCanId);
    EXPECT_FALSE(d.responseWithCanId);
    EXPECT_FALSE(d.pair);
    EXPECT_EQ(d.rateText, "0");
}
