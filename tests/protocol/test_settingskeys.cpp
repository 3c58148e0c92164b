// Settings by name: parsing key=value and JSON input, the page shown as
// named values, and named changes applied with the page's rules.
#include "../support/SettingsPages.h"
#include "SettingsEdit.h"
#include "SettingsKeys.h"
#include "WakeUp.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace protocol;

namespace {

// Returns the value of the first pair with that name, or (absent), so a missing key can be told
// apart from one whose value is empty.
QString Value(const NamedValues &values, const char *key)
{
    for (const auto &[name, value] : values)
        if (name == QLatin1String(key))
            return value;
    return QStringLiteral("(absent)");
}

using testkit::Module;

// A page as a read of a pair-capable 2.0B module with a preset rate leaves it.
SettingsPage ReadPage()
{
    // Starts from the support page with default lists and fills in a 2.0B read at preset rate
    // index 4. Numbers and texts agree, pair connection and the fixed Tx ID are on, and end of
    // command is 1, which shows as cr.
    SettingsPage page = testkit::DefaultListsPage();
    page.standard = 1;
    page.canBaud = 4;
    page.acceptanceCodeText = "00000123";
    page.acceptanceCode = 0x123;
    page.acceptanceMaskText = "1FFFFFFF";
    page.acceptanceMask = 0x1FFFFFFF;
    page.txCanIdText = "00000005";
    page.txCanId = 5;
    page.pair = true;
    page.fixedTxCanId = true;
    page.endOfCommand = 1;
    return page;
}

} // namespace

TEST(SettingsKeys, AssignmentsAreCheckedAndMadeCanonical)
{
    NamedValues values;
    QString error;
    // Letters are normalised (125k, ODD, yes, 1ff), and a read-only key such as module.model is
    // dropped. A repeated key keeps its first position but takes its last value, so can.baud ends
    // as 83.3K.
    ASSERT_TRUE(ParseAssignments({"can.baud=125k", "rs232.parity=ODD", "rs232.checksum=yes",
                                  "can.acceptance_code=1ff", "module.model=ignored", "can.baud=83.3K"},
                                 values, error))
        << error.toStdString();
    EXPECT_EQ(values, (NamedValues{{"can.baud", "83.3K"}, {"rs232.parity", "odd"}, {"rs232.checksum", "true"}, {"can.acceptance_code", "1FF"}}));

    struct Bad {
        const char *assignment;
        const char *message;
    };
    // Each message names what the key takes, and only a leading part of it is matched. A missing
    // or empty key name, an unknown key, a value outside the list and a hex text of the wrong
    // length all fail.
    const Bad bad[] = {
        {"colour=red", "unknown key \"colour\"; the keys are rs232.baud"},
        {"can.baud", "\"can.baud\" is not KEY=VALUE"},
        {"=1", "\"=1\" is not KEY=VALUE"},
        {"rs232.baud=115201", "rs232.baud: \"115201\" is not allowed; it takes 110, 150"},
        {"rs232.checksum=maybe", "it takes true or false"},
        {"can.acceptance_code=123456789", "it takes 1 to 8 hexadecimal digits"},
        {"can.tx_can_id=", "it takes 1 to 8 hexadecimal digits"},
        {"timing.bt1=0x1", "it takes 1 to 2 hexadecimal digits"},
        {"can.end_of_command=crlf", "it takes none, cr, lf, cr_lf, lf_cr"},
    };
    for (const Bad &b : bad) {
        NamedValues out;
        QString message;
        EXPECT_FALSE(ParseAssignments({b.assignment}, out, message)) << b.assignment;
        EXPECT_TRUE(message.contains(b.message)) << message.toStdString();
    }
}

