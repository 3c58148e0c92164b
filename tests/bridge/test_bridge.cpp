// The bridge's pure parts: frames to lines and back, what is only counted,
// and the queue toward the serial line. The SocketCAN side runs in the VM.
#include "BridgeCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <linux/can/error.h>

using namespace cli;

namespace {

// Builds a classic frame. The default length 0xFF stands for "not given" and means the length is
// the number of data bytes. RTR cases pass their DLC explicitly with no data, so Frame(0x123 |
// CAN_RTR_FLAG, {}, 8) has len 8 and eight zero data bytes.
can_frame Frame(canid_t id, std::initializer_list<uint8_t> data, uint8_t len = 0xFF)
{
    can_frame f{};
    f.can_id = id;
    f.len = len == 0xFF ? uint8_t(data.size()) : len;
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

// Compares the identifier with its flag bits and only the first len data bytes. Bytes past the
// DLC, which RTR frames leave at zero, never decide the result.
bool SameFrame(const can_frame &a, const can_frame &b)
{
    return a.can_id == b.can_id && a.len == b.len && std::memcmp(a.data, b.data, a.len) == 0;
}

// One table row: a frame and the exact text it must encode to and decode from.
struct LineCase {
    can_frame frame;
    const char *line; // without checksum and CR
};

// Every kind, DLC 0 to 8, the identifiers' ends.
const LineCase kCases[] = {
    {Frame(0x123, {}), "t1230"},
    {Frame(0x7FF, {0x01}), "t7FF101"},
    {Frame(0x000, {0xAA, 0x55}), "t0002AA55"},
    {Frame(0x001, {1, 2, 3}), "t0013010203"},
    {Frame(0x100, {1, 2, 3, 4}), "t100401020304"},
    {Frame(0x200, {1, 2, 3, 4, 5}), "t20050102030405"},
    {Frame(0x300, {1, 2, 3, 4, 5, 6}), "t3006010203040506"},
    {Frame(0x400, {1, 2, 3, 4, 5, 6, 7}), "t400701020304050607"},
    {Frame(0x123, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}), "t12381122334455667788"},
    {Frame(0x123 | CAN_RTR_FLAG, {}, 0), "T1230"},
    {Frame(0x123 | CAN_RTR_FLAG, {}, 8), "T1238"},
    {Frame(0x1ABCDEF0 | CAN_EFF_FLAG, {0xDE, 0xAD}), "e1ABCDEF02DEAD"},
    {Frame(0x1FFFFFFF | CAN_EFF_FLAG, {1, 2, 3, 4, 5, 6, 7, 8}), "e1FFFFFFF80102030405060708"},
    {Frame(0x00000000 | CAN_EFF_FLAG, {}), "e000000000"},
    {Frame(0x00000123 | CAN_EFF_FLAG | CAN_RTR_FLAG, {}, 3), "E000001233"},
};

} // namespace

// For each row the frame must encode to the line plus a CR, and the line must decode back to the
// same frame. A good line must leave every counter at zero.
TEST(BridgeLines, EveryFrameKindBecomesTheTestPagesLineAndReadsBack)
{
    for (const LineCase &c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LineForBusFrame(c.frame, false), QByteArray(c.line) + '\r');
        BridgeCounters counters;
        const std::optional<can_frame> back = BusFrameForLine(c.line, false, counters);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(SameFrame(*back, c.frame));
        EXPECT_EQ(counters, BridgeCounters{});
    }
}

TEST(BridgeLines, ChecksumModeAppendsAndChecksTheChecksum)
{
    // "t1230": 0x74+0x31+0x32+0x33+0x30 = 0x13A -> "3A".
    EXPECT_EQ(LineForBusFrame(Frame(0x123, {}), true), QByteArray("t12303A\r"));
    for (const LineCase &c : kCases) {
        SCOPED_TRACE(c.line);
        // chopped(1) drops the trailing CR, because BusFrameForLine takes lines without their CR,
        // as ModuleLineReader hands them over.
        const QByteArray withChecksum = LineForBusFrame(c.frame, true).chopped(1);
        BridgeCounters counters;
        const std::optional<can_frame> back = BusFrameForLine(withChecksum, true, counters);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(SameFrame(*back, c.frame));
    }
}

