// Connecting to a module and identifying it, and the command/reply exchange
// that every configuration-mode procedure uses. The settings read is in
// MainUnitRead.cpp.
#include "MainUnit.h"

#include "ComboIndex.h"
#include "Identification.h"
#include "MessageService.h"
#include "SettingsDlg.h"
#include "WakeUp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int kSettingsPage = 0;
constexpr int kTestPage = 1;

// Counts a waiting exchange for as long as it is in scope.
class DepthGuard {
public:
    explicit DepthGuard(int &depth) : FDepth(depth) { ++FDepth; }
    ~DepthGuard() { --FDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    int &FDepth;
};

QString Latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

bool TMainForm::ExchangeBusy() const
{
    return FExchangeDepth > 0 || ComPort.InUse();
}

bool TMainForm::ConnectionStillCurrent(uint64_t epoch) const
{
    return epoch == FConnectionEpoch && !Closing();
}

bool TMainForm::Exchange(const QByteArray &line, bool readOnlyIfWritten)
{
    const uint64_t epoch = FConnectionEpoch;
    LastResponse.clear();
    FLastWriteComplete = ComPort.WriteString(line);
    if (ComPort.DeviceLost()) {
        HandleDeviceLost();
        return false;
    }
    if (readOnlyIfWritten && !FLastWriteComplete)
        return true;
    QByteArray reply;
    {
        DepthGuard depth(FExchangeDepth);
        reply = ComPort.ReadResponse();
    }
    // While the reply was awaited the user may have disconnected or closed
    // the window; then nothing more may be done with this connection.
    if (!ConnectionStillCurrent(epoch))
        return false;
    if (ComPort.DeviceLost()) {
        HandleDeviceLost();
        return false;
    }
    LastResponse = reply;
    return true;
}

QString TMainForm::MakerNotice() const
{
    return FEdition.MakerNoticePrefix + CompanyName + FEdition.MakerNoticeSuffix;
}

void TMainForm::FillRs232BaudList()
{
    // The single-model edition keeps its fixed list whatever the model.
    if (!FEdition.FixedRs232Bauds.isEmpty())
        return;
    RS232BaudrateComboBox->clear();
    RS232BaudrateComboBox->addItems(protocol::Rs232BaudListForModel(FModuleName));
    // A freshly filled list has no selection until the settings read picks one.
    SelectIndex(RS232BaudrateComboBox, -1);
}

void TMainForm::TakeFirmwareFromWakeUpReply()
{
    FFirmwareVersion = Latin1(protocol::FirmwareVersionFromReply(LastResponse));
    FFirmwareMajor = protocol::FirmwareMajorFromReply(LastResponse);
}

bool TMainForm::ConnectProcedureCurrent(uint64_t epoch)
{
    if (ConnectionStillCurrent(epoch))
        return true;
    if (Closing() && !FConnected)
        ComPort.Close();
    return false;
}

void TMainForm::EnterConfigurationMode(uint64_t epoch)
{
    PageControl1->setCurrentIndex(kSettingsPage);
    FModuleMode = mmConfiguration;
    FConnected = true;
    GetModuleInformation();
    if (!ConnectProcedureCurrent(epoch))
        return;
    FillRs232BaudList();
    AllEditStatus();
    GetModuleSettings();
    if (!ConnectProcedureCurrent(epoch))
        return;
    AllEditStatus();
    // A read that left the list without a selection keeps the earlier index.
    const int index = SelectedIndex(RS232BaudrateComboBox);
    if (index >= 0)
        FBaudIndex = index;
    AllEditStatus();
}

void TMainForm::EnterOperationMode(bool takeBaudIndexFromList)
{
    PageControl1->setCurrentIndex(kTestPage);
    FModuleMode = mmOperation;
    FConnected = true;
    AllEditStatus(); // runs the receive loop: returns when the connection has ended
    if (Closing())
        return;
    // The list holds what an earlier configuration connection selected, or
    // nothing (-1): the connection dialog then proposes no module rate.
    if (takeBaudIndexFromList)
        FBaudIndex = SelectedIndex(RS232BaudrateComboBox);
    AllEditStatus();
}

void TMainForm::FailConnect(const QString &message)
{
    FModuleMode = mmNone;
    FConnected = false;
    ShowError(message);
    ComPort.Close(); // nothing to do when the port never opened
    AllEditStatus();
}

void TMainForm::ConnectToolButtonClick()
{
    if (ExchangeBusy() || Closing())
        return;
    FConnectRequested = false;
    {
        TSettingsForm dialog(this);
        dialog.exec();
    }
    if (!FConnectRequested || Closing())
        return;

    const uint64_t epoch = FConnectionEpoch;
    const QString port = QString::number(ComPort.Port());

    if (!ComPort.Open()) {
        FailConnect(QStringLiteral("Open COM") + port + QStringLiteral(" Error!"));
        return;
    }

    if (FPairTestRequested) {
        PageControl1->setCurrentIndex(kTestPage);
        FModuleMode = mmPairTest;
        FConnected = true;
        AllEditStatus();
        return;
    }

    FChecksumOn = false;
    if (!Exchange(protocol::kWakeUp) || !ConnectProcedureCurrent(epoch))
        return;
    using protocol::WakeUpOutcome;
    switch (protocol::PlainWakeUpOutcome(LastResponse, ComPort.Baud())) {
    case WakeUpOutcome::TooLong:
        ShowError(Latin1(protocol::TooLongText(false)));
        return;
    case WakeUpOutcome::Configuration:
        TakeFirmwareFromWakeUpReply();
        EnterConfigurationMode(epoch);
        return;
    case WakeUpOutcome::ConfigurationAtOtherRate:
        TakeFirmwareFromWakeUpReply();
        EnterOperationMode(true);
        return;
    case WakeUpOutcome::Operation:
        TakeFirmwareFromWakeUpReply();
        EnterOperationMode();
        return;
    case WakeUpOutcome::Failed:
        FailConnect(QStringLiteral("Timeout!!! COM") + port + QStringLiteral(" Connect Failed!"));
        return;
    case WakeUpOutcome::TryChecksummed:
        // No answer, or the plain wake-up refused: try the checksummed one once.
        ConnectWithChecksummedWakeUp(port, epoch);
        return;
    }
}

void TMainForm::ConnectWithChecksummedWakeUp(const QString &port, uint64_t epoch)
{
    if (!Exchange(protocol::kWakeUpChecksummed) || !ConnectProcedureCurrent(epoch))
        return;
    using protocol::WakeUpOutcome;
    switch (protocol::ChecksummedWakeUpOutcome(LastResponse)) {
    case WakeUpOutcome::TooLong:
        ShowError(Latin1(protocol::TooLongText(true)));
        return;
    case WakeUpOutcome::Operation:
        TakeFirmwareFromWakeUpReply();
        FChecksumOn = true; // this module wants every line checksummed
        EnterOperationMode();
        return;
    default:
        FailConnect(QStringLiteral("COM") + port + QStringLiteral(" Connect Failed!"));
        return;
    }
}

void TMainForm::DisconnectToolButtonClick()
{
    // Any procedure still waiting for a reply sees the change and stops.
    ++FConnectionEpoch;
    ComPort.Close();
    FConnected = false;
    AllEditStatus();
    FModuleMode = mmNone;
}

void TMainForm::GetModuleInformation()
{
    if (!Exchange(protocol::kQueryVersion))
        return;
    if (!LastResponse.isEmpty())
        FFirmwareVersion = Latin1(protocol::FirmwareVersionFromReply(LastResponse));
    StatusPanels[2]->setText(QStringLiteral("Ver: ") + FFirmwareVersion);

    if (!Exchange(protocol::kQueryCompany))
        return;
    if (!LastResponse.isEmpty())
        CompanyName = Latin1(protocol::CompanyNameFromReply(LastResponse));
    StatusPanels[3]->setText(MakerNotice());

    if (!Exchange(protocol::kQueryModel))
        return;
    if (!LastResponse.isEmpty())
        FModuleName = Latin1(FEdition.MultiModel ? protocol::ModelNameFromReply(LastResponse)
                                                 : protocol::SingleModelNameFromReply(LastResponse));
}
