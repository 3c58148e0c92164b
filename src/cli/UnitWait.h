#pragma once
// The waits of provision and verify's main thread: for a unit thread's
// result, a stop signal, or a change in the by-id folder of station mode.
// Linux: an eventfd, the signalfd and inotify under one poll. Windows: an
// event and the console's stop event under WaitForMultipleObjects; there is
// no by-id folder there, so station mode is Linux's.
#include "SignalEvents.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace cli {

// Set by unit threads when a result waits; taken by the main thread.
class ResultsEvent {
public:
    // Throws CliError(kExitRefused) when the system gives none.
    ResultsEvent();
    ~ResultsEvent();
    ResultsEvent(const ResultsEvent &) = delete;
    ResultsEvent &operator=(const ResultsEvent &) = delete;

    // From any thread.
    void Set();
    // Clears it before the results are taken, so that a result queued after
    // the taking sets it again.
    void Clear();
    // The eventfd on Linux, the event's handle on Windows.
    intptr_t WaitHandle() const { return FHandle; }

private:
    intptr_t FHandle = -1;
};

// Empty where units can be found by name in a by-id folder (--match,
// --by-id-dir, --watch); else why not, as a message.
QString ByIdFolderUnavailable();

// Changes in a by-id folder. The folder itself comes and goes (udev removes
// it with the last adapter), so its parent is watched too, and while neither
// can be watched the wait looks again each second.
class FolderWatch {
public:
    // Throws CliError(kExitRefused) when the folder cannot be watched,
    // CliError(kExitUsage) where there is no by-id folder.
    explicit FolderWatch(QString dir);
    ~FolderWatch();
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // Takes the pending changes and watches again what went away. Returns
    // the names removed from the folder: a unit pulled and plugged in again
    // between two looks is still seen to have gone.
    QStringList Drain();

    struct State; // the platform's: what the wait watches
    State &Platform() { return *FState; }

private:
    std::unique_ptr<State> FState;
};

// Blocks until a result waits, a stop signal is pending or `watch` (may be
// null) has something to look at. True when the folder is to be looked at
// (Drain). Throws CliError(kExitRefused) when the wait itself fails.
bool WaitForUnitEvents(const ResultsEvent &results, const SignalEvents &stopSignals, FolderWatch *watch);

} // namespace cli
