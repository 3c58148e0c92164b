/*
 * Checks the protocol layer's settings conversions in both directions. Replies from the module are
 * cut at fixed positions into codes or field texts. Commands are built from codes, with a
 * two-character hex count after the first three characters. CanReply builds replies in the layout
 * the CAN parsers read, TimingFailure captures a conversion failure as its message text, and
 * ExpectCountMatchesLength checks the count of each built command it is given against that
 * command's real size. The last test wraps a command into a full line with its checksum and a
 * carriage return.
 */
#include "../support/ConversionMessage.h"
#include "../support/QtPrinters.h"
#include "Framing.h"
#include "Settings.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// A "#P1" reply: head, standard, baud, reserved, code, mask, Tx ID, flags, end code.
QByteArray CanReply(char standard, const QByteArray &code, const QByteArray &mask,
                    const QByteArray &txId, const QByteArray &flags = "1012")
{
    // Indices as built: 0-1 are the head, 2 the standard, and 3-4 the baud and reserved characters
    // A and 3. Then 5-12 hold the code, 13-20 the mask, 21-28 the Tx ID, 29-32 the flags and 33
    // the carriage return. With the default flags, the pair, Tx ID, response and end-of-command
    // characters are 1, 0, 1 and 2.
    return "!P" + QByteArray(1, standard) + "A3" + code + mask + txId + flags + '\r';
}

QString TimingFailure(const QByteArray &reply)
{
    // Runs the parse and returns the text of the conversion failure it raises, so the tests can
    // compare exact messages.
    return ConversionMessage([&] { ParseTimingReply(reply); });
}

// The count field: its hex value equals the characters from its own first
// character to the end of the data.
void ExpectCountMatchesLength(const QByteArray &command)
{
    // Example: $P0090B30000 has 09 at indices 3-4, which is nine, and 12 - 3 = 9 characters run
    // from index 3 on, so the check passes. A count that is not hex reads as 0.
    const int count = command.mid(3, 2).toInt(nullptr, 16);
    EXPECT_EQ(command.size() - 3, count) << command.constData();
}

} // namespace

TEST(CodeTables, ItemsInCodeOrder)
{
    // The order of each list follows the codes, so an item's index is the code the settings carry
    // for it.
    EXPECT_EQ(DataBitItems(), (QStringList{"5", "6", "7", "8"}));
    EXPECT_EQ(StopBitItems(), (QStringList{"1", "2"}));
    EXPECT_EQ(ParityItems(), (QStringList{"None", "Odd", "Even"}));
    EXPECT_EQ(NoYesItems(), (QStringList{"No", "Yes"}));
    EXPECT_EQ(CanStandardItems(), (QStringList{"2.0A", "2.0B"}));
    const QStringList presets = {"10K", "20K", "50K", "100K", "125K",
                                 "250K", "500K", "800K", "1000K", "83.3K"};
    EXPECT_EQ(CanBaudItems(false), presets);
    EXPECT_EQ(CanBaudItems(true), presets + QStringList{"User-defined"});
    // The ten presets take indices 0-9, so the user-defined entry, appended only when asked for,
    // sits at kCanBaudUserDefined, index 10.
    EXPECT_EQ(CanBaudItems(true).at(kCanBaudUserDefined), QStringLiteral("User-defined"));
}

TEST(Rs232Reply, DigitValuesUnchecked)
{
    struct Case {
        QByteArray reply;
        Rs232Codes codes;
    };
    // Each digit is taken without range checks. Uppercase hex letters give 10-15 (B is 11), a
    // lowercase a gives 42, and a missing character gives -48, as a zero character less '0' would.
    // The baud is 16 times its first digit plus its second, so two missing digits give 16 * -48 -
    // 48 = -816. A leading ? reads the same as !, and a reply cut after the baud reads each later
    // code as missing.
    const Case cases[] = {
        {"!P0B30000\r", {11, 3, 0, 0, 0, 0}},
        {"?P0E21111\r", {14, 2, 1, 1, 1, 1}},
        {"!P0C3a000\r", {12, 3, 42, 0, 0, 0}},
        {"!P0B", {11, -48, -48, -48, -48, -48}},
        {"!P", {16 * -48 - 48, -48, -48, -48, -48, -48}},
        {"", {16 * -48 - 48, -48, -48, -48, -48, -48}},
    };
    for (const Case &c : cases) {
        const Rs232Codes got = ParseRs232Reply(c.reply);
        EXPECT_EQ(got.baud, c.codes.baud) << c.reply.constData();
        EXPECT_EQ(got.dataBit, c.codes.dataBit) << c.reply.constData();
        EXPECT_EQ(got.stopBit, c.codes.stopBit) << c.reply.constData();
        EXPECT_EQ(got.parity, c.codes.parity);
        EXPECT_EQ(got.checksum, c.codes.checksum);
        EXPECT_EQ(got.errorResponse, c.codes.errorResponse);
    }
}

