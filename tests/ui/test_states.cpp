// The main window's start state, its three control states with their side
// effects, the close prompt and the settings command, in both programs.
#include "FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Both editions of the program; every test that loops over this array runs its checks once per
// edition, and SCOPED_TRACE labels each failure with the edition's caption.
const Edition *const kEditions[] = {&MultiModelEdition(), &SingleModelEdition()};

// Every input of both pages, as far as the edition has it.
std::vector<QWidget *> AllPageInputs(TMainForm &f)
{
    // The order of this list is the order in which EnabledNames reports names, so a test that
    // compares against a fixed QStringList depends on it.
    std::vector<QWidget *> w = {
        f.RS232BaudrateComboBox, f.RS232DataBitComboBox, f.RS232StopBitComboBox,
        f.RS232ParityComboBox, f.RS232ChecksumComboBox, f.RS232RespondComboBox,
        f.CANSpecificationComboBox, f.CANBaudrateComboBox, f.CanCodeEdit, f.CanMaskEdit,
        f.ChkBox_Pair, f.CANIDEdit, f.ChkBox_TxCANID, f.ChkBox_RespWCANID, f.EndCmdRB1,
        f.EndCmdRB2, f.EndCmdRB3, f.EndCmdRB4, f.EndCmdRB5, f.DefaultButton, f.SettingButton,
        f.ClockModeEdit, f.BT1Edit, f.BT2Edit, f.BT3Edit, f.BREdit1, f.CalculateBtn,
        f.ReceiveListBox, f.ClearBitBtn, f.SaveBitBtn, f.ReceiveBitBtn, f.IDEdit, f.ModeEdit,
        f.RTREdit, f.DLCEdit, f.CANCheckBox, f.SendEdit, f.AutoBitBtn, f.StopBitBtn,
        f.SendBitBtn, f.SetBitBtn, f.IntervalEdit};
    // The data byte edits come from DataEdits() rather than being named one by one, and are
    // appended after the fixed controls.
    for (TNumberEdit *d : f.DataEdits())
        w.push_back(d);
    // Null entries are removed here, so EnabledNames never dereferences a control that is null in
    // this edition.
    std::erase(w, nullptr);
    return w;
}

// Returns the objectName of each enabled widget, in input order. Comparing the result with an
// empty list checks that every input is disabled, and a failure prints the names of the inputs
// that are not.
QStringList EnabledNames(const std::vector<QWidget *> &widgets)
{
    QStringList names;
    for (QWidget *w : widgets)
        if (w->isEnabled())
            names << w->objectName();
    return names;
}

// The panel shows its whole text within its fixed width.
bool Fits(const QLabel *panel)
{
    // Compares the pixel width of the text in the label's own font with the content rectangle,
    // which excludes frame and margins; text 120 px wide in a 118 px content rectangle does not
    // fit.
    return panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width();
}

// Runs AllEditStatus in operation or pair-test mode; `inside` sees the state
// while the receive loop runs, then the connection is ended.
void RunOperationState(TMainForm &f, TModuleMode mode, const std::function<void()> &inside)
{
    // The flags are set directly, so AllEditStatus takes the operation branch without a real
    // connection exchange with a device.
    f.FConnected = true;
    f.FModuleMode = mode;
    bool ran = false;
    // The single-shot timer can fire only once control is inside the event loop that AllEditStatus
    // runs. Capturing by reference works because AllEditStatus returns only after the disconnect
    // in this callback ends that loop.
    QTimer::singleShot(20, &f, [&] {
        ran = true;
        inside();
        // Ending the connection is what lets the receive loop exit; without it AllEditStatus would
        // not return and the test would hang.
        f.DisconnectToolButtonClick();
    });
    f.AllEditStatus();
    // If ran is still false, AllEditStatus returned before the timer fired, so none of the checks
    // in `inside` ran.
    EXPECT_TRUE(ran) << "the receive loop returned before the connection ended";
}

} // namespace

