// Sending from the Test page: the bytes each kind of line puts on the wire,
// auto-send and Stop, the interval rules, the message field rules, and the
// failures (a write that fails, a line that cannot be built on every tick).
#include "test_testpage_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

using namespace testpage;

namespace {

// Fills the message fields (with "Use CAN Message" checked) as the user would
// leave them; texts are set in the order a user fills them in.
void FillMessage(TMainForm &f, const QString &id, const QString &mode, const QString &rtr,
                 const QString &dlc, const QStringList &data)
{
    // Checking the box comes first because the field rules act only while it is checked. MODE is
    // set before the identifier because changing MODE pads or trims the identifier, so the ID
    // typed afterwards stays as given.
    f.CANCheckBox->setChecked(true);
    f.ModeEdit->setText(mode);
    f.RTREdit->setText(rtr);
    f.IDEdit->setText(id);
    f.DLCEdit->setText(dlc);
    // All eight data edits are written and missing entries become "0", so a short list never
    // leaves bytes behind from the previous case. Edits past the DLC still get text; the send
    // itself limits what goes out.
    const auto edits = f.DataEdits();
    for (int k = 0; k < 8; ++k)
        edits[size_t(k)]->setText(k < data.size() ? data[k] : QStringLiteral("0"));
}

// Presses Send and returns the bytes the module received for it.
QByteArray SendOnce(FormFixture &fx)
{
    // The count is taken before the click so the wait is for exactly one new line, even when
    // earlier lines are still in the simulator's log.
    const size_t before = fx.Sim.ReceivedCount();
    fx.Form->SendBitBtn->click();
    // On a timeout a marker is returned instead of back(), which would be an older line; the
    // failing EXPECT_EQ then shows plainly that nothing arrived.
    if (!fx.Sim.WaitForLines(before + 1, std::chrono::seconds(3)))
        return "<nothing arrived>";
    return fx.Sim.ReceivedLines().back().bytes;
}

// One row per kind of line. An empty checksummed value means the row is skipped by the checksum
// test.
struct FrameCase {
    const char *name;
    QString id, mode, rtr, dlc;
    QStringList data;
    QByteArray plain, checksummed; // bytes written without / with checksums
};

// Worked reading of the rows: "standard data" is t + ID 123 + DLC 2 + bytes 11 and 22 + CR. With
// MODE 1 the ID is padded to eight digits ("00000123") after e. Remote frames (T, E) carry no data
// bytes even at DLC 8. ID "1" in MODE 0 becomes "001". D2 left empty goes out as "00", so DLC 3
// gives 01 00 03.
const std::vector<FrameCase> kFrames = {
    {"standard data", "123", "0", "0", "2", {"11", "22"}, "t12321122\r", "t1232112202\r"},
    {"standard remote", "123", "0", "1", "2", {"11", "22"}, "T1232\r", "T12321C\r"},
    {"extended data", "123", "1", "0", "2", {"11", "22"}, "e0000012321122\r", {}},
    {"extended remote, DLC 8 sends no data", "1FFFFFFF", "1", "1", "8", {"1", "2"}, "E1FFFFFFF8\r", {}},
    {"DLC 0", "7FF", "0", "0", "0", {"AA"}, "t7FF0\r", {}},
    {"DLC 3 sends only D1-D3", "1", "0", "0", "3", {"1", "", "3", "4", "5", "6", "7", "8"}, "t0013010003\r", {}},
};

} // namespace

// Every row of kFrames is sent with the default operation, and each is checked both on the wire
// and in SendEdit.
TEST(TestPageSend, MessageLinesWithoutChecksum)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {{"send every frame kind", nullptr, [&] {
                       // The default simulated module leaves checksums off; the later rows'
                       // expected bytes rely on that.
                       ASSERT_FALSE(f.FChecksumOn);
                       // Clears the simulator log so it holds only this step's lines.
                       fx.Sim.ClearReceived();
                       for (const FrameCase &c : kFrames) {
                           SCOPED_TRACE(c.name);
                           FillMessage(f, c.id, c.mode, c.rtr, c.dlc, c.data);
                           EXPECT_EQ(SendOnce(fx), c.plain);
                           // SendEdit shows the line without checksum and CR.
                           EXPECT_EQ(f.SendEdit->text().toLatin1() + "\r", c.plain);
                       }
                   }}});
    // No message box may appear during any of the sends; on failure their texts are joined into
    // the assertion output.
    EXPECT_TRUE(fx.Msgs.Texts().isEmpty()) << fx.Msgs.Texts().join(" | ").toStdString();
}

