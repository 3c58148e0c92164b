// The connection settings dialog: what it shows when it opens, its checks,
// what Ok writes back, the ways of leaving it, and the device line.
#include "FormFixture.h"
#include "MainUnit.h"
#include "MessageService.h"
#include "ModalWindow.h"
#include "QtPrinters.h"
#include "RecordingMessages.h"
#include "SettingsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "QCCom32.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Result of a dialog that the test left open (it was not closed by the dialog's own rules).
constexpr int kLeftOpen = 99;

// Shows `dialog` with exec(); `drive` runs once the dialog is the active
// modal window. A dialog that `drive` leaves open ends with kLeftOpen.
int ExecDialog(TSettingsForm &dialog, const std::function<void(TSettingsForm &)> &drive)
{
    return ExecAndAct(dialog, drive, kLeftOpen);
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // Remembers whether the variable existed, so the destructor can tell an empty value from an
    // absent one and either restore it or unset it. FName keeps only the pointer, so the name must
    // outlive the object; the string literals used here do.
    ScopedEnv(const char *name, const QString &value) : FName(name)
    {
        if (const char *old = std::getenv(name))
            FOld = QByteArray(old);
        setenv(name, value.toLocal8Bit().constData(), 1);
    }
    ~ScopedEnv()
    {
        if (FOld)
            setenv(FName, FOld->constData(), 1);
        else
            unsetenv(FName);
    }

private:
    const char *FName;
    std::optional<QByteArray> FOld;
};

// Each test starts with a main form of the multi-model edition and a message recorder. Make swaps
// the edition and sets the program title first, which conversion-error boxes use as their title.
class SettingsDialogTest : public ::testing::Test {
protected:
    void Make(const Edition &edition)
    {
        SetProgramTitle(edition.Caption);
        Form = std::make_unique<TMainForm>(edition);
    }
    void SetUp() override { Make(MultiModelEdition()); }

    // The page decides the baud list: page 0 fixes it at 115200 and disables it, and page 1
    // enables it, as the tests below show.
    void ShowPage(int index)
    {
        ASSERT_NE(Form->PageControl1, nullptr);
        Form->PageControl1->setCurrentIndex(index);
    }

    // Opens a dialog, fills it as given (nullopt leaves a field as opened) and presses Ok.
    int OkWith(std::optional<QString> port, std::optional<QString> timeout,
               std::optional<QString> baud = std::nullopt, bool pair = false)
    {
        TSettingsForm dialog(Form.get());
        return ExecDialog(dialog, [&](TSettingsForm &d) {
            if (port)
                d.PortComboBox->setEditText(*port);
            if (timeout)
                d.TimeOutEdit->setText(*timeout);
            if (baud)
                d.R2416Baud->setEditText(*baud);
            // Set on every call, so a call without pair unticks the box.
            d.PairCheckBox->setChecked(pair);
            d.OkButton->click();
        });
    }

    RecordingMessages Msgs;
    std::unique_ptr<TMainForm> Form;
};

// On page 0 the dialog ignores the form's baud index 7 and the port's 9600 and shows entry 11,
// 115200, disabled. Ok then sets the port to 115200.
TEST_F(SettingsDialogTest, SettingsPageFixesTheBaudRateAt115200)
{
    ShowPage(0);
    Form->FBaudIndex = 7;
    Form->ComPort.SetBaud(9600);
    TSettingsForm dialog(Form.get());
    EXPECT_EQ(dialog.R2416Baud->currentIndex(), 11);
    EXPECT_EQ(dialog.R2416Baud->currentText(), "115200");
    EXPECT_FALSE(dialog.R2416Baud->isEnabled());

    ASSERT_EQ(ExecDialog(dialog, [](TSettingsForm &d) { d.OkButton->click(); }), QDialog::Accepted);
    EXPECT_EQ(Form->ComPort.Baud(), 115200);
}

