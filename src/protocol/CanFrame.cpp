/*
 * Reads the module's CAN lines into frames and writes frames back as lines. ParseCanMessageLine
 * splits off an optional checksum and hands the rest to ParseFrameBody, which checks the letter,
 * the fixed-width identifier, the DLC and the exact data length; only then is the checksum
 * compared. ParseReceivedCanLine tries both checksum readings. CanFrameLine is the reverse path,
 * rejecting values that would not fit their fixed-width fields.
 */
#include "CanFrame.h"

#include "ConversionError.h"
#include "Framing.h"
#include "HexText.h"

#include <QString>

namespace protocol {

namespace {

constexpr int kStandardIdDigits = 3;
constexpr int kExtendedIdDigits = 8;
constexpr int kChecksumDigits = 2;
constexpr int kMaxDlc = 8;
constexpr uint32_t kMaxStandardId = 0xFFF; // three hex digits

// Reads `digits` hex digits from `pos`; false when any is missing or not hex.
bool ReadHex(const QByteArray &text, qsizetype pos, int digits, uint32_t &value)
{
    // Checked before any index is read, so a short line fails instead of reading past its end.
    if (pos + digits > text.size())
        return false;
    value = 0;
    for (int k = 0; k < digits; ++k) {
        const int digit = HexDigitValue(QLatin1Char(text[pos + k]));
        if (digit < 0)
            return false;
        value = (value << 4) | uint32_t(digit);
    }
    return true;
}

bool ReadDlc(const QByteArray &text, qsizetype pos, int &dlc)
{
    // Only the single digits '0' to '8' qualify; '9' or a hex letter is no DLC.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '0' + kMaxDlc)
        return false;
    dlc = text[pos] - '0';
    return true;
}

// The frame a line without checksum holds, or nothing when it is not exactly one.
bool ParseFrameBody(const QByteArray &body, CanFrame &frame)
{
    if (body.isEmpty())
        return false;
    const char letter = body[0];
    if (letter != 't' && letter != 'T' && letter != 'e' && letter != 'E')
        return false;
    frame.extended = letter == 'e' || letter == 'E';
    frame.remote = letter == 'T' || letter == 'E';
    const int idDigits = frame.extended ? kExtendedIdDigits : kStandardIdDigits;
    if (!ReadHex(body, 1, idDigits, frame.id))
        return false;
    qsizetype pos = 1 + idDigits;
    if (frame.remote) {
        // A remote frame's DLC is optional and no data follows it.
        if (pos == body.size())
            return true;
        return ReadDlc(body, pos, frame.dlc) && pos + 1 == body.size();
    }
    if (!ReadDlc(body, pos++, frame.dlc))
        return false;
    // The rest must be exactly two digits per byte: for "t1232AABB" the DLC '2' sits at 4, pos
    // becomes 5, and the size must be 5 + 4 = 9.
    if (body.size() != pos + qsizetype(2) * frame.dlc)
        return false;
    for (int k = 0; k < frame.dlc; ++k) {
        uint32_t byte = 0;
        if (!ReadHex(body, pos + 2 * k, 2, byte))
            return false;
        frame.data[size_t(k)] = uint8_t(byte);
    }
    return true;
}

} // namespace

ParsedCanLine ParseCanMessageLine(const QByteArray &line, bool checksummed)
{
    ParsedCanLine parsed;
    parsed.checksummed = checksummed;
    QByteArray body = line;
    QByteArray checksum;
    if (checksummed) {
        if (line.size() < kChecksumDigits)
            return parsed;
        // The last two characters are taken as the checksum; if they are not hex, the line counts
        // as no frame rather than as a bad checksum.
        body = line.left(line.size() - kChecksumDigits);
        checksum = line.right(kChecksumDigits);
        uint32_t ignored = 0;
        if (!ReadHex(checksum, 0, kChecksumDigits, ignored))
            return parsed;
    }
    if (!ParseFrameBody(body, parsed.frame)) {
        // ParseFrameBody may have filled some fields before failing; clearing keeps a NotAFrame
        // result's frame all zero.
        parsed.frame = {};
        return parsed;
    }
    // AddChksum gives upper-case digits, so lower-case checksum digits are matched after toUpper.
    const bool checksumMatches = !checksummed || checksum.toUpper() == AddChksum(body);
    parsed.error = checksumMatches ? CanLineError::None : CanLineError::BadChecksum;
    return parsed;
}

ParsedCanLine ParseReceivedCanLine(const QByteArray &line, bool checksummedFirst)
{
    const ParsedCanLine first = ParseCanMessageLine(line, checksummedFirst);
    if (first.error != CanLineError::NotAFrame)
        return first;
    const ParsedCanLine other = ParseCanMessageLine(line, !checksummedFirst);
    // Example: "t1232AABB" read as checksummed has body "t1232AA", seven characters where DLC 2
    // needs nine, so NotAFrame; the plain reading then succeeds. When both readings fail, the
    // first result is returned.
    return other.error != CanLineError::NotAFrame ? other : first;
}

bool HasCanIdentifier(const CanFrame &frame)
{
    constexpr uint32_t kMaxExtendedId = 0x1FFFFFFF;
    return !frame.extended || frame.id <= kMaxExtendedId;
}

QByteArray CanFrameLine(const CanFrame &frame, RemoteDlc remoteDlc)
{
    // Each field has a fixed width; a value wider than its field would shift
    // every later field of the line.
    if (!frame.extended && frame.id > kMaxStandardId)
        throw ConversionError::Integer(QLatin1Char('$') + QString::number(frame.id, 16));
    if (frame.dlc < 0 || frame.dlc > kMaxDlc)
        throw ConversionError::Integer(QString::number(frame.dlc));

    QByteArray line;
    // Room for the longest line: the letter, eight identifier digits, the DLC digit and 16 data
    // digits, 26 bytes.
    line.reserve(1 + kExtendedIdDigits + 1 + 2 * kMaxDlc);
    line += frame.extended ? (frame.remote ? 'E' : 'e') : (frame.remote ? 'T' : 't');
    AppendHexDigits(line, frame.id, frame.extended ? kExtendedIdDigits : kStandardIdDigits);
    if (frame.remote && remoteDlc == RemoteDlc::LeftOut)
        return line;
    line += char('0' + frame.dlc);
    if (frame.remote)
        return line; // a remote frame carries no data
    for (int k = 0; k < frame.dlc; ++k)
        AppendHexDigits(line, frame.data[size_t(k)], 2);
    return line;
}

} // namespace protocol
