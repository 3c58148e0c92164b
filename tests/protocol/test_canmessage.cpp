/*
 * Checks how CAN message lines are built from four text fields and eight data values, how an
 * outgoing line gets its optional checksum and carriage return, and how free text becomes Latin-1
 * bytes. Valid cases compare the built line with the expected bytes. Failing cases go through the
 * Failure helper, which turns a thrown conversion error into its message text. Every case reuses
 * the same eight data values, so a data frame's bytes read 11, 22, 33 and so on, up to its DLC.
 */
#include "../support/ConversionMessage.h"
#include "../support/QtPrinters.h"
#include "CanMessage.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

const std::array<int32_t, 8> kData = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

// Builds a line from Latin-1 texts and returns the message ConversionMessage gives for that
// attempt, so a table can hold the expected error as plain text.
QString Failure(const char *id, const char *mode, const char *rtr, const char *dlc,
                const std::array<int32_t, 8> &data = kData)
{
    return ConversionMessage([&] {
        BuildCanMessageLine(QString::fromLatin1(id), QString::fromLatin1(mode),
                            QString::fromLatin1(rtr), QString::fromLatin1(dlc), data);
    });
}

} // namespace

TEST(CanMessageLine, Examples)
{
    struct Case {
        const char *id, *mode, *rtr, *dlc;
        const char *line;
    };
    // Mode "0" gives a standard line led by 't' or 'T' with a three-digit ID; any other mode,
    // empty included, gives 'e' or 'E' with eight digits. RTR "0" gives the lower-case data frame,
    // followed by DLC data bytes. Otherwise the upper-case remote frame carries no data, and an
    // empty DLC is left out of it.
    const Case cases[] = {
        {"123", "0", "0", "2", "t12321122"},
        {"123", "0", "1", "2", "T1232"},
        {"123", "1", "0", "2", "e0000012321122"},
        {"123", "1", "1", "2", "E000001232"},
        {"123", "0", "0", "0", "t1230"},
        {"1", "1", "1", "8", "E000000018"},
        {"1", "0", "0", "3", "t0013112233"},
        {"7FF", "0", "0", "1", "t7FF111"},
        {"fff", "0", "0", "1", "tFFF111"},
        {"1FFFFFFF", "1", "0", "0", "e1FFFFFFF0"},
        {"FFFFFFFF", "1", "0", "0", "eFFFFFFFF0"},
        {"0123", "0", "0", "0", "t1230"}, // leading zeros do not count
        {"123", "", "", "", "E00000123"}, // empty MODE and RTR are not "0"
        {"123", "0", "", "", "T123"},
        {"123", "0", "0", "8", "t12381122334455667788"},
    };
    for (const Case &c : cases) {
        const QByteArray line = BuildCanMessageLine(
            QString::fromLatin1(c.id), QString::fromLatin1(c.mode), QString::fromLatin1(c.rtr),
            QString::fromLatin1(c.dlc), kData);
        EXPECT_EQ(line, QByteArray(c.line)) << c.id << "/" << c.mode << c.rtr << c.dlc;
    }
    // An extended data frame with eight bytes is 1 lead + 8 ID digits + 1 DLC digit + 16 data
    // digits = 26.
    EXPECT_EQ(BuildCanMessageLine("123", "1", "0", "8", kData).size(), 26);
}

TEST(CanMessageLine, DataBytesAreTheLowByteOfEachValue)
{
    // Each value is cut to its low byte as two hex digits: 0x100 gives 00, -1 gives FF and 0x1234
    // gives 34.
    const std::array<int32_t, 8> data = {0, 0xFF, 0x100, -1, 0x1234, 0, 0, 0};
    EXPECT_EQ(BuildCanMessageLine("1", "0", "0", "5", data), QByteArray("t0015"
                                                                        "00FF00FF34"));
}

TEST(CanMessageLine, ConversionFailures)
{
    struct Case {
        const char *id, *mode, *rtr, *dlc;
        const char *message;
    };
    // An ID that fails is quoted behind '$', as a hex conversion; a DLC is quoted as given. A
    // standard ID allows at most three hex digits, so 1000 and FFFFFFFF fail in mode 0. The DLC
    // must be one digit from 0 to 8 with no sign or leading zero; for a remote frame it may be
    // empty but not invalid.
    const Case cases[] = {
        {"", "0", "0", "2", "'$' is not a valid integer value."},
        {"", "1", "1", "", "'$' is not a valid integer value."},
        {"12G", "0", "0", "2", "'$12G' is not a valid integer value."},
        {"123", "0", "0", "", "'' is not a valid integer value."},
        {"123", "1", "0", "x", "'x' is not a valid integer value."},
        // Fields that would break the line's layout.
        {"1000", "0", "0", "0", "'$1000' is not a valid integer value."},
        {"FFFFFFFF", "0", "0", "0", "'$FFFFFFFF' is not a valid integer value."},
        {"123", "0", "0", "9", "'9' is not a valid integer value."},
        {"123", "0", "0", "-1", "'-1' is not a valid integer value."},
        {"123", "0", "0", "08", "'08' is not a valid integer value."},
        {"123", "0", "0", "+8", "'+8' is not a valid integer value."},
        {"123", "0", "1", "x", "'x' is not a valid integer value."},
        {"123", "0", "1", "12", "'12' is not a valid integer value."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Failure(c.id, c.mode, c.rtr, c.dlc), QString::fromLatin1(c.message))
            << c.id << "/" << c.mode << c.rtr << c.dlc;
}

TEST(OutgoingLine, ChecksumOnlyWhenOn)
{
    const QByteArray line = BuildCanMessageLine("123", "0", "0", "2", kData);
    EXPECT_EQ(OutgoingLine(line, false), QByteArray("t12321122\r"));
    // With the checksum on, two hex digits of the byte sum go before the carriage return:
    // t12321122 sums to 116 + 398 = 514 = 0x202, so 02.
    EXPECT_EQ(OutgoingLine(line, true), QByteArray("t1232112202\r"));
    EXPECT_EQ(OutgoingLine("", false), QByteArray("\r"));
    // An empty line still gets its carriage return, and with the checksum on, the sum 00.
    EXPECT_EQ(OutgoingLine("", true), QByteArray("00\r"));
    const QByteArray longText(100, 'A');
    EXPECT_EQ(OutgoingLine(longText, true), longText + "64\r"); // 100 * 65 = 0x1964
}

TEST(FreeText, Latin1WithQuestionMarks)
{
    // Characters up to U+00FF become their Latin-1 byte and others become '?'. A character outside
    // the BMP, two UTF-16 units, becomes a single '?'. NUL is kept as a byte, and a null string
    // gives an empty array.
    EXPECT_EQ(FreeTextBytes(QStringLiteral("#PM")), QByteArray("#PM"));
    EXPECT_EQ(FreeTextBytes(QStringLiteral("caf\u00E9 \u00FF")), QByteArray("caf\xE9 \xFF"));
    EXPECT_EQ(FreeTextBytes(QStringLiteral("\u20AC1")), QByteArray("?1"));
    EXPECT_EQ(FreeTextBytes(QString::fromUcs4(U"\U0001F600x")), QByteArray("?x"));
    EXPECT_EQ(FreeTextBytes(QString(QChar(0)) + "a"), QByteArray("\0a", 2));
    EXPECT_EQ(FreeTextBytes(QString()), QByteArray());
}