TEST(CanReply, CodesAtPositions3To5)
{
    // Standard, baud and reserved are indices 2-4 of the reply (1, A and 3 here), giving 1, 10 and
    // 3. The test name counts positions from one.
    const CanCodes codes = ParseCanCodes(CanReply('1', "00000000", "00000000", "00000000"));
    EXPECT_EQ(codes.standard, 1);
    EXPECT_EQ(codes.baud, 10);
    EXPECT_EQ(codes.reserved, 3);
    // Too short a reply: each code reads as a missing character, -48.
    const CanCodes empty = ParseCanCodes("!P");
    EXPECT_EQ(empty.standard, -48);
    EXPECT_EQ(empty.reserved, -48);
}

TEST(CanReply, FieldsByLayout)
{
    const QByteArray reply = CanReply('1', "1A2B3C4D", "FFFFFFFF", "12345678");
    // For 2.0B with the pair part, each identifier is the full eight characters, and the four
    // flags follow the Tx ID, with the end of command read as a number, 2.
    const CanFields b = ParseCanFields(reply, false, true);
    EXPECT_EQ(b.acceptanceCode, QByteArray("1A2B3C4D"));
    EXPECT_EQ(b.acceptanceMask, QByteArray("FFFFFFFF"));
    EXPECT_TRUE(b.hasPairPart);
    EXPECT_EQ(b.txCanId, QByteArray("12345678"));
    EXPECT_EQ(b.pairFlag, QByteArray("1"));
    EXPECT_EQ(b.txCanIdFlag, QByteArray("0"));
    EXPECT_EQ(b.respWithCanIdFlag, QByteArray("1"));
    EXPECT_EQ(b.endOfCommand, 2);

    // 2.0A keeps three characters per identifier, taken from different places: A2B comes from
    // inside 1A2B3C4D, while 678 is the last three of 12345678.
    const CanFields a = ParseCanFields(reply, true, true);
    EXPECT_EQ(a.acceptanceCode, QByteArray("A2B"));
    EXPECT_EQ(a.acceptanceMask, QByteArray("FFF"));
    EXPECT_EQ(a.txCanId, QByteArray("678"));

    // Without the pair part, the Tx ID and flags stay empty and the end of command is 0, though
    // the reply carries them.
    const CanFields notPair = ParseCanFields(reply, false, false);
    EXPECT_FALSE(notPair.hasPairPart);
    EXPECT_TRUE(notPair.txCanId.isEmpty());
    EXPECT_TRUE(notPair.pairFlag.isEmpty());
    EXPECT_EQ(notPair.endOfCommand, 0);
}

TEST(CanReply, ZeroTxIdBecomesOne)
{
    struct Case {
        QByteArray txField;
        bool standard20A;
        QByteArray expected;
    };
    // Only a field that reads as zero is changed to one, padded to the field width. In 2.0A the
    // zero test sees just the last three characters, so 12345000 counts as zero. A trailing space
    // makes the field not zero, so it comes back unchanged.
    const Case cases[] = {
        {"00000000", false, "00000001"},
        {"00000000", true, "001"},
        {"12345000", true, "001"}, // 2.0A looks at positions 27-29 only
        {"00000000", true, "001"},
        {"0000000 ", false, "0000000 "},
    };
    for (const Case &c : cases) {
        const CanFields f = ParseCanFields(CanReply('0', "00000000", "00000000", c.txField),
                                           c.standard20A, true);
        EXPECT_EQ(f.txCanId, c.expected) << c.txField.constData();
    }
}

