// The Settings page's option rules (identifier widths, pair connection,
// fixed Tx CAN ID, end of command), the user-defined bit timing, and the
// hidden diagnostic buttons.
#include "MainUnit.h"
#include "WidgetState.h"

#include "ComboIndex.h"
#include "Framing.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <initializer_list>

namespace {

constexpr int kDiagnosticReplyShown = 41;

} // namespace

void TMainForm::SetTimingGroupEnabled(bool enabled)
{
    SetEnabled({ClockModeEdit, BT1Edit, BT2Edit, BT3Edit, BREdit1, CalculateBtn}, enabled);
}

void TMainForm::SetEndOfCommandGroupEnabled(bool enabled)
{
    SetEnabled({EndCmdRB1, EndCmdRB2, EndCmdRB3, EndCmdRB4, EndCmdRB5, GroupBox2, Label31, Label33},
               enabled);
}

void TMainForm::SetPairOptionsEnabled(bool enabled)
{
    SetEnabled({ChkBox_TxCANID, ChkBox_RespWCANID}, enabled);
    SetEndOfCommandGroupEnabled(enabled);
}

void TMainForm::ShowPresetTiming()
{
    if (!ClockModeEdit)
        return; // no user-defined timing in this edition
    const protocol::SettingsPage preset; // the texts of a preset CAN rate
    ClockModeEdit->setText(preset.clockModeText);
    BT1Edit->setText(preset.bt1Text);
    BT2Edit->setText(preset.bt2Text);
    BT3Edit->setText(preset.bt3Text);
    BREdit1->setText(preset.rateText);
    SetTimingGroupEnabled(false);
}

void TMainForm::CANSpecificationComboBoxChange()
{
    protocol::SettingsPage page = PageFromControls();
    protocol::ApplyStandardRule(page);
    ShowIdentifierFields(page);
}

void TMainForm::CANBaudrateComboBoxChange()
{
    if (!ClockModeEdit || !protocol::UsesTimingGroup(CurrentModule()))
        return;
    if (SelectedIndex(CANBaudrateComboBox) == protocol::kCanBaudUserDefined) {
        SetTimingGroupEnabled(true);
        return;
    }
    ShowPresetTiming();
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
    if (ChkBox_Pair->isChecked()) {
        SetEnabled({CANIDEdit, ChkBox_TxCANID}, true);
        ChkBox_RespWCANID->setEnabled(EndOfCommandCode != 0);
        SetEndOfCommandGroupEnabled(true);
        // With pair connection the module uses neither line checksums nor
        // error responses.
        SelectIndex(RS232ChecksumComboBox, 0);
        SelectIndex(RS232RespondComboBox, 0);
        SetEnabled({RS232ChecksumComboBox, RS232RespondComboBox}, false);
        return;
    }
    CANIDEdit->setEnabled(false);
    SetPairOptionsEnabled(false);
    if (FConnected)
        SetEnabled({RS232ChecksumComboBox, RS232RespondComboBox}, true);
}

void TMainForm::ChkBox_TxCANIDClick()
{
    if (ChkBox_TxCANID->isChecked()) {
        CANIDEdit->setEnabled(true);
        return;
    }
    const bool standard20A = protocol::IsStandard20A(SelectedIndex(CANSpecificationComboBox));
    CANIDEdit->setText(protocol::IdentifierText(CANIDEdit->Value(), standard20A));
    CANIDEdit->setEnabled(false);
}

void TMainForm::EndCmdRB1Click()
{
    // "None": the module needs the fixed Tx CAN ID and cannot answer with it.
    EndOfCommandCode = protocol::kEndOfCommandNone;
    EndCmdRB1->setChecked(true);
    ChkBox_TxCANID->setChecked(true);
    ChkBox_TxCANID->setVisible(false);
    ChkBox_RespWCANID->setChecked(false);
    ChkBox_RespWCANID->setEnabled(false);
    if (!ChkBox_Pair->isChecked())
        CANIDEdit->setEnabled(false);
}

namespace {

void ApplyEndOfCommand(int &code, int value, QRadioButton *own, QCheckBox *txCanId,
                       QCheckBox *respWithCanId)
{
    code = value;
    own->setChecked(true);
    txCanId->setVisible(true);
    respWithCanId->setEnabled(true);
}

} // namespace

void TMainForm::EndCmdRB2Click()
{
    ApplyEndOfCommand(EndOfCommandCode, 1, EndCmdRB2, ChkBox_TxCANID, ChkBox_RespWCANID);
}

void TMainForm::EndCmdRB3Click()
{
    ApplyEndOfCommand(EndOfCommandCode, 2, EndCmdRB3, ChkBox_TxCANID, ChkBox_RespWCANID);
}

void TMainForm::EndCmdRB4Click()
{
    ApplyEndOfCommand(EndOfCommandCode, 3, EndCmdRB4, ChkBox_TxCANID, ChkBox_RespWCANID);
}

void TMainForm::EndCmdRB5Click()
{
    ApplyEndOfCommand(EndOfCommandCode, 4, EndCmdRB5, ChkBox_TxCANID, ChkBox_RespWCANID);
}

void TMainForm::SendDiagnosticLine(const QByteArray &text)
{
    ReceiveListBox->setEnabled(true);
    if (!Exchange(protocol::WithChecksumLine(text), true) || !FLastWriteComplete)
        return;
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
    Edit2->clear();
    SendDiagnosticLine(QByteArrayLiteral("SM1"));
}
