/*
 * Converts between hex or decimal texts and 32-bit values: strict conversions that throw
 * ConversionError, a lenient field conversion that never throws, and fixed-width upper-case
 * formatting. All hex reading goes through HexDigitValue.
 */
#include "HexText.h"

#include "ConversionError.h"

#include <limits>

namespace protocol {

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

int32_t FieldHexValue(const QString &text)
{
    // Kept as an unsigned pattern so that long texts wrap instead of overflowing.
    uint32_t sum = 0;
    for (const QChar c : text) {
        const int digit = HexDigitValue(c);
        // Example: "1G" gives 1*16 + 0 = 16; a ninth digit shifts the first out of the 32 bits, so
        // "123456789" gives 0x23456789.
        sum = sum * 16u + uint32_t(digit < 0 ? 0 : digit);
    }
    return int32_t(sum);
}

int32_t HexTextToInt(const QString &text)
{
    const auto fail = [&text] { return ConversionError::Integer(QLatin1Char('$') + text); };
    if (text.isEmpty())
        throw fail();
    uint32_t value = 0;
    int significantDigits = 0;
    for (QChar c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            throw fail();
        // Leading zeros are not counted, so "000000001" passes with value 1; they only shift zeros
        // out of the value.
        if (significantDigits > 0 || digit != 0)
            ++significantDigits;
        if (significantDigits > 8)
            throw fail();
        value = (value << 4) | uint32_t(digit);
    }
    // Eight digits fill the 32-bit pattern; a high first digit reads as negative.
    return static_cast<int32_t>(value);
}

int32_t DecTextToInt(const QString &text)
{
    const auto fail = [&text] { return ConversionError::Integer(text); };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        throw fail();
    // Accumulate the magnitude in 64 bits and stop as soon as it leaves the range.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            throw fail();
        magnitude = magnitude * 10 + (u - '0');
        if (magnitude > limit)
            throw fail();
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

QString IntToHex(int32_t value, int width)
{
    const QString digits = QString::number(static_cast<uint32_t>(value), 16).toUpper();
    // The width only pads and never truncates: a value needing more digits is shown whole.
    return digits.rightJustified(qMax(width, 0), QLatin1Char('0'));
}

void AppendHexDigits(QByteArray &out, uint32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Walks from the highest kept digit down: with digits 3 and value 0x1234 the shifts are 8, 4
    // and 0, appending "234"; digits of 0 or less append nothing.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

} // namespace protocol