TEST(SettingsKeys, JsonRoundTripAndMalformedDocuments)
{
    // Values that stand for numbers or booleans are written as JSON numbers and booleans, so
    // 125.00 becomes 125, while the result text stays a string.
    const NamedValues values = {{"rs232.baud", "9600"}, {"rs232.checksum", "true"}, {"can.baud", "user-defined"}, {"timing.rate_kbps", "125.00"}, {"module.model", "R-2416"}, {"result", "Setting OK!!!"}};
    const QByteArray json = QJsonDocument(NamedValuesJson(values)).toJson();
    EXPECT_TRUE(json.contains("\"baud\": 9600")) << json.constData();
    EXPECT_TRUE(json.contains("\"checksum\": true"));
    EXPECT_TRUE(json.contains("\"rate_kbps\": 125"));
    EXPECT_TRUE(json.contains("\"result\": \"Setting OK!!!\""));

    NamedValues back;
    QString error;
    // The first five pairs, without result, go back through the parser. QJsonObject orders its
    // keys, so the can group comes back before rs232, and the read-only timing and module keys are
    // accepted but left out.
    const QByteArray settings = QJsonDocument(NamedValuesJson(values.mid(0, 5))).toJson();
    ASSERT_TRUE(ParseSettingsJson(settings, back, error)) << error.toStdString();
    // Read-only keys are accepted and left out.
    EXPECT_EQ(back, (NamedValues{{"can.baud", "user-defined"}, {"rs232.baud", "9600"}, {"rs232.checksum", "true"}}));

    // A list without selection: null, read back as empty.
    NamedValues none;
    // A null value maps to an empty string, and an empty string is written back as null.
    ASSERT_TRUE(ParseSettingsJson("{\"can\": {\"baud\": null}}", none, error)) << error.toStdString();
    EXPECT_EQ(none, (NamedValues{{"can.baud", ""}}));
    EXPECT_TRUE(QJsonDocument(NamedValuesJson(none)).toJson(QJsonDocument::Compact).contains("{\"baud\":null}"));

    // An empty text, a top-level array, a group that is not an object, an array value, a
    // fractional baud, an unknown key and an unclosed object each fail with a message.
    for (const char *doc : {"", "[1]", "{\"can\": 3}", "{\"can\": {\"baud\": []}}", "{\"rs232\": {\"baud\": 9600.5}}",
                            "{\"can\": {\"colour\": 1}}", "{\"can\": {\"baud\": \"125K\"}"}) {
        NamedValues out;
        QString message;
        EXPECT_FALSE(ParseSettingsJson(doc, out, message)) << doc;
        EXPECT_FALSE(message.isEmpty());
    }
}

TEST(SettingsEdit, ThePageByName)
{
    // At firmware 2.10 each page code is shown by its list text, end of command 1 as cr, and the
    // Tx ID in its eight-digit 2.0B form.
    const NamedValues shown = PageNamedValues(ReadPage(), Module("R-2416B", "2.10"));
    EXPECT_EQ(Value(shown, "rs232.baud"), "115200");
    EXPECT_EQ(Value(shown, "can.standard"), "2.0B");
    EXPECT_EQ(Value(shown, "can.end_of_command"), "cr");
    EXPECT_EQ(Value(shown, "can.tx_can_id"), "00000005");
    EXPECT_EQ(Value(shown, "timing.bt1"), "(absent)") << "no timing group before firmware 3";
    // Firmware 1.05 shows no pair connection key.
    EXPECT_EQ(Value(PageNamedValues(ReadPage(), Module("R-2416", "1.05")), "can.pair_connection"), "(absent)");
    SettingsPage none = ReadPage();
    // Codes outside their lists, like parity -1 and checksum 7, are shown as an empty value rather
    // than dropped.
    none.parity = -1;
    none.checksum = 7;
    EXPECT_EQ(Value(PageNamedValues(none, Module("R-2416B", "2.10")), "rs232.parity"), "");
    EXPECT_EQ(Value(PageNamedValues(none, Module("R-2416B", "2.10")), "rs232.checksum"), "");
}