TEST(StartState, EveryInputDisabledAndStatusBarNotConnected)
{
    for (const Edition *e : kEditions) {
        SCOPED_TRACE(e->Caption.toStdString());
        FormFixture fx(*e);
        TMainForm &f = *fx.Form;
        EXPECT_TRUE(f.ConnectToolButton->isEnabled());
        EXPECT_FALSE(f.DisconnectToolButton->isEnabled());
        // An empty result means that at start no input on either page is enabled, whatever the
        // edition.
        EXPECT_EQ(EnabledNames(AllPageInputs(f)), QStringList{});
        EXPECT_EQ(f.StatusPanels[0]->text(), "Not connected");
        EXPECT_EQ(f.StatusPanels[1]->text(), "");
        EXPECT_EQ(f.StatusPanels[2]->text(), "");
        // The fourth panel puts the edition's own prefix and suffix around the company name.
        EXPECT_EQ(f.StatusPanels[3]->text(), e->MakerNoticePrefix + "Veskora" + e->MakerNoticeSuffix);
        EXPECT_EQ(f.PageControl1->currentIndex(), e->StartPage);
        EXPECT_EQ(f.FModuleName, "R-2416");
        EXPECT_EQ(f.CompanyName, "Veskora");
        EXPECT_EQ(f.FUtilityVersion, e->UtilityVersion);
        EXPECT_EQ(f.FBaudIndex, 11);
        EXPECT_EQ(f.FModuleMode, mmNone);
        EXPECT_FALSE(f.FConnected || f.FChecksumOn || f.FConnectRequested || f.FDisplayReceived);
        EXPECT_EQ(f.ComPort.Baud(), 115200);
        EXPECT_FALSE(f.ComPort.Opened());
        EXPECT_FALSE(f.Timer2->isActive());
        // The menu items are expected to be enabled even though the Disconnect tool button is not.
        EXPECT_TRUE(f.Connect1->isEnabled() && f.Disconnect1->isEnabled());
        EXPECT_TRUE(fx.Msgs.Boxes.isEmpty());
    }
}

// Major 1 turns on the checksum and respond lists but not pair; majors 2 and 3 do the reverse. The
// case for 3 shows that the rule covers every major from 2 upward, not only 2.
TEST(ConfigurationState, FirmwareMajorDecidesPairAndRs232Options)
{
    struct Case {
        int major;
        bool checksumListsEnabled;
        bool pairEnabled;
    } const cases[] = {{1, true, false}, {2, false, true}, {3, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.major);
        FormFixture fx;
        TMainForm &f = *fx.Form;
        f.FConnected = true;
        f.FModuleMode = mmConfiguration;
        f.FFirmwareMajor = c.major;
        // Builds strings such as "2.05", which the third panel must show as "Ver: 2.05".
        f.FFirmwareVersion = QString::number(c.major) + ".05";
        // The CAN check box is checked beforehand so that the test can see the configuration state
        // uncheck it.
        f.CANCheckBox->setEnabled(true);
        f.CANCheckBox->setChecked(true);
        f.AllEditStatus();

        EXPECT_FALSE(f.ConnectToolButton->isEnabled());
        EXPECT_TRUE(f.DisconnectToolButton->isEnabled());
        for (QWidget *w : std::initializer_list<QWidget *>{
                 f.RS232BaudrateComboBox, f.RS232DataBitComboBox, f.RS232StopBitComboBox,
                 f.RS232ParityComboBox, f.CANSpecificationComboBox, f.CANBaudrateComboBox,
                 f.CanCodeEdit, f.CanMaskEdit, f.DefaultButton, f.SettingButton})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(f.RS232ChecksumComboBox->isEnabled(), c.checksumListsEnabled);
        EXPECT_EQ(f.RS232RespondComboBox->isEnabled(), c.checksumListsEnabled);
        EXPECT_EQ(f.ChkBox_Pair->isEnabled(), c.pairEnabled);
        EXPECT_FALSE(f.CANCheckBox->isChecked());
        // None of the Test page controls may be on while the module is in configuration mode.
        EXPECT_EQ(EnabledNames({f.ReceiveListBox, f.ClearBitBtn, f.SaveBitBtn, f.ReceiveBitBtn,
                                f.IntervalEdit, f.CANCheckBox, f.SendEdit, f.D1Edit}),
                  QStringList{});
        EXPECT_EQ(f.StatusPanels[0]->text(), "Connected to COM1");
        EXPECT_EQ(f.StatusPanels[1]->text(), "Configuration Mode");
        EXPECT_EQ(f.StatusPanels[2]->text(), "Ver: " + f.FFirmwareVersion);
        // Every status panel, including the version panel, must show its whole text.
        for (const QLabel *panel : f.StatusPanels)
            EXPECT_TRUE(Fits(panel)) << panel->text().toStdString();
        f.FConnected = false;
    }
}

