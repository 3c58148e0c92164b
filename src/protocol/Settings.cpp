/*
 * Parses the three settings replies into codes and identifier texts read at fixed reply positions,
 * and builds the three write commands by appending fixed-width upper-case hex fields to a fixed
 * prefix. The CAN layout depends on two flags the caller supplies: 2.0A narrows each identifier to
 * its low three digits, and pair capability adds the Tx CAN ID and flag part. The code tables give
 * the names of list codes in code order, so a code is also a list index.
 */
#include "Settings.h"

#include "ConversionError.h"
#include "Framing.h"
#include "HexText.h"

namespace protocol {

const QStringList &DataBitItems()
{
    static const QStringList items = {QStringLiteral("5"), QStringLiteral("6"),
                                      QStringLiteral("7"), QStringLiteral("8")};
    return items;
}

const QStringList &StopBitItems()
{
    static const QStringList items = {QStringLiteral("1"), QStringLiteral("2")};
    return items;
}

const QStringList &ParityItems()
{
    static const QStringList items = {QStringLiteral("None"), QStringLiteral("Odd"),
                                      QStringLiteral("Even")};
    return items;
}

const QStringList &NoYesItems()
{
    static const QStringList items = {QStringLiteral("No"), QStringLiteral("Yes")};
    return items;
}

const QStringList &CanStandardItems()
{
    static const QStringList items = {QStringLiteral("2.0A"), QStringLiteral("2.0B")};
    return items;
}

// Both lists are built once, on first call; only the longer one has the user-defined entry, at
// index 10, matching kCanBaudUserDefined.
const QStringList &CanBaudItems(bool withUserDefined)
{
    static const QStringList presets = {
        QStringLiteral("10K"),
        QStringLiteral("20K"),
        QStringLiteral("50K"),
        QStringLiteral("100K"),
        QStringLiteral("125K"),
        QStringLiteral("250K"),
        QStringLiteral("500K"),
        QStringLiteral("800K"),
        QStringLiteral("1000K"),
        QStringLiteral("83.3K"),
    };
    static const QStringList withUser = presets + QStringList{QStringLiteral("User-defined")};
    return withUserDefined ? withUser : presets;
}

Rs232Codes ParseRs232Reply(const QByteArray &reply)
{
    Rs232Codes codes;
    // The baud code spans two reply characters, high first: digit values 1 and 2 at positions 3
    // and 4 give 16 * 1 + 2 = 18.
    codes.baud = 16 * ReplyDigit(reply, 3) + ReplyDigit(reply, 4);
    codes.dataBit = ReplyDigit(reply, 5);
    codes.stopBit = ReplyDigit(reply, 6);
    codes.parity = ReplyDigit(reply, 7);
    codes.checksum = ReplyDigit(reply, 8);
    codes.errorResponse = ReplyDigit(reply, 9);
    return codes;
}

CanCodes ParseCanCodes(const QByteArray &reply)
{
    return {ReplyDigit(reply, 3), ReplyDigit(reply, 4), ReplyDigit(reply, 5)};
}

namespace {

// An all-zero Tx CAN ID is not usable; the module's default is 1.
QByteArray TxIdOrOne(QByteArray txId, const QByteArray &zero, const QByteArray &one)
{
    return txId == zero ? one : txId;
}

} // namespace

CanFields ParseCanFields(const QByteArray &reply, bool standard20A, bool pairCapable)
{
    CanFields fields;
    // The positions match what BuildCanCommand writes: a 2.0A field is "0", three digits and
    // "0000", so its digits start one place later than the 2.0B field, at 7 rather than 6 and at
    // 15 rather than 14.
    if (standard20A) {
        // 2.0A keeps the 11-bit values in the low three digits of each field.
        fields.acceptanceCode = ReplyText(reply, 7, 3);
        fields.acceptanceMask = ReplyText(reply, 15, 3);
    } else {
        fields.acceptanceCode = ReplyText(reply, 6, 8);
        fields.acceptanceMask = ReplyText(reply, 14, 8);
    }
    if (!pairCapable)
        return fields;
    fields.hasPairPart = true;
    // In 2.0A the Tx ID field is "00000" and three digits, hence position 27 = 22 + 5; in both
    // standards the three flag characters at 30 to 32 follow the eight-character field.
    fields.txCanId = standard20A ? TxIdOrOne(ReplyText(reply, 27, 3), "000", "001")
                                 : TxIdOrOne(ReplyText(reply, 22, 8), "00000000", "00000001");
    fields.pairFlag = ReplyText(reply, 30, 1);
    fields.txCanIdFlag = ReplyText(reply, 31, 1);
    fields.respWithCanIdFlag = ReplyText(reply, 32, 1);
    fields.endOfCommand = ReplyDigit(reply, 33);
    return fields;
}

namespace {

// One reply character read as "$" + that character; a missing position
// converts "$" alone and so fails like any other non-hex character.
int TimingDigit(const QByteArray &reply, int pos)
{
    return HexTextToInt(QString::fromLatin1(ReplyText(reply, pos, 1)));
}

// Two characters, high first: "1C" gives 16 * 1 + 12 = 28. The high digit is converted in its own
// statement, so it is read before the low one.
int TimingRegister(const QByteArray &reply, int pos)
{
    const int high = TimingDigit(reply, pos);
    return 16 * high + TimingDigit(reply, pos + 1);
}

} // namespace

BitTimingCodes ParseTimingReply(const QByteArray &reply)
{
    BitTimingCodes codes;
    codes.clockMode = TimingDigit(reply, 3);
    codes.bt1 = TimingRegister(reply, 4);
    codes.bt2 = TimingRegister(reply, 6);
    codes.bt3 = TimingRegister(reply, 8);
    return codes;
}

namespace {

QByteArray Hex(int32_t value, int width)
{
    return IntToHex(value, width).toLatin1();
}

constexpr int32_t kLow11Bits = 0x7FF;
constexpr int32_t kLow29Bits = 0x1FFFFFFF;

} // namespace

QByteArray BuildRs232Command(int baudIndex, int dataBit, int stopBit, int parity,
                             int checksum, int errorResponse)
{
    // Two baud digits, then one digit per code: baud 5, data bits 3, stop bits 0, parity 0,
    // checksum 0 and error response 1 give "$P0090530001".
    return QByteArrayLiteral("$P009") + Hex(baudIndex, 2) + Hex(dataBit, 1) + Hex(stopBit, 1)
           + Hex(parity, 1) + Hex(checksum, 1) + Hex(errorResponse, 1);
}

QByteArray BuildTimingCommand(int clockMode, int bt1, int bt2, int bt3)
{
    return QByteArrayLiteral("$PU09") + Hex(clockMode, 1) + Hex(bt1, 2) + Hex(bt2, 2)
           + Hex(bt3, 2);
}

QByteArray PresetTimingCommand()
{
    return BuildTimingCommand(0, 0, 0, 0);
}

namespace {

// An identifier field of eight characters holding an 11-bit value:
// "0", three digits, "0000".
QByteArray Field20A(int32_t value)
{
    // Masking first keeps the value within three digits: 0x123 and 0x923 both give "01230000".
    return '0' + Hex(value & kLow11Bits, 3) + "0000";
}

QByteArray PairPart(const CanCommandInput &in)
{
    // Masking keeps the value non-negative, so the eight-digit rule for negative values cannot
    // widen these fields.
    QByteArray part = in.standard20A ? "00000" + Hex(in.txCanId & kLow11Bits, 3)
                                     : Hex(in.txCanId & kLow29Bits, 8);
    part += in.pair;
    part += in.txFlag;
    part += in.respFlag;
    return part + Hex(in.endOfCommand, 1);
}

} // namespace

QByteArray BuildCanCommand(const CanCommandInput &in, bool longForm)
{
    QByteArray command = longForm ? QByteArrayLiteral("$P121") : QByteArrayLiteral("$P115");
    // Each of these codes must stay within 0 to 15 to take one digit; a larger one would shift
    // every later field.
    command += Hex(in.standardIndex, 1) + Hex(in.baudIndex, 1) + Hex(in.reserved, 1);
    if (in.standard20A)
        command += Field20A(in.acceptanceCode) + Field20A(in.acceptanceMask);
    else
        command += Hex(in.acceptanceCode, 8) + Hex(in.acceptanceMask, 8);
    // Only the long form carries the pair part, which ParseCanFields reads from pair-capable
    // modules.
    if (longForm)
        command += PairPart(in);
    return command;
}

} // namespace protocol