TEST(TestPageSend, ChecksumAddedWhenTheModuleAnsweredTheChecksummedWakeUp)
{
    // With the "refuse-plain-wakeup" operation, FChecksumOn is expected to be set by the time the
    // step runs.
    FormFixture fx(MultiModelEdition(), Operation("refuse-plain-wakeup"));
    TMainForm &f = *fx.Form;
    RunSteps(fx, {{"send with checksums", nullptr, [&] {
                       ASSERT_TRUE(f.FChecksumOn);
                       for (const FrameCase &c : kFrames) {
                           // Only rows with checksummed bytes are sent here; the extended and DLC
                           // rows carry none.
                           if (c.checksummed.isEmpty())
                               continue;
                           SCOPED_TRACE(c.name);
                           FillMessage(f, c.id, c.mode, c.rtr, c.dlc, c.data);
                           EXPECT_EQ(SendOnce(fx), c.checksummed);
                           // The checksum is added only on the wire: SendEdit still shows the
                           // plain line.
                           EXPECT_EQ(f.SendEdit->text().toLatin1() + "\r", c.plain);
                       }
                       // Free text carries the checksum too; an empty line is "00" + CR.
                       f.CANCheckBox->setChecked(false);
                       f.SendEdit->setText(QString());
                       EXPECT_EQ(SendOnce(fx), QByteArray("00\r"));
                       f.SendEdit->setText(QStringLiteral("AB"));
                       EXPECT_EQ(SendOnce(fx), QByteArray("AB83\r"));
                   }}});
}

TEST(TestPageSend, FreeTextGoesOutAsTypedInLatin1)
{
    // Each row pairs a text typed into SendEdit with the exact bytes expected on the wire.
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {QString(), "\r"},                                  // the empty line: a lone CR
        {QStringLiteral("#A hello $P0"), "#A hello $P0\r"}, // commands are sent as typed
        {QStringLiteral("caf\u00e9 \u00ff"), "caf\xe9 \xff\r"},
        {QStringLiteral("\u20ac1 \u4e2d"), "?1 ?\r"}, // outside Latin-1
    };
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {{"send free text", nullptr, [&] {
                       // The box starts unchecked, so Send takes the SendEdit text as it stands
                       // rather than building a frame.
                       ASSERT_FALSE(f.CANCheckBox->isChecked());
                       for (const Case &c : cases) {
                           f.SendEdit->setText(c.text);
                           EXPECT_EQ(SendOnce(fx), c.bytes);
                           // Sending leaves the field's text as it was; only the bytes written are
                           // converted.
                           EXPECT_EQ(f.SendEdit->text(), c.text);
                       }
                       // A long text is sent whole, nothing cut.
                       const QString longText(300, QChar('x'));
                       f.SendEdit->setText(longText);
                       // The expected bytes are built from the same text plus CR, so all 300
                       // characters must arrive.
                       EXPECT_EQ(SendOnce(fx), longText.toLatin1() + "\r");
                   }}});
}

TEST(TestPageSend, LineThatCannotBeBuiltSendsNothingAndIsReported)
{
    struct Case {
        QString id, rtr, dlc, message;
    };
    // Row one leaves the identifier empty and row two the DLC of a data frame. The expected report
    // text differs by field and is compared exactly.
    const std::vector<Case> cases = {
        {"", "0", "2", "'$' is not a valid integer value."},
        {"123", "0", "", "'' is not a valid integer value."},
    };
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {{"send unbuildable lines", nullptr, [&] {
                       for (const Case &c : cases) {
                           FillMessage(f, c.id, "0", c.rtr, c.dlc, {});
                           // "previous" is put in SendEdit so the test can show that a failed
                           // build leaves the field untouched.
                           f.SendEdit->setText(QStringLiteral("previous"));
                           fx.Msgs.Clear();
                           fx.Sim.ClearReceived();
                           // The button is clicked directly instead of through SendOnce, which
                           // would wait three seconds for a line that must not come.
                           f.SendBitBtn->click();
                           EXPECT_EQ(fx.Msgs.Texts(), QStringList{c.message});
                           EXPECT_EQ(f.SendEdit->text(), "previous");
                       }
                       // The short pump gives any stray write time to reach the simulator before
                       // the count is checked.
                       FormFixture::Pump(50);
                       EXPECT_EQ(fx.Sim.ReceivedCount(), 0u);
                       // An empty DLC is fine in a remote frame.
                       FillMessage(f, "123", "0", "1", "", {});
                       // For a remote frame an empty DLC is accepted and no DLC digit is written.
                       EXPECT_EQ(SendOnce(fx), QByteArray("T123\r"));
                   }}});
}

