#pragma once
// The module's side of the command protocol: what a converter answers to one
// received line, as a pure function of its profile. Writes change the
// profile's settings. The wire format is read and written here on its own,
// never through src/protocol (see ModuleAnswers.cpp).
#include "ModuleSimulator.h"

#include <QByteArray>
#include <optional>

namespace sim {

// The module's line checksum: the sum of the byte codes modulo 256 as two
// upper-case hexadecimal digits.
QByteArray ModuleSum(const QByteArray &text);
// text + ModuleSum(text) + CR: a reply line as the module sends it.
QByteArray SummedReply(const QByteArray &text);

// The firmware has the user-defined timing group ("#PU", "$PU09"): its
// version text compared with "3" byte by byte is not smaller.
bool FirmwareHasTimingGroup(const QByteArray &firmware);
// The firmware's CAN group carries the Tx CAN ID, the three flags and the end
// of command: the digit value of the version's first character is 2 or more.
bool FirmwareHasPairFields(const QByteArray &firmware);

struct ModuleAnswer {
    std::optional<QByteArray> reply; // with its CR; nothing when the module stays silent
    LineFault fault = LineFault::None;
    bool vanish = false; // the module goes away instead of answering
};

// The reply to `line` (received with its CR) and whether the module could
// take it.
//
// Configuration mode (any mode letter but 'R'; the letter goes into the
// wake-up reply as it is): "#A"/"#A64" -> "!S" + firmware + checksum; "#PV", "#PC",
// "#PM" (also "#PMC0") -> "!V"/"!C"/"!M" + text + checksum; "SM1D1" -> "!SM1"
// + checksum; "#P0", "#P1", "#PU" -> the settings groups; "$P009", "$PU09",
// "$P115", "$P121" writes -> "!P0"/"!PU"/"!P1", or "?P0"/"?PU"/"?P1" when
// refused; an empty line -> nothing; anything else -> "?".
// Operation mode: "#A"/"#A64" -> "!R" + firmware + checksum; other lines led
// by "#" or "$" -> nothing; every other line per onLine: nothing, "z" for a
// line led by a lower-case letter or anything else and "Z" for one led by
// "T" or "E", or the line itself echoed with its CR.
// A refused plain wake-up is "?A"; a silent profile answers nothing.
// Settings writes are counted; the profile's vanishAtWrite-th one makes the
// module go away unanswered, and unsavedWrites acknowledges writes as usual
// but keeps the settings as they were.
// Faults: a line no command of the present mode starts is Unknown (answered
// "?" in configuration mode, nothing in operation mode); a write with a wrong
// checksum is BadChecksum, one of the wrong length or with a wrong character
// Malformed (both answered "?P0"/"?PU"/"?P1"). Writes the profile or the
// firmware refuses are answered the same way but are no fault of the line.
ModuleAnswer AnswerLine(Profile &profile, const QByteArray &line);

} // namespace sim
