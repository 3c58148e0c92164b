// Receiving on the Test page: what becomes an entry, pausing, clearing,
// saving "Receive.txt" byte for byte, and the end of the loop when the
// device goes away.
#include "test_testpage_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

using namespace testpage;
using namespace std::chrono_literals;

namespace {

// Runs `body` with a fresh temporary directory as the current directory.
void InTempCwd(const std::function<void(const QString &dir)> &body)
{
    // Destruction runs in reverse order, so the scope guard declared below restores the previous
    // directory before QTemporaryDir deletes this one.
    QTemporaryDir dir;
    // A failed ASSERT returns only from this helper, so the body is skipped and no directory
    // change is left behind.
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    // canonicalPath resolves symbolic links, so paths built from it match the paths that the
    // program builds from the current directory.
    body(QDir(dir.path()).canonicalPath());
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A failed open returns a marker text, so the comparison fails with a readable value instead
    // of matching an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read>";
    return file.readAll();
}

// The port counts as idle when it holds no unread bytes, meaning the form has read everything the
// simulator sent.
bool Idle(FormFixture &fx) { return fx.Form->ComPort.InCount() == 0; }

} // namespace

TEST(TestPageReceive, LinesTogetherMakeOneEntryLinesInPiecesAreCollected)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    // Each step pairs a label with a wait condition and an action. The first step has no
    // condition; each later step acts only once its condition holds.
    RunSteps(fx, {
                     {"one line", nullptr, [&] { fx.Sim.SendRaw("t1232AABB\r"); }},
                     {"two lines together", [&] { return f.ReceiveList->Count() == 1; },
                      [&] { fx.Sim.SendTogether({"t0010\r", "T0020\r"}); }},
                     {"a line in pieces", [&] { return f.ReceiveList->Count() == 2; },
                      [&] { fx.Sim.SendInPieces("e0000012321122\r", 4, 20ms); }},
                     {"done", [&] { return f.ReceiveList->Count() == 3 && Idle(fx); }, [&] {
             // Pumping the event loop for 50 ms gives the view time to catch up with the model
             // before rows are checked.
             FormFixture::Pump(50);
             // Two lines that arrive in one read form a single entry, while a line that arrives in
             // 4-byte pieces 20 ms apart is collected into one entry.
             EXPECT_EQ(Entries(f), (std::vector<QByteArray>{"t1232AABB\r", "t0010\rT0020\r",
                                                            "e0000012321122\r"}));
             EXPECT_EQ(f.LastResponse, QByteArray("e0000012321122\r"));
             // The view shows every entry, a CR inside it as a visible symbol.
             EXPECT_EQ(f.ReceiveList->rowCount(), 3);
             // Row 1 shows its inner CR as <CR>, and the CR that ends the entry is dropped.
             EXPECT_EQ(f.ReceiveList->data(f.ReceiveList->index(1)).toString(),
                       QStringLiteral("t0010<CR>T0020")); }},
                 });
    EXPECT_TRUE(fx.Msgs.Texts().isEmpty());
}

TEST(TestPageReceive, ReadThatTimesOutMakesAPartialEntry)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    DialogAnswer answer;
    // The dialog sets a read timeout of "100", shorter than the 400 ms gap below. "t123\r" sent in
    // 3-byte pieces arrives as "t12", then "3\r", so the timed-out read lists "t12" alone and
    // "3\r" becomes a second entry.
    answer.timeout = "100";
    RunSteps(fx,
             {
                 {"a line whose end comes late", nullptr,
                  [&] { fx.Sim.SendInPieces("t12"
                                            "3\r",
                                            3, 400ms); }},
                 {"two entries", [&] { return f.ReceiveList->Count() == 2; }, [&] { EXPECT_EQ(Entries(f), (std::vector<QByteArray>{"t12", "3\r"})); }},
             },
             answer);
}

