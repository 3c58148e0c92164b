#pragma once
// What a wake-up reply means: the decisions of the connect handshake, for
// every program that wakes a module. "#A" first; "#A64" only when the plain
// wake-up got no answer or was refused.
#include <QByteArray>
#include <cstdint>

namespace protocol {

enum class WakeUpOutcome {
    Configuration,            // "S" at the configuration rate: settings can be read
    ConfigurationAtOtherRate, // "S" at any other rate: worked with as in operation mode
    Operation,                // "R"
    TooLong,                  // more than a reply: CAN traffic is already flowing
    TryChecksummed,           // no answer or "?": send "#A64"
    Failed,                   // anything else
};

// The reply to "#A" on a port running at `baud` bit/s.
WakeUpOutcome PlainWakeUpOutcome(const QByteArray &reply, int32_t baud);
// The reply to "#A64": Operation (lines then carry checksums), TooLong or Failed.
WakeUpOutcome ChecksummedWakeUpOutcome(const QByteArray &reply);

// The message for a TooLong reply to "#A" or, when `checksummed`, to "#A64".
QByteArray TooLongText(bool checksummed);

} // namespace protocol