// Two editions times two modes gives four runs, each with a fresh fixture.
TEST(OperationState, ResetsTheTestPageAndRunsTheLoop)
{
    struct Case {
        TModuleMode mode;
        const char *panel;
    } const cases[] = {{mmOperation, "Operation Mode"}, {mmPairTest, "PairConnTest Mode"}};
    for (const Edition *e : kEditions)
        for (const Case &c : cases) {
            SCOPED_TRACE(e->Caption.toStdString() + " " + c.panel);
            FormFixture fx(*e);
            TMainForm &f = *fx.Form;
            // A page left in use: message fields on, auto-send running at another interval.
            f.CANCheckBox->setEnabled(true);
            f.CANCheckBox->setChecked(true);
            // An interval of 123 differs from the default, so the test can see the operation state
            // stop the timer and reset it to 500.
            f.IntervalEdit->setText("123");
            f.Timer2->setInterval(123);
            f.Timer2->start();
            f.FFirmwareVersion = "3.00";

            // The checks run inside the loop because, once RunOperationState returns, the
            // connection has already ended and the page is in its disconnected state.
            RunOperationState(f, c.mode, [&] {
                EXPECT_EQ(f.StatusPanels[1]->text(), c.panel);
                EXPECT_TRUE(Fits(f.StatusPanels[1]));
                EXPECT_EQ(f.StatusPanels[2]->text(), "Ver: 3.00");
                EXPECT_FALSE(f.Timer2->isActive());
                EXPECT_EQ(f.Timer2->interval(), 500);
                EXPECT_FALSE(f.CANCheckBox->isChecked());
                // Exactly these nine inputs are on. The message fields, Set and Stop stay off
                // because CAN is unchecked and auto-send is not running.
                EXPECT_EQ(EnabledNames(AllPageInputs(f)),
                          (QStringList{"ReceiveListBox", "ClearBitBtn", "SaveBitBtn", "ReceiveBitBtn",
                                       "CANCheckBox", "SendEdit", "AutoBitBtn", "SendBitBtn",
                                       "IntervalEdit"}));
                EXPECT_EQ(f.ReceiveBitBtn->text(), "Stop");
                EXPECT_TRUE(f.FDisplayReceived);
                // The ID field is reset to three zeros and accepts at most three typed characters.
                EXPECT_EQ(f.IDEdit->text(), "000");
                EXPECT_EQ(f.IDEdit->MaxTypedLength(), 3);
                EXPECT_EQ(f.ModeEdit->text(), "0");
                EXPECT_EQ(f.RTREdit->text(), "0");
                EXPECT_EQ(f.DLCEdit->text(), "8");
                for (TNumberEdit *d : f.DataEdits())
                    EXPECT_EQ(d->text(), "00");
                EXPECT_EQ(f.IntervalEdit->text(), "500");
                EXPECT_FALSE(f.SetBitBtn->isEnabled()) << "rewriting the interval must not leave Set on";
            });
            // The disconnect inside the loop leaves the form not connected after AllEditStatus
            // returns.
            EXPECT_FALSE(f.FConnected);
            EXPECT_EQ(f.StatusPanels[0]->text(), "Not connected");
        }
}

TEST(NotConnectedState, DisconnectClearsPairFirmwareAndChecksum)
{
    FormFixture fx;
    TMainForm &f = *fx.Form;
    f.FConnected = true;
    f.FModuleMode = mmConfiguration;
    // Major 2 enables the pair check box, so the test can check it before disconnecting.
    f.FFirmwareMajor = 2;
    f.FFirmwareVersion = "2.10";
    f.FChecksumOn = true;
    f.AllEditStatus();
    f.ChkBox_Pair->setChecked(true);
    // Major 2 has already turned the checksum list off, so the later check shows that disconnect
    // keeps it off, not that it turns it off.
    ASSERT_FALSE(f.RS232ChecksumComboBox->isEnabled());

    f.DisconnectToolButtonClick();

    EXPECT_FALSE(f.ChkBox_Pair->isChecked());
    EXPECT_FALSE(f.ChkBox_Pair->isEnabled());
    EXPECT_FALSE(f.RS232ChecksumComboBox->isEnabled());
    EXPECT_FALSE(f.RS232RespondComboBox->isEnabled());
    EXPECT_EQ(f.FFirmwareVersion, "");
    EXPECT_EQ(f.FFirmwareMajor, 0);
    EXPECT_FALSE(f.FChecksumOn);
    EXPECT_EQ(f.FModuleMode, mmNone);
    EXPECT_EQ(f.StatusPanels[0]->text(), "Not connected");
    EXPECT_EQ(f.StatusPanels[1]->text(), "");
    EXPECT_EQ(f.StatusPanels[2]->text(), "");
    EXPECT_TRUE(f.ConnectToolButton->isEnabled());
}

