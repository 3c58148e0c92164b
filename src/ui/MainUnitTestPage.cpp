// The Test page: sending message lines or free text once or periodically,
// the receive loop that lists what the module sends, and the list's
// pause, clear and save commands.
#include "MainUnit.h"

#include "CanMessage.h"
#include "ConversionError.h"
#include "FileError.h"
#include "HexText.h"
#include "MessageService.h"
#include "ReceiveListModel.h"
#include "SerialDevice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTableView>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace {

// While lines keep arriving, new entries are handed to the view at most this
// often: one row insertion and one scroll per batch instead of per line.
constexpr qint64 ShowBatchEveryMs = 50;
// Showing a batch may take at most about 1/ShowCostFactor of the time.
constexpr qint64 ShowCostFactor = 8;

// How long an idle turn waits when the port cannot be watched (a read is in
// progress further down the stack) before looking at the port again.
constexpr int NestedWakeMs = 100;

// What one read of the port takes at most; a full read is followed by another.
constexpr size_t ReadChunkBytes = 4096;

} // namespace

// Keeps the port notifier on only while the loop itself handles events. It
// stays on from one wait to the next as long as the only events are the
// port's own notifications, the loop's wake-up timer and the list's painting
// and layout: switching a notifier on or off costs the event loop an extra
// wake-up each time. Any other event switches it off before it is delivered,
// so the handler that event runs (a Disconnect that closes the port, a box
// with its own event loop) never gets the port's notifications: a readable or
// hung-up port would wake that box's loop again and again.
class DisarmOnForeignEvent : public QObject {
public:
    DisarmOnForeignEvent(std::function<void()> disarm, QObject *parent)
        : QObject(parent), FDisarm(std::move(disarm))
    {
    }

    void Watch(const QObject *notifier, const QObject *wakeTimer, const QObject *listView)
    {
        FNotifier = notifier;
        FWakeTimer = wakeTimer;
        FListView = listView;
    }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!IsLoopOwn(receiver, event))
            FDisarm();
        return false;
    }

private:
    bool IsLoopOwn(const QObject *receiver, const QEvent *event) const
    {
        // The port's notifications reach the platform notifier inside it.
        if (receiver == FNotifier || receiver == FWakeTimer || (receiver && receiver->parent() == FNotifier))
            return true;
        switch (event->type()) {
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Paint:
        case QEvent::LayoutRequest:
            return true;
        case QEvent::Timer: // the list's own delayed layout and updates
            return receiver == FListView;
        default:
            return false;
        }
    }

    std::function<void()> FDisarm;
    const QObject *FNotifier = nullptr;
    const QObject *FWakeTimer = nullptr;
    const QObject *FListView = nullptr;
};

// ---------------------------------------------------------------- fields

void TMainForm::CANCheckBoxClick()
{
    const bool useMessage = CANCheckBox->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(IDEdit), static_cast<QWidget *>(RTREdit),
                       static_cast<QWidget *>(DLCEdit), static_cast<QWidget *>(ModeEdit)})
        w->setEnabled(useMessage);
    for (TNumberEdit *d : DataEdits())
        d->setEnabled(useMessage);
    SendEdit->setEnabled(!useMessage);
}

void TMainForm::ModeEditChange()
{
    if (!CANCheckBox->isChecked())
        return;
    if (ModeEdit->Value() == 1) {
        // Extended format: the limit first, so an empty field that fails to
        // convert is left with room for eight digits.
        IDEdit->SetMaxTypedLength(8);
        const int32_t id = protocol::HexTextToInt(IDEdit->text());
        IDEdit->setText(protocol::IntToHex(id, 8));
    } else {
        IDEdit->SetMaxTypedLength(3);
        const QString text = IDEdit->text();
        if (text.size() > 3)
            IDEdit->setText(text.right(3));
    }
}

void TMainForm::RTREditChange()
{
    if (!CANCheckBox->isChecked())
        return;
    if (RTREdit->Value() == 1) {
        for (TNumberEdit *d : DataEdits())
            d->setEnabled(false);
    } else {
        DLCEditChange();
    }
}

void TMainForm::DLCEditChange()
{
    if (!CANCheckBox->isChecked() || RTREdit->text() != QLatin1String("0"))
        return;
    const auto data = DataEdits();
    for (TNumberEdit *d : data)
        d->setEnabled(true);
    const int32_t dlc = DLCEdit->Value();
    for (int k = 1; k <= 8; ++k)
        if (k > dlc)
            data[static_cast<size_t>(k - 1)]->setEnabled(false);
}

// ---------------------------------------------------------------- sending

