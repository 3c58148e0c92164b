// The receive list's display beside its bytes: each entry's arrival time,
// the tool tip with every line and the frames they carry, and Ctrl+C.
#include "Editions.h"
#include "Framing.h"
#include "MainUnit.h"
#include "ReceiveListModel.h"
#include "RecordingMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString Stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

TEST(ReceiveListToolTip, ArrivalTimeEveryLineAndTheFrameOfEachMessageLine)
{
    // Checksum mode adds two digits after the frame; both kinds decode.
    const QByteArray checked = protocol::WithChecksumLine("e1FFFFFFF3010203");
    struct Case {
        QByteArray entry;
        QStringList lines; // after the "Received" line
    };
    const std::vector<Case> cases = {
        {"t1232AABB\r", {"t1232AABB", "    standard data frame, ID 123, DLC 2, data AA BB"}},
        {"t0010\rT7FF8\re000001230\rE123456781\r",
         {"t0010", "    standard data frame, ID 001, DLC 0", "T7FF8", "    standard remote frame, ID 7FF, DLC 8",
          "e000001230", "    extended data frame, ID 00000123, DLC 0", "E123456781",
          "    extended remote frame, ID 12345678, DLC 1"}},
        {checked, {QString::fromLatin1(checked.chopped(1)), "    extended data frame, ID 1FFFFFFF, DLC 3, data 01 02 03, checksum correct"}},
        // Not message lines: shown, not decoded; controls visible; a line
        // without its CR (a read that timed out) is still a line.
        {"hello\x01\rt12", {"hello<SOH>", "t12"}},
        {"t1232AA\r", {"t1232AA"}},
        {"\r", {""}},
    };
    ReceiveListModel model;
    for (const Case &c : cases) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        model.Append(c.entry);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const int row = model.Count() - 1;
        EXPECT_GE(model.ArrivalMs(row), before);
        EXPECT_LE(model.ArrivalMs(row), after);
        const QStringList want = QStringList{"Received " + Stamp(model.ArrivalMs(row))} + c.lines;
        EXPECT_EQ(model.ToolTipText(row), want.join('\n')) << c.entry.toStdString();
        EXPECT_EQ(model.Entry(row), c.entry);
    }
}

TEST(ReceiveListToolTip, ModuleTextIsNeverReadAsMarkup)
{
    ReceiveListModel model;
    model.Append("<b>bold</b>&\r");
    const QString tip = model.data(model.index(0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith("<pre>"));
    EXPECT_TRUE(tip.contains("&lt;b&gt;bold&lt;/b&gt;&amp;")) << tip.toStdString();
}

TEST(ReceiveListToolTip, AVeryLongEntryListsItsFirstLinesAndSaysHowManyMore)
{
    QByteArray entry;
    for (int i = 0; i < ReceiveListModel::MaxToolTipLines + 5; ++i)
        entry += "x\r";
    ReceiveListModel model;
    model.Append(entry);
    const QStringList tip = model.ToolTipText(0).split('\n');
    EXPECT_EQ(tip.size(), 1 + ReceiveListModel::MaxToolTipLines + 1);
    EXPECT_EQ(tip.last(), "... 5 more lines (Ctrl+C copies them all)");
}

TEST(ReceiveListTimes, EveryWayOfAddingKeepsATimePerEntryAndClearDropsThem)
{
    ReceiveListModel model;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    model.Add("a\r");
    model.Append(std::vector<QByteArray>{"b\r", "c\r"});
    model.Append("d\r");
    ASSERT_EQ(model.Count(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_GE(model.ArrivalMs(row), before);
        EXPECT_LE(model.ArrivalMs(row), QDateTime::currentMSecsSinceEpoch());
    }
    EXPECT_LE(model.ArrivalMs(0), model.ArrivalMs(3));
    model.Clear();
    model.Append("e\r");
    EXPECT_EQ(model.Count(), 1);
    EXPECT_GE(model.ArrivalMs(0), before);
}

TEST(ReceiveListCopy, CtrlCInTheWindowCopiesTheSelectedEntriesAsTextInListOrder)
{
    RecordingMessages msgs;
    TMainForm form(MultiModelEdition());
    form.ReceiveList->Append("t1232AABB\r");
    form.ReceiveList->Append("t0010\rT0020\r");
    form.ReceiveList->Append(QByteArray("raw\x00\x7f", 5)); // a read that timed out
    form.ReceiveList->Append("last\r");
    QTableView *view = form.ReceiveListBox;
    view->setEnabled(true); // the Test page is live only while connected
    QApplication::clipboard()->setText(QStringLiteral("before"));

    // Nothing selected: the clipboard keeps what it had.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // Picked from the bottom up, with Ctrl: copied top down.
    QItemSelectionModel *selection = view->selectionModel();
    const auto pick = [&](int row) {
        selection->select(view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    pick(2);
    pick(1);
    pick(0);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "t1232AABB\nt0010\nT0020\nraw<NUL><DEL>\n");
    // The entries themselves are untouched.
    EXPECT_EQ(form.ReceiveList->Entry(1), QByteArray("t0010\rT0020\r"));
    EXPECT_EQ(form.ReceiveList->Entry(2), QByteArray("raw\x00\x7f", 5));
}

} // namespace
