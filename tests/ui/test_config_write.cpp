// Writing the Settings page and the defaults to the simulated module: the
// exact commands, the refusals, the outcome and what the page shows after.
#include "ComboIndex.h"
#include "FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Wraps a FormFixture that connects on construction and checks the form reached configuration mode
// with no message shown. It then clears the simulated module's received lines and the message log,
// so each test sees only what its own click sends and reports.
struct Connected {
    // The edition defaults to the multi-model one, and the profile is moved into the fixture
    // before connecting. The edition decides whether a timing group is sent and whether the
    // baud-rate refusals apply.
    explicit Connected(sim::Profile p, const Edition &e = MultiModelEdition()) : f(e, std::move(p))
    {
        f.Connect();
        EXPECT_EQ(f.Form->FModuleMode, mmConfiguration);
        EXPECT_TRUE(f.Msgs.Texts().isEmpty()) << f.Msgs.Texts().join('|').toStdString();
        // Clearing after the checks matters because the connection's own exchange would otherwise
        // appear in Lines(...) and break the exact list comparisons below.
        f.Sim.ClearReceived();
        f.Msgs.Clear();
    }
    TMainForm &w() { return *f.Form; }
    FormFixture f;
};

// The first line expected from every write on the default model profile. The R-2481 defaults test
// expects a different first line, so this is not model independent.
const QByteArray kRs232Defaults = ChecksummedLine("$P0090B30000");
// The timing group as sent for a preset CAN rate. Only the 3.00 multi-edition writes here include
// it. The 1.05, 2.10 and single-edition writes go straight from the RS-232 group to the CAN group.
const QByteArray kPresetTiming = ChecksummedLine("$PU090000000");

} // namespace

// A freshly connected 3.00 module sends its groups in the order RS-232, timing, then CAN in the
// long $P121 form. The write ends with exactly one information box.
TEST(ConfigWrite, SettingSendsTheThreeGroupsAndReportsSuccess)
{
    Connected c(Module("3.00"));
    c.w().SettingButton->click();
    // Lines is compared as a whole list, so an extra, missing or reordered group fails this check,
    // not just a wrong field.
    EXPECT_EQ(Lines(c.f.Sim),
              (QList<QByteArray>{kRs232Defaults, kPresetTiming,
                                 ChecksummedLine("$P121040"
                                                 "00000000"
                                                 "00000000"
                                                 "00000001"
                                                 "000"
                                                 "0")}));
    ASSERT_EQ(c.f.Msgs.Boxes.size(), 1);
    EXPECT_EQ(c.f.Msgs.Boxes[0].text, "Setting OK!!!");
    EXPECT_EQ(c.f.Msgs.Boxes[0].icon, MsgIcon::Information);
}

// Version 1.05 firmware sends two lines, with the CAN group in the short $P115 form. The
// non-default standard, baud, data bit and acceptance code in the profile are all overwritten, as
// the simulated module's stored standard and code show after the write.
TEST(ConfigWrite, DefaultsOnAModuleWithoutPairConnection)
{
    sim::Profile p = Module("1.05");
    p.settings.canStandard = 1;
    p.settings.canBaud = 7;
    p.settings.dataBit = 1;
    p.settings.acceptanceCode = 0x12345;
    Connected c(p);
    c.w().DefaultButton->click();
    EXPECT_EQ(Lines(c.f.Sim), (QList<QByteArray>{kRs232Defaults, ChecksummedLine("$P115040"
                                                                                 "0000000000000000")}));
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    EXPECT_EQ(c.f.Sim.Settings().canStandard, 0);
    EXPECT_EQ(c.f.Sim.Settings().acceptanceCode, 0u);
}

