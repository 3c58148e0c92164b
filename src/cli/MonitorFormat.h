#pragma once
// How monitor writes each received line: raw, candump -L log, or CSV.
// Everything appends to one output buffer per read, so that a burst of
// lines costs one write and few allocations.
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace cli {

enum class MonitorFormat { Raw, Candump, Csv };

struct MonitorStyle {
    MonitorFormat format = MonitorFormat::Candump;
    QByteArray interfaceName = "can0"; // candump's interface column
    // Lines are read with a checksum first when set (the module answered the
    // checksummed wake-up), else without first; the other way is tried next,
    // since the module's own checksum setting decides what its lines carry.
    bool checksummed = false;
};

// "1702300000.123456": seconds and microseconds.
QByteArray TimeStampText(int64_t timeUs);

// Appends the output for one line (`bytes` as received, with its CR unless
// the line was cut off; `stamp` from TimeStampText), ending in a newline. A
// line that is no CAN message line is kept: as it is (raw), as a comment
// (candump), or as a "text" row (csv). A piece of a line too long to keep
// whole (`cut`) is never read as a frame and is marked: "[cut] " before the
// text (raw), a "cut line:" comment (candump), a "cut" row (csv). Returns
// whether it was a CAN frame.
bool AppendMonitorLine(QByteArray &out, const MonitorStyle &style, const QByteArray &bytes,
                       const QByteArray &stamp, bool cut = false);
// The first line of the output, if the format has one (csv's header).
QByteArray MonitorHeader(MonitorFormat format);

} // namespace cli
