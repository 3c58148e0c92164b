// Reading the module's settings into the Settings page: the RS-232 group,
// the CAN group with its pair part, and the user-defined timing group. The
// decisions are the shared rules of ModelRules.h; this file puts their
// results into the controls in the window's order (checking a box runs its
// handler, which the read then applies once more itself).
#include "MainUnit.h"

#include "ComboIndex.h"
#include "HexText.h"
#include "MessageService.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>

protocol::ModuleIdentity TMainForm::CurrentModule() const
{
    protocol::ModuleIdentity module;
    module.model = FModuleName;
    module.firmwareVersion = FFirmwareVersion;
    module.firmwareMajor = FFirmwareMajor;
    module.multiModel = FEdition.MultiModel;
    module.userDefinedTiming = FEdition.HasUserDefinedTiming;
    return module;
}

protocol::SettingsPage TMainForm::PageFromControls() const
{
    protocol::SettingsPage page;
    page.rs232Baud = SelectedIndex(RS232BaudrateComboBox);
    page.dataBit = SelectedIndex(RS232DataBitComboBox);
    page.stopBit = SelectedIndex(RS232StopBitComboBox);
    page.parity = SelectedIndex(RS232ParityComboBox);
    page.checksum = SelectedIndex(RS232ChecksumComboBox);
    page.errorResponse = SelectedIndex(RS232RespondComboBox);
    page.standard = SelectedIndex(CANSpecificationComboBox);
    page.canBaud = SelectedIndex(CANBaudrateComboBox);
    page.reserved = CANReservedCode;
    page.acceptanceCodeText = CanCodeEdit->text();
    page.acceptanceMaskText = CanMaskEdit->text();
    page.txCanIdText = CANIDEdit->text();
    page.acceptanceCode = CanCodeEdit->Value();
    page.acceptanceMask = CanMaskEdit->Value();
    page.txCanId = CANIDEdit->Value();
    page.pair = ChkBox_Pair->isChecked();
    page.fixedTxCanId = ChkBox_TxCANID->isChecked();
    page.responseWithCanId = ChkBox_RespWCANID->isChecked();
    page.endOfCommand = EndOfCommandCode;
    if (ClockModeEdit) { // the edition has the user-defined timing group
        page.clockModeText = ClockModeEdit->text();
        page.bt1Text = BT1Edit->text();
        page.bt2Text = BT2Edit->text();
        page.bt3Text = BT3Edit->text();
        page.rateText = BREdit1->text();
        page.timingEnabled = ClockModeEdit->isEnabled();
    }
    return page;
}

void TMainForm::GetModuleSettings()
{
    if (!ReadRs232Group() || !ReadCanGroup())
        return;
    if (protocol::UsesTimingGroup(CurrentModule()) && !ReadTimingGroup())
        return; // without a timing reply the standard rule is not applied
    CANSpecificationComboBoxChange();
}

bool TMainForm::ReadRs232Group()
{
    if (!Exchange(protocol::kQueryRs232))
        return false;
    if (LastResponse.isEmpty()) {
        ShowError(protocol::kNoRs232ReplyText);
        return false;
    }
    const protocol::Rs232Codes rs = protocol::ParseRs232Reply(LastResponse);
    RS232BaudCode = rs.baud;
    DataBitCode = rs.dataBit;
    StopBitCode = rs.stopBit;
    ParityCode = rs.parity;
    ChecksumCode = rs.checksum;
    ErrorResponseCode = rs.errorResponse;
    // A code outside a list selects nothing (SelectIndex).
    SelectIndex(RS232BaudrateComboBox, RS232BaudCode);
    SelectIndex(RS232DataBitComboBox, DataBitCode);
    SelectIndex(RS232StopBitComboBox, StopBitCode);
    SelectIndex(RS232ParityComboBox, ParityCode);
    SelectIndex(RS232ChecksumComboBox, ChecksumCode);
    SelectIndex(RS232RespondComboBox, ErrorResponseCode);
    return true;
}

