// Received CAN message lines read back into frames, and frames written as
// the Test page writes them.
#include "../support/ConversionMessage.h"
#include "../support/QtPrinters.h"
#include "CanFrame.h"
#include "CanMessage.h"
#include "ConversionError.h"
#include "Framing.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

CanFrame Frame(bool extended, bool remote, uint32_t id, int dlc,
               std::initializer_list<uint8_t> bytes = {})
{
    CanFrame f;
    f.extended = extended;
    f.remote = remote;
    f.id = id;
    f.dlc = dlc;
    size_t k = 0;
    for (uint8_t b : bytes)
        f.data[k++] = b;
    return f;
}

struct RoundTrip {
    const char *line;
    CanFrame frame;
};

const RoundTrip kRoundTrips[] = {
    {"t12321122", Frame(false, false, 0x123, 2, {0x11, 0x22})},
    {"t1230", Frame(false, false, 0x123, 0)},
    {"t7FF811223344556677FF", Frame(false, false, 0x7FF, 8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xFF})},
    {"tFFF100", Frame(false, false, 0xFFF, 1, {0x00})}, // no 11-bit limit on the line
    {"T1232", Frame(false, true, 0x123, 2)},
    {"T0000", Frame(false, true, 0, 0)},
    {"e0000012321122", Frame(true, false, 0x123, 2, {0x11, 0x22})},
    {"e1FFFFFFF0", Frame(true, false, 0x1FFFFFFF, 0)},
    {"eFFFFFFFF1AB", Frame(true, false, 0xFFFFFFFF, 1, {0xAB})},
    {"E000001238", Frame(true, true, 0x123, 8)},
};

} // namespace

TEST(CanFrame, LinesAndFramesRoundTrip)
{
    for (const RoundTrip &c : kRoundTrips) {
        const QByteArray line(c.line);
        const ParsedCanLine plain = ParseCanMessageLine(line, false);
        EXPECT_EQ(plain.error, CanLineError::None) << c.line;
        EXPECT_EQ(plain.frame, c.frame) << c.line;
        EXPECT_EQ(CanFrameLine(c.frame), line) << c.line;

        const ParsedCanLine summed = ParseCanMessageLine(line + AddChksum(line), true);
        EXPECT_EQ(summed.error, CanLineError::None) << c.line;
        EXPECT_EQ(summed.frame, c.frame) << c.line;
    }
}

