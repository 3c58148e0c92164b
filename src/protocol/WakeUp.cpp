/*
 * Classifies wake-up replies by their length and by fixed positions. A reply to the plain wake-up
 * leads to configuration mode, operation mode, a retry with the checksummed wake-up, or failure. A
 * reply to the checksummed wake-up leads only to operation mode or failure.
 */
#include "WakeUp.h"

#include "Framing.h"
#include "Identification.h"
#include "ModelLimits.h"

namespace protocol {

WakeUpOutcome PlainWakeUpOutcome(const QByteArray &reply, int32_t baud)
{
    // Length is checked first, so a buffer holding CAN traffic is reported as TooLong even when it
    // has 'S' or 'R' at position 2.
    if (reply.size() > kMaxWakeUpReplyLength)
        return WakeUpOutcome::TooLong;
    // Position 2 is looked at before position 1.
    const unsigned char mode = ReplyAt(reply, 2);
    if (mode == 'S')
        return baud == kConfigurationBaud ? WakeUpOutcome::Configuration
                                          : WakeUpOutcome::ConfigurationAtOtherRate;
    if (mode == 'R')
        return WakeUpOutcome::Operation;
    // An empty reply (no answer) or '?' at position 1 (a refusal) both lead to the checksummed
    // retry.
    if (!reply.isEmpty() && ReplyAt(reply, 1) != '?')
        return WakeUpOutcome::Failed;
    return WakeUpOutcome::TryChecksummed;
}

WakeUpOutcome ChecksummedWakeUpOutcome(const QByteArray &reply)
{
    if (reply.size() > kMaxWakeUpReplyLength)
        return WakeUpOutcome::TooLong;
    return ReplyAt(reply, 2) == 'R' ? WakeUpOutcome::Operation : WakeUpOutcome::Failed;
}

QByteArray TooLongText(bool checksummed)
{
    return checksummed ? "Remove the CAN Connector When Connecting!!!"
                       : "Please remove the CAN connector when connecting!!!";
}

} // namespace protocol