// Defaults while 2.0B is shown send the same three lines as a plain 3.00 Setting. The code and
// mask fields are left with eight characters, the pair box is cleared and the end-of-command code
// is reset to 0.
TEST(ConfigWrite, DefaultsWhileTheModuleShows20BWritesThe20AFormAndKeepsTheFieldWidth)
{
    sim::Profile p = Module("3.00");
    p.settings.canStandard = 1;
    p.settings.acceptanceCode = 0x1A2B3C4D;
    p.settings.pairFlag = '1';
    p.settings.endOfCommand = 2;
    Connected c(p);
    // This is a precondition: pairFlag '1' must show as checked, otherwise the unchecked state
    // after Default would prove nothing.
    ASSERT_TRUE(c.w().ChkBox_Pair->isChecked());
    c.w().DefaultButton->click();
    EXPECT_EQ(Lines(c.f.Sim),
              (QList<QByteArray>{kRs232Defaults, kPresetTiming,
                                 ChecksummedLine("$P121040"
                                                 "00000000"
                                                 "00000000"
                                                 "00000001"
                                                 "000"
                                                 "0")}));
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    EXPECT_EQ(c.w().CanCodeEdit->text(), "00000000");
    EXPECT_EQ(c.w().CanMaskEdit->text(), "00000000");
    EXPECT_FALSE(c.w().ChkBox_Pair->isChecked());
    EXPECT_EQ(c.w().EndOfCommandCode, 0);
}

TEST(ConfigWrite, DefaultsBaudRateFollowsTheModel)
{
    Connected c(Module("3.00", "R-2481"));
    c.w().DefaultButton->click();
    ASSERT_FALSE(Lines(c.f.Sim).isEmpty());
    EXPECT_EQ(Lines(c.f.Sim).first(), ChecksummedLine("$P0090E30000"));
    EXPECT_EQ(c.w().FBaudIndex, 14);
}

// Each row connects afresh with the given standard, types a code and writes. The expectations
// compare the eight characters in the command with the text the field and AcceptanceCodeText hold
// afterwards.
TEST(ConfigWrite, AcceptanceCodeGoesOutByTheStandardsLayout)
{
    struct Row {
        int standard;
        QString typed;
        QByteArray field; // the code's eight characters in the command
        QString shown;    // the field's text after the write
    };
    // For standard 0, "7" goes out as "00070000" but the page keeps "7", and "7FF" becomes
    // "07FF0000". For standard 1, "1FF" is left-padded to "000001FF" in both the command and the
    // field.
    for (const Row &r : {Row{0, "7", "00070000", "7"}, Row{0, "7FF", "07FF0000", "7FF"},
                         Row{1, "1FF", "000001FF", "000001FF"}}) {
        sim::Profile p = Module("1.05");
        p.settings.canStandard = r.standard;
        Connected c(p);
        c.w().CanCodeEdit->setText(r.typed);
        c.w().SettingButton->click();
        EXPECT_EQ(Lines(c.f.Sim).value(1),
                  ChecksummedLine("$P115" + QByteArray::number(r.standard) + "40" + r.field + "00000000"))
            << r.typed.toStdString();
        EXPECT_EQ(c.w().CanCodeEdit->text(), r.shown);
        EXPECT_EQ(c.w().AcceptanceCodeText, r.shown);
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    }
}

// With pairing switched off, the acceptance code and mask pass through unchanged. The TX id still
// goes out as 00000001 instead of the profile's 0ABCDEF0, the three flag characters as "000" and
// the end-of-command code as "0", and the page is updated to match.
TEST(ConfigWrite, PairConnectionOffSendsTheLongFormWithTxIdOne)
{
    sim::Profile p = Module("3.00");
    p.settings.canStandard = 1;
    p.settings.acceptanceCode = 0x1A2B3C4D;
    p.settings.acceptanceMask = 0x1FFFFFFF;
    p.settings.txCanId = 0x0ABCDEF0;
    p.settings.pairFlag = '1';
    p.settings.txCanIdFlag = '1';
    p.settings.respWithCanIdFlag = '1';
    p.settings.endOfCommand = 1;
    Connected c(p);
    c.w().ChkBox_Pair->setChecked(false);
    c.w().SettingButton->click();
    // Index 2 is used because 3.00 firmware sends RS-232, timing, then CAN.
    EXPECT_EQ(Lines(c.f.Sim).value(2),
              ChecksummedLine("$P121140"
                              "1A2B3C4D"
                              "1FFFFFFF"
                              "00000001"
                              "000"
                              "0"));
    EXPECT_EQ(c.w().CANIDEdit->text(), "00000001");
    EXPECT_EQ(c.w().EndOfCommandCode, 0);
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
}

