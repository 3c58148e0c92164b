// Reading the module's settings into the Settings page: the RS-232 group,
// the CAN group with its pair part, and the user-defined timing group. The
// read's steps are the shared ones of PageRead.h; after each reply this
// file shows the page they return in the controls, in the window's order
// (checking a box runs its handler, which the read then runs once more
// itself).
#include "MainUnit.h"

#include "ComboIndex.h"
#include "MessageService.h"
#include "PageRead.h"
#include "Settings.h"
#include "SettingsMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

#include <utility>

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

protocol::SettingsPage TMainForm::PageToRead() const
{
    protocol::SettingsPage page = PageFromControls();
    page.txCanIdText = TxCANIDText; // the Tx CAN ID as last read, whatever the field shows
    return page;
}

bool TMainForm::QuerySettingsGroup(const QByteArray &query, const QString &noReplyText)
{
    if (!Exchange(query))
        return false;
    if (LastResponse.isEmpty()) {
        ShowError(noReplyText);
        return false;
    }
    return true;
}

void TMainForm::GetModuleSettings()
{
    using namespace protocol;
    const ModuleIdentity module = CurrentModule();
    if (!QuerySettingsGroup(kQueryRs232, kNoRs232ReplyText))
        return;
    ShowRs232Selections(PageWithRs232Reply(PageFromControls(), module, LastResponse));

    // Each step starts from what the controls show then: handlers may have
    // run while the reply was awaited.
    if (!QuerySettingsGroup(kQueryCan, kNoCanReplyText))
        return;
    SettingsPage page = PageWithCanReply(PageToRead(), module, LastResponse);
    const CanFields read = CanFieldsAsRead(page, LastResponse, module);
    AcceptanceCodeText = QString::fromLatin1(read.acceptanceCode);
    AcceptanceMaskText = QString::fromLatin1(read.acceptanceMask);
    if (read.hasPairPart)
        TxCANIDText = QString::fromLatin1(read.txCanId);
    ShowCanGroup(page, read.hasPairPart);

    if (ReadsTimingGroup(page, module)) {
        if (!QuerySettingsGroup(kQueryTiming, kNoTimingReplyText))
            return;                                                              // without a timing reply the standard rule is not applied
        page = PageWithTimingReply(PageFromControls(), LastResponse, QLocale()); // throws
    }
    if (UsesTimingGroup(module))
        ShowTimingGroup(page);
    ShowIdentifierFields(page);
}

void TMainForm::ShowRs232Selections(const protocol::SettingsPage &page)
{
    // A code outside a list selects nothing (SelectIndex).
    SelectIndex(RS232BaudrateComboBox, page.rs232Baud);
    SelectIndex(RS232DataBitComboBox, page.dataBit);
    SelectIndex(RS232StopBitComboBox, page.stopBit);
    SelectIndex(RS232ParityComboBox, page.parity);
    SelectIndex(RS232ChecksumComboBox, page.checksum);
    SelectIndex(RS232RespondComboBox, page.errorResponse);
}

void TMainForm::ShowCanGroup(const protocol::SettingsPage &page, bool withPairPart)
{
    SelectIndex(CANSpecificationComboBox, page.standard);
    SelectIndex(CANBaudrateComboBox, page.canBaud);
    CANReservedCode = page.reserved;
    // The module's texts are placed whatever maximum an earlier read or
    // change of the CAN standard left; ShowIdentifierFields sets it again.
    for (TNumberEdit *field : {CanCodeEdit, CanMaskEdit, CANIDEdit})
        field->SetMaxValue(0);
    CanCodeEdit->setText(page.acceptanceCodeText);
    CanMaskEdit->setText(page.acceptanceMaskText);
    CANIDEdit->setText(page.txCanIdText);
    if (withPairPart)
        ShowPairPart(page);
}

void TMainForm::ShowPairPart(const protocol::SettingsPage &page)
{
    ChkBox_Pair->setChecked(page.pair);
    ChkBox_PairClick();
    if (!page.pair)
        return; // the module's other pair options are not read then
    ChkBox_TxCANID->setChecked(page.fixedTxCanId);
    ChkBox_TxCANIDClick();
    ChkBox_RespWCANID->setChecked(page.responseWithCanId);
    ShowEndOfCommand(page);
}

void TMainForm::ShowEndOfCommand(const protocol::SettingsPage &page)
{
    using Rule = void (TMainForm::*)();
    static constexpr Rule kRules[protocol::kEndOfCommandCodes] = {
        &TMainForm::EndCmdRB1Click, &TMainForm::EndCmdRB2Click, &TMainForm::EndCmdRB3Click,
        &TMainForm::EndCmdRB4Click, &TMainForm::EndCmdRB5Click};
    // The page's choice and the two boxes it decides already shown (also
    // after an unknown code, which changes no choice): nothing to apply.
    if (page.endOfCommand == EndOfCommandCode
        && page.fixedTxCanId == ChkBox_TxCANID->isChecked()
        && page.responseWithCanId == ChkBox_RespWCANID->isChecked())
        return;
    if (page.endOfCommand >= 0 && page.endOfCommand < protocol::kEndOfCommandCodes)
        (this->*kRules[page.endOfCommand])();
}

void TMainForm::ShowTimingGroup(const protocol::SettingsPage &page)
{
    if (!ClockModeEdit)
        return; // no user-defined timing in this edition
    ClockModeEdit->setText(page.clockModeText);
    BT1Edit->setText(page.bt1Text);
    BT2Edit->setText(page.bt2Text);
    BT3Edit->setText(page.bt3Text);
    SetTimingGroupEnabled(page.timingEnabled);
    BREdit1->setText(page.rateText);
}

void TMainForm::ShowIdentifierFields(const protocol::SettingsPage &page)
{
    using namespace protocol;
    const bool standard20A = IsStandard20A(page.standard);
    for (auto [field, text] : {std::pair{CanCodeEdit, &page.acceptanceCodeText},
                               std::pair{CanMaskEdit, &page.acceptanceMaskText},
                               std::pair{CANIDEdit, &page.txCanIdText}}) {
        field->SetMaxTypedLength(IdentifierDigits(standard20A));
        field->SetMaxValue(IdentifierMaxValue(standard20A)); // lowers a value above it
        field->setText(*text);                               // a field whose value is negative keeps its text
    }
}