TEST(SettingsEdit, ChangesRunTheRulesOfTheirControls)
{
    const ModuleIdentity module = Module("R-2481", "3.00");
    struct Case {
        NamedValues changes;
        const char *key;
        const char *shown; // the key's value on the page afterwards
        bool overridden;   // reported as changed by the rules
    };
    // Each case starts from ReadPage on a module at firmware 3.00, applies its changes, reads one
    // key back and checks whether OverriddenChanges names it. Changes in one call are judged
    // together: the checksum stays false while pair connection is on, but turning pair connection
    // off in the same call lets it take true. Going to 2.0A re-pads the code and lowers the mask,
    // and end of command none holds the fixed Tx ID on over a request to turn it off.
    const Case cases[] = {
        {{{"rs232.checksum", "true"}}, "rs232.checksum", "false", true}, // pair connection holds it
        {{{"can.pair_connection", "false"}, {"rs232.checksum", "true"}}, "rs232.checksum", "true", false},
        {{{"can.standard", "2.0A"}}, "can.acceptance_code", "123", false}, // re-padded to 3 digits
        {{{"can.standard", "2.0A"}}, "can.acceptance_mask", "7FF", false}, // lowered to the maximum
        {{{"can.end_of_command", "none"}, {"can.fixed_tx_id", "false"}}, "can.fixed_tx_id", "true", true},
        {{{"can.end_of_command", "none"}}, "can.response_with_id", "false", false},
        {{{"can.fixed_tx_id", "false"}, {"can.tx_can_id", "7"}}, "can.tx_can_id", "00000005", true},
        {{{"can.baud", "user-defined"}, {"timing.bt1", "0E"}, {"timing.bt2", "0E"}, {"timing.bt3", "0A"}},
         "timing.rate_kbps",
         "78.13",
         false},
        {{{"can.baud", "user-defined"}}, "timing.rate_kbps", "2500.00", false}, // registers 00: calculated
        {{{"rs232.baud", "921600"}}, "rs232.baud", "921600", false},            // the R-2481's list
        {{{"timing.bt1", "0E"}}, "timing.bt1", "00", true},                     // closed with a preset rate
    };
    // Further cases: with the fixed Tx ID turned off, a new Tx ID is not taken and stays 00000005.
    // The user-defined rate computes 78.13 kbps for registers 0E, 0E, 0A and 2500.00 for zero
    // registers. A register change with a preset rate is reset to 00 and reported.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SettingsPage page = ReadPage();
        QString error;
        ASSERT_TRUE(ApplyNamedChanges(page, module, c.changes, error)) << error.toStdString();
        EXPECT_EQ(Value(PageNamedValues(page, module), c.key), c.shown);
        const QStringList overridden = OverriddenChanges(c.changes, page, module);
        EXPECT_EQ(overridden.join(';').contains(QLatin1String(c.key)), c.overridden) << overridden.join(';').toStdString();
    }
}

TEST(SettingsEdit, ValuesTheModuleDoesNotTake)
{
    struct Case {
        const char *model, *firmware;
        NamedValues changes;
        const char *message;
    };
    // Each change is refused with a message naming the limit. The cases are a rate not in this
    // model's list, an identifier above the 2.0A or 2.0B maximum or longer than eight digits, and
    // a pair connection key before it exists. Timing keys before user-defined timing fail too, as
    // does an empty register with the user-defined rate, which fails as a conversion.
    const Case cases[] = {
        {"R-2416", "3.00", {{"rs232.baud", "230400"}}, "rs232.baud: \"230400\" is not allowed here; it takes 110"},
        {"R-2416", "3.00", {{"can.standard", "2.0A"}, {"can.acceptance_code", "800"}}, "3 hexadecimal digits, 7FF at most (2.0A)"},
        {"R-2416", "3.00", {{"can.acceptance_mask", "20000000"}}, "1FFFFFFF at most (2.0B)"},
        {"R-2416", "3.00", {{"can.acceptance_code", "0000000000"}}, "8 hexadecimal digits"},
        {"R-2416", "1.05", {{"can.end_of_command", "cr"}}, "no pair connection"},
        {"R-2416", "2.10", {{"timing.clock_mode", "1"}}, "no user-defined bit timing"},
        {"R-2416", "3.00", {{"can.baud", "user-defined"}, {"timing.bt1", ""}}, "'$' is not a valid integer value."},
    };
    for (const Case &c : cases) {
        SettingsPage page = ReadPage();
        QString error;
        // The whole call fails, and only the error text is checked, not what is left on the page.
        EXPECT_FALSE(ApplyNamedChanges(page, Module(c.model, c.firmware), c.changes, error)) << c.message;
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
    }
}

