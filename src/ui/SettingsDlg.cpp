/*
 * A modal dialog for choosing the COM port number, response timeout, baud rate and pair-test flag;
 * on Ok it writes them to the owner's ComPort and request flags. Build creates the widgets and
 * connections, FormCreate loads the owner's current values, and a timer then keeps polling the
 * devices behind all 32 port numbers. When any presence changes, the combo's marks and the device
 * description are refreshed. The description combines the mapped device path, where a link leads,
 * QSerialPortInfo's description, the permission state and the owner's last open error. Only Ok
 * sets FConnectRequested; Cancel, Esc and closing the window clear it.
 */
#include "SettingsDlg.h"

#include "ComPortMap.h"
#include "ComboIndex.h"
#include "ControlFactory.h"
#include "HexText.h"
#include "MainUnit.h"
#include "MessageService.h"
#include "ModelLimits.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>

namespace {

// COM1 to COM32 are offered, and combo index i always stands for port i+1.
constexpr int kPortCount = 32;
// On this page of the owner, the baud list is fixed to the configuration baud.
constexpr int kSettingsPage = 0;
// A fixed width, so a changing description never resizes the fixed-size dialog; WrapToWidth wraps
// to the same width.
constexpr int kDeviceLabelWidth = 260;

// Blanks and control characters (codes up to 32) removed at both ends.
QString TrimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Code points up to 0x20 (space and C0 controls) are trimmed; other Unicode spaces are kept. "
    // \tCOM3\n" gives "COM3", and all-blank text gives an empty string.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString CanonicalDevice(const QString &path)
{
    // canonicalFilePath resolves links and is empty when the path does not exist; cleanPath then
    // only normalises the text, for example "/dev//ttyS0" to "/dev/ttyS0".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// "Opens <device> (<where a link leads>): <what the system calls it>".
QString OpensLine(const QString &device)
{
    const QString canonical = CanonicalDevice(device);
    QString description;
    // Ports are compared by canonical path, so a link and its target match; the first match
    // supplies the description.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (CanonicalDevice(info.systemLocation()) != canonical)
            continue;
        QStringList parts;
        if (!info.description().isEmpty())
            parts << info.description();
        // The manufacturer is left out when the description already contains it.
        if (!info.manufacturer().isEmpty() && !info.description().contains(info.manufacturer()))
            parts << info.manufacturer();
        description = parts.join(QStringLiteral(", "));
        break;
    }
    QString text = QStringLiteral("Opens %1").arg(device);
    // The target is added only when resolving changed the path, that is, when the device is a
    // link.
    if (canonical != QDir::cleanPath(device))
        text += QStringLiteral(" (%1)").arg(canonical);
    if (!description.isEmpty())
        text += QStringLiteral(": ") + description;
    return text;
}

// A failed open whose reason the device line already gives.
bool ShownByPresence(TOpenFailure reason, DevicePresence presence)
{
    return (reason == TOpenFailure::Absent && presence == DevicePresence::Absent)
           || (reason == TOpenFailure::PermissionDenied && presence == DevicePresence::NoPermission);
}

// What the device that COM number `port` opens is; a second line when the
// user may not open it, and one on why the last open of it failed.
QString DescribeDevice(int port, const TOpenError &lastOpen)
{
    // Any number below 1 names no port at all.
    if (port < 1)
        return QStringLiteral("No such COM port: connecting will fail.");
    const QString device = ComDeviceName(port);
    if (device.isEmpty())
        return QStringLiteral("COM%1 names no device.").arg(port);

    // Presence is probed afresh here rather than read from FPresence, because the label also
    // updates when the selection changes between polls.
    const DevicePresence presence = ProbeDevice(device);
    QStringList lines;
    if (presence == DevicePresence::Absent)
        lines << QStringLiteral("%1 does not exist.").arg(device);
    else
        lines << OpensLine(device);
    if (presence == DevicePresence::NoPermission)
        lines << QStringLiteral("You may not open it: ")
                     + OpenFailureText({TOpenFailure::PermissionDenied, EACCES, device});
    // The last failure is shown only if it was on this same device path and its reason is not
    // already stated above.
    if (lastOpen.Reason != TOpenFailure::None && lastOpen.Device == device
        && !ShownByPresence(lastOpen.Reason, presence))
        lines << QStringLiteral("Last open failed: ") + OpenFailureText(lastOpen);
    return lines.join(u'\n');
}

// `text` broken into lines that fit `width` pixels; a word wider than a line
// (a long device path) is shortened in the middle.
QString WrapToWidth(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList out;
    for (const QString &paragraph : text.split(u'\n')) {
        QString line;
        // A greedy word wrap: a word too wide for any line is first elided in the middle, keeping
        // its start and end.
        for (QString word : paragraph.split(u' ')) {
            if (metrics.horizontalAdvance(word) > width)
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
            const QString longer = line.isEmpty() ? word : line + u' ' + word;
            // The first word of a line is always placed; after that, a word that would overflow
            // starts a new line.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                out << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // Each paragraph closes its own last line, so explicit line breaks are kept and an empty
        // paragraph gives an empty line.
        out << line;
    }
    return out.join(u'\n');
}

// The mark of a present device in the COM list: a green dot when the user
// may open it, an amber one when not.
QIcon PresenceIcon(DevicePresence presence)
{
    // Green for Present; any other value gets amber, and this is called only for ports that are
    // not absent.
    const QColor color = presence == DevicePresence::Present ? QColor(0x2c, 0xa0, 0x2c) : QColor(0xe0, 0x90, 0x10);
    QPixmap dot(12, 12);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color.darker(150));
    painter.setBrush(color);
    // A 9-pixel circle inset by 1.5 pixels in a 12-pixel pixmap, so the antialiased outline is not
    // clipped.
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(dot);
}

QString PresenceTip(int port, const QString &device, DevicePresence presence)
{
    if (presence == DevicePresence::NoPermission)
        return QStringLiteral("COM%1 opens %2, which you may not open").arg(port).arg(device);
    return QStringLiteral("COM%1 opens %2").arg(port).arg(device);
}

// A label that is the caption of `field`.
QLabel *MakeCaption(const char *name, const QString &text, QWidget *field)
{
    QLabel *label = MakeLabel(nullptr, name, text);
    Caption(label, field);
    return label;
}

} // namespace

