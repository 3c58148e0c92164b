#pragma once
// The results of provision and verify as people and programs read them: one
// text line or one JSON object per unit, a CSV file with a row per unit, a
// JUnit XML file with a test case per unit, and the tally.
#include "Provisioning.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace cli {

// How many units ended how.
struct UnitTally {
    int passed = 0, alreadyConfigured = 0, failed = 0;
    void Add(const UnitReport &report);
    int Units() const { return passed + alreadyConfigured + failed; }
};
// "3 units: 2 passed (1 already configured), 1 failed"
QString TallyText(const UnitTally &tally);

// "PORT (adapter SERIAL)", or the port alone when the serial is unknown.
QString UnitName(const UnitReport &report);
// "<unit>: passed, R-2416 firmware 3.00" or "<unit>: FAILED: <reason>".
QString UnitLine(const UnitReport &report);
// time, port, adapter_serial, model, firmware, maker, result, reason,
// differences ([{key, wanted, read}]), groups_written, seconds.
QJsonObject UnitJson(const UnitReport &report);

// "can.baud: wanted 250K, read 125K; ..." (empty when none differ).
QString DifferingKeysText(const UnitReport &report);

// One CSV field: quoted (quotes doubled) when it holds a comma, a quote or a
// line break.
QString CsvField(const QString &text);
// The header and one row (CR LF ended): time, port, adapter_serial, model,
// firmware, result, reason, differing_keys.
QByteArray CsvHeader();
QByteArray CsvRow(const UnitReport &report);

// The JUnit XML document: one test suite named `suite` ("provision",
// "verify") with a test case per unit, failures with their reason.
QByteArray JUnitXml(const QString &suite, const QList<UnitReport> &reports, const QDateTime &started);

// The --report files, kept up to date as each unit finishes: a CSV row is
// appended, the XML document is written anew (whole, replacing the file),
// so that a station stopped at any point leaves readable reports.
class ReportFiles {
public:
    // `paths` end in .xml or .csv; throws CliError(kExitUsage) for another
    // ending or a file that cannot be written (before any unit is touched).
    ReportFiles(const QStringList &paths, QString suite);
    ~ReportFiles();
    // Adds a unit; a failure to write is a message on stderr, once per file.
    void Add(const UnitReport &report);

private:
    void WriteXml();

    QString FSuite;
    QDateTime FStarted;
    QList<UnitReport> FReports;
    QStringList FXmlPaths;
    QList<std::shared_ptr<QFile>> FCsvFiles;
    QStringList FFailedPaths;
};

} // namespace cli