TEST(TestPageReceive, PausedLinesAreDroppedAndListingResumes)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {
                     {"listing on at start", nullptr, [&] {
                          EXPECT_TRUE(f.FDisplayReceived);
                          EXPECT_EQ(f.ReceiveBitBtn->text(), "Stop");
                          fx.Sim.SendRaw("first\r");
                      }},
                     {"pause", [&] { return f.ReceiveList->Count() == 1; }, [&] {
             f.ReceiveBitBtn->click();
             EXPECT_FALSE(f.FDisplayReceived);
             EXPECT_EQ(f.ReceiveBitBtn->text(), "Start");
             fx.Sim.SendRaw("while paused\r"); }},
                     {"consumed while paused", [&] { return f.LastResponse == "while paused\r" && Idle(fx); }, [&] {
             EXPECT_EQ(f.ReceiveList->Count(), 1);
             // Counted, not silently lost.
             EXPECT_EQ(f.DroppedInput().linesWhilePaused, 1u);
             // sizeof counts the terminating NUL, so subtracting 1 gives the 13 bytes that were
             // sent.
             EXPECT_EQ(f.DroppedInput().bytesWhilePaused, uint64_t(sizeof "while paused\r" - 1));
             f.ReceiveBitBtn->click();
             EXPECT_TRUE(f.FDisplayReceived);
             EXPECT_EQ(f.ReceiveBitBtn->text(), "Stop");
             fx.Sim.SendRaw("after\r"); }},
                     {"resumed", [&] { return f.ReceiveList->Count() == 2; }, [&] {
             EXPECT_EQ(Entries(f), (std::vector<QByteArray>{"first\r", "after\r"}));
             EXPECT_EQ(f.DroppedInput().linesWhilePaused, 1u);
             // Clear empties both the stored entries and the rows of the view.
             f.ClearBitBtn->click();
             EXPECT_EQ(f.ReceiveList->Count(), 0);
             EXPECT_EQ(f.ReceiveList->rowCount(), 0); }},
                 });
}

TEST(TestPageReceive, ManyLinesAreAllListedAndTheNewestIsInView)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    const size_t lines = 2000;
    RunSteps(fx, {
                     {"traffic", nullptr, [&] { fx.Sim.StartTraffic({sim::FloodLine(7)}, 4000, lines); }},
                     {"all read", [&] { return fx.Sim.TrafficLinesSent() == lines && !fx.Sim.TrafficRunning() && Idle(fx) && f.ReceiveList->rowCount() == f.ReceiveList->Count(); }, [&] {
             FormFixture::Pump(50);
             QByteArray all;
             for (const QByteArray &e : Entries(f))
                 all += e;
             // Every flood line is FloodLineBytes long and ends in a CR, so 2000 lines must give
             // exactly 2000 times that many bytes and 2000 CRs, with nothing lost or duplicated.
             EXPECT_EQ(all.size(), qsizetype(lines) * sim::FloodLineBytes);
             EXPECT_EQ(all.count('\r'), qsizetype(lines));
             QScrollBar *bar = f.ReceiveListBox->verticalScrollBar();
             // The scroll bar at its maximum means the newest entry is in view.
             EXPECT_EQ(bar->value(), bar->maximum()); }},
                 },
             {}, 15000);
}

TEST(ReceiveListDisplay, ControlCodesShownByNameEntriesUnchanged)
{
    struct Case {
        QByteArray entry;
        QString shown;
    };
    // In order: the final CR is hidden and inner CRs show as <CR>; codes below 0x20 and DEL show
    // by name; 0x80 to 0x9F show as hex in angle brackets; 0xA0 to 0xFF show as Latin-1
    // characters. An entry of 400 bytes is cut to 300 characters plus an ellipsis.
    const std::vector<Case> cases = {
        {"t0010\r", "t0010"}, // the CR that ends an entry is not shown
        {"t0010\rT0020\r", "t0010<CR>T0020"},
        {"t0010\r\r", "t0010<CR>"},
        {"\r", ""},
        {"t00", "t00"},
        {QByteArray("\x00\x01\x1f\n", 4), "<NUL><SOH><US><LF>"},
        {"}~\x7f\x80\x9f", "}~<DEL><80><9F>"},
        {"\xa0\xe9\xff", QStringLiteral("\u00a0\u00e9\u00ff")},
        {"", ""},
        {QByteArray(400, 'x'), QString(300, QChar('x')) + QChar(0x2026)},
    };
    ReceiveListModel model;
    for (const Case &c : cases) {
        // Append updates the view at once, so the newest row can be read right after each call.
        model.Append(c.entry);
        EXPECT_EQ(model.data(model.index(model.rowCount() - 1)).toString(), c.shown);
        // The stored entry keeps the raw bytes; only the displayed text is changed.
        EXPECT_EQ(model.Entry(model.Count() - 1), c.entry);
    }
    // Added entries count at once; the view sees them after Flush.
    model.Add("a\r");
    model.Add("b\r");
    EXPECT_EQ(model.Count(), int(cases.size()) + 2);
    EXPECT_EQ(model.rowCount(), int(cases.size()));
    // Flush returns true when it has pending rows to publish and false when there is nothing left.
    EXPECT_TRUE(model.Flush());
    EXPECT_EQ(model.rowCount(), model.Count());
    EXPECT_FALSE(model.Flush());
    // SaveImage writes each entry followed by CR LF, so "a\r" is saved as "a\r\r\n".
    EXPECT_EQ(model.SaveImage().right(8), QByteArray("a\r\r\nb\r\r\n"));
}