TEST(TestPageSend, AutoSendRepeatsUntilStop)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    // The number of lines received at Stop; the last step compares against it.
    size_t atStop = 0;
    RunSteps(fx, {
                     {"start", nullptr, [&] {
                          f.SendEdit->setText(QStringLiteral("ping"));
                          f.IntervalEdit->setText(QStringLiteral("20"));
                          // Set applies the 20 ms interval; without it the timer would keep its
                          // 500 ms default.
                          f.SetBitBtn->click();
                          // Cleared after Set, so only lines from auto-send are counted.
                          fx.Sim.ClearReceived();
                          f.AutoBitBtn->click();
                          EXPECT_TRUE(f.Timer2->isActive());
                          EXPECT_TRUE(f.StopBitBtn->isEnabled());
                          EXPECT_FALSE(f.AutoBitBtn->isEnabled());
                          EXPECT_FALSE(f.SendBitBtn->isEnabled());
                      }},
                     {"lines arrive", [&] { return fx.Sim.ReceivedCount() >= 4; }, [&] {
             f.StopBitBtn->click();
             EXPECT_FALSE(f.Timer2->isActive());
             EXPECT_FALSE(f.StopBitBtn->isEnabled());
             EXPECT_TRUE(f.AutoBitBtn->isEnabled());
             EXPECT_TRUE(f.SendBitBtn->isEnabled());
             FormFixture::Pump(30); // the simulator takes in the last line
             // The baseline is taken after the pump, so a line already in flight at Stop is not
             // counted as sent after it.
             atStop = fx.Sim.ReceivedCount(); }},
                     {"nothing after Stop", nullptr, [&] {
                          // 150 ms is more than seven 20 ms intervals, so a timer still running
                          // would have added lines.
                          FormFixture::Pump(150);
                          EXPECT_EQ(fx.Sim.ReceivedCount(), atStop);
                          // Every line, before and after Stop, must be the same "ping" line.
                          for (const sim::ReceivedLine &l : fx.Sim.ReceivedLines())
                              EXPECT_EQ(l.bytes, QByteArray("ping\r"));
                      }},
                 });
    EXPECT_TRUE(fx.Msgs.Texts().isEmpty());
}

TEST(TestPageSend, IntervalRules)
{
    // typed is the text entered, shown is what the field holds after Set, interval is the expected
    // Timer2 value, and warned says whether a warning box appears.
    struct Case {
        QString typed;
        QString shown;
        int interval;
        bool warned;
    };
    // Row by row: "0" falls back to 500 silently, an empty field falls back to 500 with a warning,
    // and "00007" is shown as "7" with a 7 ms interval.
    const std::vector<Case> cases = {
        {"0", "500", 500, false},
        {"", "500", 500, true},
        {"250", "250", 250, false},
        {"00007", "7", 7, false},
        {"99999", "99999", 99999, false},
    };
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {{"interval texts", nullptr, [&] {
                       // Set stays disabled until the interval text changes.
                       EXPECT_FALSE(f.SetBitBtn->isEnabled());
                       for (const Case &c : cases) {
                           SCOPED_TRACE(c.typed.toStdString());
                           // Writing "12" first makes the next setText a real change even when the
                           // typed text equals the current one. Without it textChanged would not
                           // fire and Set would stay disabled.
                           f.IntervalEdit->setText(QStringLiteral("12"));
                           f.IntervalEdit->setText(c.typed);
                           EXPECT_TRUE(f.SetBitBtn->isEnabled()); // any change enables Set
                           fx.Msgs.Clear();
                           f.SetBitBtn->click();
                           EXPECT_EQ(f.IntervalEdit->text(), c.shown);
                           EXPECT_EQ(f.Timer2->interval(), c.interval);
                           EXPECT_FALSE(f.SetBitBtn->isEnabled());
                           EXPECT_EQ(fx.Msgs.Texts(),
                                     c.warned ? QStringList{"Please input a numerical value!"}
                                              : QStringList{});
                           // Only the warned row opens a box, so Boxes[0] is that warning.
                           if (c.warned) {
                               EXPECT_EQ(fx.Msgs.Boxes[0].icon, MsgIcon::Warning);
                           }
                       }
                       // Editing without Set changes nothing.
                       f.IntervalEdit->setText(QStringLiteral("42"));
                       // The interval keeps 99999 from the last case until Set is pressed again.
                       EXPECT_EQ(f.Timer2->interval(), 99999);
                   }}});
}

