// The settings write: the refusals and their texts, the commands built from
// the page, and the plan that puts them together.
#include "../support/ConversionMessage.h"
#include "../support/QtPrinters.h"
#include "../support/SettingsPages.h"
#include "BitRate.h"
#include "ConversionError.h"
#include "DefaultPage.h"
#include "SettingsMessages.h"
#include "WritePlan.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// The C locale, so rate texts are read and written with a point as the decimal separator.
const QLocale kC = QLocale::c();

using testkit::DefaultsShown;
using testkit::Module;

} // namespace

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
    // CAN baud index 10 is the user-defined rate; 5 and 8 are 250K and 1000K, and 4 and 9 are 125K
    // and 83.3K. At firmware 3.00 the GX module is refused presets over 125K, and with the
    // user-defined rate its shown rate decides. A shown rate of 0, or one that does not match the
    // registers, needs calculating again. At 2.10 the GX rows pass, while the R2481Needs921600 row
    // is refused.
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
        // Registers 0E and 2E are fixed and only bt1 varies, so 06 matches the 125.00 rate and 02
        // the 250.00 one.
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
    // With multiModel off the model checks are skipped, so 1000K at firmware 2.10 passes.
    ModuleIdentity single = Module("R-2481", "2.10");
    single.multiModel = false;
    single.userDefinedTiming = false;
    SettingsPage p = DefaultsShown();
    p.canBaud = 8;
    EXPECT_EQ(CheckWriteRefusal(p, single, kC), WriteRefusal::None);
    EXPECT_EQ(WriteRefusalText(WriteRefusal::None), QString());
    // Each refusal has its own window text, and None has an empty one.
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
    // A user-defined rate whose shown text does not parse as a number raises a conversion failure
    // rather than a refusal.
    EXPECT_EQ(ConversionMessage([&] { CheckWriteRefusal(p, Module(), kC); }),
              "'ABC' is not a valid floating point value.");
}

