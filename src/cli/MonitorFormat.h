#pragma once
// How monitor writes each received line: raw, candump -L log, CSV in
// python-can's columns, or JSON lines. Everything appends to one output
// buffer per read, so that a burst of lines costs one write and few
// allocations.
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace cli {

enum class MonitorFormat { Raw,
                           Candump,
                           Csv,
                           Jsonl };

// candump's ID:MASK filter (ID~MASK inverted): a frame passes when its
// identifier, with bit 31 set for an extended one and bit 30 for a remote
// one as SocketCAN has it, masked by `mask` equals `id` masked by it.
struct FrameFilter {
    uint32_t id = 0, mask = 0;
    bool inverted = false;
};

struct MonitorStyle {
    MonitorFormat format = MonitorFormat::Candump;
    QByteArray interfaceName = "can0"; // candump's interface column
    // Lines are read with a checksum first when set (the module answered the
    // checksummed wake-up), else without first; the other way is tried next,
    // since the module's own checksum setting decides what its lines carry.
    bool checksummed = false;
    QList<FrameFilter> filters; // none: every line passes
};

// What became of one received line.
enum class LineFate {
    Written,     // a frame, or (raw, jsonl, no filter) a line that is none
    FilteredOut, // a frame no filter passed
    Rejected,    // no frame, in a format or with a filter that holds frames only
};

// "1702300000.123456": seconds and microseconds.
QByteArray TimeStampText(int64_t timeUs);

// Reads "ID:MASK" or "ID~MASK" (hexadecimal; an ID of 8 digits is an
// extended one, as candump has it). False for anything else.
bool ParseFrameFilter(const QString &text, FrameFilter &filter);

// Appends the output for one line (`bytes` as received, with its CR unless
// the line was cut off; `stamp` from TimeStampText), ending in a newline,
// when the format and the filters keep it. The candump log and the csv hold
// frames only; raw and jsonl keep every line when no filter is set. A piece
// of a line too long to keep whole (`cut`) is never read as a frame. An
// extended identifier above 1FFFFFFF is no frame. `isFrame` says whether the
// line was a CAN frame.
LineFate AppendMonitorLine(QByteArray &out, const MonitorStyle &style, const QByteArray &bytes,
                           const QByteArray &stamp, bool cut, bool &isFrame);
// The line of the rejects file for a line that is no frame:
// "<stamp> <why>: <the line escaped>", why being "not a frame",
// "bad checksum" or "cut line".
void AppendRejectLine(QByteArray &out, const MonitorStyle &style, const QByteArray &bytes, const QByteArray &stamp,
                      bool cut);
// The first line of the output, if the format has one (csv's header).
QByteArray MonitorHeader(MonitorFormat format);
// Whether the format holds frames only.
bool HoldsFramesOnly(MonitorFormat format);

} // namespace cli