TEST(TestPageSend, SetWithTheSameIntervalDoesNotRestartARunningTimer)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {
                     {"start at 500 ms", nullptr, [&] {
                          f.SendEdit->setText(QStringLiteral("x"));
                          // There is no Set beforehand, so the timer runs at the default 500 ms.
                          f.AutoBitBtn->click();
                          // After 300 ms, about 200 ms of the first period remain.
                          FormFixture::Pump(300);
                          f.IntervalEdit->setText(QStringLiteral("500"));
                          f.SetBitBtn->click();
                          // Not restarted: at most the rest of the first period remains.
                          EXPECT_LE(f.Timer2->remainingTime(), 300);
                          f.IntervalEdit->setText(QStringLiteral("400"));
                          f.SetBitBtn->click();
                          // A new interval starts a new period.
                          EXPECT_GT(f.Timer2->remainingTime(), 300);
                          // Stopping keeps the timer from sending after the step ends.
                          f.StopBitBtn->click();
                      }},
                 });
}

TEST(TestPageFields, MessageFieldRules)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    // Builds one character per data edit, '1' if enabled; with DLC 3 this gives "11100000".
    const auto enabledData = [&f] {
        QString s;
        for (TNumberEdit *d : f.DataEdits())
            s += d->isEnabled() ? '1' : '0';
        return s;
    };
    RunSteps(fx, {{"field rules", nullptr, [&] {
                       // Checking the box enables every field whatever DLC says.
                       f.CANCheckBox->setChecked(true);
                       EXPECT_EQ(enabledData(), "11111111");
                       EXPECT_TRUE(f.IDEdit->isEnabled() && f.ModeEdit->isEnabled() && f.RTREdit->isEnabled() && f.DLCEdit->isEnabled());
                       EXPECT_FALSE(f.SendEdit->isEnabled());

                       f.DLCEdit->setText(QStringLiteral("3"));
                       EXPECT_EQ(enabledData(), "11100000");
                       // "9" typed into DLC is refused; DLC keeps 3.
                       f.DLCEdit->setFocus();
                       f.DLCEdit->selectAll();
                       QTest::keyClicks(f.DLCEdit, QStringLiteral("9"));
                       EXPECT_EQ(f.DLCEdit->text(), "3");
                       EXPECT_EQ(enabledData(), "11100000");

                       // RTR 1 makes a remote frame, and every data edit is disabled.
                       f.RTREdit->setText(QStringLiteral("1"));
                       EXPECT_EQ(enabledData(), "00000000");
                       f.DLCEdit->setText(QStringLiteral("5")); // remote frame: no change
                       EXPECT_EQ(enabledData(), "00000000");
                       // Back to a data frame, the DLC of 5 set during the remote frame now takes
                       // effect.
                       f.RTREdit->setText(QStringLiteral("0"));
                       EXPECT_EQ(enabledData(), "11111000");

                       // MODE 1 pads the identifier to 8 digits, MODE 0 keeps the last 3.
                       f.IDEdit->setText(QStringLiteral("123"));
                       f.ModeEdit->setText(QStringLiteral("1"));
                       EXPECT_EQ(f.IDEdit->text(), "00000123");
                       EXPECT_EQ(f.IDEdit->MaxTypedLength(), 8);
                       f.IDEdit->setText(QStringLiteral("1ABCDEF0"));
                       f.ModeEdit->setText(QStringLiteral("0"));
                       // The trim keeps the last three characters: "1ABCDEF0" becomes "EF0".
                       EXPECT_EQ(f.IDEdit->text(), "EF0");
                       EXPECT_EQ(f.IDEdit->MaxTypedLength(), 3);

                       // Extended format with an empty identifier: reported, limit already 8.
                       f.IDEdit->setText(QString());
                       fx.Msgs.Clear();
                       f.ModeEdit->setText(QStringLiteral("1"));
                       // The empty identifier is reported and stays empty, while the length limit
                       // still moves to 8.
                       EXPECT_EQ(fx.Msgs.Texts(), QStringList{"'$' is not a valid integer value."});
                       EXPECT_EQ(f.IDEdit->text(), "");
                       EXPECT_EQ(f.IDEdit->MaxTypedLength(), 8);

                       // Clearing the box: fields off, SendEdit on; rules then idle.
                       f.CANCheckBox->setChecked(false);
                       EXPECT_EQ(enabledData(), "00000000");
                       EXPECT_FALSE(f.IDEdit->isEnabled());
                       EXPECT_TRUE(f.SendEdit->isEnabled());
                       // With the box cleared, MODE changes no longer pad the identifier, and DLC
                       // no longer enables data edits.
                       f.IDEdit->setText(QStringLiteral("123"));
                       f.ModeEdit->setText(QStringLiteral("0"));
                       f.ModeEdit->setText(QStringLiteral("1"));
                       EXPECT_EQ(f.IDEdit->text(), "123");
                       f.DLCEdit->setText(QStringLiteral("2"));
                       EXPECT_EQ(enabledData(), "00000000");
                   }}});
}