// Each refused line raises exactly one counter. Some rows are simply malformed: "t1239" gives DLC
// 9, "t1232AA" promises two data bytes but carries one, and "t12303A" has extra characters when no
// checksum is expected. In checksum mode, "t1230" lacks its two digits, while "t123000" and
// "t12303B" carry a checksum other than 3A and so count as bad checksums.
TEST(BridgeLines, LinesThatAreNoFrameOrCarryAWrongChecksumAreCountedNotForwarded)
{
    struct Case {
        const char *line;
        bool checksummed;
        bool badChecksum; // else: not a frame
    } cases[] = {
        {"", false, false},
        {"z", false, false},
        {"hello", false, false},
        {"t12", false, false},
        {"t1239", false, false},
        {"t1232AA", false, false},
        {"t12303A", false, false},
        {"t1230", true, false},
        {"t123000", true, true},
        {"t12303B", true, true},
        {"x12303A", true, false},
        // An extended identifier of more than 29 bits is no frame of the bus.
        {"e200000001AB", false, false},
        {"EFFFFFFFF0", false, false},
    };
    // The counters are fresh for each case, so the expected values are 0 or 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        BridgeCounters counters;
        EXPECT_FALSE(BusFrameForLine(c.line, c.checksummed, counters).has_value());
        EXPECT_EQ(counters.badChecksums, c.badChecksum ? 1u : 0u);
        EXPECT_EQ(counters.notFrames, c.badChecksum ? 0u : 1u);
    }
}

// The second argument is the number of bytes read. CAN_MTU reads as a classic frame and CANFD_MTU
// as FD. The error flag wins over an ordinary identifier. Both a DLC of 9 in a classic frame and a
// size matching neither MTU, such as 5, are Malformed.
TEST(BridgeBus, ErrorFramesAndFdFramesAreToldApartFromFrames)
{
    canfd_frame f{};
    f.can_id = 0x123;
    f.len = 8;
    EXPECT_EQ(ClassifyBusFrame(f, CAN_MTU), BusFrameKind::Frame);
    EXPECT_EQ(ClassifyBusFrame(f, CANFD_MTU), BusFrameKind::Fd);
    f.can_id = CAN_ERR_FLAG | CAN_ERR_BUSOFF;
    EXPECT_EQ(ClassifyBusFrame(f, CAN_MTU), BusFrameKind::Error);
    f.can_id = 0x123;
    f.len = 9;
    EXPECT_EQ(ClassifyBusFrame(f, CAN_MTU), BusFrameKind::Malformed);
    EXPECT_EQ(ClassifyBusFrame(f, 5), BusFrameKind::Malformed);
}

// Capacity counts lines, not bytes. A Push into a full queue returns false and leaves the lines
// already queued in place. TakeFront then joins them in order and reports how many it took.
TEST(BridgeQueue, HoldsAtMostItsCapacityAndTurnsAwayTheNewest)
{
    LineQueue queue(3);
    EXPECT_TRUE(queue.Push("a\r"));
    EXPECT_TRUE(queue.Push("b\r"));
    EXPECT_TRUE(queue.Push("c\r"));
    EXPECT_FALSE(queue.Push("d\r"));
    EXPECT_EQ(queue.Size(), 3u);
    size_t lines = 0;
    EXPECT_EQ(queue.TakeFront(100, lines), QByteArray("a\rb\rc\r"));
    EXPECT_EQ(lines, 3u);
    EXPECT_TRUE(queue.Empty());
}

// A 10-byte budget still yields the 22-byte first line, since at least one line is always taken.
// The 12-byte budget fits the two 6-byte lines exactly. An empty queue gives an empty array and a
// count of 0.
TEST(BridgeQueue, TakesWholeLinesUpToTheByteBudgetAndAlwaysOne)
{
    LineQueue queue(10);
    queue.Push("t12381122334455667788\r"); // 22 bytes
    queue.Push("t1230\r");
    queue.Push("t7FF0\r");
    size_t lines = 0;
    EXPECT_EQ(queue.TakeFront(10, lines), QByteArray("t12381122334455667788\r"));
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(queue.TakeFront(12, lines), QByteArray("t1230\rt7FF0\r"));
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(queue.TakeFront(12, lines), QByteArray());
    EXPECT_EQ(lines, 0u);
}

TEST(BridgeCountersText, NamesEveryCounter)
{
    BridgeCounters c;
    // Distinct values 1 to 10 make each name in the text traceable to its own counter.
    c.toSerial = 1, c.toBus = 2, c.droppedQueue = 3, c.droppedSocket = 4, c.droppedBus = 5;
    c.notFrames = 6, c.badChecksums = 7, c.errorFrames = 8, c.fdFrames = 9, c.unsent = 10;
    EXPECT_EQ(CountersText(c), QStringLiteral("to_serial=1 to_bus=2 dropped_queue_full=3 dropped_socket=4 "
                                              "dropped_bus_full=5 not_frames=6 bad_checksums=7 error_frames=8 "
                                              "fd_frames=9 unsent=10"));
}

