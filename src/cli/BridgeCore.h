#pragma once
// The bridge's decisions, apart from its sockets: SocketCAN frames to module
// lines and back, what is forwarded and what is only counted, and the bounded
// queue toward the serial line.
#include "CanFrame.h"
#include "LineSplitter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <linux/can.h>
#include <optional>

namespace cli {

// What arrived from the bus, by the bytes a CAN_RAW read returned.
enum class BusFrameKind { Frame,
                          Error,
                          Fd,
                          Malformed };
BusFrameKind ClassifyBusFrame(const canfd_frame &frame, size_t bytesRead);

// A classic frame from the bus as the module's frame (Frame kind only).
protocol::CanFrame FromSocketCan(const can_frame &frame);
// A frame parsed from a module line as a SocketCAN frame.
can_frame ToSocketCan(const protocol::CanFrame &frame);

// The bytes sent to the module for a frame from the bus: the Test page's
// line, with the checksum when the module wants one, and CR.
QByteArray LineForBusFrame(const can_frame &frame, bool checksummed);

struct BridgeCounters {
    uint64_t toSerial = 0;      // frames from the bus written to the module
    uint64_t toBus = 0;         // frames from the module written to the bus
    uint64_t droppedQueue = 0;  // frames from the bus the full queue turned away
    uint64_t droppedSocket = 0; // frames the kernel dropped before the bridge read them
    uint64_t droppedBus = 0;    // frames from the module the bus refused (its queue full)
    uint64_t notFrames = 0;     // lines from the module that are no CAN message line
    uint64_t badChecksums = 0;  // CAN message lines with a wrong checksum
    uint64_t errorFrames = 0;   // error frames on the bus (counted, never forwarded)
    uint64_t fdFrames = 0;      // CAN FD frames on the bus (the module carries classic frames)
    uint64_t unsent = 0;        // lines still queued when the bridge ended

    bool operator==(const BridgeCounters &) const = default;
};

// One line of key=value pairs, stable for scripts.
QString CountersText(const BridgeCounters &counters);

// A line from the module (without its CR): the frame to write to the bus, or
// nothing, with the reason counted.
std::optional<can_frame> BusFrameForLine(const QByteArray &line, bool checksummed, BridgeCounters &counters);

// Lines from the module, cut at CR. A line longer than `maxBytes` is no CAN
// message line: the splitter cuts it into pieces, which are dropped and
// counted once as a line that is no frame, so memory stays bounded whatever
// the module sends.
class ModuleLineReader {
public:
    explicit ModuleLineReader(qsizetype maxBytes = kMaxLineBytes) : FSplitter(maxBytes) {}
    // The lines completed by `bytes`, without their CR.
    QList<QByteArray> Feed(const QByteArray &bytes, BridgeCounters &counters);

private:
    LineSplitter FSplitter;
};

// Lines waiting for the serial line, oldest first. Holds at most `capacity`
// lines; a line that finds it full is dropped (the bus side never waits).
class LineQueue {
public:
    explicit LineQueue(size_t capacity) : FCapacity(capacity) {}

    // False when full: the line is not kept.
    bool Push(QByteArray line);
    // Up to `maxBytes` of whole lines from the front (at least one line when
    // any waits), taken off the queue; `lines` tells how many.
    QByteArray TakeFront(qsizetype maxBytes, size_t &lines);
    bool Empty() const { return FLines.empty(); }
    size_t Size() const { return FLines.size(); }

private:
    size_t FCapacity;
    std::deque<QByteArray> FLines;
};

} // namespace cli
