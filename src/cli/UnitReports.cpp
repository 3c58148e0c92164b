/*
 * Turns UnitReports into text: a line per unit, a tally, JSON objects, CSV rows and a JUnit XML
 * document. ReportFiles sorts the --report paths by extension when it is constructed, opens each
 * CSV file and writes its header, and writes an empty JUnit document to each XML path. Each Add
 * appends a CSV row to every CSV file and rewrites every XML file whole from all reports so far. A
 * write failure during construction throws a usage error; a later one is reported once per path
 * and does not stop the run.
 */
#include "UnitReports.h"

#include <QJsonArray>
#include <QSaveFile>
#include <QSysInfo>
#include <QXmlStreamWriter>

#include <cmath>

namespace cli {

namespace {

// Local time with its offset from UTC: "2026-12-12T21:05:56.385+01:00".
QString TimeText(const QDateTime &time)
{
    // The offset in effect at that moment is fixed into the value, so the ISO text ends with it.
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Three decimals: 1.23456 gives "1.235".
QString SecondsText(double seconds) { return QString::number(seconds, 'f', 3); }

// Model and firmware only; the result is empty when neither is known.
QString Identification(const UnitReport &report)
{
    QStringList parts;
    if (!report.model.isEmpty())
        parts << report.model;
    if (!report.firmware.isEmpty())
        parts << QStringLiteral("firmware ") + report.firmware;
    return parts.join(u' ');
}

bool IsFailed(const UnitReport &report) { return report.result == UnitResult::Failed; }

} // namespace

void UnitTally::Add(const UnitReport &report)
{
    // Each result counts in exactly one field.
    switch (report.result) {
    case UnitResult::Passed: ++passed; break;
    case UnitResult::AlreadyConfigured: ++alreadyConfigured; break;
    case UnitResult::Failed: ++failed; break;
    }
}

QString TallyText(const UnitTally &tally)
{
    // Passed includes the already configured units: with passed 2, alreadyConfigured 1, failed 0
    // and Units() 3, the text is "3 units: 3 passed (1 already configured), 0 failed".
    return QStringLiteral("%1 unit%2: %3 passed (%4 already configured), %5 failed")
        .arg(tally.Units())
        .arg(tally.Units() == 1 ? "" : "s")
        .arg(tally.passed + tally.alreadyConfigured)
        .arg(tally.alreadyConfigured)
        .arg(tally.failed);
}

QString UnitName(const UnitReport &report)
{
    // The port alone when no adapter serial is known; otherwise "port (adapter SERIAL)".
    return report.adapterSerial.isEmpty() ? report.port
                                          : QStringLiteral("%1 (adapter %2)").arg(report.port, report.adapterSerial);
}

QString UnitLine(const UnitReport &report)
{
    const QString id = Identification(report);
    switch (report.result) {
    case UnitResult::Passed:
        return QStringLiteral("%1: passed%2").arg(UnitName(report), id.isEmpty() ? QString() : ", " + id);
    case UnitResult::AlreadyConfigured:
        return QStringLiteral("%1: already configured%2").arg(UnitName(report), id.isEmpty() ? QString() : ", " + id);
    case UnitResult::Failed: break;
    }
    // A failed line carries the failure name and reason instead of the identification.
    return QStringLiteral("%1: FAILED (%2): %3").arg(UnitName(report), UnitFailureName(report.failure), report.reason);
}

QString DifferingKeysText(const UnitReport &report)
{
    QStringList parts;
    for (const protocol::KeyDifference &difference : report.differences)
        parts << protocol::DifferenceText(difference);
    return parts.join(QStringLiteral("; "));
}

QJsonObject UnitJson(const UnitReport &report)
{
    QJsonArray differences;
    for (const protocol::KeyDifference &difference : report.differences) {
        QJsonObject entry{{"key", difference.key}, {"wanted", difference.wanted}};
        // A key absent from the unit gets null, which keeps it apart from one that was read as
        // empty text.
        entry.insert("read", difference.present ? QJsonValue(difference.read) : QJsonValue(QJsonValue::Null));
        differences.append(entry);
    }
    return QJsonObject{
        {"time", TimeText(report.finished)},
        {"port", report.port},
        {"adapter_serial", report.adapterSerial},
        {"model", report.model},
        {"firmware", report.firmware},
        {"maker", report.maker},
        {"result", UnitResultName(report.result)},
        {"reason", UnitFailureName(report.failure)},
        {"message", report.reason},
        {"differences", differences},
        {"groups_written", QJsonArray::fromStringList(report.groupsWritten)},
        {"seconds", std::round(report.seconds * 1000) / 1000},
    };
}

QString CsvField(const QString &text)
{
    // Quotes only when needed, and a quote inside is doubled: a"b becomes "a""b".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray CsvHeader()
{
    // CRLF line ends; the column order must match the fields in CsvRow.
    return "time,port,adapter_serial,model,firmware,result,reason,differing_keys\r\n";
}

QByteArray CsvRow(const UnitReport &report)
{
    // The reason column holds the one-line text, not the failure name; differing keys are joined
    // with "; ".
    const QStringList fields = {TimeText(report.finished), report.port, report.adapterSerial, report.model,
                                report.firmware, UnitResultName(report.result), report.reason,
                                DifferingKeysText(report)};
    QStringList quoted;
    for (const QString &field : fields)
        quoted << CsvField(field);
    return quoted.join(u',').toUtf8() + "\r\n";
}

QByteArray JUnitXml(const QString &suite, const QList<UnitReport> &reports, const QDateTime &started)
{
    int failures = 0;
    double seconds = 0;
    // The suite time is the sum of the units' times, not the wall time since `started`, which
    // serves only as the timestamp.
    for (const UnitReport &report : reports) {
        failures += IsFailed(report) ? 1 : 0;
        seconds += report.seconds;
    }
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("testsuites");
    xml.writeAttribute("name", "veltaro-cli " + suite);
    xml.writeAttribute("tests", QString::number(reports.size()));
    xml.writeAttribute("failures", QString::number(failures));
    // Errors and skipped are always written as 0; every failed unit counts as a failure.
    xml.writeAttribute("errors", "0");
    xml.writeStartElement("testsuite");
    xml.writeAttribute("name", suite);
    xml.writeAttribute("tests", QString::number(reports.size()));
    xml.writeAttribute("failures", QString::number(failures));
    xml.writeAttribute("errors", "0");
    xml.writeAttribute("skipped", "0");
    xml.writeAttribute("time", SecondsText(seconds));
    xml.writeAttribute("timestamp", started.toString(Qt::ISODate));
    xml.writeAttribute("hostname", QSysInfo::machineHostName());
    for (const UnitReport &report : reports) {
        xml.writeStartElement("testcase");
        xml.writeAttribute("classname", "veltaro-cli." + suite);
        xml.writeAttribute("name", UnitName(report));
        xml.writeAttribute("time", SecondsText(report.seconds));
        xml.writeStartElement("properties");
        // The same six properties for every unit, empty values included.
        for (const auto &[name, value] : {QPair<QString, QString>{"port", report.port},
                                          {"adapter_serial", report.adapterSerial},
                                          {"model", report.model},
                                          {"firmware", report.firmware},
                                          {"maker", report.maker},
                                          {"result", UnitResultName(report.result)}}) {
            xml.writeStartElement("property");
            xml.writeAttribute("name", name);
            xml.writeAttribute("value", value);
            xml.writeEndElement();
        }
        xml.writeEndElement();
        // Only failed units get a failure element: the reason, then each differing key, then the
        // acknowledged groups, one per line.
        if (IsFailed(report)) {
            xml.writeStartElement("failure");
            xml.writeAttribute("message", report.reason);
            xml.writeAttribute("type", UnitFailureName(report.failure));
            QStringList details{report.reason};
            for (const protocol::KeyDifference &difference : report.differences)
                details << protocol::DifferenceText(difference);
            if (!report.groupsWritten.isEmpty())
                details << QStringLiteral("groups acknowledged: ") + report.groupsWritten.join(", ");
            xml.writeCharacters(details.join(u'\n'));
            xml.writeEndElement();
        }
        // Every test case carries its summary line.
        xml.writeTextElement("system-out", UnitLine(report));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

ReportFiles::ReportFiles(const QStringList &paths, QString suite)
    : FSuite(std::move(suite)), FStarted(QDateTime::currentDateTime())
{
    // The extension decides the format regardless of case; any other extension throws a usage
    // error.
    for (const QString &path : paths) {
        if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
            FXmlPaths << path;
        } else if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
            // Each CSV file is truncated, given its header, and kept open for as long as
            // ReportFiles lives.
            auto file = std::make_shared<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate) || file->write(CsvHeader()) < 0 || !file->flush())
                throw CliError(kExitUsage, QStringLiteral("--report: cannot write \"%1\": %2").arg(path, file->errorString()));
            FCsvFiles << file;
        } else {
            throw CliError(kExitUsage, QStringLiteral("--report takes a file ending in .xml (JUnit) or .csv, not \"%1\"").arg(path));
        }
    }
    // An empty report at once: proves the file can be written, before any unit is touched.
    for (const QString &path : FXmlPaths) {
        // QSaveFile replaces the file only on commit, so a reader never sees half a document.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(JUnitXml(FSuite, {}, FStarted)) < 0 || !file.commit())
            throw CliError(kExitUsage, QStringLiteral("--report: cannot write \"%1\": %2").arg(path, file.errorString()));
    }
}

ReportFiles::~ReportFiles() = default;

void ReportFiles::Add(const UnitReport &report)
{
    // Every report is kept, because each XML rewrite needs all of them.
    FReports.append(report);
    for (const std::shared_ptr<QFile> &file : FCsvFiles)
        if ((file->write(CsvRow(report)) < 0 || !file->flush()) && !FFailedPaths.contains(file->fileName())) {
            FFailedPaths << file->fileName();
            WriteMessage(QStringLiteral("--report: cannot write \"%1\": %2").arg(file->fileName(), file->errorString()));
        }
    // Rewriting after every unit means a run that stops part-way still leaves a complete document
    // for the units handled so far.
    WriteXml();
}

void ReportFiles::WriteXml()
{
    // Built once and written to every XML path.
    const QByteArray document = JUnitXml(FSuite, FReports, FStarted);
    for (const QString &path : FXmlPaths) {
        QSaveFile file(path);
        if ((!file.open(QIODevice::WriteOnly) || file.write(document) < 0 || !file.commit()) && !FFailedPaths.contains(path)) {
            FFailedPaths << path;
            WriteMessage(QStringLiteral("--report: cannot write \"%1\": %2").arg(path, file.errorString()));
        }
    }
}

} // namespace cli