TEST(TestPageSend, FailedWriteStopsAutoSendBeforeTheSingleReport)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    // As in the last test, each box stays open for a while, so several 10 ms ticks fall inside it.
    ModalMessages boxes(150);
    bool stoppedWhenShown = false;
    // Records, at the moment the box appears, whether auto-send had already been stopped and the
    // buttons reset.
    boxes.OnShow = [&](const QString &) {
        stoppedWhenShown = !f.Timer2->isActive() && !f.StopBitBtn->isEnabled() && f.AutoBitBtn->isEnabled() && f.SendBitBtn->isEnabled();
    };
    // Saves the device variable so the last step can restore it for later tests.
    const QByteArray device = qgetenv("VELTARO_COM1");
    RunSteps(fx, {
                     {"auto-send to a port that cannot be opened", nullptr, [&] {
                          f.SendEdit->setText(QStringLiteral("x"));
                          f.IntervalEdit->setText(QStringLiteral("10"));
                          f.SetBitBtn->click();
                          f.AutoBitBtn->click();
                          // The port closes under the window and its device disappears:
                          // the next write has to open it again and cannot.
                          setenv("VELTARO_COM1", "/nonexistent/tty-for-test", 1);
                          f.ComPort.Close();
                      }},
                     {"reported", [&] { return !boxes.Texts.isEmpty() && boxes.Depth == 0; }, [&] {
             FormFixture::Pump(100);
             // Ticks kept coming while the box was open, yet there is exactly one report.
             EXPECT_EQ(boxes.Texts, QStringList{"Send Messages Failed!!!"});
             EXPECT_TRUE(stoppedWhenShown);
             EXPECT_FALSE(f.Timer2->isActive());
             // A press of Send fails the same way, once.
             f.SendBitBtn->click();
             // A press of Send adds exactly one more report.
             EXPECT_EQ(boxes.Texts.size(), 2);
             // The two boxes never overlapped.
             EXPECT_EQ(boxes.MaxDepth, 1);
             // Restores the saved device so later tests can open the port.
             setenv("VELTARO_COM1", device.constData(), 1); }},
                 });
}

TEST(TestPageSend, AutoSendOfAnUnbuildableLineShowsOneReportAtATime)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    ModalMessages boxes(120); // each box stays open for several ticks
    RunSteps(fx, {
                     {"auto-send with an empty identifier", nullptr, [&] {
                          f.CANCheckBox->setChecked(true);
                          // An empty identifier makes every tick fail to build its line.
                          f.IDEdit->setText(QString());
                          f.IntervalEdit->setText(QStringLiteral("10"));
                          f.SetBitBtn->click();
                          fx.Sim.ClearReceived();
                          f.AutoBitBtn->click();
                      }},
                     {"a few reports", [&] { return boxes.Texts.size() >= 3; }, [&] {
             f.StopBitBtn->click();
             // Ticks arrive every 10 ms while a box is open, yet at most one box is ever open at a
             // time.
             EXPECT_EQ(boxes.MaxDepth, 1);
             for (const QString &t : boxes.Texts)
                 EXPECT_EQ(t, "'$' is not a valid integer value.");
             // No failed build writes anything.
             EXPECT_EQ(fx.Sim.ReceivedCount(), 0u); }},
                 });
}
