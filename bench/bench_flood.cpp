// A flood at the line's full rate: 't' lines with eight data bytes at
// 921600 bit/s (92,160 bytes/s, about 4,200 lines/s) for 30 s. Does every
// byte reach the list, how late does the window answer meanwhile, and what
// does it cost?
#include "FormFixture.h"
#include "ReceiveListModel.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTimer>

#include <sys/resource.h>

#include "CpuTime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// An event posted from outside the window's thread, as input arrives: how
// long until the window thread handles it.
struct StampEvent : QEvent {
    // Kind() is used both to build the event and to recognise it in StampReceiver::event.
    static QEvent::Type Kind() { return static_cast<QEvent::Type>(QEvent::User + 71); }
    explicit StampEvent(std::chrono::steady_clock::time_point at) : QEvent(Kind()), At(at) {}
    std::chrono::steady_clock::time_point At;
};

// Created in main, so the window thread's event loop handles its events. The delay it measures is
// the delay of that loop.
struct StampReceiver : QObject {
    double WorstMs = 0;
    double SumMs = 0;
    long Count = 0;
    bool event(QEvent *e) override
    {
        // Any other event goes to the base class unchanged.
        if (e->type() != StampEvent::Kind())
            return QObject::event(e);
        // Time from posting on the poster thread to handling here.
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - static_cast<StampEvent *>(e)->At)
                              .count();
        WorstMs = std::max(WorstMs, ms);
        SumMs += ms;
        ++Count;
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Runs without a display by default. A platform that is set explicitly is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    // Optionally a list that is already long when the flood starts.
    const int prefill = argc > 2 ? std::atoi(argv[2]) : 0;

    FormFixture fx(MultiModelEdition(), sim::ProfileByName("operation"));
    TMainForm &f = *fx.Form;

    // The prefilled entries are added one by one, then shown with a single Flush.
    for (int i = 0; i < prefill; ++i)
        f.ReceiveList->Add("t0000\r");
    f.ReceiveList->Flush();

