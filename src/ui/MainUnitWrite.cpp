// Writing the Settings page to the module, and restoring the defaults. The
// refusals, the commands and the option rules of a write are the shared
// rules of ModelRules.h; this file applies them to the controls in the
// window's order and sends the commands.
#include "MainUnit.h"

#include "ComboIndex.h"
#include "Framing.h"
#include "HexText.h"
#include "MessageService.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

namespace {

// The "$"+text conversion of an acceptance field. On success the field
// shows the value as eight digits (where its maximum lets it) and that text
// becomes the stored one; on failure the stored text is put back.
bool TakeAcceptanceField(TNumberEdit *field, QString &stored)
{
    const std::optional<int32_t> value = protocol::ConvertAcceptanceText(field->text());
    if (!value) {
        field->setText(stored);
        return false;
    }
    field->setText(protocol::IntToHex(*value, 8));
    stored = field->text();
    return true;
}

} // namespace

bool TMainForm::SendSetting(const QByteArray &command, const QByteArray &ack, bool &acknowledged)
{
    acknowledged = false;
    if (!Exchange(protocol::WithChecksumLine(command), true))
        return false;
    acknowledged = FLastWriteComplete && protocol::IsAcknowledged(LastResponse, ack);
    return true;
}

bool TMainForm::WriteRs232Group(const QByteArray &command, bool &acknowledged)
{
    return SendSetting(command, protocol::kAckRs232, acknowledged);
}

bool TMainForm::WriteTimingGroup(const QByteArray &command, bool &acknowledged)
{
    acknowledged = true; // a timing group not sent does not count
    return command.isEmpty() || SendSetting(command, protocol::kAckTiming, acknowledged);
}

bool TMainForm::WriteCanGroup(const QByteArray &command, bool &acknowledged)
{
    return SendSetting(command, protocol::kAckCan, acknowledged);
}

bool TMainForm::RefuseWrite(protocol::WriteRefusal refusal)
{
    if (refusal == protocol::WriteRefusal::None)
        return false;
    if (refusal == protocol::WriteRefusal::R2481Needs921600)
        SelectIndex(RS232BaudrateComboBox, protocol::kBaudIndex921600);
    ShowError(protocol::WriteRefusalText(refusal));
    return true;
}

bool TMainForm::TakeAcceptanceFields()
{
    // Whether a value converted decides, not its sign: 80000000..FFFFFFFF
    // are valid 32-bit patterns that the module takes.
    TakeAcceptanceField(CanCodeEdit, AcceptanceCodeText);
    return TakeAcceptanceField(CanMaskEdit, AcceptanceMaskText);
}

void TMainForm::ApplyWriteIdRules()
{
    protocol::SettingsPage page = PageFromControls();
    if (protocol::ApplyPairOffRule(page)) {
        CANIDEdit->SetValue(page.txCanId);
        EndCmdRB1Click();
    }
    if (protocol::ApplyTxCanIdNotZeroRule(page)) {
        CANIDEdit->SetValue(page.txCanId);
        CANIDEdit->setText(page.txCanIdText);
    }
}

void TMainForm::ReportWriteOutcome(bool succeeded, int writtenBaudIndex)
{
    if (!succeeded) {
        ShowError(protocol::WriteOutcomeText(false));
        return;
    }
    ShowInformation(protocol::WriteOutcomeText(true));
    FBaudIndex = writtenBaudIndex;
}

void TMainForm::SettingButtonClick()
{
    using namespace protocol;
    if (ExchangeBusy() || Closing())
        return;
    const ModuleIdentity module = CurrentModule();
    const SettingsPage page = PageFromControls();
    if (RefuseWrite(CheckWriteRefusal(page, module, QLocale()))) // throws for an unreadable rate
        return;
    // Every group is built before the first is sent: a group that cannot be
    // (a list without selection) would leave the module half written.
    if (FirstUnbuildableGroup(page) != SettingsGroup::None) {
        ReportWriteOutcome(false, page.rs232Baud);
        return;
    }
    const QByteArray rs232 = Rs232GroupCommand(page);
    const QByteArray timing = UsesTimingGroup(module) ? TimingGroupCommand(page) // throws
                                                      : QByteArray();
    const bool maskConverted = TakeAcceptanceFields();
    ApplyWriteIdRules();
    const QByteArray can = CanGroupCommand(PageFromControls(), module);

    bool rs232Acked = false, timingAcked = false, canAcked = false;
    if (!WriteRs232Group(rs232, rs232Acked) || !WriteTimingGroup(timing, timingAcked)
        || !WriteCanGroup(can, canAcked))
        return; // the connection ended meanwhile
    ReportWriteOutcome(WriteSucceeded(rs232Acked, timingAcked, canAcked, maskConverted),
                       page.rs232Baud);
}

void TMainForm::DefaultButtonClick()
{
    if (ExchangeBusy() || Closing())
        return;
    const protocol::SettingsPage page = protocol::DefaultPage(PageFromControls(), CurrentModule());
    ShowRs232Selections(page);
    // Selected from code: neither the standard rule nor the CAN-rate rule
    // runs, so the identifier fields keep their width and maximum.
    SelectIndex(CANSpecificationComboBox, page.standard);
    SelectIndex(CANBaudrateComboBox, page.canBaud);
    CANReservedCode = page.reserved;
    CanCodeEdit->setText(page.acceptanceCodeText);
    CanMaskEdit->setText(page.acceptanceMaskText);
    ChkBox_Pair->setChecked(page.pair);
    ShowTimingGroup(page);
    ShowEndOfCommand(page);
    ChkBox_PairClick();
    SettingButtonClick();
}