// On 2.10 with pairing on, the long form is the second line because no timing group is sent. TX id
// 321 is padded to eight characters, the flags read "101" matching pairFlag '1', txCanIdFlag '0'
// and respWithCanIdFlag '1', and end-of-command 4 goes out as "4".
TEST(ConfigWrite, PairConnectionOnSendsTheChosenFlags)
{
    sim::Profile p = Module("2.10");
    p.settings.txCanId = 0x321;
    p.settings.pairFlag = '1';
    p.settings.txCanIdFlag = '0';
    p.settings.respWithCanIdFlag = '1';
    p.settings.endOfCommand = 4;
    Connected c(p);
    c.w().SettingButton->click();
    EXPECT_EQ(Lines(c.f.Sim).value(1), ChecksummedLine("$P121040"
                                                       "00000000"
                                                       "00000000"
                                                       "00000321"
                                                       "101"
                                                       "4"));
}

// Each row picks a CAN rate index and, for index 10, first calculates a user-defined rate from the
// given Bit Timing 1 with fixed 0E and 2E. An empty message means one success report and at least
// one line sent. Otherwise only that message appears and nothing is sent.
TEST(ConfigWrite, RefusalsSendNothing)
{
    struct Row {
        QByteArray model, firmware;
        int canBaud;
        QString bt1;     // user-defined rate: Bit Timing 1 calculated with 0E, 2E (none: not calculated)
        QString message; // empty: the write goes out
    };
    const QString gx = "CAN baud rate of R-2416-GX can not over than 125K!!!";
    const QString r125 = "06", r250 = "02"; // 125.00 and 250.00 kbit/s
    for (const Row &r : {
             // The R-2416-GX on 3.00 is refused at indices 5 and 8 but not at 9 or 4. At index 10
             // it is refused only when the calculated rate is 250. The plain R-2416 accepts 250
             // but refuses an uncalculated rate. On 2.10 the GX passes at index 8, and the R-2481
             // on 2.10 gets the firmware refusal.
             Row{"R-2416-GX", "3.00", 5, "", gx},
             Row{"R-2416-GX", "3.00", 8, "", gx},
             Row{"R-2416-GX", "3.00", 9, "", ""},
             Row{"R-2416-GX", "3.00", 4, "", ""},
             Row{"R-2416-GX", "3.00", 10, r125, ""},
             Row{"R-2416-GX", "3.00", 10, r250, gx},
             Row{"R-2416", "3.00", 10, r250, ""},
             Row{"R-2416", "3.00", 10, "", "Please calculate the CAN baud rate!!!"},
             Row{"R-2416-GX", "2.10", 8, "", ""},
             Row{"R-2481", "2.10", 4, "",
                 "The firmware version is less than version 3.00, it just uses one RS-232 baud "
                 "rate 921600!!!"},
         }) {
        sim::Profile p = Module(r.firmware, r.model);
        // Only the R-2481 rows start with RS-232 code 11. Whatever the outcome, the RS-232 combo
        // is expected to end on index 14.
        if (r.model == "R-2481")
            p.settings.rs232Baud = 11;
        Connected c(p);
        Choose(c.w().CANBaudrateComboBox, r.canBaud);
        if (!r.bt1.isEmpty()) {
            c.w().BT1Edit->setText(r.bt1);
            c.w().BT2Edit->setText("0E");
            c.w().BT3Edit->setText("2E");
            c.w().CalculateBtn->click();
        }
        c.w().SettingButton->click();
        // This label names the row in failure output, because a single loop covers every case.
        const std::string row = (r.model + " " + r.firmware).toStdString() + " " + std::to_string(r.canBaud) + " " + r.bt1.toStdString();
        if (r.message.isEmpty()) {
            EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"}) << row;
            EXPECT_FALSE(Lines(c.f.Sim).isEmpty()) << row;
        } else {
            EXPECT_EQ(c.f.Msgs.Texts(), QStringList{r.message}) << row;
            EXPECT_TRUE(Lines(c.f.Sim).isEmpty()) << row;
        }
        if (r.model == "R-2481") {
            EXPECT_EQ(SelectedIndex(c.w().RS232BaudrateComboBox), 14);
        }
    }
}

