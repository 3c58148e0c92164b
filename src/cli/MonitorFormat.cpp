#include "MonitorFormat.h"

#include "CanFrame.h"
#include "LineSplitter.h"
#include "TextEscape.h"

namespace cli {

namespace {

using protocol::CanFrame;
using protocol::CanLineError;

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(QByteArray &out, uint32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kHexDigits[(value >> shift) & 0xF];
}

void AppendId(QByteArray &out, const CanFrame &frame)
{
    AppendHex(out, frame.id, frame.extended ? 8 : 3);
}

void AppendData(QByteArray &out, const CanFrame &frame)
{
    for (int k = 0; k < frame.dlc; ++k)
        AppendHex(out, frame.data[size_t(k)], 2);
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
    out += 'R';
    if (frame.dlc > 0)
        out += char('0' + frame.dlc);
}

// The line escaped as raw shows it, in quotes; a quote inside doubled.
void AppendCsvQuoted(QByteArray &out, const QByteArray &raw)
{
    out += '"';
    const qsizetype from = out.size();
    AppendEscaped(out, raw);
    if (out.indexOf('"', from) >= 0) {
        const QByteArray text = out.mid(from).replace("\"", "\"\"");
        out.truncate(from);
        out += text;
    }
    out += '"';
}

char FrameLetter(const CanFrame &frame)
{
    return frame.extended ? (frame.remote ? 'E' : 'e') : (frame.remote ? 'T' : 't');
}

// What a line that is no frame is, as csv's type column and candump's comment say it.
struct NotFrameLabel {
    const char *csv;
    const char *candump;
};

NotFrameLabel LabelFor(CanLineError error, bool cut)
{
    if (cut)
        return {"cut,,,", ") cut line: "};
    if (error == CanLineError::BadChecksum)
        return {"bad-checksum,,,", ") bad checksum: "};
    return {"text,,,", ") not a frame: "};
}

void AppendCsvRow(QByteArray &out, const QByteArray &stamp, const protocol::ParsedCanLine &parsed,
                  const QByteArray &raw, bool cut)
{
    out += stamp;
    out += ',';
    if (parsed.error == CanLineError::None) {
        const CanFrame &frame = parsed.frame;
        out += FrameLetter(frame);
        out += ',';
        AppendId(out, frame);
        out += ',';
        out += char('0' + frame.dlc);
        out += ',';
        if (!frame.remote)
            AppendData(out, frame);
    } else {
        out += LabelFor(parsed.error, cut).csv;
    }
    out += ',';
    AppendCsvQuoted(out, raw);
    out += '\n';
}

protocol::ParsedCanLine Parse(const QByteArray &bytes, bool checksummedFirst)
{
    return protocol::ParseReceivedCanLine(LineContent(bytes), checksummedFirst);
}

} // namespace

QByteArray TimeStampText(int64_t timeUs)
{
    const int64_t seconds = timeUs / 1000000;
    const int64_t micros = timeUs % 1000000;
    return QByteArray::number(seconds) + '.' + QByteArray::number(micros).rightJustified(6, '0');
}

QByteArray MonitorHeader(MonitorFormat format)
{
    return format == MonitorFormat::Csv ? QByteArray("time,type,id,dlc,data,line\n") : QByteArray();
}

bool AppendMonitorLine(QByteArray &out, const MonitorStyle &style, const QByteArray &bytes, const QByteArray &stamp,
                       bool cut)
{
    // A piece of a cut line may look like a frame (its end, say): it is none.
    const protocol::ParsedCanLine parsed = cut ? protocol::ParsedCanLine {} : Parse(bytes, style.checksummed);
    const bool isFrame = !cut && parsed.error == CanLineError::None;
    switch (style.format) {
    case MonitorFormat::Raw:
        out += stamp;
        out += cut ? " [cut] " : " ";
        AppendEscaped(out, bytes);
        out += '\n';
        break;
    case MonitorFormat::Candump:
        if (isFrame) {
            out += '(';
            out += stamp;
            out += ") ";
            out += style.interfaceName;
            out += ' ';
            AppendCandumpFrame(out, parsed.frame);
        } else {
            out += "# (";
            out += stamp;
            out += LabelFor(parsed.error, cut).candump;
            AppendEscaped(out, bytes);
        }
        out += '\n';
        break;
    case MonitorFormat::Csv:
        AppendCsvRow(out, stamp, parsed, bytes, cut);
        break;
    }
    return isFrame;
}

} // namespace cli
