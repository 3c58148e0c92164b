// Reading the Settings page from a module's replies, in one go and step by step.
#include "../support/QtPrinters.h"
#include "../support/SettingsPages.h"
#include "BitRate.h"
#include "ConversionError.h"
#include "PageRead.h"
#include "Settings.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

const QLocale kC = QLocale::c();

using testkit::DefaultsShown;
using testkit::Module;

// A "#P1" reply: head, standard, baud, reserved, code, mask, Tx ID, flags, end code.
QByteArray CanReply(char standard, char baud, const QByteArray &code, const QByteArray &mask,
                    const QByteArray &txId, const QByteArray &flagsAndEnd)
{
    return "!1" + QByteArray(1, standard) + baud + '0' + code + mask + txId + flagsAndEnd + '\r';
}

} // namespace

TEST(PageFromReplies, TwoZeroBAndTwoZeroALayouts)
{
    const QByteArray code = "1A2B3C4D", mask = "00000123", tx = "00000000";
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
    EXPECT_EQ(PageFromReplies(before, Module(), {}, "!1", {}, kC), before);
    const SettingsPage rs232Only = PageFromReplies(before, Module(), "!00930000\r", {}, {}, kC);
    EXPECT_EQ(rs232Only.rs232Baud, 9);
    EXPECT_EQ(rs232Only.canBaud, before.canBaud);
    // An empty timing reply: no standard rule, so no value is lowered.
    const SettingsPage noTiming = PageFromReplies(
        {}, Module(), "!00B30000\r",
        CanReply('1', 'A', "3FFFFFFF", "00000000", "00000001", "0000"), {}, kC);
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
    const SettingsPage last = PageWithTimingReply(meanwhile, "!U0060E2E\r", kC);
    EXPECT_EQ(last.acceptanceCodeText, "7FF");
    EXPECT_EQ(last.acceptanceMaskText, "123");
    EXPECT_EQ(last.rateText, FormatBitRate(CalculateBitRate(0, 0x06, 0x0E, 0x2E), kC));
    EXPECT_THROW(PageWithTimingReply(can, "!U006G0E2E\r", kC), ConversionError);
}

// The texts a later write puts back are those of the reply, before the
// standard rule; the Tx CAN ID only from a pair-capable module.
TEST(PageFromReplies, FieldsAsReadFollowTheStandardRead)
{
    const QByteArray reply = CanReply('0', '4', "1A2B3C4D", "01230000", "00000000", "1010");
    const SettingsPage a = PageWithCanReply({}, Module(), reply);
    const CanFields read = CanFieldsAsRead(a, reply, Module());
    EXPECT_EQ(read.acceptanceCode, "A2B");
    EXPECT_EQ(a.acceptanceCodeText, "7FF");
    EXPECT_EQ(read.acceptanceMask, "123");
    EXPECT_TRUE(read.hasPairPart);
    EXPECT_EQ(read.txCanId, "001");
    EXPECT_FALSE(CanFieldsAsRead(a, reply, Module("R-2416", "1.05")).hasPairPart);
}
