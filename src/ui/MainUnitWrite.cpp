// Writing the Settings page to the module, and restoring the defaults. The
// write's plan (refusals, commands, the page after its rules) and the
// defaults are the shared ones of WritePlan.h and DefaultPage.h; this file shows the page
// they return in the controls, in the window's order, and sends the commands.
#include "MainUnit.h"

#include "ComboIndex.h"
#include "DefaultPage.h"
#include "Framing.h"
#include "HexText.h"
#include "MessageService.h"
#include "Settings.h"
#include "SettingsMessages.h"
#include "WritePlan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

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

void TMainForm::ShowAcceptanceField(TNumberEdit *field, QString &stored, const QString &text,
                                    int32_t value, bool converted)
{
    if (!converted) {
        field->setText(text); // the stored text, put back
        return;
    }
    // Eight digits where the field's maximum lets it (2.0B); the text the
    // field then holds is the one a later write puts back.
    field->setText(protocol::IntToHex(value, 8));
    stored = field->text();
}

void TMainForm::ShowTxCanId(const protocol::SettingsPage &page)
{
    if (CANIDEdit->Value() == page.txCanId && CANIDEdit->text() == page.txCanIdText)
        return;
    CANIDEdit->SetValue(page.txCanId);
    CANIDEdit->setText(page.txCanIdText);
}

void TMainForm::ShowWritePage(const protocol::WritePlan &plan)
{
    const protocol::SettingsPage &page = plan.page;
    // Whether a value converted decides, not its sign: 80000000..FFFFFFFF
    // are valid 32-bit patterns that the module takes.
    ShowAcceptanceField(CanCodeEdit, AcceptanceCodeText, page.acceptanceCodeText,
                        page.acceptanceCode, plan.codeConverted);
    ShowAcceptanceField(CanMaskEdit, AcceptanceMaskText, page.acceptanceMaskText,
                        page.acceptanceMask, plan.maskConverted);
    ShowEndOfCommand(page); // pair connection off: "None"
    ShowTxCanId(page);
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
    const SettingsPage shown = PageFromControls();
    // Every group is built before the first is sent; a rate or register
    // text that does not convert throws here, before anything is sent.
    const WritePlan plan =
        PlanWrite(shown, module, AcceptanceCodeText, AcceptanceMaskText, QLocale());
    if (plan.refusal != WriteRefusal::None) {
        if (plan.page.rs232Baud != shown.rs232Baud)
            SelectIndex(RS232BaudrateComboBox, plan.page.rs232Baud);
        ShowError(WriteRefusalText(plan.refusal));
        return;
    }
    if (plan.unbuildable != SettingsGroup::None) {
        ReportWriteOutcome(false, shown.rs232Baud);
        return;
    }
    ShowWritePage(plan);
    // The CAN group goes out as the fields hold it: a field keeps its former
    // text where its maximum refuses the one put back (a stored text longer
    // than the standard chosen since).
    const QByteArray can = CanGroupCommand(PageFromControls(), module);

    bool rs232Acked = false, timingAcked = false, canAcked = false;
    if (!WriteRs232Group(plan.rs232, rs232Acked) || !WriteTimingGroup(plan.timing, timingAcked)
        || !WriteCanGroup(can, canAcked))
        return; // the connection ended meanwhile
    ReportWriteOutcome(WriteSucceeded(rs232Acked, timingAcked, canAcked, plan.maskConverted),
                       shown.rs232Baud);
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