bool TMainForm::ReadCanGroup()
{
    using namespace protocol;
    if (!Exchange(kQueryCan))
        return false;
    if (LastResponse.isEmpty()) {
        ShowError(protocol::kNoCanReplyText);
        return false;
    }
    const CanCodes can = ParseCanCodes(LastResponse);
    CANSpecCode = can.standard;
    CANBaudCode = can.baud;
    CANReservedCode = can.reserved;
    SelectIndex(CANSpecificationComboBox, CANSpecCode);
    // The layout follows the standard as the list shows it (none: 2.0B).
    const bool standard20A = IsStandard20A(SelectedIndex(CANSpecificationComboBox));
    const CanFields fields = ParseCanFields(LastResponse, standard20A, UsesLongCanForm(CurrentModule()));
    AcceptanceCodeText = QString::fromLatin1(fields.acceptanceCode);
    AcceptanceMaskText = QString::fromLatin1(fields.acceptanceMask);
    if (fields.hasPairPart)
        TxCANIDText = QString::fromLatin1(fields.txCanId);
    SelectIndex(CANBaudrateComboBox, CANBaudCode);

    // The module's texts are placed whatever maximum an earlier read or
    // change of the CAN standard left; the standard rule sets them again.
    for (TNumberEdit *field : {CanCodeEdit, CanMaskEdit, CANIDEdit})
        field->SetMaxValue(0);
    CanCodeEdit->setText(AcceptanceCodeText);
    CanMaskEdit->setText(AcceptanceMaskText);
    CANIDEdit->setText(TxCANIDText);

    if (fields.hasPairPart)
        PlaceCanPairPart(fields.pairFlag, fields.txCanIdFlag, fields.respWithCanIdFlag,
                         fields.endOfCommand);
    return true;
}

void TMainForm::PlaceCanPairPart(const QByteArray &pairFlag, const QByteArray &txCanIdFlag,
                                 const QByteArray &respWithCanIdFlag, int endOfCommand)
{
    PairFlag = QString::fromLatin1(pairFlag);
    TxCANIDFlag = QString::fromLatin1(txCanIdFlag);
    RespWCANIDFlag = QString::fromLatin1(respWithCanIdFlag);
    if (!protocol::FlagIsOn(pairFlag)) {
        ChkBox_Pair->setChecked(false);
        ChkBox_PairClick();
        return;
    }
    ChkBox_Pair->setChecked(true);
    ChkBox_PairClick();
    ChkBox_TxCANID->setChecked(protocol::FlagIsOn(txCanIdFlag));
    ChkBox_TxCANIDClick();
    ChkBox_RespWCANID->setChecked(protocol::FlagIsOn(respWithCanIdFlag));
    ApplyEndOfCommandRule(endOfCommand);
}

void TMainForm::ApplyEndOfCommandRule(int code)
{
    using Rule = void (TMainForm::*)();
    static constexpr Rule kRules[protocol::kEndOfCommandCodes] = {
        &TMainForm::EndCmdRB1Click, &TMainForm::EndCmdRB2Click, &TMainForm::EndCmdRB3Click,
        &TMainForm::EndCmdRB4Click, &TMainForm::EndCmdRB5Click};
    if (code >= 0 && code < protocol::kEndOfCommandCodes)
        (this->*kRules[code])(); // an unknown code changes no choice
}

bool TMainForm::ReadTimingGroup()
{
    using namespace protocol;
    if (SelectedIndex(CANBaudrateComboBox) != kCanBaudUserDefined) {
        ShowPresetTiming();
        return true;
    }
    if (!Exchange(kQueryTiming))
        return false;
    if (LastResponse.isEmpty()) {
        ShowError(protocol::kNoTimingReplyText);
        return false;
    }
    const BitTimingCodes timing = ParseTimingReply(LastResponse); // throws on a non-hex digit
    ClockModeCode = timing.clockMode;
    BitTiming1 = timing.bt1;
    BitTiming2 = timing.bt2;
    BitTiming3 = timing.bt3;
    ClockModeEdit->setText(IntToHex(ClockModeCode, 1));
    BT1Edit->setText(IntToHex(BitTiming1, 2));
    BT2Edit->setText(IntToHex(BitTiming2, 2));
    BT3Edit->setText(IntToHex(BitTiming3, 2));
    SetTimingGroupEnabled(true);
    CalculateBtnClick();
    return true;
}
