#pragma once
// How monitor writes each received line: raw, candump -L log, or CSV.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace cli {

enum class MonitorFormat { Raw, Candump, Csv };

// Cuts the received bytes into lines ending in CR; keeps an unfinished line
// until its CR comes (or Rest takes it at the end).
class LineSplitter {
public:
    // The lines completed by `bytes`, each with its CR.
    QList<QByteArray> Feed(const QByteArray &bytes);
    // The unfinished line, emptied.
    QByteArray Rest();

private:
    QByteArray FPending;
};

struct MonitorLine {
    QByteArray bytes;         // as received, with its CR unless the line was cut off
    int64_t timeUs = 0;       // host time of arrival, microseconds since the epoch
    bool isFrame = false;     // set by FormatMonitorLine
};

struct MonitorStyle {
    MonitorFormat format = MonitorFormat::Candump;
    QByteArray interfaceName = "can0"; // candump's interface column
    bool checksummed = false;          // lines end in a checksum
    bool checksumUnknown = false;      // a line may end in a checksum or not
};

// The output for one line (ending in a newline). A line that is no CAN
// message line is kept: as it is (raw), as a comment (candump), or as a
// "text" row (csv). Sets line.isFrame.
QByteArray FormatMonitorLine(const MonitorStyle &style, MonitorLine &line);
// The first line of the output, if the format has one (csv's header).
QByteArray MonitorHeader(MonitorFormat format);

// "(1702300000.123456)": seconds and microseconds.
QByteArray TimeStampText(int64_t timeUs);

} // namespace cli
