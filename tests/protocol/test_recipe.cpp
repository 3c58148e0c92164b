/*
 * Recipes come in as KEY=VALUE lines or as JSON, and ParseRecipe sorts them into three groups:
 * settings to write, checks to compare against what a unit reports, and expectations about the
 * module. The tests then exercise the helpers that use those groups. CompareFirmware orders
 * version strings, UnmetExpectation reports the first expectation a module fails, and
 * DifferingKeys with DifferenceText list the values a unit holds that differ from the wanted ones.
 */
#include "../support/QtPrinters.h"
#include "Recipe.h"

#include <gtest/gtest.h>

using namespace protocol;

// Lines starting with '#' and blank lines are skipped. Repeated expect.model lines add to the list
// rather than replace it. Setting values come back normalised ("250k" becomes "250K", "Even"
// becomes "even"), while check values such as "125.00" are kept as written.
TEST(Recipe, KeyValueLinesSplitIntoSettingsChecksAndExpectations)
{
    Recipe recipe;
    QString error;
    ASSERT_TRUE(ParseRecipe("# line 3\n\ncan.baud=250k\nrs232.parity = Even\nexpect.model=R-2416, R-2481\n"
                            "expect.model=R-2416B\nexpect.firmware_min=3.00\nexpect.maker=Veskora\n"
                            "module.model=R-2416\ntiming.rate_kbps=125.00\n",
                            recipe, error))
        << error.toStdString();
    EXPECT_EQ(recipe.settings, (NamedValues{{"can.baud", "250K"}, {"rs232.parity", "even"}}));
    EXPECT_EQ(recipe.checks, (NamedValues{{"module.model", "R-2416"}, {"timing.rate_kbps", "125.00"}}));
    EXPECT_EQ(recipe.expect.models, (QStringList{"R-2416", "R-2481", "R-2416B"}));
    EXPECT_EQ(recipe.expect.firmwareMin, "3.00");
    EXPECT_EQ(recipe.expect.maker, "Veskora");
}

// In JSON, module and timing keys become checks and a JSON number is kept as its text ("125").
// expect.model may be an array or a single string.
TEST(Recipe, JsonAsReadPrintsItWithAnExpectGroup)
{
    Recipe recipe;
    QString error;
    ASSERT_TRUE(ParseRecipe(R"({"rs232": {"baud": 115200, "checksum": false},
                                "can": {"acceptance_code": "7ff"},
                                "timing": {"rate_kbps": 125},
                                "module": {"mode": "configuration", "maker": "Veskora"},
                                "expect": {"model": ["R-2416", "R-2481"], "firmware_min": "2.10", "maker": "Veskora"}})",
                            recipe, error))
        << error.toStdString();
    // The settings parser gives them in key order.
    EXPECT_EQ(recipe.settings, (NamedValues{{"can.acceptance_code", "7FF"}, {"rs232.baud", "115200"}, {"rs232.checksum", "false"}}));
    EXPECT_EQ(recipe.checks, (NamedValues{{"module.maker", "Veskora"}, {"module.mode", "configuration"}, {"timing.rate_kbps", "125"}}));
    EXPECT_EQ(recipe.expect, (Expectations{{"R-2416", "R-2481"}, "2.10", "Veskora"}));

    // The recipe object is reused here. The empty settings show that a second parse does not keep
    // the first parse's values.
    ASSERT_TRUE(ParseRecipe(R"({"expect": {"model": "R-2416"}})", recipe, error)) << error.toStdString();
    EXPECT_EQ(recipe.expect.models, QStringList{"R-2416"});
    EXPECT_TRUE(recipe.settings.isEmpty());
}

// Each error only has to contain the listed text. Several cases give just the key, so only the key
// is pinned and not the wording of the reason.
TEST(Recipe, ErrorsNameTheKeyAndWhatItTakes)
{
    const struct {
        QByteArray content;
        const char *message;
    } cases[] = {
        {"", "holds no setting and no expectation"},
        {"# only a comment\n", "holds no setting and no expectation"},
        {"{}", "holds no setting and no expectation"},
        {"colour=red", "unknown key \"colour\""},
        {"can.baud=2K", "can.baud: \"2K\" is not allowed; it takes 10K"},
        {"can.baud", "line 1: \"can.baud\" is not KEY=VALUE"},
        {"expect.colour=red", "unknown expectation \"expect.colour\""},
        {"expect.model=", "expect.model: \"\" is not allowed"},
        {"expect.model=R-2416,,R-2481", "expect.model"},
        {"expect.firmware_min=new", "expect.firmware_min: \"new\" is not allowed; it takes a firmware version"},
        {"expect.firmware_min=3.0.1", "expect.firmware_min"},
        {"expect.maker=", "expect.maker: it takes the maker's name"},
        {"timing.rate_kbps=fast", "timing.rate_kbps: \"fast\" is not allowed; it takes a rate in kbit/s"},
        {"module.checksum=maybe", "module.checksum: \"maybe\" is not allowed; it takes true or false"},
        {"{\"can\": {\"baud\": ", "the recipe is not JSON"},
        {"{\"can\": {\"colour\": 1}}", "unknown key \"can.colour\""},
        {"{\"expect\": 3}", "\"expect\" must be an object"},
        {"{\"expect\": {\"model\": []}}", "expect.model"},
        {"{\"expect\": {\"model\": [3]}}", "expect.model"},
        {"{\"expect\": {\"firmware\": \"3.00\"}}", "unknown expectation \"expect.firmware\""},
        {"{\"module\": {\"model\": [\"R-2416\"]}}", "module.model: it takes any text, not a list or object"},
    };
    // A fresh recipe and error per case, so no case sees another case's leftovers.
    for (const auto &c : cases) {
        Recipe recipe;
        QString error;
        EXPECT_FALSE(ParseRecipe(c.content, recipe, error)) << c.content.constData();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.content.constData() << " -> " << error.toStdString();
    }
}

