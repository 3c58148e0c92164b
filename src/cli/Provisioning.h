#pragma once
// One unit of provision or verify, from opening its port to its result:
// wake-up, identification, the recipe's expectations, the read, the write
// that the write command would send (only when the unit differs from the
// recipe, or when forced), the read-back and its comparison with every key
// of the recipe. Each unit has its own port and exchange, so that units can
// be handled on threads of their own.
#include "CliCommon.h"
#include "Recipe.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace cli {

enum class UnitResult { Passed,
                        AlreadyConfigured,
                        Failed };

// Why a unit failed: one reason each.
enum class UnitFailure {
    None,
    NoDevice,          // the port does not exist (unplugged, wrong name)
    InUse,             // another program holds the port
    CannotOpen,        // permission denied, or another error of the system
    NotASerialPort,    // the path is no terminal (a file, /dev/null)
    NoAnswer,          // no (usable) answer to the wake-up or a query
    WrongMode,         // the module is in operation mode
    ExpectationNotMet, // model, firmware or maker not as the recipe expects
    Refused,           // the settings rules refuse the write; nothing sent
    NotAcknowledged,   // a group of the write was not acknowledged
    Differs,           // the unit's settings differ from the recipe (after the write)
    DeviceLost,        // the device went away part-way
    Interrupted,       // SIGINT or SIGTERM before the unit was written
};
// The reason's name in reports: "no-device", "read-back-differs", ...
QString UnitFailureName(UnitFailure failure);
// "passed", "already-configured", "failed".
QString UnitResultName(UnitResult result);

struct UnitReport {
    QString port;                   // as addressed: a --port value or a path in the by-id folder
    QString adapterSerial;          // from the by-id name; empty when unknown
    QString model, firmware, maker; // as far as identified
    UnitResult result = UnitResult::Failed;
    UnitFailure failure = UnitFailure::None;
    QString reason;                             // one line; empty when passed
    QList<protocol::KeyDifference> differences; // Differs: each key, wanted and read
    QStringList groupsWritten;                  // groups acknowledged before the end
    QDateTime finished;                         // in UTC
    double seconds = 0;                         // from start to result
};

struct UnitJob {
    protocol::Recipe recipe;
    bool write = true;  // provision; false: verify (writes nothing)
    bool force = false; // write even when the unit already holds the recipe
    GlobalOptions options;
    QString command; // "provision" or "verify", for messages
    // Set on SIGINT/SIGTERM: a unit not yet written is left unwritten.
    const std::atomic<bool> *stop = nullptr;
};

// The whole flow for the unit on `port` (a --port value or a device path).
// Never throws: every outcome is a UnitReport.
UnitReport RunUnit(const UnitJob &job, const QString &port, const QString &adapterSerial);

} // namespace cli
