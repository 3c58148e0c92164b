// A receive list of a million entries: the cost of one entry (resident
// bytes and the time to add it, as the receive loop does: batched, then
// shown), what drawing and hovering one costs, and the time Save takes to
// write them all to "Receive.txt".
#include "FormFixture.h"
#include "ReceiveListModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

long RssKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int Count = 1000000;

    FormFixture fx(MultiModelEdition(), sim::ProfileByName("operation"));
    TMainForm &f = *fx.Form;
    QApplication::processEvents();

    const long rss0 = RssKb();
    // Lines made beforehand so that the time is the list's own; the list
    // shares their bytes, so after the lines' vector goes the memory that
    // remains is what the entries cost.
    std::vector<QByteArray> lines;
    lines.reserve(Count);
    for (int i = 0; i < Count; ++i)
        lines.push_back(sim::FloodLine(uint64_t(i)));

    QElapsedTimer t;
    t.start();
    // As the receive loop does when lines come faster than it shows them:
    // added, then shown with one row insertion and one scroll.
    for (int i = 0; i < Count; ++i)
        f.ReceiveList->Add(lines[size_t(i)]);
    f.ReceiveList->Flush();
    f.ReceiveListBox->scrollToBottom();
    const double addS = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    QApplication::processEvents(); // the view's layout and paint of the new rows
    const double viewS = double(t.nsecsElapsed()) / 1e9;
    lines.clear();
    lines.shrink_to_fit();
    const long rss1 = RssKb();

    // One more batch at a million: what a flush costs once the list is long.
    t.restart();
    for (int i = 0; i < 128; ++i)
        f.ReceiveList->Add(sim::FloodLine(uint64_t(Count + i)));
    f.ReceiveList->Flush();
    f.ReceiveListBox->scrollToBottom();
    QApplication::processEvents();
    const double batchAtMillionMs = double(t.nsecsElapsed()) / 1e6;

    // What the view asks of an entry: its row text when drawn, its tool tip
    // (arrival time, lines, decoded frames) when hovered.
    constexpr int Probes = 100000;
    t.restart();
    qsizetype shownChars = 0;
    for (int i = 0; i < Probes; ++i)
        shownChars += f.ReceiveList->data(f.ReceiveList->index(i)).toString().size();
    const double displayUs = double(t.nsecsElapsed()) / 1e3 / Probes;
    t.restart();
    for (int i = 0; i < Probes; ++i)
        shownChars += f.ReceiveList->data(f.ReceiveList->index(i), Qt::ToolTipRole).toString().size();
    const double toolTipUs = double(t.nsecsElapsed()) / 1e3 / Probes;

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    t.restart();
    f.SaveBitBtnClick();
    const double saveS = double(t.nsecsElapsed()) / 1e9;
    const qint64 fileSize = QFileInfo("Receive.txt").size();
    QDir::setCurrent(previous);

    std::printf("%d entries of %d bytes in the receive list\n", f.ReceiveList->Count(), sim::FloodLineBytes);
    std::printf("  memory: %.1f MB resident more\n", double(rss1 - rss0) / 1024.0);
    std::printf("  per entry: %.1f bytes resident (%d of them the line itself), %.3f us to add "
                "(added, then shown and scrolled once: %.3f s in all)\n",
                double(rss1 - rss0) * 1024.0 / Count, sim::FloodLineBytes, addS * 1e6 / Count, addS);
    std::printf("  per entry drawn: %.3f us for its row text; hovered: %.3f us for its tool tip (%lld chars)\n",
                displayUs, toolTipUs, static_cast<long long>(shownChars));
    std::printf("  view layout and paint after them: %.3f s; showing one more batch of 128 at a million: %.2f ms\n", viewS,
                batchAtMillionMs);
    std::printf("  Save: %.3f s for %lld bytes (target < 1 s)\n", saveS, static_cast<long long>(fileSize));
    return 0;
}
