/*
 * Turns each line received from the module into one entry of the chosen monitor format, appended
 * to a caller's buffer. AppendMonitorLine parses the line unless it was cut, decides whether it is
 * a frame, applies the SocketCAN-style filters, and then hands the frame to the raw, candump, csv
 * or jsonl writer. AppendRejectLine builds the rejects-file entry from the same parse and the same
 * labels. All formats share the hexadecimal identifier and data writers, so every output prints an
 * identifier the same way.
 */
#include "MonitorFormat.h"

#include "CanFrame.h"
#include "HexText.h"
#include "LineSplitter.h"
#include "TextEscape.h"

#include <QRegularExpression>
#include <QString>

namespace cli {

namespace {

using protocol::CanFrame;
using protocol::CanLineError;

// A standard identifier gets 3 digits and an extended one 8. For example, standard 0x123 gives
// "123" and extended 0x1ABCDEF gives "01ABCDEF".
void AppendId(QByteArray &out, const CanFrame &frame)
{
    protocol::AppendHexDigits(out, frame.id, frame.extended ? 8 : 3);
}

void AppendData(QByteArray &out, const CanFrame &frame)
{
    // Writes dlc bytes with two digits each: a dlc of 2 with data 0x11 0x22 gives "1122".
    for (int k = 0; k < frame.dlc; ++k)
        protocol::AppendHexDigits(out, frame.data[size_t(k)], 2);
}

// candump -L: "123#1122", "123#R", "123#R4", extended identifiers with 8 digits.
void AppendCandumpFrame(QByteArray &out, const CanFrame &frame)
{
    AppendId(out, frame);
    out += '#';
    if (!frame.remote) {
        AppendData(out, frame);
        return;
    }
    // A remote frame carries no data. Its dlc follows the "R" as one digit only when it is
    // nonzero: dlc 0 gives "123#R" and dlc 4 gives "123#R4".
    out += 'R';
    if (frame.dlc > 0)
        out += char('0' + frame.dlc);
}

// What a line that is no frame is, for the rejects file and jsonl.
const char *NotFrameLabel(CanLineError error, bool cut)
{
    // The cut check comes first because a cut line is never parsed, so its error field holds only
    // the default.
    if (cut)
        return "cut line";
    if (error == CanLineError::BadChecksum)
        return "bad checksum";
    return "not a frame";
}

// python-can's CSV columns: timestamp, arbitration_id (hexadecimal with
// "0x"), extended, remote, error (0/1), dlc, data (base64).
void AppendCsvRow(QByteArray &out, const QByteArray &stamp, const CanFrame &frame)
{
    out += stamp;
    out += ",0x";
    AppendId(out, frame);
    out += frame.extended ? ",1" : ",0";
    out += frame.remote ? ",1" : ",0";
    // The error column is always 0, since an error frame is never written here.
    out += ",0,";
    out += char('0' + frame.dlc);
    out += ',';
    // A remote frame leaves the data column empty. Otherwise the dlc bytes are base64-encoded:
    // 0x11 0x22 gives "ESI=".
    if (!frame.remote)
        out += QByteArray(reinterpret_cast<const char *>(frame.data.data()), frame.dlc).toBase64();
    out += '\n';
}

// `bytes` as a JSON string: each byte as the Latin-1 character of its code.
void AppendJsonString(QByteArray &out, const QByteArray &bytes)
{
    out += '"';
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += "\\u00";
            protocol::AppendHexDigits(out, c, 2);
        }
    }
    out += '"';
}

void AppendJsonLine(QByteArray &out, const QByteArray &stamp, const protocol::ParsedCanLine &parsed, bool isFrame,
                    const QByteArray &bytes, bool cut)
{
    // The time is written as a bare JSON number, because TimeStampText gives digits, a point and
    // digits.
    out += "{\"time\":";
    out += stamp;
    if (isFrame) {
        const CanFrame &frame = parsed.frame;
        out += ",\"id\":\"";
        AppendId(out, frame);
        out += frame.extended ? "\",\"extended\":true" : "\",\"extended\":false";
        out += frame.remote ? ",\"remote\":true" : ",\"remote\":false";
        out += ",\"dlc\":";
        out += char('0' + frame.dlc);
        out += ",\"data\":\"";
        // A remote frame gets an empty "data" string, as in the CSV.
        if (!frame.remote)
            AppendData(out, frame);
        out += '"';
    } else {
        out += ",\"error\":\"";
        // A non-frame gets an "error" label in place of the frame fields. Every object ends with
        // the line itself, so that nothing received is lost.
        out += NotFrameLabel(parsed.error, cut);
        out += '"';
    }
    out += ",\"line\":";
    AppendJsonString(out, bytes);
    out += "}\n";
}

// The identifier as SocketCAN's filters see it: flags in bits 31 and 30.
uint32_t FilterId(const CanFrame &frame)
{
    // An extended remote frame with identifier 0x1ABCDEF gives 0xC1ABCDEF.
    return frame.id | (frame.extended ? 0x80000000u : 0u) | (frame.remote ? 0x40000000u : 0u);
}

