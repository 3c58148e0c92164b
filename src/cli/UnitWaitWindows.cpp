/*
 * Windows waits of the main thread: a manual-reset event stands for waiting results, and
 * WaitForUnitEvents blocks on it and the stop signal's handle together. The by-id folder parts
 * only refuse, since FolderWatch's constructor always throws.
 */
#include "UnitWait.h"

#include "CliCommon.h"

#include <windows.h>

namespace cli {

ResultsEvent::ResultsEvent()
{
    // Manual reset: it stays set until the main thread clears it.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        throw CliError(kExitRefused, QStringLiteral("cannot wait for units: %1").arg(qt_error_string(int(GetLastError()))));
    FHandle = reinterpret_cast<intptr_t>(event);
}

ResultsEvent::~ResultsEvent() { CloseHandle(reinterpret_cast<HANDLE>(FHandle)); }

void ResultsEvent::Set() { SetEvent(reinterpret_cast<HANDLE>(FHandle)); }

void ResultsEvent::Clear() { ResetEvent(reinterpret_cast<HANDLE>(FHandle)); }

QString ByIdFolderUnavailable()
{
    return QStringLiteral("--match, --by-id-dir and --watch find units by name in /dev/serial/by-id, which only "
                          "Linux has; on Windows name each unit with --port (e.g. --port COM5 --port COM6)");
}

struct FolderWatch::State {};

// Always throws, so no FolderWatch exists here and the watch argument of WaitForUnitEvents is
// never used.
FolderWatch::FolderWatch(QString) { throw CliError(kExitUsage, ByIdFolderUnavailable()); }

FolderWatch::~FolderWatch() = default;

QStringList FolderWatch::Drain() { return {}; }

bool WaitForUnitEvents(const ResultsEvent &results, const SignalEvents &stopSignals, FolderWatch *)
{
    const HANDLE handles[2] = {reinterpret_cast<HANDLE>(stopSignals.WaitHandle()),
                               reinterpret_cast<HANDLE>(results.WaitHandle())};
    // FALSE returns as soon as either handle is signaled; the result always says there is no
    // folder to look at.
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_FAILED)
        throw CliError(kExitRefused, QStringLiteral("cannot wait for units: %1").arg(qt_error_string(int(GetLastError()))));
    return false;
}

} // namespace cli
