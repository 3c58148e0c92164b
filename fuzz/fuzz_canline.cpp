// Arbitrary bytes through the reader of received CAN message lines, with and
// without checksum mode. A line that reads as a frame must be written back
// as the same frame; any crash, sanitizer report or broken property aborts.
#include "CanFrame.h"
#include "ConversionError.h"
#include "Framing.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace protocol;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckFrame(const CanFrame &frame)
{
    Require(frame.dlc >= 0 && frame.dlc <= 8);
    Require(frame.extended || frame.id <= 0xFFF);
    for (int k = frame.remote ? 0 : frame.dlc; k < 8; ++k)
        Require(frame.data[size_t(k)] == 0);
}

void ReadLine(const QByteArray &line, bool checksummed)
{
    const ParsedCanLine parsed = ParseCanMessageLine(line, checksummed);
    if (parsed.error != CanLineError::None)
        return;
    CheckFrame(parsed.frame);
    const QByteArray written = CanFrameLine(parsed.frame);
    const ParsedCanLine again = ParseCanMessageLine(written, false);
    Require(again.error == CanLineError::None && again.frame == parsed.frame);
    // The canonical line is the input itself up to digit case and a
    // remote frame's optional DLC.
    const QByteArray body = checksummed ? line.chopped(2) : line;
    Require(written.toUpper() == body.toUpper() || (parsed.frame.remote && written.size() == body.size() + 1));
    Require(ParseCanMessageLine(written + AddChksum(written), true).frame == parsed.frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ReadLine(bytes, false);
    ReadLine(bytes, true);
    return 0;
}