TEST(WriteCommands, EveryGroupMustBeBuildable)
{
    struct Row {
        void (*change)(SettingsPage &);
        SettingsGroup group;
    };
    // An out-of-range code makes its group unbuildable, and the first such group is reported. The
    // plan then builds neither the RS-232 nor the CAN command. Reserved fails both at 16 and at
    // -48, the value a missing reply character gives.
    for (const Row &r : {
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
        // The two 000 texts are the fallbacks for acceptance texts that do not convert.
        const WritePlan plan = PlanWrite(p, Module(), "000", "000", kC);
        EXPECT_EQ(plan.unbuildable, r.group);
        EXPECT_EQ(plan.rs232.isEmpty(), r.group != SettingsGroup::None);
        EXPECT_EQ(plan.can.isEmpty(), r.group != SettingsGroup::None);
    }
}

TEST(WriteCommands, PlanOfTheDefaultsPerModule)
{
    struct Row {
        const char *model, *firmware;
        QByteArray rs232, timing, can;
    };
    for (const Row &r : {
             Row{"R-2416", "3.00", "$P0090B30000", "$PU090000000",
                 "$P121040"
                 "00000000"
                 "00000000"
                 "00000001"
                 "000"
                 "0"},
             Row{"R-2416", "1.05", "$P0090B30000", "", "$P115040"
                                                       "0000000000000000"},
             Row{"R-2481", "3.00", "$P0090E30000", "$PU090000000",
                 "$P121040"
                 "00000000"
                 "00000000"
                 "00000001"
                 "000"
                 "0"},
         }) {
        const ModuleIdentity m = Module(r.model, r.firmware);
        SettingsPage shown = DefaultsShown();
        shown.pair = true;
        shown.standard = 1;
        shown.canBaud = 10;
        shown.reserved = 7;
        // DefaultPage replaces the shown values with the module's defaults, so the pair, 2.0B,
        // user-defined rate and reserved 7 set above never reach the commands. Every row writes a
        // 2.0A command at rate index 4. The third row's RS-232 rate is 0E where the others have
        // 0B. Firmware 1.05 gets the short CAN form and no timing command, and the Tx ID text is
        // the three-digit 001.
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
    // Each register text is padded to two digits, so 7 becomes 07.
    EXPECT_EQ(TimingGroupCommand(p), "$PU091A3070F");
    p.bt2Text.clear();
    // An empty register text fails to convert.
    EXPECT_THROW(TimingGroupCommand(p), ConversionError);
    p.canBaud = 4;
    // With a preset rate the register texts are ignored and the preset command is built.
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
    // CanGroupCommand writes the page as it stands. The pair, fixed and response flags go out only
    // with pair connection, while the Tx ID and end of command 4 are written either way.
    EXPECT_EQ(CanGroupCommand(p, Module()), "$P121140"
                                            "00000000"
                                            "00000000"
                                            "00000321"
                                            "111"
                                            "4");
    p.pair = false;
    EXPECT_EQ(CanGroupCommand(p, Module()), "$P121140"
                                            "00000000"
                                            "00000000"
                                            "00000321"
                                            "000"
                                            "4");
    // PlanWrite applies the pair-off rules first, so its command carries Tx ID 1 and end of
    // command 0, and its page shows the new ID text.
    const WritePlan plan = PlanWrite(p, Module(), "0", "0", kC);
    EXPECT_EQ(plan.can, "$P121140"
                        "00000000"
                        "00000000"
                        "00000001"
                        "000"
                        "0");
    EXPECT_EQ(plan.page.txCanIdText, "00000001");
}

TEST(WriteCommands, AcceptanceTextsThatDoNotConvert)
{
    struct Row {
        QString code, mask;
        QByteArray can;
        bool codeConverted, maskConverted;
    };
    for (const Row &r : {Row{"", "1FF", "$P115140"
                                        "00ABCDEF"
                                        "000001FF",
                             false, true},
                         Row{"7", "", "$P115140"
                                      "00000007"
                                      "00001234",
                             true, false},
                         Row{"80000000", "FFFFFFFF", "$P115140"
                                                     "80000000"
                                                     "FFFFFFFF",
                             true, true}}) {
        SettingsPage p = DefaultsShown();
        p.standard = 1;
        p.acceptanceCodeText = r.code;
        p.acceptanceMaskText = r.mask;
        // The third and fourth arguments take the place of a code or mask text that does not
        // convert. Empty texts are written as 00ABCDEF and 00001234, the flag for that text turns
        // false, and the plan's page shows the fallback code text. 80000000 and FFFFFFFF are
        // written as they are.
        const WritePlan plan = PlanWrite(p, Module("R-2416", "1.05"), "00ABCDEF", "00001234", kC);
        EXPECT_EQ(plan.can, r.can) << r.code.toStdString() << "/" << r.mask.toStdString();
        EXPECT_EQ(plan.codeConverted, r.codeConverted);
        EXPECT_EQ(plan.maskConverted, r.maskConverted);
        EXPECT_EQ(plan.page.acceptanceCodeText, r.codeConverted ? r.code : "00ABCDEF");
    }
    // All four results true gives success, and a false first or fourth result gives failure.
    EXPECT_FALSE(WriteSucceeded(true, true, true, false));
    EXPECT_FALSE(WriteSucceeded(false, true, true, true));
    EXPECT_TRUE(WriteSucceeded(true, true, true, true));
}

// A refused write sends nothing; the R-2481 with older firmware moves the
// page's RS-232 rate to the one rate it runs.
TEST(WriteRefusals, ThePlansPageAfterARefusal)
{
    SettingsPage p = DefaultsShown();
    const WritePlan old2481 = PlanWrite(p, Module("R-2481", "2.10"), "000", "000", kC);
    EXPECT_EQ(old2481.refusal, WriteRefusal::R2481Needs921600);
    // The refused plan moves the page's RS-232 rate to the 921600 index but builds no commands.
    EXPECT_EQ(old2481.page.rs232Baud, kBaudIndex921600);
    EXPECT_TRUE(old2481.rs232.isEmpty() && old2481.can.isEmpty());
    p.canBaud = 6;
    // Rate index 6 is 500K, over the R2416GxOver125K limit, and this refusal leaves the page
    // exactly as given.
    const WritePlan gx = PlanWrite(p, Module("R-2416-GX"), "000", "000", kC);
    EXPECT_EQ(gx.refusal, WriteRefusal::R2416GxOver125K);
    EXPECT_EQ(gx.page, p);
}