TEST(CanFrame, FrameLineIsTheTestPageLine)
{
    const std::array<int32_t, 8> data = {0x11, 0x22, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(CanFrameLine(Frame(false, false, 0x123, 2, {0x11, 0x22})),
              BuildCanMessageLine("123", "0", "0", "2", data));
    EXPECT_EQ(CanFrameLine(Frame(true, true, 0x1, 3)), BuildCanMessageLine("1", "1", "1", "3", data));
    EXPECT_THROW(CanFrameLine(Frame(false, false, 0x1000, 0)), ConversionError);
    EXPECT_THROW(CanFrameLine(Frame(false, false, 0x1, 9)), ConversionError);
    EXPECT_THROW(CanFrameLine(Frame(false, false, 0x1, -1)), ConversionError);
}

// The line written from a frame's fields, byte for byte: digits upper case
// and of the identifier's width, the DLC digit, then DLC data bytes (none
// for a remote frame, whatever its data holds). A remote frame's DLC digit
// may be left out; a data frame's may not.
TEST(CanFrame, LineFromTheFramesFields)
{
    struct Case {
        CanFrame frame;
        const char *line;
        RemoteDlc remoteDlc = RemoteDlc::Written;
    };
    const Case cases[] = {
        {Frame(false, false, 0, 0), "t0000"},
        {Frame(false, false, 0xABC, 2, {0x0A, 0xF0}), "tABC20AF0"},
        {Frame(false, false, 0x1, 1, {0xAA, 0xBB}), "t0011AA"},
        {Frame(false, false, 0x5, 8, {0, 1, 2, 3, 4, 5, 6, 0xFF}), "t005800010203040506FF"},
        {Frame(false, true, 0x7FF, 8), "T7FF8"},
        {Frame(false, true, 0x1, 2, {0xAA, 0xBB}), "T0012"},
        {Frame(true, false, 0, 0), "e000000000"},
        {Frame(true, false, 0x80000000, 1, {0x7F}), "e8000000017F"},
        {Frame(true, false, 0xFFFFFFFF, 2, {0xFF, 0xFF}), "eFFFFFFFF2FFFF"},
        {Frame(true, true, 0xABCDEF, 0), "E00ABCDEF0"},
        {Frame(false, true, 0x7FF, 8), "T7FF", RemoteDlc::LeftOut},
        {Frame(true, true, 0x1, 0), "E00000001", RemoteDlc::LeftOut},
        {Frame(false, false, 0x123, 2, {0x11, 0x22}), "t12321122", RemoteDlc::LeftOut},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CanFrameLine(c.frame, c.remoteDlc), QByteArray(c.line)) << c.line;
}

// A frame that no line can carry is refused with the message the Test page
// gives for the same fields.
TEST(CanFrame, FramesNoLineCarries)
{
    struct Case {
        CanFrame frame;
        const char *message;
    };
    const Case cases[] = {
        {Frame(false, false, 0x1000, 0), "'$1000' is not a valid integer value."},
        {Frame(false, true, 0x1000, 0), "'$1000' is not a valid integer value."},
        {Frame(false, false, 0x1, 9), "'9' is not a valid integer value."},
        {Frame(false, false, 0x1, -1), "'-1' is not a valid integer value."},
        {Frame(false, true, 0x1, 9), "'9' is not a valid integer value."},
        {Frame(true, false, 0x1, 10), "'10' is not a valid integer value."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConversionMessage([&] { CanFrameLine(c.frame); }), QString::fromLatin1(c.message))
            << c.message;
}

TEST(CanFrame, ReadsWhatTheLineAllows)
{
    // A remote line may leave out its DLC; hex digits may be lower case.
    EXPECT_EQ(ParseCanMessageLine("T123", false).frame, Frame(false, true, 0x123, 0));
    EXPECT_EQ(ParseCanMessageLine("E1abcdef0", false).frame, Frame(true, true, 0x1ABCDEF0, 0));
    EXPECT_EQ(ParseCanMessageLine("t1ab1ff", false).frame, Frame(false, false, 0x1AB, 1, {0xFF}));
    const ParsedCanLine lowerSum = ParseCanMessageLine("t1230" + AddChksum("t1230").toLower(), true);
    EXPECT_EQ(lowerSum.error, CanLineError::None);
}

TEST(CanFrame, AnythingElseIsNotAFrame)
{
    const char *const notFrames[] = {
        "",
        "t",
        "t12",
        "t123",
        "x1230",
        "t12G0",
        "t1239",
        "t123-",
        "t1231", // short or bad fields
        "t12311",
        "t12311223",
        "t1230 ",
        " t1230",
        "T12300",
        "T1239", // wrong length or DLC
        "e1234567",
        "e123456780A",
        "E123456789",
        "!P0",
        "#A",
        "S3.00", // extended and replies
        "t1232\r",
        "t123211\xff"
        "2",
    };
    for (const char *text : notFrames) {
        const ParsedCanLine parsed = ParseCanMessageLine(QByteArray(text), false);
        EXPECT_EQ(parsed.error, CanLineError::NotAFrame) << text;
        EXPECT_EQ(parsed.frame, CanFrame{}) << text;
    }
    // An embedded NUL is a byte like any other, not an end.
    EXPECT_EQ(ParseCanMessageLine(QByteArray("t1231\0"
                                             "1",
                                             7),
                                  false)
                  .error,
              CanLineError::NotAFrame);
}

TEST(CanFrame, ChecksumMode)
{
    const QByteArray line = "t12321122";
    EXPECT_EQ(ParseCanMessageLine(line + "02", true).error, CanLineError::None);
    EXPECT_EQ(ParseCanMessageLine(line + "03", true).error, CanLineError::BadChecksum);
    // Missing or non-hex checksum digits, and a checksum where none is expected.
    for (const QByteArray &text : {line, line + "0", line + "0G", QByteArray("0"), QByteArray()})
        EXPECT_EQ(ParseCanMessageLine(text, true).error, CanLineError::NotAFrame) << text.constData();
    EXPECT_EQ(ParseCanMessageLine(line + "02", false).error, CanLineError::NotAFrame);
    // The remote frame's optional DLC: the last two characters are the checksum.
    EXPECT_EQ(ParseCanMessageLine("T123" + AddChksum("T123"), true).frame, Frame(false, true, 0x123, 0));
}

TEST(CanFrame, ReceivedLineEitherWay)
{
    // t12321122 sums to 02. The line is read in the first way, then the other.
    struct Case {
        const char *line;
        bool checksummedFirst;
        CanLineError error;
        bool checksummed;
    } cases[] = {
        {"t12321122", false, CanLineError::None, false},
        {"t12321122", true, CanLineError::None, false},
        {"t1232112202", false, CanLineError::None, true},
        {"t1232112202", true, CanLineError::None, true},
        {"t1232112203", false, CanLineError::BadChecksum, true},
        {"hello", true, CanLineError::NotAFrame, true},
    };
    for (const Case &c : cases) {
        const ParsedCanLine parsed = ParseReceivedCanLine(c.line, c.checksummedFirst);
        EXPECT_EQ(parsed.error, c.error) << c.line << ' ' << c.checksummedFirst;
        EXPECT_EQ(parsed.checksummed, c.checksummed) << c.line << ' ' << c.checksummedFirst;
        if (c.error == CanLineError::None) {
            EXPECT_EQ(parsed.frame, Frame(false, false, 0x123, 2, {0x11, 0x22})) << c.line;
        }
    }
}

TEST(CanFrame, AnExtendedIdentifierOfMoreThan29BitsIsNoCanIdentifier)
{
    EXPECT_TRUE(HasCanIdentifier(Frame(true, false, 0x1FFFFFFF, 0)));
    EXPECT_FALSE(HasCanIdentifier(Frame(true, false, 0x20000000, 0)));
    EXPECT_FALSE(HasCanIdentifier(Frame(true, true, 0xFFFFFFFF, 0)));
    EXPECT_TRUE(HasCanIdentifier(Frame(false, false, 0x7FF, 0)));
}
