#pragma once
// CAN message lines as the module passes them on from the bus, read into
// frames, and frames written as lines (BuildCanMessageLine writes with
// CanFrameLine too).
//   t<3 hex id><dlc><data>   standard data frame     t1232AABB
//   T<3 hex id>[dlc]         standard remote frame   T1230
//   e<8 hex id><dlc><data>   extended data frame     e123456781FF
//   E<8 hex id>[dlc]         extended remote frame   E12345678
// optionally followed by the two-digit checksum (checksum mode).
#include <QByteArray>
#include <array>
#include <cstdint>

namespace protocol {

struct CanFrame {
    bool extended = false;
    bool remote = false;
    uint32_t id = 0;               // up to FFF (standard) or FFFFFFFF (extended)
    int dlc = 0;                   // 0 to 8; a remote line without a DLC reads as 0
    std::array<uint8_t, 8> data{}; // data[0..dlc-1] of a data frame; zero otherwise

    bool operator==(const CanFrame &) const = default;
};

enum class CanLineError { None,
                          NotAFrame,
                          BadChecksum };

struct ParsedCanLine {
    CanLineError error = CanLineError::NotAFrame;
    CanFrame frame;           // valid when error == None
    bool checksummed = false; // read as a line that carries a checksum
};

// `line` without its CR. The identifier and data digits may be of either
// case; the DLC is one digit "0" to "8"; a data frame carries exactly DLC
// bytes. With `checksummed`, the line must end in the two-digit checksum of
// what precedes it (BadChecksum when the digits differ, NotAFrame when they
// are missing); without it, any character after the frame makes NotAFrame.
// Never reads outside `line`.
ParsedCanLine ParseCanMessageLine(const QByteArray &line, bool checksummed);

// A line as the module passes it on, when whether it carries a checksum is
// not known for sure: read in the `checksummedFirst` way, then, when that
// finds no frame, the other way. A BadChecksum from either way is kept.
ParsedCanLine ParseReceivedCanLine(const QByteArray &line, bool checksummedFirst);

// Whether the frame's identifier is one a CAN bus carries in its format: at
// most 1FFFFFFF (29 bits) for an extended frame. A line reads identifiers of
// any value its digits hold; a larger one is not a CAN frame.
bool HasCanIdentifier(const CanFrame &frame);

// Whether a remote frame's line carries its DLC digit (the Test page's DLC
// field may be left empty for one); a data frame's line always does.
enum class RemoteDlc { Written,
                       LeftOut };

// The line for `frame` from its fields, as the Test page builds it (without
// checksum and CR): the letter, the identifier in 3 or 8 upper-case digits,
// the DLC digit and, in a data frame, DLC data bytes. Throws ConversionError
// for a frame no line can carry (a standard identifier above FFF, a DLC
// outside 0 to 8), with the message the Test page gives for those fields.
QByteArray CanFrameLine(const CanFrame &frame, RemoteDlc remoteDlc = RemoteDlc::Written);

} // namespace protocol