// On page 1 the list proposes the form's baud index. Indices outside the list (15, -1, 1000) give
// no selection and empty text; 14 is the last of the multi-model list's 15 entries.
TEST_F(SettingsDialogTest, TestPageProposesTheModulesBaudIndex)
{
    ShowPage(1);
    const struct {
        int baudIndex;
        QString text;
    } cases[] = {{7, "9600"}, {11, "115200"}, {0, "110"}, {14, "921600"}, {15, ""}, {-1, ""}, {1000, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baudIndex);
        Form->FBaudIndex = c.baudIndex;
        TSettingsForm dialog(Form.get());
        EXPECT_TRUE(dialog.R2416Baud->isEnabled());
        EXPECT_EQ(dialog.R2416Baud->currentText(), c.text);
        EXPECT_EQ(dialog.R2416Baud->currentIndex(), c.text.isEmpty() ? -1 : c.baudIndex);
    }
}

// Port numbers 1 to 32 select entry port-1, and any other number leaves the port box empty. The
// timeout comes from the port's response time. The pair box always opens unticked, whatever the
// last Ok chose.
TEST_F(SettingsDialogTest, OpensWithPortTimeoutAndAnUntickedPairTest)
{
    const struct {
        int port;
        QString text;
    } cases[] = {{1, "COM1"}, {9, "COM9"}, {32, "COM32"}, {0, ""}, {33, ""}, {-4, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        Form->ComPort.SetPort(c.port);
        Form->ComPort.SetResponseTime(750);
        Form->FPairTestRequested = true; // an earlier Ok with the box ticked
        TSettingsForm dialog(Form.get());
        EXPECT_EQ(dialog.PortComboBox->currentText(), c.text);
        EXPECT_EQ(dialog.PortComboBox->currentIndex(), c.text.isEmpty() ? -1 : c.port - 1);
        EXPECT_EQ(dialog.TimeOutEdit->text(), "750");
        EXPECT_FALSE(dialog.PairCheckBox->isChecked());
    }
}

// Each bad port or timeout leaves the dialog open with exactly one error box, and the port,
// timeout, baud and connect request stay unchanged. The port is checked first: a blank port, or
// one made of a control character and a space, is refused before the bad timeout "abc" is looked
// at. A negative timeout gets its own message, while non-integer text fails conversion and is
// reported under the program title.
TEST_F(SettingsDialogTest, InvalidInputIsRefusedAndChangesNothing)
{
    const struct {
        QString port, timeout;
        QString title, text;
    } cases[] = {
        {"", "500", "Error", "Please, enter a valid port name."},
        {" \t  ", "500", "Error", "Please, enter a valid port name."},
        {QString(QChar(1)) + " ", "abc", "Error", "Please, enter a valid port name."},
        {"COM2", "-1", "Error", "Please, enter a valid Timeout."},
        {"COM2", "abc", "Veltaro", "'abc' is not a valid integer value."},
        {"COM2", "", "Veltaro", "'' is not a valid integer value."},
        {"COM2", "1.5", "Veltaro", "'1.5' is not a valid integer value."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.port + "|" + c.timeout).toStdString());
        Msgs.Clear();
        Form->ComPort.SetPort(4);
        Form->ComPort.SetResponseTime(1000);
        Form->ComPort.SetBaud(9600);
        Form->FConnectRequested = false;

        // "19200" is a valid rate, so only the port or timeout can fail here.
        EXPECT_EQ(OkWith(c.port, c.timeout, QString("19200")), kLeftOpen);
        ASSERT_EQ(Msgs.Boxes.size(), 1);
        EXPECT_EQ(Msgs.Boxes[0].icon, MsgIcon::Error);
        EXPECT_EQ(Msgs.Boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(Msgs.Boxes[0].title, c.title);
        EXPECT_EQ(Msgs.Boxes[0].text, c.text);
        EXPECT_EQ(Form->ComPort.Port(), 4);
        EXPECT_EQ(Form->ComPort.ResponseTime(), 1000u);
        EXPECT_EQ(Form->ComPort.Baud(), 9600);
        EXPECT_FALSE(Form->FConnectRequested);
    }
}

// Ok stores the port, timeout and baud, asks for a connection and stores the pair choice. The port
// is matched against entry texts ignoring case ("com7" gives 7). Text that matches no entry,
// leading spaces included, gives port 0 rather than an error. Typed rates outside the list are
// taken as numbers.
TEST_F(SettingsDialogTest, OkWritesTheChoicesBack)
{
    const struct {
        QString port, timeout, baud;
        bool pair;
        int expectPort;
        uint32_t expectTimeout;
        int expectBaud;
    } cases[] = {
        {"COM5", "250", "9600", false, 5, 250, 9600},
        {"COM32", "0", "115200", true, 32, 0, 115200},
        {"com7", "999999", "250000", false, 7, 999999, 250000}, // hand-typed rate, any case
        {"  COM3", "10", "921600", false, 0, 10, 921600},       // matches no entry as typed
        {"COM99", "10", "110", true, 0, 10, 110},
        {"/dev/ttyUSB0", "10", "110", false, 0, 10, 110},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        Msgs.Clear();
        Form->FConnectRequested = false;
        // Starts opposite to the choice, so the check proves Ok wrote it.
        Form->FPairTestRequested = !c.pair;
        EXPECT_EQ(OkWith(c.port, c.timeout, c.baud, c.pair), QDialog::Accepted);
        EXPECT_TRUE(Msgs.Boxes.isEmpty()) << Msgs.Texts().join('|').toStdString();
        EXPECT_EQ(Form->ComPort.Port(), c.expectPort);
        EXPECT_EQ(Form->ComPort.ResponseTime(), c.expectTimeout);
        EXPECT_EQ(Form->ComPort.Baud(), c.expectBaud);
        EXPECT_TRUE(Form->FConnectRequested);
        EXPECT_EQ(Form->FPairTestRequested, c.pair);
    }
}

// Typing eight digits keeps six; the field's own limit applies to keys.
TEST_F(SettingsDialogTest, TheTimeoutFieldTakesAtMostSixCharacters)
{
    TSettingsForm dialog(Form.get());
    dialog.TimeOutEdit->clear();
    QTest::keyClicks(dialog.TimeOutEdit, "12345678");
    EXPECT_EQ(dialog.TimeOutEdit->text(), "123456");
}

// Port and timeout are checked and stored before the baud. When "fast" fails conversion, those two
// have already changed, while the baud and the connect request stay as they were.
TEST_F(SettingsDialogTest, BaudRateThatIsNotANumberStopsAfterPortAndTimeout)
{
    Form->ComPort.SetPort(4);
    Form->ComPort.SetResponseTime(1000);
    Form->ComPort.SetBaud(9600);
    EXPECT_EQ(OkWith(QString("COM6"), QString("300"), QString("fast")), kLeftOpen);
    EXPECT_EQ(Msgs.Texts(), QStringList{"'fast' is not a valid integer value."});
    EXPECT_EQ(Msgs.Boxes.value(0).title, "Veltaro");
    EXPECT_EQ(Form->ComPort.Port(), 6);
    EXPECT_EQ(Form->ComPort.ResponseTime(), 300u);
    EXPECT_EQ(Form->ComPort.Baud(), 9600);
    EXPECT_FALSE(Form->FConnectRequested);
}

// Every way out other than Ok returns Rejected and clears a connect request left by an earlier Ok.
// The port picked inside the dialog (index 8, COM9) is dropped, so the port stays 2.
TEST_F(SettingsDialogTest, CancelEscAndCloseBoxWithdrawTheConnectRequest)
{
    const struct {
        const char *name;
        std::function<void(TSettingsForm &)> leave;
    } ways[] = {
        {"Cancel", [](TSettingsForm &d) { d.CancelButton->click(); }},
        {"Esc", [](TSettingsForm &d) { QTest::keyClick(d.OkButton, Qt::Key_Escape); }},
        {"close box", [](TSettingsForm &d) { d.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        Form->ComPort.SetPort(2);
        Form->FConnectRequested = true; // left by an earlier Ok
        TSettingsForm dialog(Form.get());
        EXPECT_EQ(ExecDialog(dialog,
                             [&](TSettingsForm &d) {
                                 d.PortComboBox->setCurrentIndex(8);
                                 way.leave(d);
                             }),
                  QDialog::Rejected);
        EXPECT_FALSE(Form->FConnectRequested);
        EXPECT_EQ(Form->ComPort.Port(), 2);
    }
}

TEST_F(SettingsDialogTest, OpensWithOkFocusedAndTabsInTheDescribedOrder)
{
    ShowPage(1); // the baud list is enabled there, so Tab reaches it
    TSettingsForm dialog(Form.get());
    QStringList order;
    ExecDialog(dialog, [&](TSettingsForm &d) {
        // The dialog's window becomes active a little after it is shown.
        FormFixture::WaitUntil([] { return QApplication::focusWidget() != nullptr; });
        QWidget *focus = QApplication::focusWidget();
        order << (focus ? focus->objectName() : "none");
        for (int i = 0; i < 6; ++i) {
            QWidget *target = QApplication::focusWidget();
            // Tab goes to the focused widget, or to the dialog when nothing has focus, so a lost
            // focus shows up as "none" in the order.
            QTest::keyClick(target ? target : static_cast<QWidget *>(&d), Qt::Key_Tab);
            focus = QApplication::focusWidget();
            // An editable list's own line edit stands for the list.
            while (focus && focus->objectName().isEmpty())
                focus = focus->parentWidget();
            order << (focus ? focus->objectName() : "none");
        }
        d.CancelButton->click();
    });
    EXPECT_EQ(order.join(' ').toStdString(),
              "OkButton CancelButton PortComboBox TimeOutEdit R2416Baud PairCheckBox OkButton");
}

// Enter in the timeout field triggers the default Ok button, which returns Accepted and asks for a
// connection.
TEST_F(SettingsDialogTest, EnterPressesOk)
{
    Form->FConnectRequested = false;
    TSettingsForm dialog(Form.get());
    EXPECT_EQ(ExecDialog(dialog, [](TSettingsForm &d) { QTest::keyClick(d.TimeOutEdit, Qt::Key_Return); }),
              QDialog::Accepted);
    EXPECT_TRUE(Form->FConnectRequested);
}

// The editions share every caption but the baud label, and differ in the baud list's length. Both
// lists start at 110 and have 115200 at index 11. Both combo boxes are editable but never insert
// typed text. Equal minimum and maximum sizes make the dialog fixed in size.
TEST_F(SettingsDialogTest, ControlsAndTextsPerEdition)
{
    const struct {
        const Edition *edition;
        QString baudLabel;
        int bauds;
    } cases[] = {{&MultiModelEdition(), "module's Baud", 15}, {&SingleModelEdition(), "R-2416 Baud", 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edition->Caption.toStdString());
        Make(*c.edition);
        TSettingsForm dialog(Form.get());
        EXPECT_EQ(dialog.windowTitle(), "Settings");
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        EXPECT_EQ(dialog.GroupBox1->title(), "PC's RS-232 Settings");
        EXPECT_EQ(dialog.Label1->text(), "COM Port");
        EXPECT_EQ(dialog.Label2->text(), "Timeout");
        EXPECT_EQ(dialog.Label3->text(), "ms");
        EXPECT_EQ(dialog.Label4->text(), c.baudLabel);
        EXPECT_EQ(dialog.PairCheckBox->text(), "PairConnection Test");
        EXPECT_EQ(dialog.OkButton->text(), "Ok");
        EXPECT_EQ(dialog.CancelButton->text(), "Cancel");
        EXPECT_TRUE(dialog.OkButton->isDefault());

        ASSERT_EQ(dialog.PortComboBox->count(), 32);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(dialog.PortComboBox->itemText(i), QString("COM%1").arg(i + 1));
        ASSERT_EQ(dialog.R2416Baud->count(), c.bauds);
        EXPECT_EQ(dialog.R2416Baud->itemText(0), "110");
        EXPECT_EQ(dialog.R2416Baud->itemText(11), "115200");
        for (QComboBox *box : {dialog.PortComboBox, dialog.R2416Baud}) {
            EXPECT_TRUE(box->isEditable());
            EXPECT_EQ(box->insertPolicy(), QComboBox::NoInsert);
        }
        // Typing Enter in a list adds nothing to it.
        QTest::keyClicks(dialog.PortComboBox, "COM77");
        QTest::keyClick(dialog.PortComboBox, Qt::Key_Return);
        EXPECT_EQ(dialog.PortComboBox->count(), 32);

        // Screen readers name each field by its caption.
        EXPECT_EQ(dialog.Label1->buddy(), dialog.PortComboBox);
        EXPECT_EQ(dialog.Label2->buddy(), dialog.TimeOutEdit);
        EXPECT_EQ(dialog.Label4->buddy(), dialog.R2416Baud);
    }
}

// The single-model edition opens on page 1, so the baud list is enabled from the start and shows
// 115200.
TEST_F(SettingsDialogTest, SingleModelEditionStartsWithTheBaudListEnabled)
{
    Make(SingleModelEdition());
    ASSERT_NE(Form->PageControl1, nullptr);
    ASSERT_EQ(Form->PageControl1->currentIndex(), 1);
    TSettingsForm dialog(Form.get());
    EXPECT_TRUE(dialog.R2416Baud->isEnabled());
    EXPECT_EQ(dialog.R2416Baud->currentText(), "115200");
}

// Opens a pseudo-terminal master and keeps the slave's path, which tests use as a real device the
// port can open. If any step fails, Path stays empty and tests assert on that. The master stays
// open for the object's lifetime and is closed by the destructor.
class Pty {
public:
    Pty()
    {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster >= 0 && grantpt(FMaster) == 0 && unlockpt(FMaster) == 0)
            FPath = QString::fromLocal8Bit(ptsname(FMaster));
    }
    ~Pty()
    {
        if (FMaster >= 0)
            ::close(FMaster);
    }
    QString Path() const { return FPath; }

private:
    int FMaster = -1;
    QString FPath;
};

// Per-port environment variables point COM numbers at paths, and the device line follows the
// chosen or typed port. An existing device gives "Opens" and the path, and a link adds its target
// in brackets. A missing path says it does not exist. Text naming no COM port warns that
// connecting will fail, and typed "com1" matches case-insensitively.
TEST_F(SettingsDialogTest, DeviceLineNamesWhatTheChosenPortOpens)
{
    Pty pty;
    ASSERT_FALSE(pty.Path().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("converter");
    ASSERT_TRUE(QFile::link(pty.Path(), link));
    const QString missing = dir.filePath("gone");

    ScopedEnv com1("VELTARO_COM1", pty.Path());
    ScopedEnv com2("VELTARO_COM2", missing);
    ScopedEnv com3("VELTARO_COM3", link);
    Form->ComPort.SetPort(1);
    TSettingsForm dialog(Form.get());
    // The label may shorten a long line; its tool tip has it whole.
    const auto line = [&] { return dialog.DeviceLabel->toolTip(); };

    EXPECT_EQ(line(), "Opens " + pty.Path());
    EXPECT_EQ(dialog.DeviceLabel->text(), line());
    EXPECT_EQ(dialog.DeviceLabel->textFormat(), Qt::PlainText);

    dialog.PortComboBox->setCurrentIndex(1);
    EXPECT_EQ(line(), missing + " does not exist.");

    dialog.PortComboBox->setCurrentIndex(2);
    EXPECT_EQ(line(), "Opens " + link + " (" + pty.Path() + ")");

    dialog.PortComboBox->setEditText("printer");
    EXPECT_EQ(line(), "No such COM port: connecting will fail.");

    dialog.PortComboBox->setEditText("com1");
    EXPECT_EQ(line(), "Opens " + pty.Path());
}

// The mark of COM number `port` in the list: its tool tip, empty when unmarked.
QString PortMark(const TSettingsForm &dialog, int port)
{
    // The list holds COM1 at index 0, so entry port-1 belongs to COM number port. Checking the
    // icon and the tool tip together lets tests compare only tool tips.
    const int i = port - 1;
    const bool hasIcon = !dialog.PortComboBox->itemIcon(i).isNull();
    const QString tip = dialog.PortComboBox->itemData(i, Qt::ToolTipRole).toString();
    EXPECT_EQ(hasIcon, !tip.isEmpty()) << "COM" << port << ": an icon goes with a tool tip";
    return tip;
}

bool WaitUntil(const std::function<bool()> &condition)
{
    // Polls while processing events for up to five device-watch periods, giving the dialog's
    // periodic check time to notice a change. Returns false on timeout.
    return QTest::qWaitFor(condition, 5 * TSettingsForm::DeviceWatchMs);
}

TEST_F(SettingsDialogTest, MarksAndDeviceLineFollowDevicesPluggedAndPulled)
{
    // A link to a pseudo-terminal appears and goes, as udev's by-id links do
    // when an adapter is plugged and pulled. (A closed pseudo-terminal's own
    // number may be reused at once by another program, so its path is no
    // reliable sign of a device gone.)
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("by-id-adapter");
    Pty pty;
    ASSERT_FALSE(pty.Path().isEmpty());
    ScopedEnv com5("VELTARO_COM5", link);
    ScopedEnv com6("VELTARO_COM6", pty.Path());
    // COM5 is chosen while its link is absent, so the line starts with the missing case.
    Form->ComPort.SetPort(5);
    TSettingsForm dialog(Form.get());
    const auto line = [&] { return dialog.DeviceLabel->toolTip(); };

    // The item texts stay "COM1" to "COM32"; only present devices are marked.
    ASSERT_EQ(dialog.PortComboBox->count(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(dialog.PortComboBox->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    EXPECT_EQ(PortMark(dialog, 5), "");
    EXPECT_EQ(PortMark(dialog, 6), "COM6 opens " + pty.Path());
    EXPECT_EQ(line(), link + " does not exist.");

    // The link is made after the dialog is open, so only its periodic check can notice. Both the
    // mark and the line update without reopening.
    ASSERT_TRUE(QFile::link(pty.Path(), link)); // plugged in
    EXPECT_TRUE(WaitUntil([&] { return !PortMark(dialog, 5).isEmpty(); }));
    EXPECT_EQ(PortMark(dialog, 5), "COM5 opens " + link);
    EXPECT_EQ(line(), "Opens " + link + " (" + pty.Path() + ")");

    ASSERT_TRUE(QFile::remove(link)); // pulled
    EXPECT_TRUE(WaitUntil([&] { return PortMark(dialog, 5).isEmpty(); }));
    EXPECT_EQ(line(), link + " does not exist.");
    EXPECT_EQ(PortMark(dialog, 6), "COM6 opens " + pty.Path());
    // The user's choice of COM5 survives the device going away.
    EXPECT_EQ(dialog.PortComboBox->currentText(), "COM5");
}

// The dialog reports the reason for the last failed Open only for the port that failed. A second
// holder of the pseudo-terminal gives "in use", and another COM number shows no reason. A missing
// path adds nothing beyond "does not exist". A later successful open clears the reason.
TEST_F(SettingsDialogTest, DeviceLineSaysWhyTheLastOpenOfThePortFailed)
{
    Pty pty;
    ASSERT_FALSE(pty.Path().isEmpty());
    QTemporaryDir dir;
    const QString missing = dir.filePath("ttyUSB7");
    ScopedEnv com1("VELTARO_COM1", pty.Path());
    ScopedEnv com2("VELTARO_COM2", missing);
    // Each call opens a new dialog after the failed Open, so the line shows the stored reason.
    const auto lineAfterOpening = [&](int port) {
        Form->ComPort.SetPort(port);
        EXPECT_FALSE(Form->ComPort.Open());
        TSettingsForm dialog(Form.get());
        return dialog.DeviceLabel->toolTip();
    };

    {
        // Another program holds the device.
        TQCCom32 other;
        other.SetShowErrors(false);
        other.SetPort(1);
        ASSERT_TRUE(other.Open());
        EXPECT_EQ(lineAfterOpening(1),
                  "Opens " + pty.Path() + "\nLast open failed: " + pty.Path() + " is in use by another program");
    }
    {
        // The reason belongs to that port: another COM number shows none.
        TSettingsForm dialog(Form.get());
        // 2 - 1 is the list index of COM2.
        dialog.PortComboBox->setCurrentIndex(2 - 1);
        EXPECT_EQ(dialog.DeviceLabel->toolTip(), missing + " does not exist.");
    }
    // Absent: the device line says so once.
    EXPECT_EQ(lineAfterOpening(2), missing + " does not exist.");

    // A successful open clears the reason.
    Form->ComPort.SetPort(1);
    ASSERT_TRUE(Form->ComPort.Open());
    Form->ComPort.Close();
    TSettingsForm dialog(Form.get());
    EXPECT_EQ(dialog.DeviceLabel->toolTip(), "Opens " + pty.Path());
}

// Runs the current test again as the user nobody (not in any group), with
// `env` added: root may open any device, a user outside its group may not.
void RerunAsNobody(const QProcessEnvironment &env)
{
    // Starts this test binary again under setpriv as user nobody with group nogroup and no extra
    // groups, filtered to the current test, with the parent's environment plus env. It waits up to
    // 60 s. The merged output is shown on failure. Passing needs exit code 0 and the one-test
    // PASSED line, so a filter that matched nothing also fails.
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    child.setProcessEnvironment(all);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("setpriv"),
                {"--reuid=nobody", "--regid=nogroup", "--clear-groups", QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(SettingsDialogTest, DeviceLineSaysWhenTheUserMayNotOpenTheDevice)
{
    // Runs one of three ways. As root, it makes a node owned by group dialout with mode 0660 and
    // reruns itself as nobody, passing the path and group through the environment. The rerun finds
    // those set and checks the group message. As an ordinary user, it locks a node it owns with
    // mode 0 and checks the owner-only message.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString device = qEnvironmentVariable("VELTARO_TEST_LOCKED_DEVICE");
    QString groupName = qEnvironmentVariable("VELTARO_TEST_LOCKED_GROUP");
    if (device.isEmpty()) {
        // A device like a serial adapter's node: rw for its owner and group only.
        device = dir.filePath("ttyUSB0");
        QFile node(device);
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        node.close();
        const struct group *dialout = getgrnam("dialout");
        if (geteuid() == 0) {
            ASSERT_NE(dialout, nullptr);
            // QTemporaryDir makes its directory private to its owner; 0755 lets nobody reach the
            // node inside.
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            ASSERT_EQ(::chown(QFile::encodeName(device).constData(), 0, dialout->gr_gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0660), 0);
            QProcessEnvironment env;
            env.insert("VELTARO_TEST_LOCKED_DEVICE", device);
            env.insert("VELTARO_TEST_LOCKED_GROUP", "dialout");
            RerunAsNobody(env);
            return;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(device).constData(), 0), 0); // a copy the user locked himself out of
        // The process's effective group, which the expected message gives as the node's group.
        groupName = QString::fromLocal8Bit(getgrgid(getegid())->gr_name);
    }
    // A group that may read and write the device is named; else its owner alone may open it.
    QString reason = QStringLiteral("permission denied on %1 (group %2): add the user to group %2 (then log in again)")
                         .arg(device, groupName);
    // Only the non-root branch gets here with the variable unset. Its node has mode 0, so no group
    // helps, and the message names the owner instead.
    if (qEnvironmentVariable("VELTARO_TEST_LOCKED_DEVICE").isEmpty()) {
        const QString user = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
        reason = QStringLiteral("permission denied on %1: only its owner %2 (and root) may open it "
                                "(owner %2, group %3, mode 0000)")
                     .arg(device, user, groupName);
    }
    ScopedEnv com1("VELTARO_COM1", device);
    Form->ComPort.SetPort(1);
    TSettingsForm dialog(Form.get());

    EXPECT_EQ(dialog.DeviceLabel->toolTip(), QStringLiteral("Opens %1\nYou may not open it: ").arg(device) + reason);
    EXPECT_EQ(PortMark(dialog, 1), "COM1 opens " + device + ", which you may not open");
    // Present but not for this user: marked, with the other icon.
    EXPECT_FALSE(dialog.PortComboBox->itemIcon(0).isNull());

    // And the failed open that follows adds nothing the line does not say.
    EXPECT_FALSE(Form->ComPort.Open());
    TSettingsForm again(Form.get());
    EXPECT_EQ(again.DeviceLabel->toolTip(), dialog.DeviceLabel->toolTip());
}

} // namespace