TEST(BridgeModuleLines, LinesComeWithoutTheirCrOrLfHoweverTheBytesAreCut)
{
    // Lines are put together across Feed calls. An empty line between two CRs is still delivered.
    // An LF before or after a CR never adds a line or enters one.
    ModuleLineReader reader(64);
    BridgeCounters counters;
    EXPECT_EQ(reader.Feed("t12", counters), QList<QByteArray>{});
    EXPECT_EQ(reader.Feed("30\rT1", counters), QList<QByteArray>{"t1230"});
    EXPECT_EQ(reader.Feed("230\r\rz\r", counters), (QList<QByteArray>{"T1230", "", "z"}));
    // The LF an end-of-command setting adds (after or before the CR) is no part of the line.
    EXPECT_EQ(reader.Feed("t1230\r\nT1230\n\r", counters), (QList<QByteArray>{"t1230", "T1230"}));
    EXPECT_EQ(reader.Feed("\nt1230\r", counters), QList<QByteArray>{"t1230"});
    EXPECT_EQ(counters, BridgeCounters{});
}

// The splitter's bound is 8 bytes including the CR. A line of 8 bytes with its CR comes whole. At
// 8 bytes without a CR the piece is cut at once, and every later piece up to and including the one
// with the CR is also marked cut. CutLines counts lines, not pieces, so "123456789abcdefghi\r" is
// three pieces but one cut line.
TEST(LineSplitterBound, ALineLongerThanTheBoundComesInCutPiecesAndNothingIsLost)
{
    struct Case {
        QByteArray input;
        QList<QByteArray> whole, cut; // what the splitter hands over
        QByteArray rest;
        uint64_t cutLines;
    };
    const Case cases[] = {
        {"1234567\r", {"1234567\r"}, {}, "", 0},       // the bound with its CR: whole
        {"12345678\r", {}, {"12345678", "\r"}, "", 1}, // one byte more: cut before the CR
        {"12345678", {}, {"12345678"}, "", 1},         // the bound without CR: cut at once
        {"123456789abcdefghi\rab\r", {"ab\r"}, {"12345678", "9abcdefg", "hi\r"}, "", 1},
        {"123456789", {}, {"12345678"}, "9", 1}, // the rest is the cut line's
        {"123456789\rabcdefghijk\r", {}, {"12345678", "9\r", "abcdefgh", "ijk\r"}, "", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.constData());
        // Fed all at once and byte by byte: the same pieces.
        for (const qsizetype step : {c.input.size(), qsizetype(1)}) {
            LineSplitter splitter(8);
            QList<QByteArray> whole, cut;
            for (qsizetype at = 0; at < c.input.size(); at += step)
                splitter.Feed(c.input.mid(at, step), [&](const QByteArray &line, bool isCut) {
                    (isCut ? cut : whole).append(QByteArray(line.constData(), line.size()));
                    // Returning true lets the splitter go on with the rest of the input.
                    return true;
                });
            EXPECT_EQ(whole, c.whole);
            EXPECT_EQ(cut, c.cut);
            EXPECT_EQ(splitter.CutLines(), c.cutLines);
            bool restCut = false;
            // Bytes still waiting for a CR. In the "123456789" case the trailing "9" belongs to
            // the line already cut.
            EXPECT_EQ(splitter.Rest(restCut), c.rest);
            if (!c.rest.isEmpty()) {
                EXPECT_TRUE(restCut) << "the rest ends a cut line";
            }
        }
    }
}

// 10000 feeds of 100 bytes send a million bytes with no CR to a reader bounded at 64. Nothing is
// returned and notFrames rises only once for the whole line.
TEST(BridgeModuleLines, AnEndlessLineIsDroppedOnceAndMemoryStaysBounded)
{
    ModuleLineReader reader(64);
    BridgeCounters counters;
    for (int i = 0; i < 10000; ++i)
        EXPECT_TRUE(reader.Feed(QByteArray(100, 'x'), counters).isEmpty());
    EXPECT_EQ(counters.notFrames, 1u);
    // Its end is dropped with it; the next line reads as usual.
    EXPECT_EQ(reader.Feed("xxx\rt1230\r", counters), QList<QByteArray>{"t1230"});
    EXPECT_EQ(counters.notFrames, 1u);
}