void TMainForm::SendBitBtnClick()
{
    if (CANCheckBox->isChecked()) {
        std::array<int32_t, 8> data{};
        const auto edits = DataEdits();
        for (size_t k = 0; k < edits.size(); ++k)
            data[k] = edits[k]->Value();
        // A conversion failure leaves here, before SendEdit changes.
        const QByteArray line = protocol::BuildCanMessageLine(IDEdit->text(), ModeEdit->text(),
                                                              RTREdit->text(), DLCEdit->text(), data);
        SendEdit->setText(QString::fromLatin1(line));
    }
    const QByteArray text = protocol::FreeTextBytes(SendEdit->text());
    if (ComPort.WriteString(protocol::OutgoingLine(text, FChecksumOn)))
        return;
    if (Timer2->isActive())
        StopBitBtnClick();
    if (ComPort.DeviceLost()) {
        // The device went away: one report of the loss, not a send failure.
        ReportDeviceLoss();
        return;
    }
    ShowError(QStringLiteral("Send Messages Failed!!!"));
}

void TMainForm::AutoBitBtnClick()
{
    Timer2->start();
    StopBitBtn->setEnabled(true);
    AutoBitBtn->setEnabled(false);
    SendBitBtn->setEnabled(false);
}

void TMainForm::StopBitBtnClick()
{
    Timer2->stop();
    StopBitBtn->setEnabled(false);
    AutoBitBtn->setEnabled(true);
    SendBitBtn->setEnabled(true);
}

void TMainForm::Timer2Timer()
{
    // Ticks keep coming while a box is open; while one tick's failure is
    // being shown, later ticks do nothing instead of stacking boxes.
    if (FSendErrorShowing)
        return;
    try {
        SendBitBtnClick();
    } catch (const ConversionError &e) {
        FSendErrorShowing = true;
        const auto showing = qScopeGuard([this] { FSendErrorShowing = false; });
        ReportError(e);
    }
}

void TMainForm::IntervalEditChange()
{
    SetBitBtn->setEnabled(true);
}

void TMainForm::SetBitBtnClick()
{
    int interval = 500;
    try {
        interval = protocol::DecTextToInt(IntervalEdit->text());
    } catch (const ConversionError &) {
        ShowWarning(QStringLiteral("Please input a numerical value!"));
        interval = 500;
    }
    if (interval <= 0) // only 0 can be typed; nothing below 1 ms is a period
        interval = 500;
    IntervalEdit->setText(QString::number(interval));
    SetAutoSendInterval(interval);
    SetBitBtn->setEnabled(false);
}

void TMainForm::SetAutoSendInterval(int ms)
{
    // setInterval restarts a running timer even for the same value.
    if (Timer2->interval() != ms)
        Timer2->setInterval(ms);
}

// ---------------------------------------------------------------- the list

void TMainForm::ReceiveBitBtnClick()
{
    if (FDisplayReceived) {
        ReceiveBitBtn->setText(QStringLiteral("Start"));
        FDisplayReceived = false;
    } else {
        ReceiveBitBtn->setText(QStringLiteral("Stop"));
        FDisplayReceived = true;
    }
}

void TMainForm::ClearBitBtnClick()
{
    ReceiveList->Clear();
}

void TMainForm::SaveBitBtnClick()
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Receive.txt"));
    const auto cannot = [&path](const QString &what, const QString &reason) {
        return FileError(QStringLiteral("Cannot %1 file \"%2\". %3")
                             .arg(what, QDir::toNativeSeparators(path), reason));
    };

    // Opening the file itself for writing (without truncating it) gives the
    // system's own reason when it cannot be created or replaced, before
    // anything is touched.
    const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            throw cannot(QStringLiteral("create"), probe.errorString());
    }
    auto removeProbe = qScopeGuard([&] {
        if (!existed)
            QFile::remove(path);
    });

    // The contents go to a temporary file that replaces the old one only when
    // complete, so a failed write never leaves a cut-off list behind; where
    // no temporary file can be made beside it, the file is written in place.
    const QByteArray image = ReceiveList->SaveImage();
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw cannot(QStringLiteral("create"), file.errorString());
    if (file.write(image) != image.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw cannot(QStringLiteral("write"), reason);
    }
    if (!file.commit())
        throw cannot(QStringLiteral("write"), file.errorString());
    removeProbe.dismiss();
}

// ---------------------------------------------------------------- the loop

bool TMainForm::ReceiveLoopCondition() const
{
    return FConnected && (FModuleMode == mmOperation || FModuleMode == mmPairTest) && !Closing();
}

void TMainForm::EnsurePortNotifier()
{
    if (FPortNotifier || !ComPort.Opened())
        return;
    FPortNotifier = ComPort.CreateReadyNotifier(this);
}

void TMainForm::ArmPort()
{
    EnsurePortNotifier();
    if (!FPortNotifier || FPortNotifier->isEnabled())
        return;
    if (!FPortDisarmer)
        FPortDisarmer = new DisarmOnForeignEvent([this] { DisarmPort(); }, this);
    FPortDisarmer->Watch(FPortNotifier, FLoopWakeTimer, ReceiveListBox);
    FPortNotifier->setEnabled(true);
    if (FPortNotifier->isEnabled()) // a closed port stays unwatched
        QCoreApplication::instance()->installEventFilter(FPortDisarmer);
}