// A rate shown for earlier register values is no calculation of the
// registers being written: the R-2416-GX's cap would otherwise be passed.
TEST(ConfigWrite, RateShownForOtherRegistersCountsAsNotCalculated)
{
    // After 125.00 has been calculated from 06, 0E and 2E, one timing field is changed. Setting
    // then reports "Please calculate" even on the R-2416, which otherwise accepts any calculated
    // rate. Nothing is sent, and the displayed rate is left as it was.
    struct Row {
        QByteArray model;
        const char *field; // the field changed after calculating 125.00
        QString text;
    };
    for (const Row &r : {Row{"R-2416-GX", "BT1Edit", "00"}, Row{"R-2416-GX", "ClockModeEdit", "1"},
                         Row{"R-2416", "BT3Edit", "7E"}, Row{"R-2416", "BT2Edit", ""}}) {
        Connected c(Module("3.00", r.model));
        Choose(c.w().CANBaudrateComboBox, 10);
        c.w().BT1Edit->setText("06");
        c.w().BT2Edit->setText("0E");
        c.w().BT3Edit->setText("2E");
        c.w().CalculateBtn->click();
        const QString calculated = c.w().BREdit1->text();
        // The field is looked up by object name, so each edit named in the table must carry that
        // objectName and be a TNumberEdit. Otherwise findChild returns null.
        c.w().findChild<TNumberEdit *>(r.field)->setText(r.text);
        c.w().SettingButton->click();
        const std::string row = r.model.toStdString() + " " + r.field;
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Please calculate the CAN baud rate!!!"}) << row;
        EXPECT_TRUE(Lines(c.f.Sim).isEmpty()) << row;
        EXPECT_EQ(c.w().BREdit1->text(), calculated) << row;
        EXPECT_EQ(c.f.Sim.Settings().canBaud, 4) << row; // the module kept its preset rate
    }
}

// With the user-defined index chosen, clock mode becomes editable. The calculated timing replaces
// kPresetTiming as the second line, and the simulated module then stores bt1 0xA3 and CAN baud 10.
TEST(ConfigWrite, UserDefinedRateSendsTheTimingFields)
{
    Connected c(Module("3.00"));
    Choose(c.w().CANBaudrateComboBox, 10);
    ASSERT_TRUE(c.w().ClockModeEdit->isEnabled());
    c.w().ClockModeEdit->setText("1");
    c.w().BT1Edit->setText("A3");
    c.w().BT2Edit->setText("7");
    c.w().BT3Edit->setText("0F");
    c.w().CalculateBtn->click();
    c.w().SettingButton->click();
    // Worked trace: clock mode "1", BT1 "A3", BT2 "7" padded to "07", and BT3 "0F" follow "$PU09"
    // in that order, giving "$PU091A3070F".
    EXPECT_EQ(Lines(c.f.Sim).value(1), ChecksummedLine("$PU091A3070F"));
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    EXPECT_EQ(c.f.Sim.Settings().bt1, 0xA3);
    EXPECT_EQ(c.f.Sim.Settings().canBaud, 10);
}

// Both failures come from converting page text before the first group goes out. The report quotes
// the conversion error itself, not "Setting Failed!!!", and no line reaches the module.
TEST(ConfigWrite, ConversionFailuresEndTheWriteWithTheTopLevelReport)
{
    { // the rate is read before anything is sent
        Connected c(Module("3.00"));
        Choose(c.w().CANBaudrateComboBox, 10);
        c.w().BREdit1->setText("ABC");
        c.w().SettingButton->click();
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"'ABC' is not a valid floating point value."});
        EXPECT_TRUE(Lines(c.f.Sim).isEmpty());
    }
    { // an empty clock mode (its field value 0 gave the rate): the timing
        // command cannot be built, and nothing is sent before it is
        Connected c(Module("3.00"));
        Choose(c.w().CANBaudrateComboBox, 10);
        // Calculate runs on the untouched timing fields before clock mode is emptied. Even though
        // RS-232 comes before timing in the send order, the empty clock mode still stops the write
        // before RS-232 is sent.
        c.w().CalculateBtn->click();
        c.w().ClockModeEdit->setText("");
        c.w().SettingButton->click();
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"'$' is not a valid integer value."});
        EXPECT_TRUE(Lines(c.f.Sim).isEmpty());
    }
}