TEST(CanReply, ShortRepliesGiveShorterFields)
{
    // left(28) keeps indices 0-27. The Tx ID loses its last character, the flags are gone, and the
    // end of command reads a missing character as -48.
    const QByteArray cut = CanReply('1', "1A2B3C4D", "FFFFFFFF", "12345678").left(28);
    const CanFields f = ParseCanFields(cut, false, true);
    EXPECT_EQ(f.txCanId, QByteArray("1234567"));
    EXPECT_TRUE(f.pairFlag.isEmpty());
    EXPECT_TRUE(f.txCanIdFlag.isEmpty());
    EXPECT_TRUE(f.respWithCanIdFlag.isEmpty());
    EXPECT_EQ(f.endOfCommand, -48);

    // The replies are empty, one character, 200 bytes of 0xFF and 40 zero bytes, each tried in
    // both standards. Whatever the content, no field exceeds its width.
    for (const QByteArray &reply : {QByteArray(), QByteArray("?"), QByteArray(200, '\xFF'),
                                    QByteArray(40, '\0')}) {
        for (bool standard20A : {false, true}) {
            const CanFields g = ParseCanFields(reply, standard20A, true);
            EXPECT_LE(g.acceptanceCode.size(), standard20A ? 3 : 8);
            EXPECT_LE(g.txCanId.size(), 8);
            EXPECT_LE(g.pairFlag.size(), 1);
        }
    }
}

TEST(TimingReply, EachCharacterConvertedOnItsOwn)
{
    // Each of the seven characters after the head is one hex digit: 1 is the clock mode, and A3,
    // 07 and 0F are the three registers. Lowercase letters and a leading ? give the same result,
    // and the trailing carriage return is not read.
    for (const QByteArray &reply : {QByteArray("!U1A3070F\r"), QByteArray("!U1a3070f\r"),
                                    QByteArray("?U1A3070F")}) {
        const BitTimingCodes t = ParseTimingReply(reply);
        EXPECT_EQ(t.clockMode, 1);
        EXPECT_EQ(t.bt1, 0xA3);
        EXPECT_EQ(t.bt2, 0x07);
        EXPECT_EQ(t.bt3, 0x0F);
    }
}