TEST(ClosePrompt, NoKeepsTheWindowYesClosesThePortFirst)
{
    for (const Edition *e : kEditions) {
        SCOPED_TRACE(e->Caption.toStdString());
        FormFixture fx(*e);
        TMainForm &f = *fx.Form;
        // The port is really opened, so the test can see that closing shuts it.
        ASSERT_TRUE(f.ComPort.Open());
        f.FConnected = true;
        f.FModuleMode = mmConfiguration;

        // The queued answer is used by the next prompt; No must leave the window, the port and the
        // connection as they are.
        fx.Msgs.Answers = {MsgAnswer::No};
        f.QuitToolButtonClick();
        ASSERT_EQ(fx.Msgs.Boxes.size(), 1);
        EXPECT_EQ(fx.Msgs.Boxes[0].text, e->ClosePrompt);
        EXPECT_EQ(fx.Msgs.Boxes[0].title, e->Caption);
        EXPECT_EQ(fx.Msgs.Boxes[0].icon, MsgIcon::Question);
        EXPECT_EQ(fx.Msgs.Boxes[0].buttons, MsgButtons::YesNo);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.ComPort.Opened());
        EXPECT_TRUE(f.FConnected);

        fx.Msgs.Answers = {MsgAnswer::Yes};
        f.close(); // the close box asks the same
        // The count is cumulative: one box from the first attempt and one from this close.
        EXPECT_EQ(fx.Msgs.Boxes.size(), 2);
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(f.ComPort.Opened());
        EXPECT_FALSE(f.FConnected);
        // Closing() reports that the form went through its close path after the Yes answer.
        EXPECT_TRUE(f.Closing());
    }
}

TEST(ClosePrompt, YesWhileTheReceiveLoopRunsEndsTheLoop)
{
    FormFixture fx;
    TMainForm &f = *fx.Form;
    ASSERT_TRUE(f.ComPort.Open());
    f.FConnected = true;
    f.FModuleMode = mmOperation;
    // The close fires from inside the receive loop that AllEditStatus runs, so closing has to end
    // that loop for AllEditStatus to return.
    QTimer::singleShot(20, &f, [&] { f.close(); });
    f.AllEditStatus(); // returns once the close has ended the connection
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.ComPort.Opened());
    EXPECT_EQ(f.StatusPanels[0]->text(), "Not connected");
}

TEST(SettingsCommand, WhileConnectedAsksFirst)
{
    FormFixture fx;
    TMainForm &f = *fx.Form;
    ASSERT_TRUE(f.ComPort.Open());
    f.FConnected = true;
    f.FModuleMode = mmConfiguration;

    // Cancel must leave the connection open and open no settings dialog.
    fx.Msgs.Answers = {MsgAnswer::Cancel};
    f.SettingToolButtonClick(); // no dialog: the test would hang on it otherwise
    ASSERT_EQ(fx.Msgs.Boxes.size(), 1);
    EXPECT_EQ(fx.Msgs.Boxes[0].title, "Confirm");
    EXPECT_EQ(fx.Msgs.Boxes[0].text,
              "Could not change settings while a connection is active.\r\nClose the connection and continue ?");
    EXPECT_EQ(fx.Msgs.Boxes[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(f.FConnected);

    // Ok ends the connection; the settings dialog that follows is answered with ok through
    // AnswerNextDialog.
    fx.Msgs.Answers = {MsgAnswer::Ok};
    DialogAnswer answer;
    answer.ok = true;
    fx.AnswerNextDialog(answer);
    f.SettingToolButtonClick();
    EXPECT_FALSE(f.FConnected);
    EXPECT_FALSE(f.ComPort.Opened()) << "the settings command never connects";
    // The connect request is recorded even though the port stays closed.
    EXPECT_TRUE(f.FConnectRequested);
}