TEST(TestPageSave, EveryByteValueRoundTripsFromThePortToTheFile)
{
    InTempCwd([](const QString &dir) {
        // Every byte value once, CR last so the whole block is one entry.
        QByteArray block;
        // CR is skipped in the loop and added last, so the block holds 256 bytes with exactly one
        // CR, at its end.
        for (int b = 0; b < 256; ++b)
            if (b != '\r')
                block.append(char(b));
        block.append('\r');
        const QString file = dir + "/Receive.txt";
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // A longer earlier file shows that saving replaces the contents instead of overwriting
            // only the start.
            old.write(QByteArray(5000, 'z')); // an earlier, longer file
        }

        FormFixture fx(MultiModelEdition(), Operation());
        TMainForm &f = *fx.Form;
        RunSteps(fx, {
                         {"all byte values", nullptr, [&] { fx.Sim.SendRaw(block); }},
                         {"a plain line", [&] { return f.ReceiveList->Count() == 1; },
                          [&] { fx.Sim.SendRaw("t0010\r"); }},
                         {"save", [&] { return f.ReceiveList->Count() == 2; }, [&] {
                 ASSERT_EQ(f.ReceiveList->Entry(0), block);
                 f.SaveBitBtn->click();
                 EXPECT_TRUE(fx.Msgs.Texts().isEmpty()) << fx.Msgs.Texts().join("|").toStdString();
                 // The file holds each entry followed by CR LF: the 256-byte block, then "\r\n",
                 // then "t0010\r" and "\r\n".
                 EXPECT_EQ(ReadFile(file), block + "\r\n" + "t0010\r\r\n");

                 // An empty list gives an empty file, replacing the earlier one.
                 f.ClearBitBtn->click();
                 f.SaveBitBtn->click();
                 EXPECT_TRUE(QFileInfo::exists(file));
                 EXPECT_EQ(ReadFile(file), QByteArray()); }},
                     });
    });
}

TEST(TestPageSave, FileThatCannotBeCreatedIsReportedAndNothingChanges)
{
    InTempCwd([](const QString &dir) {
        // A directory of that name cannot be replaced by a file, even by root.
        ASSERT_TRUE(QDir(dir).mkdir("Receive.txt"));
        // The file inside lets the test check afterwards that the directory's contents were left
        // alone.
        ASSERT_TRUE(QFile(dir + "/Receive.txt/keep").open(QIODevice::WriteOnly));
        FormFixture fx(MultiModelEdition(), Operation());
        TMainForm &f = *fx.Form;
        RunSteps(fx, {
                         {"a line", nullptr, [&] { fx.Sim.SendRaw("t0010\r"); }},
                         {"save", [&] { return f.ReceiveList->Count() == 1; }, [&] {
                 f.SaveBitBtn->click();
                 const QString expected =
                     QStringLiteral("Cannot create file \"%1/Receive.txt\". Is a directory").arg(dir);
                 EXPECT_EQ(fx.Msgs.Texts(), QStringList{expected});
                 ASSERT_EQ(fx.Msgs.Boxes.size(), 1);
                 EXPECT_EQ(fx.Msgs.Boxes[0].icon, MsgIcon::Error);
                 EXPECT_EQ(Entries(f), std::vector<QByteArray>{"t0010\r"});
                 EXPECT_TRUE(QFileInfo(dir + "/Receive.txt").isDir());
                 EXPECT_TRUE(QFileInfo::exists(dir + "/Receive.txt/keep"));
                 EXPECT_TRUE(f.FConnected);
                 // The loop goes on listing.
                 fx.Sim.SendRaw("next\r"); }},
                         {"still listing", [&] { return f.ReceiveList->Count() == 2; }, nullptr},
                     });
        // After the failed save the directory holds only the Receive.txt directory, with no other
        // file beside it.
        EXPECT_EQ(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{"Receive.txt"});
    });
}