TEST(WakeUp, RepliesAsTheConnectHandshakeReadsThem)
{
    struct Case {
        const char *reply;
        int32_t baud;
        WakeUpOutcome plain;
        WakeUpOutcome checksummed;
    };
    // The second character is read first, so ?R at 9600 is operation mode. In plain mode an S
    // reply means configuration, or configuration at another rate when the baud is not 115200. A
    // lone ?, an empty reply or ?x asks to retry with checksums. In this table checksummed mode
    // gives only operation, too-long or failure. Ten characters, as in !R2.10abc\r, are accepted,
    // and eleven or more are too long.
    const Case cases[] = {
        {"!S3.00\r", 115200, WakeUpOutcome::Configuration, WakeUpOutcome::Failed},
        {"!S3.00\r", 57600, WakeUpOutcome::ConfigurationAtOtherRate, WakeUpOutcome::Failed},
        {"?S\r", 115200, WakeUpOutcome::Configuration, WakeUpOutcome::Failed},
        {"!R2.10\r", 115200, WakeUpOutcome::Operation, WakeUpOutcome::Operation},
        {"?R\r", 9600, WakeUpOutcome::Operation, WakeUpOutcome::Operation}, // position 2 first
        {"?\r", 115200, WakeUpOutcome::TryChecksummed, WakeUpOutcome::Failed},
        {"", 115200, WakeUpOutcome::TryChecksummed, WakeUpOutcome::Failed},
        {"xyz\r", 115200, WakeUpOutcome::Failed, WakeUpOutcome::Failed},
        {"!R2.10abc\r", 115200, WakeUpOutcome::Operation, WakeUpOutcome::Operation}, // 10: not too long
        {"!R2.10abcd\r", 115200, WakeUpOutcome::TooLong, WakeUpOutcome::TooLong},
        {"?x\r", 115200, WakeUpOutcome::TryChecksummed, WakeUpOutcome::Failed},
        {"t1232112233\r", 115200, WakeUpOutcome::TooLong, WakeUpOutcome::TooLong},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PlainWakeUpOutcome(c.reply, c.baud), c.plain) << c.reply;
        EXPECT_EQ(ChecksummedWakeUpOutcome(c.reply), c.checksummed) << c.reply;
    }
}

TEST(SettingsKeys, ReadOnlyKeysCanBeKeptApart)
{
    NamedValues values, readOnly;
    QString error;
    // The overload with a read-only list collects read-only keys there instead of dropping them,
    // with surrounding spaces trimmed from values.
    ASSERT_TRUE(ParseAssignments({"can.baud=250K", "module.model= R-2416 ", "timing.rate_kbps=125.00"}, values,
                                 &readOnly, error))
        << error.toStdString();
    EXPECT_EQ(values, (NamedValues{{"can.baud", "250K"}}));
    EXPECT_EQ(readOnly, (NamedValues{{"module.model", "R-2416"}, {"timing.rate_kbps", "125.00"}}));

    values.clear();
    readOnly.clear();
    // From JSON the read-only keys go the same way, and the number 125 is kept as the text 125.
    ASSERT_TRUE(ParseSettingsJson(R"({"module": {"firmware": "3.00"}, "timing": {"rate_kbps": 125}})", values,
                                  &readOnly, error))
        << error.toStdString();
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(readOnly, (NamedValues{{"module.firmware", "3.00"}, {"timing.rate_kbps", "125"}}));
}