    StampReceiver receiver;
    // Shared with the poster thread, which stops once this flag is false.
    std::atomic<bool> posting{false};
    std::thread poster;
    double timerWorstLateMs = 0;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (tick.isValid())
            timerWorstLateMs = std::max(timerWorstLateMs, double(tick.nsecsElapsed()) / 1e6 - 10.0);
        tick.restart();
    });

    double cpuProcess = 0, cpuMain = 0, cpuHelpers = 0, wallS = 0, drainS = 0;
    uint64_t linesSent = 0;

    fx.Connect({}, [&] {
        // Baselines taken as the flood starts. The watch handler below subtracts them.
        const double p0 = CpuSeconds(RUSAGE_SELF), m0 = CpuSeconds(RUSAGE_THREAD);
        const double h0 = NamedThreadsCpuSeconds();
        // Allocated on the heap because the watch handler uses it after this lambda has returned.
        // That handler deletes it.
        auto *wall = new QElapsedTimer;
        wall->start();
        fx.Sim.StartFlood(sim::FloodBytesPerSecond, std::chrono::seconds(seconds));
        posting = true;
        // Posts a time-stamped event every 10 ms. The handling delay in StampReceiver shows how
        // late the window thread answers.
        poster = std::thread([&] {
            while (posting) {
                QCoreApplication::postEvent(&receiver, new StampEvent(std::chrono::steady_clock::now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        tick.start();
        ticker.start();
        auto *watch = new QTimer(&f);
        // The watch pointer, the timer and the baselines are captured by value, since this
        // lambda's locals are gone by the time the handler runs.
        QObject::connect(watch, &QTimer::timeout, &f, [&, watch, wall, p0, m0, h0] {
            if (fx.Sim.TrafficRunning())
                return;
            // wallS == 0 makes this block run once, at the first check after the flood ends. Time
            // and CPU are measured up to the end of the flood, not the end of draining.
            if (wallS == 0) {
                wallS = double(wall->nsecsElapsed()) / 1e9;
                cpuProcess = CpuSeconds(RUSAGE_SELF) - p0;
                cpuMain = CpuSeconds(RUSAGE_THREAD) - m0;
                cpuHelpers = NamedThreadsCpuSeconds() - h0;
                linesSent = fx.Sim.TrafficLinesSent();
            }
            // Still draining while the port holds unread input or the list has entries that are
            // not yet rows.
            if (f.ComPort.InCount() > 0 || f.ReceiveList->rowCount() != f.ReceiveList->Count())
                return; // still draining
            drainS = double(wall->nsecsElapsed()) / 1e9 - wallS;
            watch->stop();
            // deleteLater is used because this code runs inside the timer's own timeout.
            watch->deleteLater();
            ticker.stop();
            posting = false;
            delete wall;
            f.DisconnectToolButtonClick();
        });
        watch->start(50);
    });
    // Stops and joins the poster, even if the watch handler never ran.
    posting = false;
    if (poster.joinable())
        poster.join();

    uint64_t listedBytes = 0;
    QByteArray all;
    for (const QByteArray &e : f.ReceiveList->Entries()) {
        // The index is the entry's distance from the start of Entries(), so the first prefill
        // entries are skipped.
        if (prefill > 0 && &e - f.ReceiveList->Entries().data() < prefill)
            continue;
        listedBytes += uint64_t(e.size());
        all += e;
    }
    QByteArray expected;
    expected.reserve(qsizetype(linesSent) * sim::FloodLineBytes);
    // The expected bytes are the flood lines numbered 0 to linesSent − 1, in order.
    for (uint64_t i = 0; i < linesSent; ++i)
        expected += sim::FloodLine(i);

    if (prefill > 0)
        std::printf("list already holding %d entries when the flood starts\n", prefill);
    std::printf("flood of %llu 't' lines (8 data bytes, %d bytes each) at %.0f bytes/s for %.1f s\n",
                static_cast<unsigned long long>(linesSent), sim::FloodLineBytes,
                sim::FloodBytesPerSecond, wallS);
    std::printf("  bytes sent %llu, bytes listed %llu, in order and unchanged: %s\n",
                static_cast<unsigned long long>(linesSent * sim::FloodLineBytes),
                static_cast<unsigned long long>(listedBytes), all == expected ? "yes" : "NO");
    std::printf("  entries %d (%.0f lines/s listed), drained %.3f s after the flood ended\n",
                f.ReceiveList->Count() - prefill, double(linesSent) / wallS, drainS);
    const TMainForm::ReceiveDrops &dropped = f.DroppedInput();
    std::printf("  dropped while listing was stopped: %llu bytes, %llu lines\n",
                static_cast<unsigned long long>(dropped.bytesWhilePaused),
                static_cast<unsigned long long>(dropped.linesWhilePaused));
    std::printf("  window answers: posted event worst %.2f ms, mean %.3f ms (%ld events); "
                "10 ms timer worst lateness %.2f ms (target < 50 ms)\n",
                receiver.WorstMs, receiver.Count ? receiver.SumMs / double(receiver.Count) : 0.0,
                receiver.Count, timerWorstLateMs);
    // At least 1, which keeps the per-line figures from dividing by zero.
    const double lines = double(std::max<uint64_t>(linesSent, 1));
    // The simulator's share is what remains after the window thread and the named helper threads.
    // The poster thread keeps the process's name, so it is counted in that remainder too. For
    // example, 3.0 − 1.2 − 0.3 = 1.5 s over 30 s gives 5 %.
    std::printf("  CPU of one core: window thread %.1f %%, the toolkit's helper threads %.1f %%, "
                "simulator %.1f %%; process %.1f %%, without the simulator %.1f %%\n",
                100.0 * cpuMain / wallS, 100.0 * cpuHelpers / wallS,
                100.0 * (cpuProcess - cpuMain - cpuHelpers) / wallS, 100.0 * cpuProcess / wallS,
                100.0 * (cpuMain + cpuHelpers) / wallS);
    std::printf("  CPU per received line: window thread %.2f us, with the helper threads %.2f us\n",
                1e6 * cpuMain / lines, 1e6 * (cpuMain + cpuHelpers) / lines);
    std::printf("  platform %s, accessibility %s\n", qPrintable(QGuiApplication::platformName()),
                QAccessible::isActive() ? "active" : "off");
    std::printf("  message boxes: %lld\n", static_cast<long long>(fx.Msgs.Boxes.size()));
    // Exits with 1 when the listed bytes differ from the flood.
    return all == expected ? 0 : 1;
}