TEST(TestPageSave, ManyEntriesSaveWhole)
{
    // Through the model alone: the file is the entries, each + CR LF.
    InTempCwd([](const QString &dir) {
        FormFixture fx(MultiModelEdition(), Operation());
        TMainForm &f = *fx.Form;
        RunSteps(fx, {{"save", nullptr, [&] {
                           // Add without Flush counts entries at once; the single Flush afterwards
                           // publishes all 200000 rows to the view together.
                           for (int i = 0; i < 200000; ++i)
                               f.ReceiveList->Add(sim::FloodLine(uint64_t(i)));
                           f.ReceiveList->Flush();
                           f.SaveBitBtn->click();
                       }}});
        const QByteArray saved = ReadFile(dir + "/Receive.txt");
        // Each entry adds 2 bytes for CR LF, so the size is 200000 times the flood line length
        // plus 2.
        EXPECT_EQ(saved.size(), qsizetype(200000) * (sim::FloodLineBytes + 2));
        EXPECT_TRUE(saved.startsWith(sim::FloodLine(0) + "\r\n"));
        EXPECT_TRUE(saved.endsWith(sim::FloodLine(199999) + "\r\n"));
    });
}

TEST(TestPageLoop, DeviceLossEndsTheConnectionWithOneReport)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {
                     {"a line", nullptr, [&] { fx.Sim.SendRaw("before\r"); }},
                     {"vanish", [&] { return f.ReceiveList->Count() == 1; }, [&] {
             // One running receive loop and a live notifier are the state that the device loss has
             // to tear down.
             EXPECT_EQ(MainFormTestAccess::LoopDepth(f), 1);
             EXPECT_NE(MainFormTestAccess::Notifier(f), nullptr);
             fx.Sim.Vanish(); }},
                     {"never reached: the loop ends", [] { return false; }, nullptr},
                 },
             {}, 3000);
    EXPECT_FALSE(f.FConnected);
    EXPECT_EQ(f.StatusPanels[0]->text(), "Not connected");
    // The device loss produces exactly one message, and it names the port.
    ASSERT_EQ(fx.Msgs.Texts().size(), 1) << fx.Msgs.Texts().join("|").toStdString();
    EXPECT_TRUE(fx.Msgs.Texts()[0].contains("COM1"));
    EXPECT_EQ(MainFormTestAccess::LoopDepth(f), 0);
    EXPECT_EQ(MainFormTestAccess::Notifier(f), nullptr);
    EXPECT_FALSE(f.ComPort.InUse());
    EXPECT_EQ(Entries(f), std::vector<QByteArray>{"before\r"}); // entries survive
}

TEST(TestPageLoop, DeviceLossDuringAutoSendIsReportedOnceNotAsSendFailures)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    ModalMessages boxes(100);
    RunSteps(fx, {
                     {"auto-send", nullptr, [&] {
                          // Set applies the interval of 5 and Auto then starts sending "x"
                          // repeatedly.
                          f.SendEdit->setText(QStringLiteral("x"));
                          f.IntervalEdit->setText(QStringLiteral("5"));
                          f.SetBitBtn->click();
                          f.AutoBitBtn->click();
                      }},
                     {"vanish", [&] { return fx.Sim.ReceivedCount() >= 3; }, [&] { fx.Sim.Vanish(); }},
                     {"never reached: the loop ends", [] { return false; }, nullptr},
                 },
             {}, 3000);
    FormFixture::Pump(100);
    EXPECT_FALSE(f.FConnected);
    EXPECT_FALSE(f.Timer2->isActive());
    ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join("|").toStdString();
    EXPECT_TRUE(boxes.Texts[0].contains("COM1"));
    // A depth of 1 means no message box was opened on top of another.
    EXPECT_EQ(boxes.MaxDepth, 1);
}

TEST(TestPageLoop, ABoxOpenWhileLinesArriveGetsNoPortNotificationsAndTheLinesFollow)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    ModalMessages boxes(300);
    int notificationsDuringBox = 0;
    // Each shown box makes the simulator send a line, so bytes are waiting while the modal box is
    // open.
    boxes.OnShow = [&](const QString &) { fx.Sim.SendRaw("during the box\r"); };
    RunSteps(fx, {
                     {"a line first", nullptr, [&] { fx.Sim.SendRaw("before\r"); }},
                     {"a box while bytes wait", [&] { return f.ReceiveList->Count() == 1; }, [&] {
             QObject *notifier = MainFormTestAccess::Notifier(f);
             ASSERT_NE(notifier, nullptr);
             QObject::connect(MainFormTestAccess::Notifier(f), &SerialReadyNotifier::activated, &f,
                              [&] { notificationsDuringBox += boxes.Depth > 0; });
             // An empty interval makes Set show the numeric-value message box.
             f.IntervalEdit->setText(QString());
             // "Please input a numerical value!"
             f.SetBitBtn->click(); }},
                     {"listed after the box", [&] { return f.ReceiveList->Count() == 2; }, nullptr},
                 });
    EXPECT_EQ(boxes.Texts, QStringList{"Please input a numerical value!"});
    EXPECT_EQ(notificationsDuringBox, 0);
    // The line that arrived during the box is listed once the box has closed.
    EXPECT_EQ(Entries(f), (std::vector<QByteArray>{"before\r", "during the box\r"}));
}

