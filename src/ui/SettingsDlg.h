// This is the connection dialog: TSettingsForm, shown modally before every
// connect (port, module baud rate, timeout, pair-connection test). Ok writes
// into the main window's ComPort and raises its connect request. Under the
// port list it tells, without opening anything, which device the chosen COM
// number opens, whether the user may open it and why the last open failed;
// the list marks the numbers whose device is present.
#pragma once
#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TMainForm;

// What a device path is to this user, found without opening it (an open
// would raise DTR on many adapters): stat and access on POSIX, the DOS
// device table on Windows (DevicePresence*.cpp).
enum class DevicePresence { Absent,
                            Present,
                            NoPermission };
DevicePresence ProbeDevice(const QString &device);

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(TMainForm *owner);

    QGroupBox *GroupBox1 = nullptr;
    QComboBox *PortComboBox = nullptr;
    QComboBox *R2416Baud = nullptr;
    QLabel *Label1 = nullptr; // "COM Port"
    QLabel *Label4 = nullptr; // "module's Baud" / "R-2416 Baud"
    QLabel *Label2 = nullptr; // "Timeout"
    QLabel *Label3 = nullptr; // "ms"
    QLineEdit *TimeOutEdit = nullptr;
    QCheckBox *PairCheckBox = nullptr;
    QLabel *DeviceLabel = nullptr; // which device the chosen COM number opens
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QTimer *DeviceWatch = nullptr; // looks at the devices again while open

    // How often the dialog looks for devices plugged in or pulled.
    static constexpr int DeviceWatchMs = 1000;

    void FormCreate();
    void OkButtonClick();
    void CancelButtonClick();

protected:
    void reject() override; // Esc and the close box
    void closeEvent(QCloseEvent *event) override;

private:
    void Build();
    void UpdateDeviceLabel();
    // Probes every COM number's device; marks and device line follow a change.
    void RefreshDevices();
    void MarkPresentPorts();
    TMainForm *FOwner;
    std::vector<DevicePresence> FPresence; // per COM number, index 0 = COM1
};