// When the module refuses writes, all three groups are still sent and a single error box is shown.
// FBaudIndex keeps 11 instead of the selected 9, and only changes to 9 once the same page is
// written successfully.
TEST(ConfigWrite, RefusedWritesStillSendEveryGroupAndFail)
{
    Connected c(Module("3.00"));
    // The live profile is copied, changed and set back, so the simulation keeps its connection and
    // settings while its behaviour switches.
    sim::Profile refusing = c.f.Sim.CurrentProfile();
    refusing.refuseWrites = true;
    c.f.Sim.SetProfile(refusing);
    SelectIndex(c.w().RS232BaudrateComboBox, 9);
    c.w().SettingButton->click();
    EXPECT_EQ(Lines(c.f.Sim).size(), 3);
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting Failed!!!"});
    EXPECT_EQ(c.f.Msgs.Boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(c.w().FBaudIndex, 11);

    refusing.refuseWrites = false;
    c.f.Sim.SetProfile(refusing);
    c.f.Msgs.Clear();
    c.w().SettingButton->click();
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    EXPECT_EQ(c.w().FBaudIndex, 9);
}

// An emptied code or mask field is refilled from the stored text, and that stored value is what
// goes out. Both blocks send the identical line, so only the reported outcome tells them apart.
TEST(ConfigWrite, EmptyAcceptanceFieldsPutTheStoredTextBack)
{
    sim::Profile p = Module("1.05");
    p.settings.canStandard = 1;
    p.settings.acceptanceCode = 0x00ABCDEF;
    p.settings.acceptanceMask = 0x00001234;
    { // an empty code is no failure by itself
        Connected c(p);
        c.w().CanCodeEdit->setText("");
        c.w().SettingButton->click();
        EXPECT_EQ(c.w().CanCodeEdit->text(), "00ABCDEF");
        EXPECT_EQ(Lines(c.f.Sim).value(1), ChecksummedLine("$P115140"
                                                           "00ABCDEF"
                                                           "00001234"));
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    }
    { // an empty mask fails the write even though every group was acknowledged
        Connected c(p);
        c.w().CanMaskEdit->setText("");
        c.w().SettingButton->click();
        EXPECT_EQ(c.w().CanMaskEdit->text(), "00001234");
        EXPECT_EQ(Lines(c.f.Sim).value(1), ChecksummedLine("$P115140"
                                                           "00ABCDEF"
                                                           "00001234"));
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting Failed!!!"});
    }
}

// Values 80000000..FFFFFFFF are valid 32-bit patterns: a mask of FFFFFFFF is
// sent, acknowledged and reported as written; a code of that range is padded
// and stored like any other.
TEST(ConfigWrite, NegativeButValidAcceptanceValuesAreWrittenAndReportedAsSuccess)
{
    // The code 0x80000000 and mask 0xFFFFFFFF have the top bit set, and they still go out as eight
    // hex characters and are stored back as text.
    sim::Profile p = Module("1.05");
    p.settings.canStandard = 1;
    p.settings.acceptanceCode = 0x80000000;
    p.settings.acceptanceMask = 0xFFFFFFFF;
    Connected c(p);
    // This is a precondition: the read must have filled the mask as FFFFFFFF, otherwise the write
    // would not exercise the top-bit case.
    ASSERT_EQ(c.w().CanMaskEdit->text(), "FFFFFFFF");
    c.w().SettingButton->click();
    EXPECT_EQ(Lines(c.f.Sim).value(1), ChecksummedLine("$P115140"
                                                       "80000000"
                                                       "FFFFFFFF"));
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    EXPECT_EQ(c.w().AcceptanceCodeText, "80000000");
    EXPECT_EQ(c.w().AcceptanceMaskText, "FFFFFFFF");
}

// A field that kept an eight-digit negative value after a switch to 2.0A
// goes out as its low 11 bits in the three-digit slot.
TEST(ConfigWrite, EightDigitValueAfterSwitchingTo20AFitsTheThreeDigitSlot)
{
    // The profile is read as 2.0B, and then the page is switched to 2.0A before writing. Worked
    // number: 0x80000123 masked to 11 bits is 0x123, sent as "0123" and padded with "0000". The
    // mask 0xFFFFFFFF becomes 0x7FF, sent as "07FF0000".
    sim::Profile p = Module("3.00");
    p.settings.canStandard = 1;
    p.settings.acceptanceCode = 0x80000123;
    p.settings.acceptanceMask = 0xFFFFFFFF;
    Connected c(p);
    Choose(c.w().CANSpecificationComboBox, 0);
    c.w().SettingButton->click();
    const QByteArray can = Lines(c.f.Sim).value(2);
    EXPECT_EQ(can, ChecksummedLine("$P121040"
                                   "01230000"
                                   "07FF0000"
                                   "00000001"
                                   "000"
                                   "0"));
    EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
}

// Every group is built before the first is sent: a write that would leave
// the module half written sends nothing.
TEST(ConfigWrite, GroupWithoutASelectionMeansNothingIsSentAndTheWriteFails)
{
    { // RS-232 baud code 0C on a model whose list ends at 115200, while the
        // module runs a user-defined CAN rate that a lone timing write would zero
        sim::Profile p = Module("3.00");
        // RS-232 code 12 matches no entry on this model, so the combo has no selection (index -1).
        // The CAN rate is user-defined with stored timing values, which lets the test check they
        // survive the failed write.
        p.settings.rs232Baud = 12;
        p.settings.canBaud = 10;
        p.settings.bt1 = 0x06;
        p.settings.bt2 = 0x0E;
        p.settings.bt3 = 0x2E;
        Connected c(p);
        ASSERT_EQ(SelectedIndex(c.w().RS232BaudrateComboBox), -1);
        ASSERT_EQ(SelectedIndex(c.w().CANBaudrateComboBox), 10);
        c.w().SettingButton->click();
        EXPECT_TRUE(Lines(c.f.Sim).isEmpty());
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting Failed!!!"});
        // FBaudIndex, the stored bt1 and CAN baud all stay unchanged, which shows no group reached
        // the module.
        EXPECT_EQ(c.w().FBaudIndex, 11);
        EXPECT_EQ(c.f.Sim.Settings().bt1, 0x06);
        EXPECT_EQ(c.f.Sim.Settings().canBaud, 10);
    }
    { // CAN standard code 2
        sim::Profile p = Module("1.05");
        // Standard code 2 leaves the specification combo unselected, which is enough on its own to
        // fail the write.
        p.settings.canStandard = 2;
        Connected c(p);
        ASSERT_EQ(SelectedIndex(c.w().CANSpecificationComboBox), -1);
        c.w().SettingButton->click();
        EXPECT_TRUE(Lines(c.f.Sim).isEmpty());
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting Failed!!!"});
    }
    { // a reserved code that is no digit
        // The fixture is used directly instead of Connected so the reserved code can be set after
        // Connect has read the settings and before the logs are cleared. Otherwise the read would
        // overwrite the value.
        FormFixture f(MultiModelEdition(), Module("3.00"));
        f.Connect();
        f.Form->CANReservedCode = -48;
        f.Sim.ClearReceived();
        f.Msgs.Clear();
        f.Form->SettingButton->click();
        EXPECT_TRUE(Lines(f.Sim).isEmpty());
        EXPECT_EQ(f.Msgs.Texts(), QStringList{"Setting Failed!!!"});
    }
}

// The values are written, the page is changed after disconnecting, and then the connection is made
// again. The read replaces every field. The mask typed as "1ABCDEF" returns padded to "01ABCDEF",
// and the simulated module holds 0x01ABCDEF.
TEST(ConfigWrite, WrittenSettingsAreReadBackOnTheNextConnection)
{
    Connected c(Module("3.00"));
    TMainForm &w = c.w();
    Choose(w.CANSpecificationComboBox, 1);
    w.CanCodeEdit->setText("1FF");
    w.CanMaskEdit->setText("1ABCDEF");
    Choose(w.CANBaudrateComboBox, 5);
    Choose(w.RS232DataBitComboBox, 2);
    Choose(w.RS232ParityComboBox, 2);
    w.SettingButton->click();
    ASSERT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    w.DisconnectToolButtonClick();

    // Something else on the page before reconnecting; the read replaces it.
    Choose(w.CANSpecificationComboBox, 0);
    c.f.Connect();
    EXPECT_EQ(w.CANSpecificationComboBox->currentText(), "2.0B");
    EXPECT_EQ(w.CanCodeEdit->text(), "000001FF");
    EXPECT_EQ(w.CanMaskEdit->text(), "01ABCDEF");
    EXPECT_EQ(w.CANBaudrateComboBox->currentText(), "250K");
    EXPECT_EQ(w.RS232DataBitComboBox->currentText(), "7");
    EXPECT_EQ(w.RS232ParityComboBox->currentText(), "Even");
    EXPECT_EQ(c.f.Sim.Settings().acceptanceMask, 0x01ABCDEFu);
}

TEST(ConfigWrite, ButtonsPressedDuringAWriteDoNothingAndDisconnectStopsIt)
{
    Connected c(Module("3.00"));
    TMainForm &w = c.w();
    // A silent module with a 3000 ms response time keeps the write waiting after its first line,
    // which leaves room to click other buttons mid-write.
    sim::Profile silent = c.f.Sim.CurrentProfile();
    silent.silent = true;
    c.f.Sim.SetProfile(silent);
    w.ComPort.SetResponseTime(3000);
    // The callback is tied to the first received line. The expectations show that the clicks
    // inside it added no line and no message, and that the disconnect ended the wait.
    OnLines(c.f.Sim, 1, [&] {
        w.SettingButtonClick();
        w.DefaultButtonClick();
        w.Button1Click();
        w.Button2Click();
        c.f.Pump(30);
        w.DisconnectToolButtonClick();
    });
    // A click after disconnecting sends nothing, since only the RS-232 line from before is
    // expected.
    w.SettingButtonClick();
    EXPECT_EQ(Lines(c.f.Sim), QList<QByteArray>{kRs232Defaults});
    EXPECT_TRUE(c.f.Msgs.Texts().isEmpty()) << c.f.Msgs.Texts().join('|').toStdString();
    EXPECT_FALSE(w.FConnected);
    EXPECT_FALSE(w.ComPort.Opened());
}

TEST(ConfigWrite, DeviceLostDuringAWriteEndsTheConnectionWithOneReport)
{
    Connected c(Module("3.00"));
    TMainForm &w = c.w();
    sim::Profile silent = c.f.Sim.CurrentProfile();
    silent.silent = true;
    c.f.Sim.SetProfile(silent);
    w.ComPort.SetResponseTime(3000);
    // The module vanishes after the first line. The expectations require exactly one report, not
    // the generic failure text, and a dropped connection.
    OnLines(c.f.Sim, 1, [&] { c.f.Sim.Vanish(); });
    w.SettingButtonClick();
    ASSERT_EQ(c.f.Msgs.Texts().size(), 1) << c.f.Msgs.Texts().join('|').toStdString();
    EXPECT_NE(c.f.Msgs.Texts().first(), "Setting Failed!!!");
    EXPECT_FALSE(w.FConnected);
}

// The single-model edition sends no timing group and skips the baud-rate and firmware refusals
// that the multi-model edition applies.
TEST(ConfigWrite, SingleEditionWritesWithoutTimingOrRefusals)
{
    { // version-3 firmware, a model refused by the other edition at 1000K
        sim::Profile p = Module("3.00", "R-2416-GX");
        p.settings.canBaud = 8;
        Connected c(p, SingleModelEdition());
        c.w().SettingButton->click();
        // The GX at CAN index 8, refused by the other edition, goes through here with only RS-232
        // and the long CAN line.
        EXPECT_EQ(Lines(c.f.Sim),
                  (QList<QByteArray>{kRs232Defaults,
                                     ChecksummedLine("$P121080"
                                                     "00000000"
                                                     "00000000"
                                                     "00000001"
                                                     "000"
                                                     "0")}));
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
    }
    { // older firmware on the fast model: no firmware refusal, defaults at 115200
        sim::Profile p = Module("2.10", "R-2481");
        Connected c(p, SingleModelEdition());
        c.w().DefaultButton->click();
        EXPECT_EQ(Lines(c.f.Sim),
                  (QList<QByteArray>{kRs232Defaults,
                                     ChecksummedLine("$P121040"
                                                     "00000000"
                                                     "00000000"
                                                     "00000001"
                                                     "000"
                                                     "0")}));
        EXPECT_EQ(c.f.Msgs.Texts(), QStringList{"Setting OK!!!"});
        // In this edition the RS-232 combo holds twelve entries for the R-2481.
        EXPECT_EQ(c.w().RS232BaudrateComboBox->count(), 12);
    }
}
