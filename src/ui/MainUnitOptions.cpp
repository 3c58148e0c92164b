// The Settings page's option rules (identifier widths, pair connection,
// fixed Tx CAN ID, end of command), the user-defined bit timing, and the
// hidden diagnostic buttons.
#include "MainUnit.h"
#include "WidgetState.h"

#include "ComboIndex.h"
#include "Framing.h"
#include "Settings.h"
#include "SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <initializer_list>

namespace {

// Limits the diagnostic reply shown in Edit2 to at most this many bytes, counted before any NUL
// cut.
constexpr int kDiagnosticReplyShown = 41;

} // namespace

// Enables or disables the clock mode, the three bit timing registers, the rate field and the
// Calculate button as one group.
void TMainForm::SetTimingGroupEnabled(bool enabled)
{
    SetEnabled({ClockModeEdit, BT1Edit, BT2Edit, BT3Edit, BREdit1, CalculateBtn}, enabled);
}

void TMainForm::SetEndOfCommandGroupEnabled(bool enabled)
{
    SetEnabled({EndCmdRB1, EndCmdRB2, EndCmdRB3, EndCmdRB4, EndCmdRB5, GroupBox2, Label31, Label33},
               enabled);
}

// Toggles the two CAN ID check boxes and the whole end-of-command group together.
void TMainForm::SetPairOptionsEnabled(bool enabled)
{
    SetEnabled({ChkBox_TxCANID, ChkBox_RespWCANID}, enabled);
    SetEndOfCommandGroupEnabled(enabled);
}

// The rule works on a page copy read from the controls, and only the identifier fields are written
// back from it.
void TMainForm::CANSpecificationComboBoxChange()
{
    protocol::SettingsPage page = PageFromControls();
    protocol::ApplyStandardRule(page);
    ShowIdentifierFields(page);
}

void TMainForm::CANBaudrateComboBoxChange()
{
    // Returns early without a clock mode edit or for a module whose settings have no timing group.
    if (!ClockModeEdit || !protocol::UsesTimingGroup(CurrentModule()))
        return;
    // A user-defined rate only unlocks the group. Any preset rate resets the register fields from
    // the page and shows them.
    if (SelectedIndex(CANBaudrateComboBox) == protocol::kCanBaudUserDefined) {
        SetTimingGroupEnabled(true); // the texts stay; nothing is calculated
        return;
    }
    protocol::SettingsPage page = PageFromControls();
    protocol::ResetTimingFields(page);
    ShowTimingGroup(page);
}

void TMainForm::CalculateBtnClick()
{
    if (!BREdit1)
        return;
    // An empty register ends the calculation with its conversion failure.
    BREdit1->setText(protocol::CalculatedRateText(PageFromControls(), QLocale()));
}

void TMainForm::ChkBox_PairClick()
{
    // Checking Pair unlocks the CAN ID edit and end-of-command choices, then fixes checksum and
    // error response to the pair rule's values and locks those two combo boxes.
    if (ChkBox_Pair->isChecked()) {
        SetEnabled({CANIDEdit, ChkBox_TxCANID}, true);
        // Response with CAN ID stays disabled while the stored end-of-command code is zero.
        ChkBox_RespWCANID->setEnabled(EndOfCommandCode != 0);
        SetEndOfCommandGroupEnabled(true);
        protocol::SettingsPage page = PageFromControls();
        protocol::ApplyPairRule(page);
        SelectIndex(RS232ChecksumComboBox, page.checksum);
        SelectIndex(RS232RespondComboBox, page.errorResponse);
        SetEnabled({RS232ChecksumComboBox, RS232RespondComboBox}, false);
        return;
    }
    CANIDEdit->setEnabled(false);
    SetPairOptionsEnabled(false);
    // When Pair is unchecked, the two combo boxes unlock again only while connected.
    if (FConnected)
        SetEnabled({RS232ChecksumComboBox, RS232RespondComboBox}, true);
}

void TMainForm::ChkBox_TxCANIDClick()
{
    if (ChkBox_TxCANID->isChecked()) {
        CANIDEdit->setEnabled(true);
        return;
    }
    // Unchecking replaces the edit's text with the fixed Tx CAN ID from the rule and locks it.
    protocol::SettingsPage page = PageFromControls();
    protocol::ApplyFixedTxCanIdRule(page);
    CANIDEdit->setText(page.txCanIdText);
    CANIDEdit->setEnabled(false);
}

void TMainForm::EndCmdRB1Click()
{
    // "None": the module needs the fixed Tx CAN ID and cannot answer with it.
    protocol::SettingsPage page = PageFromControls();
    protocol::ApplyEndOfCommandRule(page, protocol::kEndOfCommandNone);
    // The code is stored for later, so that checking Pair can decide whether response with CAN ID
    // is allowed.
    EndOfCommandCode = page.endOfCommand;
    EndCmdRB1->setChecked(true);
    ChkBox_TxCANID->setChecked(page.fixedTxCanId);
    ChkBox_TxCANID->setVisible(false);
    ChkBox_RespWCANID->setChecked(page.responseWithCanId);
    ChkBox_RespWCANID->setEnabled(false);
    // With Pair checked, the CAN ID edit keeps its current enabled state.
    if (!ChkBox_Pair->isChecked())
        CANIDEdit->setEnabled(false);
}

// Codes 1 to 4 come from EndCmdRB2 to EndCmdRB5.
void TMainForm::ShowEndOfCommandChoice(int code, QRadioButton *own)
{
    // The other choices leave both check boxes as they are and let the user
    // switch the fixed Tx CAN ID off and the response with CAN ID on.
    protocol::SettingsPage page = PageFromControls();
    protocol::ApplyEndOfCommandRule(page, code);
    EndOfCommandCode = page.endOfCommand;
    own->setChecked(true);
    ChkBox_TxCANID->setVisible(true);
    ChkBox_RespWCANID->setEnabled(true);
}

void TMainForm::EndCmdRB2Click()
{
    ShowEndOfCommandChoice(1, EndCmdRB2);
}

void TMainForm::EndCmdRB3Click()
{
    ShowEndOfCommandChoice(2, EndCmdRB3);
}

void TMainForm::EndCmdRB4Click()
{
    ShowEndOfCommandChoice(3, EndCmdRB4);
}

void TMainForm::EndCmdRB5Click()
{
    ShowEndOfCommandChoice(4, EndCmdRB5);
}

void TMainForm::SendDiagnosticLine(const QByteArray &text)
{
    ReceiveListBox->setEnabled(true);
    // A line is shown only after a successful exchange whose write completed. Otherwise Edit2 is
    // left as it was.
    if (!Exchange(protocol::WithChecksumLine(text), true) || !FLastWriteComplete)
        return;
    // The reply is cut to the limit and then at the first NUL. For example, "ABC\0XYZ" shows as
    // "ABC".
    QByteArray shown = LastResponse.left(kDiagnosticReplyShown);
    const qsizetype nul = shown.indexOf('\0');
    if (nul >= 0)
        shown.truncate(nul);
    Edit2->setText(QString::fromLatin1(shown));
}

void TMainForm::Button1Click()
{
    if (!Edit2 || ExchangeBusy())
        return;
    SendDiagnosticLine(QByteArrayLiteral("#PM"));
}

void TMainForm::Button2Click()
{
    if (!Edit2 || ExchangeBusy())
        return;
    // Clearing first means a failed exchange leaves Edit2 empty, while Button1 keeps the previous
    // text.
    Edit2->clear();
    SendDiagnosticLine(QByteArrayLiteral("SM1"));
}