// The filters are ORed: one match is enough. An inverted filter matches when the masked values
// differ. With filter 123:7FF, both a standard and an extended 0x123 pass, because the mask clears
// bit 31.
bool PassesFilters(const QList<FrameFilter> &filters, const CanFrame &frame)
{
    if (filters.isEmpty())
        return true;
    const uint32_t id = FilterId(frame);
    for (const FrameFilter &f : filters)
        if (((id & f.mask) == (f.id & f.mask)) != f.inverted)
            return true;
    return false;
}

protocol::ParsedCanLine Parse(const QByteArray &bytes, bool checksummedFirst)
{
    // checksummedFirst only sets which reading, with or without a checksum, is tried first.
    return protocol::ParseReceivedCanLine(LineContent(bytes), checksummedFirst);
}

} // namespace

QByteArray TimeStampText(int64_t timeUs)
{
    const int64_t seconds = timeUs / 1000000;
    const int64_t micros = timeUs % 1000000;
    // The microseconds are padded to six digits, so 5000001 µs gives "5.000001".
    return QByteArray::number(seconds) + '.' + QByteArray::number(micros).rightJustified(6, '0');
}

QByteArray MonitorHeader(MonitorFormat format)
{
    // Only csv has a header line; every other format starts with no header.
    return format == MonitorFormat::Csv ? QByteArray("timestamp,arbitration_id,extended,remote,error,dlc,data\n")
                                        : QByteArray();
}

bool HoldsFramesOnly(MonitorFormat format)
{
    return format == MonitorFormat::Candump || format == MonitorFormat::Csv;
}

bool ParseFrameFilter(const QString &text, FrameFilter &filter)
{
    const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("[:~]")));
    // at < 1 rejects both a missing separator (-1) and an empty identifier (0). The first ':' or
    // '~' found is the separator.
    if (at < 1)
        return false;
    const QString id = text.left(at), mask = text.mid(at + 1);
    bool idOk = false, maskOk = false;
    // Length checks come before toUInt, so an identifier longer than 8 characters or a mask of 0
    // or more than 8 characters leaves its ok flag false.
    filter.id = id.size() <= 8 ? id.toUInt(&idOk, 16) : 0;
    filter.mask = mask.size() >= 1 && mask.size() <= 8 ? mask.toUInt(&maskOk, 16) : 0;
    filter.inverted = text[at] == u'~';
    // Hexadecimal digits only: toUInt also takes a "0x" and blanks.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    if (!idOk || !maskOk || !hex.match(id).hasMatch() || !hex.match(mask).hasMatch())
        return false;
    // Eight digits mark an extended identifier, leading zeros included. "00000123:7FF" gives id
    // 0x80000123, but the mask 0x7FF drops bit 31 again, so standard 0x123 frames still pass.
    if (id.size() == 8)
        filter.id |= 0x80000000u;
    return true;
}

void AppendRejectLine(QByteArray &out, const MonitorStyle &style, const QByteArray &bytes, const QByteArray &stamp,
                      bool cut)
{
    // A cut line keeps the default parse and is labelled "cut line". Any other line is labelled by
    // its parse error.
    const protocol::ParsedCanLine parsed = cut ? protocol::ParsedCanLine{} : Parse(bytes, style.checksummed);
    out += stamp;
    out += ' ';
    out += NotFrameLabel(parsed.error, cut);
    out += ": ";
    AppendEscaped(out, bytes);
    out += '\n';
}

LineFate AppendMonitorLine(QByteArray &out, const MonitorStyle &style, const QByteArray &bytes,
                           const QByteArray &stamp, bool cut, bool &isFrame)
{
    // A piece of a cut line may look like a frame (its end, say): it is none.
    const protocol::ParsedCanLine parsed = cut ? protocol::ParsedCanLine{} : Parse(bytes, style.checksummed);
    // A line is a frame only when it parsed without error and HasCanIdentifier accepts its
    // identifier.
    isFrame = !cut && parsed.error == CanLineError::None && protocol::HasCanIdentifier(parsed.frame);
    // The filters are tested before the format is considered, so a filtered frame is counted the
    // same in every format.
    if (isFrame && !PassesFilters(style.filters, parsed.frame))
        return LineFate::FilteredOut;
    // Filters can judge only frames, so any filter set turns a non-frame into a reject, even in
    // raw or jsonl.
    if (!isFrame && (HoldsFramesOnly(style.format) || !style.filters.isEmpty()))
        return LineFate::Rejected;
    switch (style.format) {
    case MonitorFormat::Raw:
        out += stamp;
        // In raw, a piece of a cut line is marked "[cut]" so that it is not taken for a whole
        // line.
        out += cut ? " [cut] " : " ";
        AppendEscaped(out, bytes);
        out += '\n';
        break;
    case MonitorFormat::Candump:
        // This gives candump -L's layout, such as "(1702300000.123456) can0 123#1122".
        out += '(';
        out += stamp;
        out += ") ";
        out += style.interfaceName;
        out += ' ';
        AppendCandumpFrame(out, parsed.frame);
        out += '\n';
        break;
    case MonitorFormat::Csv:
        AppendCsvRow(out, stamp, parsed.frame);
        break;
    case MonitorFormat::Jsonl:
        // isFrame and cut are passed on so that the object carries either the frame fields or the
        // reason it is none.
        AppendJsonLine(out, stamp, parsed, isFrame, bytes, cut);
        break;
    }
    return LineFate::Written;
}

} // namespace cli
