/*
 * Converts frames between SocketCAN and the module's line protocol and decides what crosses the
 * bridge. From the bus, ClassifyBusFrame sorts each raw read by its byte count, and a classic
 * frame becomes a module line through FromSocketCan and LineForBusFrame. LineQueue holds those
 * lines for the serial side. From the module, ModuleLineReader cuts the bytes into lines and
 * BusFrameForLine turns each one into a can_frame or counts why not. The counters are passed in by
 * reference and only ever added to.
 */
#include "BridgeCore.h"

#include "CanMessage.h"

#include <algorithm>

namespace cli {

BusFrameKind ClassifyBusFrame(const canfd_frame &frame, size_t bytesRead)
{
    // Size is checked first: a CANFD_MTU read is FD whatever it holds. Any size other than
    // CAN_MTU, or a length over 8, is malformed, and only then is the error flag examined.
    if (bytesRead == CANFD_MTU)
        return BusFrameKind::Fd;
    if (bytesRead != CAN_MTU || frame.len > CAN_MAX_DLEN)
        return BusFrameKind::Malformed;
    if (frame.can_id & CAN_ERR_FLAG)
        return BusFrameKind::Error;
    return BusFrameKind::Frame;
}

protocol::CanFrame FromSocketCan(const can_frame &frame)
{
    protocol::CanFrame out;
    out.extended = (frame.can_id & CAN_EFF_FLAG) != 0;
    out.remote = (frame.can_id & CAN_RTR_FLAG) != 0;
    // The flags are masked off the identifier: a standard frame keeps its low 11 bits, an extended
    // one its low 29.
    out.id = frame.can_id & (out.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
    // The min keeps the copy inside data even for a length ClassifyBusFrame would have called
    // malformed.
    out.dlc = std::min<int>(frame.len, CAN_MAX_DLEN);
    if (!out.remote)
        std::copy_n(frame.data, out.dlc, out.data.begin());
    return out;
}

can_frame ToSocketCan(const protocol::CanFrame &frame)
{
    // Zero-initialised, so the data bytes past len and the padding are zero.
    can_frame out{};
    // Masking before the flags are added keeps a stray high bit from posing as one: a standard id
    // of 0x800 becomes 0x000.
    out.can_id = frame.id & (frame.extended ? CAN_EFF_MASK : CAN_SFF_MASK);
    if (frame.extended)
        out.can_id |= CAN_EFF_FLAG;
    if (frame.remote)
        out.can_id |= CAN_RTR_FLAG;
    // A DLC below 0 gives 0, and one above 8 gives 8.
    out.len = static_cast<uint8_t>(std::clamp(frame.dlc, 0, CAN_MAX_DLEN));
    if (!frame.remote)
        std::copy_n(frame.data.begin(), out.len, out.data);
    return out;
}

QByteArray LineForBusFrame(const can_frame &frame, bool checksummed)
{
    return protocol::OutgoingLine(protocol::CanFrameLine(FromSocketCan(frame)), checksummed);
}

QString CountersText(const BridgeCounters &c)
{
    return QStringLiteral("to_serial=%1 to_bus=%2 dropped_queue_full=%3 dropped_socket=%4 dropped_bus_full=%5 "
                          "not_frames=%6 bad_checksums=%7 error_frames=%8 fd_frames=%9 unsent=%10")
        .arg(c.toSerial)
        .arg(c.toBus)
        .arg(c.droppedQueue)
        .arg(c.droppedSocket)
        .arg(c.droppedBus)
        .arg(c.notFrames)
        .arg(c.badChecksums)
        .arg(c.errorFrames)
        .arg(c.fdFrames)
        .arg(c.unsent);
}

std::optional<can_frame> BusFrameForLine(const QByteArray &line, bool checksummed, BridgeCounters &counters)
{
    const protocol::ParsedCanLine parsed = protocol::ParseCanMessageLine(line, checksummed);
    switch (parsed.error) {
    case protocol::CanLineError::None:
        if (protocol::HasCanIdentifier(parsed.frame))
            return ToSocketCan(parsed.frame);
        break; // an identifier of more than 29 bits: no frame of the bus
    case protocol::CanLineError::BadChecksum:
        ++counters.badChecksums;
        return std::nullopt;
    case protocol::CanLineError::NotAFrame:
        break;
    }
    // Both a line that is no frame and an identifier too wide for the bus land here.
    ++counters.notFrames;
    return std::nullopt;
}

QList<QByteArray> ModuleLineReader::Feed(const QByteArray &bytes, BridgeCounters &counters)
{
    QList<QByteArray> lines;
    // Pieces of an overlong line are dropped in the callback. The growth of the splitter's
    // cut-line count over this call is what goes into notFrames.
    const uint64_t cutBefore = FSplitter.CutLines();
    FSplitter.Feed(bytes, [&lines](const QByteArray &line, bool cut) {
        if (!cut) {
            const QByteArray content = LineContent(line);
            lines.append(QByteArray(content.constData(), content.size())); // a copy: `line` is passing
        }
        return true;
    });
    counters.notFrames += FSplitter.CutLines() - cutBefore;
    return lines;
}

bool LineQueue::Push(QByteArray line)
{
    // At capacity the line is refused, and a capacity of 0 refuses every line.
    if (FLines.size() >= FCapacity)
        return false;
    FLines.push_back(std::move(line));
    return true;
}

QByteArray LineQueue::TakeFront(qsizetype maxBytes, size_t &lines)
{
    QByteArray out;
    lines = 0;
    // The first line is taken whatever its size, so a line over maxBytes still goes out on its
    // own. After that, lines follow only while they fit: with maxBytes 10 and lines of 6 and 6
    // bytes, only the first is taken.
    while (!FLines.empty() && (lines == 0 || out.size() + FLines.front().size() <= maxBytes)) {
        out += FLines.front();
        FLines.pop_front();
        ++lines;
    }
    return out;
}

} // namespace cli