// Versions compare as decimal numbers, not as digit sequences. So "3.1" equals "3.10", and "4.10"
// is below "4.9" because 4.10 < 4.90. Leading zeros and surrounding spaces are ignored. Any
// non-numeric or empty text gives no order at all (an empty optional), not a comparison result.
TEST(Recipe, FirmwareVersionsCompareAsDecimalNumbers)
{
    const struct {
        const char *a, *b;
        std::optional<int> order;
    } cases[] = {
        {"3.00", "3.00", 0},
        {"3.00", "3", 0},
        {"2.10", "3.00", -1},
        {"10.0", "3.00", 1},
        {"3.1", "3.10", 0},
        {"3.05", "3.1", -1},
        {"4.10", "4.9", -1},
        {"03.00", "3.00", 0},
        {"3.0a", "3.00", {}},
        {"", "3.00", {}},
        {"3.00", "v3", {}},
        {" 3.00 ", "3.00", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompareFirmware(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

// Checks run in the order model, firmware, maker, and only the first failure is reported. Model
// and maker match without regard to case. An empty string means every expectation holds.
TEST(Recipe, TheFirstUnmetExpectationIsNamed)
{
    const Expectations all{{"R-2416", "R-2481"}, "3.00", "Veskora"};
    const struct {
        const char *model, *firmware, *maker, *message;
    } cases[] = {
        {"R-2416", "3.00", "Veskora", ""},
        {"r-2481", "10.0", "veskora", ""},
        {"R-2416-GX", "3.00", "Veskora", "model R-2416-GX is not R-2416 or R-2481"},
        {"", "3.00", "Veskora", "model (none) is not R-2416 or R-2481"},
        {"R-2416", "2.10", "Veskora", "firmware 2.10 is older than 3.00"},
        {"R-2416", "?\r", "Veskora", "firmware \"?\r\" is no version number to compare with 3.00"},
        {"R-2416", "3.00", "Other", "maker Other is not Veskora"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnmetExpectation(all, c.model, c.firmware, c.maker), QString::fromLatin1(c.message)) << c.model;
    // Unset firmware and maker expectations are not checked, so "1.05" and "x" pass here.
    EXPECT_EQ(UnmetExpectation(Expectations{{"R-2481"}, {}, {}}, "R-2416", "1.05", "x"), "model R-2416 is not R-2481");
    // Expectations with nothing set accept any module, even one with an empty firmware string.
    EXPECT_EQ(UnmetExpectation(Expectations{}, "anything", "", ""), "");
}

// Each key compares by its meaning, not its spelling. can.baud and rs232.parity ignore case. The
// acceptance code compares as hex, so "123" matches "00000123". The rate compares to two decimals,
// so 125.004 matches 125.00. module.maker does compare case-sensitively. An empty wanted value
// matches an empty read value.
TEST(Recipe, KeysCompareByTheirValuesNotTheirSpelling)
{
    const NamedValues unit = {{"can.baud", "250K"}, {"can.acceptance_code", "00000123"}, {"timing.rate_kbps", "125.00"}, {"rs232.parity", "none"}, {"module.maker", "Veskora"}, {"rs232.baud", ""}};
    const struct {
        QString key, wanted;
        bool differs;
    } cases[] = {
        {"can.baud", "250k", false},
        {"can.baud", "125K", true},
        {"can.acceptance_code", "123", false},
        {"can.acceptance_code", "124", true},
        {"timing.rate_kbps", "125", false},
        {"timing.rate_kbps", "125.004", false},
        {"timing.rate_kbps", "83.33", true},
        {"rs232.parity", "None", false},
        {"module.maker", "veskora", true},
        {"rs232.baud", "", false},
        {"rs232.baud", "115200", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DifferingKeys({{c.key, c.wanted}}, unit).size(), c.differs ? 1 : 0) << c.key.toStdString() << "=" << c.wanted.toStdString();

    // A key the unit does not report still gives a difference, but with present set to false.
    const QList<KeyDifference> differences = DifferingKeys({{"can.baud", "125K"}, {"can.pair_connection", "true"}}, unit);
    ASSERT_EQ(differences.size(), 2);
    // The fields are key, wanted value, value read, and present.
    EXPECT_EQ(differences[0], (KeyDifference{"can.baud", "125K", "250K", true}));
    EXPECT_EQ(DifferenceText(differences[0]), "can.baud: wanted 125K, read 250K");
    EXPECT_FALSE(differences[1].present);
    EXPECT_EQ(DifferenceText(differences[1]), "can.pair_connection: wanted true, not on this unit");
}
