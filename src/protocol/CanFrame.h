#pragma once
// CAN message lines as the module passes them on from the bus, read back
// into frames: the reverse of BuildCanMessageLine.
//   t<3 hex id><dlc><data>   standard data frame     t1232AABB
//   T<3 hex id>[dlc]         standard remote frame   T1230
//   e<8 hex id><dlc><data>   extended data frame     e123456781FF
//   E<8 hex id>[dlc]         extended remote frame   E12345678
// optionally followed by the two-digit checksum (checksum mode).
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace protocol {

struct CanFrame {
    bool extended = false;
    bool remote = false;
    uint32_t id = 0;
    int dlc = 0;
    std::array<uint8_t, 8> data{};

    bool operator==(const CanFrame &) const = default;
};

enum class CanLineError { None, NotAFrame, BadChecksum };

struct ParsedCanLine {
    CanLineError error = CanLineError::NotAFrame;
    CanFrame frame; // valid when error == None
};

// `line` without its CR. With `checksummed`, the line must end in the
// checksum of what precedes it (BadChecksum otherwise).
ParsedCanLine ParseCanMessageLine(const QByteArray &line, bool checksummed);

// The line the Test page builds for `frame` (without checksum and CR).
QByteArray CanFrameLine(const CanFrame &frame);

} // namespace protocol
