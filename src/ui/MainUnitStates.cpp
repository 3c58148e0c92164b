// The main window's start state, its control states for each connection
// state, leaving the program, and the About and settings commands.
#include "MainUnit.h"
#include "WidgetState.h"

#include "AboutVeskora.h"
#include "ComboIndex.h"
#include "Identification.h"
#include "MessageService.h"
#include "ModelLimits.h"
#include "SettingsDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include <initializer_list>

// Sets the window's start values and then lets AllEditStatus show the not-connected state; the
// lines after that call disable the Test page's message fields, which that state leaves as they
// are.
void TMainForm::FormCreate()
{
    FModuleName = QStringLiteral("R-2416");
    CompanyName = QStringLiteral("Veskora");
    FUtilityVersion = FEdition.UtilityVersion;
    FFirmwareVersion.clear();
    FFirmwareMajor = 0;
    // The port starts at the configuration rate, and FBaudIndex below holds the index of that same
    // rate.
    ComPort.SetBaud(protocol::kConfigurationBaud);
    CANReservedCode = 0;
    // This must be false before AllEditStatus runs, because that call picks the not-connected
    // branch from it.
    FConnected = false;
    FBaudIndex = protocol::kConfigurationBaudIndex;
    EndOfCommandCode = protocol::kEndOfCommandNone;
    FModuleMode = mmNone;
    FChecksumOn = false;
    FPairTestRequested = false;
    // No module rate is known until a configuration read selects one.
    SelectIndex(RS232BaudrateComboBox, -1);
    CANCheckBox->setChecked(false);
    // Besides the control states, this also stops Timer2 and clears the firmware version and the
    // checksum flag.
    AllEditStatus();
    SetEnabled({IDEdit, RTREdit, DLCEdit, ModeEdit}, false);
    for (TNumberEdit *d : DataEdits())
        d->setEnabled(false);
    SetEnabled({ChkBox_Pair, CANIDEdit}, false);
    SetPairOptionsEnabled(false);
    SetTimingGroupEnabled(false);
}

namespace {

// Covers the Settings page's RS-232 and CAN inputs and its two buttons. ShowConfigurationState
// enables them in parts instead, because the checksum and error-response lists there depend on the
// firmware.
void SetSettingsInputsEnabled(const TMainForm &f, bool enabled)
{
    SetEnabled({f.RS232BaudrateComboBox, f.RS232DataBitComboBox, f.RS232StopBitComboBox,
                f.RS232ParityComboBox, f.RS232ChecksumComboBox, f.RS232RespondComboBox,
                f.CANSpecificationComboBox, f.CANBaudrateComboBox, f.CanCodeEdit, f.CanMaskEdit,
                f.DefaultButton, f.SettingButton},
               enabled);
}

// These controls are enabled only in the operation and pair-test states.
void SetReceiveControlsEnabled(const TMainForm &f, bool enabled)
{
    SetEnabled({f.ReceiveLabel, f.ReceiveListBox, f.ClearBitBtn, f.SaveBitBtn, f.ReceiveBitBtn},
               enabled);
}

// The Test page's send inputs while nothing can be sent: the CAN box
// cleared, the data bytes, interval, CAN box and send line disabled.
void SetSendInputsOff(const TMainForm &f)
{
    f.CANCheckBox->setChecked(false);
    for (TNumberEdit *d : f.DataEdits())
        d->setEnabled(false);
    SetEnabled({f.IntervalEdit, f.CANCheckBox, f.SendEdit}, false);
}

} // namespace

// Picks the control states from FConnected and FModuleMode. In operation or pair-test mode the
// call does not return until ReceiveLoop ends, so any caller waits here for the whole receiving
// session.
void TMainForm::AllEditStatus()
{
    if (!FConnected) {
        ShowNotConnectedState();
        return;
    }
    ShowConnectedCommonState();
    if (FModuleMode == mmConfiguration) {
        ShowConfigurationState();
        return;
    }
    // Any other mode while connected, such as mmNone, updates only the status panels and the
    // connect buttons.
    if (FModuleMode != mmOperation && FModuleMode != mmPairTest)
        return;
    ShowOperationState();
    ReceiveLoop(); // returns when the connection has ended
}

void TMainForm::ShowNotConnectedState()
{
    ConnectToolButton->setEnabled(true);
    DisconnectToolButton->setEnabled(false);
    SetSettingsInputsEnabled(*this, false);
    CANIDEdit->setEnabled(false);
    ChkBox_Pair->setChecked(false);
    ChkBox_Pair->setEnabled(false);
    SetPairOptionsEnabled(false);
    SetTimingGroupEnabled(false);
    SetReceiveControlsEnabled(*this, false);
    SetEnabled({AutoBitBtn, StopBitBtn, SendBitBtn}, false);
    SetSendInputsOff(*this);
    SetBitBtn->setEnabled(false);
    Timer2->stop();
    FChecksumOn = false;
    // The version and major number are cleared here so that the next connection's pair check and
    // status text start from its own reply.
    FFirmwareVersion.clear();
    FFirmwareMajor = 0;
    StatusPanels[0]->setText(QStringLiteral("Not connected"));
    StatusPanels[1]->clear();
    StatusPanels[2]->clear();
}

void TMainForm::ShowConnectedCommonState()
{
    // After a disconnect this shows "Ver: " with an empty version.
    StatusPanels[2]->setText(QStringLiteral("Ver: ") + FFirmwareVersion);
    ConnectToolButton->setEnabled(false);
    DisconnectToolButton->setEnabled(true);
    StatusPanels[0]->setText(QStringLiteral("Connected to COM") + QString::number(ComPort.Port()));
}

