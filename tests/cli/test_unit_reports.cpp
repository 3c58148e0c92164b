// The pure parts of provision and verify: by-id names, patterns, and the
// results as lines, CSV fields and JUnit XML.
#include "../support/QtPrinters.h"
#include "UnitPorts.h"
#include "UnitReports.h"

#include <QJsonArray>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace cli;

// The serial is the token after the last underscore and before the "-if" suffix; a name without
// that suffix, a bare device name, or an empty name gives an empty serial.
TEST(UnitPorts, AdapterSerialFromTheByIdName)
{
    const struct {
        const char *name, *serial;
    } cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "A1B2C3"},
        {"usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0", "0001"},
        {"usb-1a86_USB_Serial-if00-port0", "Serial"},
        {"usb-Veskora_RS232-CAN_SER01-if02", "SER01"},
        {"usb-FTDI_FT232R_USB_UART_A1B2C3", ""},
        {"ttyUSB0", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AdapterSerialFromByIdName(c.name), c.serial) << c.name;
}

// A pattern must match the whole name, so "usb" fails on a longer name; the cases use "*", "?" and
// a bracket set.
TEST(UnitPorts, GlobsMatchWholeNames)
{
    const struct {
        const char *glob, *name;
        bool matches;
    } cases[] = {
        {"usb-*", "usb-FTDI_X_1-if00-port0", true},
        {"usb-*", "pci-0000-port0", false},
        {"*A1B2*", "usb-FTDI_X_A1B2C3-if00", true},
        {"usb-FTDI_?_1*", "usb-FTDI_X_1-if00", true},
        {"usb-[FP]*", "usb-Prolific_1-if00", true},
        {"usb-[FP]*", "usb-Silabs_1-if00", false},
        {"usb", "usb-FTDI_X_1-if00-port0", false},
        {"*", "anything", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GlobMatches(c.glob, c.name), c.matches) << c.glob << " " << c.name;
}

TEST(UnitReports, CsvFieldsAreQuotedWhenTheyMustBe)
{
    // A field is quoted only when it holds a comma, a quote or a newline, and inner quotes are
    // doubled; plain text and the empty field stay as they are.
    EXPECT_EQ(CsvField("plain text"), "plain text");
    EXPECT_EQ(CsvField("a, b"), "\"a, b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvField(""), "");
}

namespace {

// Builds a failed report whose second difference has an empty read value and a false flag; it
// prints as "not on this unit" in the CSV and as JSON null.
UnitReport Differs()
{
    UnitReport report;
    report.port = "/dev/serial/by-id/usb-X_Y_S1-if00";
    report.adapterSerial = "S1";
    report.model = "R-2416";
    report.firmware = "3.00";
    report.failure = UnitFailure::Differs;
    report.reason = "read-back differs: can.baud: wanted 250K, read 125K";
    report.differences = {{"can.baud", "250K", "125K", true}, {"can.tx_can_id", "1", "", false}};
    // A fixed time and duration keep the output the same on every run.
    report.finished = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    report.seconds = 0.25;
    return report;
}

} // namespace

TEST(UnitReports, OneLineOneRowOneObjectPerUnit)
{
    const UnitReport report = Differs();
    EXPECT_EQ(UnitLine(report), "/dev/serial/by-id/usb-X_Y_S1-if00 (adapter S1): FAILED (differs): read-back differs: "
                                "can.baud: wanted 250K, read 125K");
    const QByteArray row = CsvRow(report);
    const qsizetype comma = row.indexOf(',');
    // The timestamp field is parsed back and compared, rather than its text being pinned.
    EXPECT_EQ(QDateTime::fromString(QString::fromUtf8(row.left(comma)), Qt::ISODateWithMs), report.finished) << row.constData();
    // Fields that hold commas are quoted, the differences are joined with "; ", and each row ends
    // in CRLF.
    EXPECT_EQ(row.mid(comma), ",/dev/serial/by-id/usb-X_Y_S1-if00,S1,R-2416,3.00,failed,"
                              "\"read-back differs: can.baud: wanted 250K, read 125K\","
                              "\"can.baud: wanted 250K, read 125K; can.tx_can_id: wanted 1, not on this unit\"\r\n");
    const QJsonObject json = UnitJson(report);
    EXPECT_EQ(json["result"].toString(), "failed");
    EXPECT_EQ(json["reason"].toString(), "differs");
    EXPECT_TRUE(json["differences"].toArray()[1].toObject()["read"].isNull());

    // The copy keeps failure Differs but has result AlreadyConfigured; its line shows the result,
    // model and firmware, and the cleared serial drops the "(adapter …)" part.
    UnitReport passed = report;
    passed.result = UnitResult::AlreadyConfigured;
    passed.adapterSerial.clear();
    EXPECT_EQ(UnitLine(passed), "/dev/serial/by-id/usb-X_Y_S1-if00: already configured, R-2416 firmware 3.00");
    UnitTally tally;
    tally.Add(report);
    tally.Add(passed);
    // A unit that was already configured counts as passed and is also counted on its own.
    EXPECT_EQ(TallyText(tally), "2 units: 1 passed (1 already configured), 1 failed");
}

TEST(UnitReports, JUnitXmlHoldsATestCasePerUnit)
{
    UnitReport passed = Differs();
    passed.result = UnitResult::Passed;
    passed.failure = UnitFailure::None;
    passed.reason.clear();
    passed.differences.clear();
    UnitReport odd = Differs();
    odd.model = "<&\"model\">"; // a module's text is data, never markup
    // The suite holds one passing case and one failing case, whose model text is full of markup
    // characters.
    const QByteArray xml = JUnitXml("provision", {passed, odd}, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    QXmlStreamReader reader(xml);
    int cases = 0, failures = 0;
    QStringList models;
    // Only start elements are examined; cases, failures and model properties are counted as the
    // reader walks the document.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"testsuite") {
            EXPECT_EQ(reader.attributes().value("tests"), u"2");
            EXPECT_EQ(reader.attributes().value("failures"), u"1");
        }
        cases += reader.name() == u"testcase" ? 1 : 0;
        if (reader.name() == u"failure") {
            ++failures;
            EXPECT_EQ(reader.attributes().value("type"), u"differs");
        }
        if (reader.name() == u"property" && reader.attributes().value("name") == u"model")
            models << reader.attributes().value("value").toString();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(cases, 2);
    EXPECT_EQ(failures, 1);
    // The model is read back exactly as given, which shows the writer escaped it.
    EXPECT_EQ(models, (QStringList{"R-2416", "<&\"model\">"}));
}