TSettingsForm::TSettingsForm(TMainForm *owner) : QDialog(owner), FOwner(owner)
{
    // Build must run first, because FormCreate fills its widgets. The first RefreshDevices then
    // probes all ports and sets the marks before the timer starts.
    Build();
    FormCreate();
    RefreshDevices();
    // Polled rather than watched: a watch on /dev misses devices in its
    // subdirectories (by-id links, /dev/pts), paths elsewhere and group or
    // mode changes that udev makes after creating a node; 32 stat calls a
    // second while the dialog is open cost nothing.
    DeviceWatch = new QTimer(this);
    DeviceWatch->setInterval(DeviceWatchMs);
    // Goes through Guarded so an exception while polling is reported and never unwinds through
    // Qt's event loop.
    connect(DeviceWatch, &QTimer::timeout, this, [this] { Guarded([this] { RefreshDevices(); }); });
    DeviceWatch->start();
}

void TSettingsForm::Build()
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    // Used together with the SetFixedSize constraint below, so the dialog cannot be resized.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    QStringList ports;
    for (int i = 1; i <= kPortCount; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    PortComboBox = MakeEditableList(nullptr, "PortComboBox", ports);
    // The baud choices and their caption come from the owner's edition info.
    R2416Baud = MakeEditableList(nullptr, "R2416Baud", FOwner->EditionInfo().DialogBauds);

    TimeOutEdit = new QLineEdit;
    TimeOutEdit->setObjectName(QStringLiteral("TimeOutEdit"));
    // Six digits allow timeouts up to 999999.
    TimeOutEdit->setMaxLength(6);

    PairCheckBox = new QCheckBox(QStringLiteral("PairConnection Test"));
    PairCheckBox->setObjectName(QStringLiteral("PairCheckBox"));

    Label1 = MakeCaption("Label1", QStringLiteral("COM Port"), PortComboBox);
    Label4 = MakeCaption("Label4", FOwner->EditionInfo().DialogBaudLabel, R2416Baud);
    Label2 = MakeCaption("Label2", QStringLiteral("Timeout"), TimeOutEdit);
    Label3 = MakeLabel(nullptr, "Label3", QStringLiteral("ms"));

    DeviceLabel = MakeLabel(nullptr, "DeviceLabel", QString());
    DeviceLabel->setFixedWidth(kDeviceLabelWidth);
    QFont small = DeviceLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    DeviceLabel->setFont(small);

    GroupBox1 = new QGroupBox(QStringLiteral("PC's RS-232 Settings"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(PortComboBox, 0, 1, 1, 2);
    grid->addWidget(DeviceLabel, 1, 0, 1, 3);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(R2416Baud, 2, 1, 1, 2);
    grid->addWidget(Label2, 3, 0);
    grid->addWidget(TimeOutEdit, 3, 1);
    grid->addWidget(Label3, 3, 2);
    grid->addWidget(PairCheckBox, 4, 0, 1, 3);

    OkButton = new QPushButton(QStringLiteral("Ok"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Cancel is not auto-default, so Enter always goes to Ok.
    CancelButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto *main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, PortComboBox);
    setTabOrder(PortComboBox, TimeOutEdit);
    setTabOrder(TimeOutEdit, R2416Baud);
    setTabOrder(R2416Baud, PairCheckBox);
    OkButton->setFocus();

    connect(OkButton, &QPushButton::clicked, this, [this] { Guarded([this] { OkButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { CancelButtonClick(); }); });
    // The description follows both a selected item and typed text.
    connect(PortComboBox, &QComboBox::currentTextChanged, this,
            [this] { Guarded([this] { UpdateDeviceLabel(); }); });

    // Centred on the screen the main window is on.
    adjustSize();
    // Falls back to the primary screen; with no screen at all, the dialog is not moved.
    QScreen *screen = FOwner->screen() ? FOwner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().center() - rect().center());
}

void TSettingsForm::FormCreate()
{
    const int port = FOwner->ComPort.Port();
    // A port outside 1 to 32 selects index -1.
    SelectIndex(PortComboBox, port >= 1 && port <= kPortCount ? port - 1 : -1);
    TimeOutEdit->setText(QString::number(FOwner->ComPort.ResponseTime()));
    // PageControl1 may be null, and then it counts as not on the settings page.
    const bool settingsPage = FOwner->PageControl1 && FOwner->PageControl1->currentIndex() == kSettingsPage;
    // On the settings page the baud is fixed to the configuration index and disabled; elsewhere
    // the owner's FBaudIndex is selected and can be changed.
    if (settingsPage) {
        SelectIndex(R2416Baud, protocol::kConfigurationBaudIndex);
        R2416Baud->setEnabled(false);
    } else {
        SelectIndex(R2416Baud, FOwner->FBaudIndex);
        R2416Baud->setEnabled(true);
    }
    // The pair test starts unchecked each time the dialog is built.
    PairCheckBox->setChecked(false);
    UpdateDeviceLabel();
}

void TSettingsForm::OkButtonClick()
{
    // The port is checked before the timeout; any failed check leaves the dialog open with nothing
    // written to the owner.
    if (TrimBlanksAndControls(PortComboBox->currentText()).isEmpty()) {
        ShowErrorTitled(QStringLiteral("Error"), QStringLiteral("Please, enter a valid port name."));
        return;
    }
    const int32_t timeout = protocol::DecTextToInt(TimeOutEdit->text());
    // Any negative result is rejected; 0 is accepted.
    if (timeout < 0) {
        ShowErrorTitled(QStringLiteral("Error"), QStringLiteral("Please, enter a valid Timeout."));
        return;
    }
    // The port number comes from the selected index plus one; for example, COM5 at index 4 gives
    // 5.
    FOwner->ComPort.SetPort(SelectedIndex(PortComboBox) + 1);
    FOwner->ComPort.SetResponseTime(static_cast<uint32_t>(timeout));
    FOwner->ComPort.SetBaud(protocol::DecTextToInt(R2416Baud->currentText()));
    // The owner reads these flags after the dialog closes.
    FOwner->FConnectRequested = true;
    FOwner->FPairTestRequested = PairCheckBox->isChecked();
    accept();
}

void TSettingsForm::CancelButtonClick() { reject(); }

void TSettingsForm::reject()
{
    // Reached from both Cancel and Esc, so each of them clears the connect request.
    FOwner->FConnectRequested = false;
    QDialog::reject();
}

void TSettingsForm::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar clears the connect request in the same way.
    FOwner->FConnectRequested = false;
    QDialog::closeEvent(event);
}

void TSettingsForm::UpdateDeviceLabel()
{
    // The wrapped text is shown; the full text becomes the tool tip and the combo's accessible
    // description.
    const QString text = DescribeDevice(SelectedIndex(PortComboBox) + 1, FOwner->ComPort.LastOpenError());
    // Device paths can be long: show what fits, the whole text as tip.
    DeviceLabel->setText(WrapToWidth(text, DeviceLabel->fontMetrics(), kDeviceLabelWidth));
    DeviceLabel->setToolTip(text);
    PortComboBox->setAccessibleDescription(text);
}

void TSettingsForm::RefreshDevices()
{
    std::vector<DevicePresence> now;
    now.reserve(kPortCount);
    for (int port = 1; port <= kPortCount; ++port)
        now.push_back(ProbeDevice(ComDeviceName(port)));
    // When nothing changed, the icons and the label are left as they are.
    if (now == FPresence)
        return;
    FPresence = std::move(now);
    MarkPresentPorts();
    UpdateDeviceLabel();
}

void TSettingsForm::MarkPresentPorts()
{
    for (int i = 0; i < kPortCount; ++i) {
        // FPresence[i] belongs to port i+1, the same as the combo index.
        const DevicePresence presence = FPresence[size_t(i)];
        if (presence == DevicePresence::Absent) {
            // Marks are removed from absent ports, so marks from an earlier poll do not linger.
            PortComboBox->setItemIcon(i, QIcon());
            PortComboBox->setItemData(i, QVariant(), Qt::ToolTipRole);
            PortComboBox->setItemData(i, QVariant(), Qt::AccessibleDescriptionRole);
            continue;
        }
        const QString tip = PresenceTip(i + 1, ComDeviceName(i + 1), presence);
        PortComboBox->setItemIcon(i, PresenceIcon(presence));
        PortComboBox->setItemData(i, tip, Qt::ToolTipRole);
        PortComboBox->setItemData(i, tip, Qt::AccessibleDescriptionRole);
    }
}