// For pair-capable firmware, the checksum and error-response lists are not touched here, so they
// stay disabled as both the not-connected and the operation states leave them.
void TMainForm::ShowConfigurationState()
{
    SetEnabled({RS232BaudrateComboBox, RS232DataBitComboBox, RS232StopBitComboBox,
                RS232ParityComboBox},
               true);
    // Pair-capable firmware decides the checksum and error response itself
    // (the pair rule), and only it offers pair connection.
    if (!protocol::IsPairCapable(FFirmwareMajor))
        SetEnabled({RS232ChecksumComboBox, RS232RespondComboBox}, true);
    SetEnabled({CANSpecificationComboBox, CANBaudrateComboBox, CanCodeEdit, CanMaskEdit,
                DefaultButton, SettingButton},
               true);
    if (protocol::IsPairCapable(FFirmwareMajor))
        ChkBox_Pair->setEnabled(true);
    SetReceiveControlsEnabled(*this, false);
    StatusPanels[1]->setText(QStringLiteral("Configuration Mode"));
    SetSendInputsOff(*this);
}

void TMainForm::ShowOperationState()
{
    SetSettingsInputsEnabled(*this, false);
    // All three buttons are disabled first, and then set further down: Auto and Send on, Stop off,
    // because auto-sending starts stopped.
    SetEnabled({AutoBitBtn, StopBitBtn, SendBitBtn}, false);
    SetEnabled({CANIDEdit, ChkBox_Pair}, false);
    SetPairOptionsEnabled(false);
    SetTimingGroupEnabled(false);
    SetReceiveControlsEnabled(*this, true);
    ReceiveBitBtn->setText(QStringLiteral("Stop"));
    // This flag and the "Stop" caption change together, as in ReceiveBitBtnClick.
    FDisplayReceived = true;
    StatusPanels[1]->setText(FModuleMode == mmOperation ? QStringLiteral("Operation Mode")
                                                        : QStringLiteral("PairConnTest Mode"));
    Timer2->stop();
    AutoBitBtn->setEnabled(true);
    StopBitBtn->setEnabled(false);
    SendBitBtn->setEnabled(true);
    CANCheckBox->setChecked(false);
    SetEnabled({IntervalEdit, CANCheckBox, SendEdit}, true);
    // The message fields stay disabled while the CAN box is unchecked; CANCheckBoxClick enables
    // them.
    SetEnabled({IDEdit, ModeEdit, RTREdit, DLCEdit}, false);
    ResetTestPageFields();
    // Disabled after the reset because the interval shown and the timer's interval now agree.
    SetBitBtn->setEnabled(false);
}

void TMainForm::ResetTestPageFields()
{
    // A 3-digit identifier fits the standard format that ModeEdit "0" selects.
    IDEdit->setText(QStringLiteral("000"));
    IDEdit->SetMaxTypedLength(3);
    ModeEdit->setText(QStringLiteral("0"));
    RTREdit->setText(QStringLiteral("0"));
    DLCEdit->setText(QStringLiteral("8"));
    for (TNumberEdit *d : DataEdits())
        d->setText(QStringLiteral("00"));
    IntervalEdit->setText(QStringLiteral("500"));
    // Only changes the timer when its interval differs from 500 ms.
    SetAutoSendInterval(500);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Ignored first, so the window stays open whenever the block returns before the accept.
    event->ignore();
    Guarded([&] {
        if (!ConfirmYesNo(FEdition.ClosePrompt))
            return;
        // A connection, or an exchange still waiting for its reply, ends first;
        // every loop on the stack then ends at its next turn.
        if (FConnected || FExchangeDepth > 0 || ComPort.InUse())
            DisconnectToolButtonClick();
        // Set before accepting; ReceiveLoopCondition tests Closing(), so a receive loop still on
        // the stack stops at its next check.
        FClosing = true;
        event->accept();
    });
}

void TMainForm::QuitToolButtonClick()
{
    // Goes through closeEvent, so the prompt and the disconnect apply here too.
    close();
}

void TMainForm::AboutToolButtonClick()
{
    TAboutBoxForm about(this, true);
    about.exec();
}

void TMainForm::SettingToolButtonClick()
{
    // The dialog opens only without a connection; answering Cancel keeps the connection and opens
    // nothing.
    if (FConnected) {
        if (!ConfirmOkCancel(QStringLiteral("Confirm"),
                             QStringLiteral("Could not change settings while a connection is active.\r\n"
                                            "Close the connection and continue ?")))
            return;
        DisconnectToolButtonClick();
    }
    TSettingsForm dialog(this);
    dialog.exec();
}

void TMainForm::HandleDeviceLost()
{
    // DisconnectToolButtonClick and the error box can run events in which the receive loop sees
    // the loss again; this flag turns those nested reports away.
    if (FDeviceLostReported)
        return; // already being reported
    FDeviceLostReported = true;
    // Read before the disconnect, so the message names the port that was in use.
    const int port = ComPort.Port();
    const QString device = ComPort.DeviceName();
    DisconnectToolButtonClick();
    ShowError(QStringLiteral("The device of COM%1 (%2) went away. The connection is closed.")
                  .arg(port)
                  .arg(device));
    // Cleared only after the box closes, so a later loss is reported again.
    FDeviceLostReported = false;
}
