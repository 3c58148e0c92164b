// The Settings page's identifier fields and the option rules applied to it.
#include "../support/QtPrinters.h"
#include "SettingsPage.h"

#include <gtest/gtest.h>

using namespace protocol;

TEST(Identifiers, WidthMaximumAndTextByStandard)
{
    struct Row {
        int standard;
        int32_t value;
        int digits;
        int32_t max;
        QString text;
    };
    // Standard 0 alone is 2.0A, with three digits and 7FF at most. Standards 1, -1 and 2 all take
    // the 2.0B width of eight digits and 1FFFFFFF. The text pads to the width but does not cut, so
    // -1 in 2.0A prints as FFFFFFFF.
    for (const Row &r : {Row{0, 0x5, 3, 0x7FF, "005"}, Row{1, 0x5, 8, 0x1FFFFFFF, "00000005"},
                         Row{-1, 0x1ABCDEF0, 8, 0x1FFFFFFF, "1ABCDEF0"},
                         Row{0, -1, 3, 0x7FF, "FFFFFFFF"}, Row{2, 0x7FF, 8, 0x1FFFFFFF, "000007FF"}}) {
        const bool standard20A = IsStandard20A(r.standard);
        EXPECT_EQ(IdentifierDigits(standard20A), r.digits) << r.standard;
        EXPECT_EQ(IdentifierMaxValue(standard20A), r.max) << r.standard;
        EXPECT_EQ(IdentifierText(r.value, standard20A), r.text) << r.standard;
    }
}

TEST(OptionRules, StandardRuleLowersToTheMaximumAndPads)
{
    SettingsPage p;
    p.standard = 0;
    p.acceptanceCode = 0x1ABCDEF0;
    p.acceptanceMask = 0x123;
    p.txCanId = -1;
    p.txCanIdText = QStringLiteral("FFFFFFFF");
    // Going to 2.0A lowers an acceptance code above 7FF to 7FF and rewrites the texts at three
    // digits, while a negative Tx ID keeps its text.
    ApplyStandardRule(p);
    EXPECT_EQ(p.acceptanceCode, 0x7FF);
    EXPECT_EQ(p.acceptanceCodeText, "7FF");
    EXPECT_EQ(p.acceptanceMaskText, "123");
    EXPECT_EQ(p.txCanIdText, "FFFFFFFF"); // a negative value keeps its text
    p.standard = 1;
    ApplyStandardRule(p);
    EXPECT_EQ(p.acceptanceMaskText, "00000123");
    const SettingsPage once = p;
    // Applying the rule a second time leaves the page as it was.
    ApplyStandardRule(p);
    EXPECT_EQ(p, once);
}

TEST(OptionRules, EndOfCommandNoneForcesTheFixedIdAndNoResponse)
{
    struct Row {
        int code;
        int endOfCommand;
        bool fixed, response;
    };
    // Code 0 (none) sets the fixed Tx ID and clears the response with ID, while codes 1 and 4 are
    // taken as they are. Codes 7 and -35 leave the end of command at 3 and the flags untouched.
    for (const Row &r : {Row{0, 0, true, false}, Row{1, 1, false, true}, Row{4, 4, false, true},
                         Row{7, 3, false, true}, Row{-35, 3, false, true}}) {
        SettingsPage p;
        p.endOfCommand = 3;
        p.fixedTxCanId = false;
        p.responseWithCanId = true;
        ApplyEndOfCommandRule(p, r.code);
        EXPECT_EQ(p.endOfCommand, r.endOfCommand) << r.code;
        EXPECT_EQ(p.fixedTxCanId, r.fixed) << r.code;
        EXPECT_EQ(p.responseWithCanId, r.response) << r.code;
    }
}

TEST(OptionRules, PairOffClearsTheIdWhichTheWriteThenSetsToOne)
{
    struct Row {
        bool pair;
        int standard;
        int32_t id;
        int32_t idAfter;
        QString textAfter;
        int endAfter;
    };
    for (const Row &r : {Row{false, 0, 0x123, 1, "001", 0}, Row{false, 1, 0x123, 1, "00000001", 0},
                         Row{true, 0, 0x123, 0x123, "123", 2}, Row{true, 1, 0, 1, "00000001", 2}}) {
        SettingsPage p;
        p.pair = r.pair;
        p.standard = r.standard;
        p.txCanId = r.id;
        p.txCanIdText = QStringLiteral("123");
        p.endOfCommand = 2;
        // The pair-off rule returns whether it acted. With pair off, it clears the Tx ID and the
        // end of command, and the non-zero rule then makes the ID 1, written at the standard's
        // width. With pair on, only a zero ID changes.
        EXPECT_EQ(ApplyPairOffRule(p), !r.pair);
        ApplyTxCanIdNotZeroRule(p);
        EXPECT_EQ(p.txCanId, r.idAfter) << r.pair << r.standard;
        EXPECT_EQ(p.txCanIdText, r.textAfter) << r.pair << r.standard;
        EXPECT_EQ(p.endOfCommand, r.endAfter);
    }
}