void TMainForm::DisarmPort()
{
    if (!FPortNotifier || !FPortNotifier->isEnabled())
        return;
    FPortNotifier->setEnabled(false);
    QCoreApplication::instance()->removeEventFilter(FPortDisarmer);
}

void TMainForm::WaitForEventsOrPort(bool watchPort, int wakeAfterMs)
{
    if (wakeAfterMs >= 0)
        WakeLoopWithin(wakeAfterMs);
    if (watchPort)
        ArmPort();
    else
        DisarmPort();
    // Bytes already waiting end the wait at once, after the events that are
    // pending have been handled.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TMainForm::WakeLoopWithin(int ms)
{
    if (!FLoopWakeTimer) {
        FLoopWakeTimer = new QTimer(this);
        FLoopWakeTimer->setSingleShot(true);
    }
    // A wake-up already due in time is kept: restarting a timer on every
    // wait costs more than the one needless turn it may bring.
    if (!FLoopWakeTimer->isActive() || FLoopWakeTimer->remainingTime() > ms)
        FLoopWakeTimer->start(ms);
}

void TMainForm::ShowNewEntries()
{
    if (ReceiveList->Flush())
        ReceiveListBox->scrollToBottom();
}

void TMainForm::ReportDeviceLoss()
{
    DisarmPort();
    ShowNewEntries();
    if (Timer2->isActive())
        StopBitBtnClick();
    if (FConnected)
        HandleDeviceLost();
}

QByteArray TMainForm::ReadWaitingInput()
{
    // A read takes all that is queued unless the buffer fills first.
    std::array<char, ReadChunkBytes> buffer;
    QByteArray input;
    for (;;) {
        const int64_t got = ComPort.ReadAvailable(buffer.data(), int64_t(buffer.size()));
        input.append(buffer.data(), qsizetype(got));
        if (got < int64_t(buffer.size()))
            return input;
    }
}

bool TMainForm::ReceiveWaiting()
{
    QByteArray entry = ReadWaitingInput();
    if (entry.isEmpty())
        return false;
    if (!entry.contains(ComPort.ResponseTerminator())) {
        // Part of a line: collected on until it ends or the response time
        // runs out, with window events handled meanwhile.
        DisarmPort();
        LastResponse.clear();
        entry = ComPort.ReadResponseAfter(entry);
    }
    LastResponse = entry;
    if (FDisplayReceived) {
        ReceiveList->Add(entry);
    } else {
        ++FReceiveDrops.linesWhilePaused; // listing stopped: read and let go
        FReceiveDrops.bytesWhilePaused += uint64_t(entry.size());
    }
    return true;
}

void TMainForm::ReceiveLoop()
{
    ++FReceiveLoopDepth;
    const auto leave = qScopeGuard([this] {
        DisarmPort(); // the caller's own boxes must not see the port
        ShowNewEntries();
        if (--FReceiveLoopDepth == 0) {
            // Out of reach first: deleting it sends events through the filters.
            delete std::exchange(FPortNotifier, nullptr);
            if (FLoopWakeTimer)
                FLoopWakeTimer->stop();
        }
    });
    // New entries are shown at most every `showEveryMs`, one row insertion
    // and one scroll per batch; should showing ever get expensive (a slow
    // display, say), the interval grows with its cost, keeping the window
    // responsive.
    QElapsedTimer sinceShown;
    sinceShown.start();
    qint64 showEveryMs = ShowBatchEveryMs;
    const auto showDue = [&] {
        if (!ReceiveList->HasUnshown() || sinceShown.elapsed() < showEveryMs)
            return;
        QElapsedTimer cost;
        cost.start();
        ShowNewEntries();
        showEveryMs = std::max(ShowBatchEveryMs, cost.elapsed() * ShowCostFactor);
        sinceShown.restart();
    };

    while (ReceiveLoopCondition()) {
        if (ComPort.DeviceLost()) {
            ReportDeviceLoss();
            continue; // the connection has ended: the condition fails
        }
        if (ComPort.InUse()) {
            if (ComPort.InCount() > 0) {
                // A read further down the stack owns the port and collects
                // what is waiting. Wait for events rather than poll.
                ShowNewEntries();
                WaitForEventsOrPort(false, NestedWakeMs);
                continue;
            }
        } else if (!ReceiveWaiting()) {
            // Nothing was waiting. Bytes that come now end the wait below at
            // once; asking for their count notices a hang-up without input.
            (void)ComPort.InCount();
        }
        if (ComPort.DeviceLost())
            continue; // reported at the top of the next turn
        showDue();
        // Entries still unshown: wake when they are due, or sooner for bytes.
        const int wakeAfterMs =
            ReceiveList->HasUnshown()
                ? static_cast<int>(std::max<qint64>(1, showEveryMs - sinceShown.elapsed()))
                : -1;
        WaitForEventsOrPort(true, wakeAfterMs);
    }
}