TEST(TestPageLoop, ReconnectAfterDisconnectInsideTheLoopRunsANestedLoop)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    bool innerRan = false;
    RunSteps(fx, {{"disconnect and connect again from inside the loop", nullptr, [&] {
                       f.DisconnectToolButtonClick();
                       ASSERT_FALSE(f.FConnected);
                       // The outer loop has not looked at its condition yet.
                       fx.Connect({}, [&] {
                           EXPECT_EQ(MainFormTestAccess::LoopDepth(f), 2);
                           fx.Sim.SendRaw("inner\r");
                           innerRan = true;
                           // Return so the inner loop lists the line; a timer then ends it.
                           auto *end = new QTimer(&f);
                           QObject::connect(end, &QTimer::timeout, &f, [&f, end] {
                               // Every 5 ms the timer checks whether the inner loop has listed the
                               // line; it disconnects only after it has.
                               if (f.ReceiveList->Count() == 0)
                                   return;
                               end->stop();
                               // deleteLater defers deletion until control has left this timer's
                               // own timeout handler.
                               end->deleteLater();
                               f.DisconnectToolButtonClick();
                           });
                           end->start(5);
                       });
                   }}});
    EXPECT_TRUE(innerRan);
    EXPECT_EQ(Entries(f), std::vector<QByteArray>{"inner\r"});
    EXPECT_FALSE(f.FConnected);
    // Both loops have ended and the notifier is gone.
    EXPECT_EQ(MainFormTestAccess::LoopDepth(f), 0);
    EXPECT_EQ(MainFormTestAccess::Notifier(f), nullptr);
    EXPECT_TRUE(fx.Msgs.Texts().isEmpty()) << fx.Msgs.Texts().join("|").toStdString();
}

TEST(TestPageLoop, PairConnectionTestSendsNothingAndListsTraffic)
{
    FormFixture fx(MultiModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    DialogAnswer pair;
    // The pairTest answer makes the connection enter pair-test mode instead of operation mode.
    pair.pairTest = true;
    RunSteps(fx,
             {
                 {"in pair-test mode", nullptr, [&] {
                      EXPECT_EQ(f.FModuleMode, mmPairTest);
                      EXPECT_EQ(f.StatusPanels[1]->text(), "PairConnTest Mode");
                      // The 100 ms pump gives any send the time to reach the simulator, which must
                      // still have received nothing.
                      FormFixture::Pump(100);
                      EXPECT_EQ(fx.Sim.ReceivedCount(), 0u);
                      fx.Sim.SendRaw("t0010\r");
                  }},
                 {"listed", [&] { return f.ReceiveList->Count() == 1; }, nullptr},
             },
             pair);
    EXPECT_EQ(fx.Sim.ReceivedCount(), 0u);
}

TEST(TestPageSingleEdition, SameTestPage)
{
    FormFixture fx(SingleModelEdition(), Operation());
    TMainForm &f = *fx.Form;
    RunSteps(fx, {
                     {"send and receive", nullptr, [&] {
                          f.CANCheckBox->setChecked(true);
                          f.IDEdit->setText(QStringLiteral("123"));
                          f.DLCEdit->setText(QStringLiteral("2"));
                          f.D1Edit->setText(QStringLiteral("11"));
                          f.D2Edit->setText(QStringLiteral("22"));
                          fx.Sim.ClearReceived();
                          f.SendBitBtn->click();
                          ASSERT_TRUE(fx.Sim.WaitForLines(1, 3s));
                          // The expected line is "t" followed by ID 123, DLC 2, data bytes 11 and
                          // 22, and a closing CR.
                          EXPECT_EQ(fx.Sim.ReceivedLines().back().bytes, QByteArray("t12321122\r"));
                          fx.Sim.SendRaw("t3210\r");
                      }},
                     {"listed", [&] { return f.ReceiveList->Count() == 1; }, nullptr},
                 });
    EXPECT_EQ(Entries(f), std::vector<QByteArray>{"t3210\r"});
}