TEST(TimingReply, NonHexOrMissingCharacterFails)
{
    struct Case {
        QByteArray reply;
        const char *message;
    };
    // The first non-hex character among indices 2-8 decides the message, which quotes it after a
    // $. A missing character is quoted as nothing, so a short or empty reply gives '$'. In
    // !U00000\r the carriage return falls inside the seven digits.
    const Case cases[] = {
        {"!UG000000\r", "'$G' is not a valid integer value."},
        {"!U000000G\r", "'$G' is not a valid integer value."},
        {"!U0 00000\r", "'$ ' is not a valid integer value."},
        {"!U00000\r", "'$\r' is not a valid integer value."},
        {"!U000000", "'$' is not a valid integer value."},
        {"", "'$' is not a valid integer value."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimingFailure(c.reply), QString::fromLatin1(c.message)) << c.reply.constData();
    // Zero bytes and a plus sign are not hex digits either, so both fail.
    EXPECT_THROW(ParseTimingReply(QByteArray("!U\0\0\0\0\0\0\0", 9)), ConversionError);
    EXPECT_THROW(ParseTimingReply("!U+1234567"), ConversionError);
}

TEST(Rs232Command, Layout)
{
    // Layout: $P, the count 09, two hex baud digits, then one digit each for data bits, stop bits,
    // parity, checksum and error response. A baud of 11 gives 0B and 14 gives 0E.
    EXPECT_EQ(BuildRs232Command(11, 3, 0, 0, 0, 0), QByteArray("$P0090B30000"));
    EXPECT_EQ(BuildRs232Command(14, 3, 1, 2, 1, 1), QByteArray("$P0090E31211"));
    ExpectCountMatchesLength(BuildRs232Command(0, 0, 0, 0, 0, 0));
    // A negative baud prints as eight hex digits while the count stays 09.
    EXPECT_EQ(BuildRs232Command(-1, 3, 0, 0, 0, 0), QByteArray("$P009FFFFFFFF30000"));
}

TEST(TimingCommand, Layout)
{
    // The preset command carries clock mode 0 and zero registers. The built one is $PU, the count
    // 09, the clock mode as one digit and each register as two hex digits.
    EXPECT_EQ(PresetTimingCommand(), QByteArray("$PU090000000"));
    EXPECT_EQ(BuildTimingCommand(1, 0xA3, 0x07, 0x0F), QByteArray("$PU091A3070F"));
    ExpectCountMatchesLength(BuildTimingCommand(15, 255, 255, 255));
}

TEST(CanCommand, Examples)
{
    struct Case {
        CanCommandInput in;
        bool longForm;
        const char *command;
    };
    // Each input starts from the defaults with baud index 4 and changes only what its case needs.
    CanCommandInput defaults;
    defaults.baudIndex = 4;
    CanCommandInput code7 = defaults;
    code7.acceptanceCode = 7;
    CanCommandInput b = defaults;
    b.standardIndex = 1;
    b.standard20A = false;
    b.acceptanceCode = 0x1FF;
    b.acceptanceMask = -1;
    CanCommandInput pairOff = b;
    pairOff.acceptanceCode = 0;
    pairOff.acceptanceMask = 0;
    CanCommandInput pairOn = b;
    pairOn.txCanId = 0x7FF;
    pairOn.pair = '1';
    pairOn.txFlag = '1';
    pairOn.respFlag = '0';
    pairOn.endOfCommand = 3;
    CanCommandInput pairOn20A = code7;
    pairOn20A.txCanId = 0x123;
    pairOn20A.pair = '1';
    pairOn20A.endOfCommand = 1;
    // The short form is $P1, count 15, the standard, baud and reserved digits, then an
    // eight-character code and mask. The long form has count 21 and adds the Tx ID, the pair, Tx
    // and response flags, and the end of command. In 2.0A an acceptance value fills the first four
    // characters (7 is written 00070000), while the Tx ID is right-aligned, as 00000123. Without a
    // Tx ID set, the long form carries 00000001.
    const Case cases[] = {
        {defaults, false, "$P115040"
                          "0000000000000000"},
        {code7, false, "$P115040"
                       "00070000"
                       "00000000"},
        {b, false, "$P115140"
                   "000001FF"
                   "FFFFFFFF"},
        {pairOff, true, "$P121140"
                        "00000000"
                        "00000000"
                        "00000001"
                        "000"
                        "0"},
        {pairOn, true, "$P121140"
                       "000001FF"
                       "FFFFFFFF"
                       "000007FF"
                       "110"
                       "3"},
        {pairOn20A, true, "$P121040"
                          "00070000"
                          "00000000"
                          "00000123"
                          "100"
                          "1"},
    };
    for (const Case &c : cases) {
        const QByteArray command = BuildCanCommand(c.in, c.longForm);
        EXPECT_EQ(command, QByteArray(c.command));
        ExpectCountMatchesLength(command);
    }
}

TEST(CanCommand, IdentifiersKeepTheirFieldWidths)
{
    // Values wider than the layout allows are cut to 11 (2.0A) or 29 (2.0B) bits.
    CanCommandInput a;
    // Under 2.0A, -1 becomes 7FF in every identifier, and 0x12345 keeps its low 11 bits, 0x345.
    a.acceptanceCode = -1;
    a.acceptanceMask = 0x12345;
    a.txCanId = -1;
    EXPECT_EQ(BuildCanCommand(a, true), QByteArray("$P121000"
                                                   "07FF0000"
                                                   "03450000"
                                                   "000007FF"
                                                   "0000"));
    CanCommandInput b;
    b.standard20A = false;
    b.standardIndex = 1;
    b.txCanId = -1;
    // Under 2.0B the Tx ID -1 keeps 29 bits, 1FFFFFFF.
    EXPECT_EQ(BuildCanCommand(b, true), QByteArray("$P121100"
                                                   "00000000"
                                                   "00000000"
                                                   "1FFFFFFF"
                                                   "0000"));
    // The short form built from the same out-of-range input still has a count matching its length.
    ExpectCountMatchesLength(BuildCanCommand(a, false));
}

TEST(CommandLines, ChecksumAndCarriageReturnAppended)
{
    const QByteArray text = BuildRs232Command(11, 3, 0, 0, 0, 0);
    const QByteArray line = WithChecksumLine(text);
    // The checksum text sits between the command and the carriage return. The 12-character RS-232
    // command gives a 15-character line, so the checksum takes two characters, and the 24- and
    // 36-character CAN forms give 27 and 39.
    EXPECT_EQ(line, text + AddChksum(text) + '\r');
    EXPECT_EQ(line.size(), 15);
    EXPECT_EQ(WithChecksumLine(BuildCanCommand({}, false)).size(), 27);
    EXPECT_EQ(WithChecksumLine(BuildCanCommand({}, true)).size(), 39);
}
