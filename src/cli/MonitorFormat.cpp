#include "MonitorFormat.h"

#include "CanFrame.h"
#include "TextEscape.h"

namespace cli {

namespace {

using protocol::CanFrame;
using protocol::CanLineError;

// The line without its CR and the LF an end-of-command setting may add.
QByteArray LineContent(const QByteArray &bytes)
{
    QByteArray content = bytes;
    while (!content.isEmpty() && (content.startsWith('\n') || content.startsWith('\r')))
        content.remove(0, 1);
    while (!content.isEmpty() && (content.endsWith('\r') || content.endsWith('\n')))
        content.chop(1);
    return content;
}

QByteArray HexId(const CanFrame &frame)
{
    return QByteArray::number(frame.id, 16).toUpper().rightJustified(frame.extended ? 8 : 3, '0');
}

QByteArray HexData(const CanFrame &frame)
{
    QByteArray data;
    for (int k = 0; k < frame.dlc; ++k)
        data += QByteArray::number(frame.data[size_t(k)], 16).toUpper().rightJustified(2, '0');
    return data;
}

// candump -L: "123#1122", "123#R", "123#R4", extended identifiers with 8 digits.
QByteArray CandumpFrame(const CanFrame &frame)
{
    QByteArray text = HexId(frame) + '#';
    if (!frame.remote)
        return text + HexData(frame);
    text += 'R';
    if (frame.dlc > 0)
        text += QByteArray::number(frame.dlc);
    return text;
}

QByteArray CsvQuoted(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray CsvRow(const QByteArray &stamp, const char *type, const CanFrame *frame, const QByteArray &raw)
{
    QByteArray row = stamp + ',' + type + ',';
    if (frame)
        row += HexId(*frame) + ',' + QByteArray::number(frame->dlc) + ',' + (frame->remote ? QByteArray() : HexData(*frame));
    else
        row += ",,";
    return row + ',' + CsvQuoted(EscapeControls(raw)) + '\n';
}

const char *FrameLetter(const CanFrame &frame)
{
    return frame.extended ? (frame.remote ? "E" : "e") : (frame.remote ? "T" : "t");
}

} // namespace

QList<QByteArray> LineSplitter::Feed(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    for (qsizetype cr = bytes.indexOf('\r'); cr >= 0; cr = bytes.indexOf('\r', from)) {
        FPending.append(bytes.constData() + from, cr + 1 - from);
        lines.append(FPending);
        FPending.clear();
        from = cr + 1;
    }
    FPending.append(bytes.constData() + from, bytes.size() - from);
    return lines;
}

QByteArray LineSplitter::Rest()
{
    QByteArray rest = FPending;
    FPending.clear();
    return rest;
}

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

QByteArray FormatMonitorLine(const MonitorStyle &style, MonitorLine &line)
{
    const QByteArray stamp = TimeStampText(line.timeUs);
    const QByteArray content = LineContent(line.bytes);
    protocol::ParsedCanLine parsed = protocol::ParseCanMessageLine(content, style.checksummed);
    if (parsed.error != CanLineError::None && style.checksumUnknown) {
        const protocol::ParsedCanLine summed = protocol::ParseCanMessageLine(content, true);
        if (summed.error != CanLineError::NotAFrame)
            parsed = summed;
    }
    line.isFrame = parsed.error == CanLineError::None;
    switch (style.format) {
    case MonitorFormat::Raw:
        return stamp + ' ' + EscapeControls(line.bytes) + '\n';
    case MonitorFormat::Candump:
        if (line.isFrame)
            return '(' + stamp + ") " + style.interfaceName + ' ' + CandumpFrame(parsed.frame) + '\n';
        return "# (" + stamp + ") " + (parsed.error == CanLineError::BadChecksum ? "bad checksum: " : "not a frame: ")
               + EscapeControls(line.bytes) + '\n';
    case MonitorFormat::Csv:
        if (line.isFrame)
            return CsvRow(stamp, FrameLetter(parsed.frame), &parsed.frame, line.bytes);
        return CsvRow(stamp, parsed.error == CanLineError::BadChecksum ? "bad-checksum" : "text", nullptr, line.bytes);
    }
    return {};
}

} // namespace cli
