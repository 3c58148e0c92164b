/*
 * Checks text-to-number conversion for hex and decimal fields, and number-to-hex formatting.
 * HexTextToInt and DecTextToInt throw ConversionError on bad text. The helpers here turn that
 * error into its message, which quotes the text behind '$' for hex and as given for decimal.
 * FieldHexValue is the lenient reader that maps odd characters to 0 instead of failing. IntToHex
 * pads to a minimum width, while AppendHexDigits writes an exact number of digits.
 */
#include "../support/ConversionMessage.h"
#include "../support/QtPrinters.h"
#include "HexText.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

QString IntegerMessage(const QString &text)
{
    return ConversionMessage([&] { DecTextToInt(text); });
}

QString HexMessage(const QString &text)
{
    return ConversionMessage([&] { HexTextToInt(text); });
}

} // namespace

TEST(HexTextToInt, Accepts)
{
    struct Case {
        const char *text;
        int32_t value;
    };
    // Any number of leading zeros is allowed, and case does not matter. At most eight significant
    // digits are read as a 32-bit pattern, so 80000000 is INT32_MIN and FFFFFFFF is -1.
    const Case cases[] = {
        {"0", 0},
        {"00000000000", 0},
        {"7", 7},
        {"1ff", 0x1FF},
        {"1FF", 0x1FF},
        {"aBcD", 0xABCD},
        {"7FFFFFFF", 0x7FFFFFFF},
        {"80000000", INT32_MIN},
        {"FFFFFFFF", -1},
        {"000000001", 1},
        {"0000FFFFFFFF", -1},
        {"1A2B3C4D", 0x1A2B3C4D},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HexTextToInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(HexTextToInt, RejectsWithTheDollarText)
{
    // No sign, space, prefix or fraction is accepted. Nine significant digits (100000000)
    // overflow, even though twelve digits with leading zeros pass.
    const char *const rejected[] = {
        "",
        " 1",
        "1 ",
        "+1",
        "-1",
        "0x1",
        "$1",
        "G",
        "1g",
        "100000000",
        "123456789",
        "FFFFFFFFF",
        "1.0",
        "\t",
        "\xE9",
    };
    for (const char *text : rejected) {
        const QString t = QString::fromLatin1(text);
        EXPECT_EQ(HexMessage(t), QStringLiteral("'$%1' is not a valid integer value.").arg(t))
            << text;
    }
    EXPECT_EQ(HexMessage(QString()), QStringLiteral("'$' is not a valid integer value."));
    // Only ASCII hex digits count: a Unicode digit or a full-width letter is rejected too.
    EXPECT_THROW(HexTextToInt(QStringLiteral("\u0661")), ConversionError); // Arabic-Indic one
    EXPECT_THROW(HexTextToInt(QStringLiteral("\uFF21")), ConversionError); // full-width A
}

TEST(FieldHexValue, DigitsAsA32BitPattern)
{
    // Empty text reads as 0. In '1G' the G adds 0 after the shift, giving 0x10. Nine digits keep
    // only the low eight.
    EXPECT_EQ(FieldHexValue(""), 0);
    EXPECT_EQ(FieldHexValue("a2B"), 0xA2B);
    EXPECT_EQ(FieldHexValue("FFFFFFFF"), -1);
    EXPECT_EQ(FieldHexValue("1G"), 0x10);              // a character that is no digit counts as 0
    EXPECT_EQ(FieldHexValue("123456789"), 0x23456789); // wraps at 32 bits
}

TEST(DecTextToInt, AcceptsSignedDecimalIn32Bits)
{
    struct Case {
        const char *text;
        int32_t value;
    };
    // Decimal accepts one optional sign and leading zeros. The value must fit in int32, so
    // -2147483648 passes while 2147483648 fails.
    const Case cases[] = {
        {"0", 0},
        {"8", 8},
        {"-0", 0},
        {"+5", 5},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"000000000002147483647", INT32_MAX},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecTextToInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(DecTextToInt, RejectsWithTheText)
{
    // Unlike the hex reader, the message quotes the text without '$'. A bare sign, a doubled sign,
    // an exponent or a hex prefix fails.
    const char *const rejected[] = {
        "",
        "+",
        "-",
        " 1",
        "1 ",
        "1a",
        "0x10",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "1.5",
        "--1",
        "1e3",
    };
    for (const char *text : rejected) {
        const QString t = QString::fromLatin1(text);
        EXPECT_EQ(IntegerMessage(t), QStringLiteral("'%1' is not a valid integer value.").arg(t))
            << text;
    }
    EXPECT_EQ(IntegerMessage(QString()), QStringLiteral("'' is not a valid integer value."));
    EXPECT_THROW(DecTextToInt(QStringLiteral("\u0661")), ConversionError);
}

TEST(IntToHex, UpperCaseZeroPaddedToAMinimumWidth)
{
    struct Case {
        int32_t value;
        int width;
        const char *text;
    };
    // Digits are upper case and padded with zeros to the width; a wider value is never cut. A
    // negative value shows its eight-digit two's complement, and a width of zero or less adds no
    // padding.
    const Case cases[] = {
        {0, 1, "0"},
        {0, 3, "000"},
        {7, 3, "007"},
        {0x1FF, 8, "000001FF"},
        {0xABC, 1, "ABC"},
        {0x1234, 3, "1234"},
        {-1, 3, "FFFFFFFF"},
        {-1, 1, "FFFFFFFF"},
        {INT32_MIN, 2, "80000000"},
        {11, 2, "0B"},
        {5, 0, "5"},
        {5, -3, "5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IntToHex(c.value, c.width), QString::fromLatin1(c.text)) << c.value;
}

// A fixed-width field: exactly `digits` digits, the value's low ones.
TEST(AppendHexDigits, ExactlyTheLowDigitsAfterWhatIsThere)
{
    struct Case {
        uint32_t value;
        int digits;
        const char *text;
    };
    // Exactly the given number of characters is appended, dropping higher digits: 0x1ABC in three
    // gives ABC, and zero digits append nothing.
    for (const Case &c : {Case{0, 3, "000"}, Case{0xabc, 3, "ABC"}, Case{0x1ABC, 3, "ABC"},
                          Case{0x7F, 2, "7F"}, Case{0xFFFFFFFF, 8, "FFFFFFFF"}, Case{0x5, 0, ""}}) {
        QByteArray line = "t";
        AppendHexDigits(line, c.value, c.digits);
        EXPECT_EQ(line, QByteArray("t") + c.text) << c.text;
    }
}

TEST(FloatingPointError, Message)
{
    // The floating-point variant quotes the text as given, commas included.
    EXPECT_EQ(ConversionError::FloatingPoint(QStringLiteral("1,2,3")).Message(),
              QStringLiteral("'1,2,3' is not a valid floating point value."));
}
