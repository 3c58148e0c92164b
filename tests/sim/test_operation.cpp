// Operation mode: lines from the program logged and answered per profile,
// traffic towards the program, the device going away, and bad input.
#include "SlavePort.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

// An operation-mode profile with only the reaction to received lines changed, so the cases differ
// in that field alone.
sim::Profile Operation(sim::Profile::OnLine onLine)
{
    sim::Profile p = sim::ProfileByName("operation");
    p.onLine = onLine;
    return p;
}

TEST(OperationMode, LinesAreLoggedInOrderWithTimeStamps)
{
    sim::ModuleSimulator module(Operation(sim::Profile::OnLine::Ignore));
    ASSERT_TRUE(module.Start());
    SlavePort port(module.DevicePath());
    // One line split over two writes, then two lines in one write.
    ASSERT_TRUE(port.Write("t123211"));
    ASSERT_TRUE(port.Write("22\r"));
    ASSERT_TRUE(port.Write("e0000012300\rfree text\r"));
    // Lines are logged on the simulator's side; waiting for all three keeps the checks below from
    // racing it.
    ASSERT_TRUE(module.WaitForLines(3, 5s));
    const auto lines = module.ReceivedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].bytes, "t12321122\r");
    EXPECT_EQ(lines[1].bytes, "e0000012300\r");
    EXPECT_EQ(lines[2].bytes, "free text\r");
    // Time stamps never go backwards from one logged line to the next.
    EXPECT_LE(lines[0].at, lines[1].at);
    EXPECT_LE(lines[1].at, lines[2].at);
    // The split first line appears whole, and the byte log equals the three lines joined in
    // arrival order.
    EXPECT_EQ(module.ReceivedBytes(), "t12321122\re0000012300\rfree text\r");
    EXPECT_EQ(module.ReceivedCount(), 3u);
    // ClearReceived empties the line log and resets the count together.
    module.ClearReceived();
    EXPECT_TRUE(module.ReceivedLines().empty());
    EXPECT_EQ(module.ReceivedCount(), 0u);
}

TEST(OperationMode, AnswersReceivedLinesAsTheProfileSays)
{
    using OnLine = sim::Profile::OnLine;
    struct Case {
        OnLine onLine;
        QByteArray line, reply; // empty reply: none
    } cases[] = {
        {OnLine::Ignore, "t12321122\r", ""},
        {OnLine::Ignore, "hello\r", ""},
        {OnLine::Acknowledge, "t12321122\r", "z\r"},
        {OnLine::Acknowledge, "e0000012300\r", "z\r"},
        {OnLine::Acknowledge, "T1232\r", "Z\r"},
        {OnLine::Acknowledge, "E000001230\r", "Z\r"},
        {OnLine::Acknowledge, "hello\r", "z\r"},
        {OnLine::Echo, "t1232112202\r", "t1232112202\r"},
        {OnLine::Echo, "\r", "\r"},
        // Settings queries and writes are not answered in operation mode.
        {OnLine::Echo, "#PV\r", ""},
        {OnLine::Acknowledge, "#P1\r", ""},
        {OnLine::Echo, protocol::WithChecksumLine("$P0090B30000"), ""},
    };
    // A fresh simulator per case keeps one case's replies and log out of the next.
    for (const Case &c : cases) {
        sim::ModuleSimulator module(Operation(c.onLine));
        ASSERT_TRUE(module.Start());
        SlavePort port(module.DevicePath());
        ASSERT_TRUE(port.Write(c.line));
        // The wake-up is answered in every case, so whatever comes before its
        // reply is the answer to the line.
        const QByteArray wake = protocol::WithChecksumLine("!R3.00");
        ASSERT_TRUE(port.Write("#A\r"));
        // Exactly the expected number of bytes is read: for Acknowledge with "t12321122\r" that is
        // 2 for "z\r" plus 9 for the wake-up reply, 11 in all. Any extra or missing answer shifts
        // the bytes and fails the comparison.
        const QByteArray got = port.ReadBytes(c.reply.size() + wake.size());
        EXPECT_EQ(got, c.reply + wake) << int(c.onLine) << " " << c.line.constData();
    }
}

TEST(Traffic, CyclicLinesArriveInOrderAndAreCounted)
{
    sim::ModuleSimulator module(sim::ProfileByName("operation"));
    ASSERT_TRUE(module.Start());
    SlavePort port(module.DevicePath());
    const std::vector<QByteArray> lines = sim::SampleTrafficLines(true);
    QByteArray expected;
    // The 17 expected lines cycle through the sample list and wrap around when it has fewer
    // entries.
    for (size_t i = 0; i < 17; ++i)
        expected += lines[i % lines.size()];
    // Both rates send the same 17 lines, so the same bytes are expected each time.
    for (double rate : {0.0, 500.0}) {
        module.StartTraffic(lines, rate, 17);
        EXPECT_EQ(port.ReadBytes(expected.size()), expected) << rate;
        // Having all the bytes does not prove the run has ended, so the test waits for it before
        // checking that traffic has stopped.
        EXPECT_TRUE(module.WaitSendsDone(5s));
        EXPECT_FALSE(module.TrafficRunning());
    }
    // The counters add up over both runs: 2 × 17 = 34 lines and twice the bytes of one run.
    EXPECT_EQ(module.TrafficLinesSent(), 34u);
    EXPECT_EQ(module.BytesSent(), uint64_t(2 * expected.size()));
    // Each sample line also carries a valid checksum.
    for (const QByteArray &line : lines)
        EXPECT_TRUE(HasValidChecksum(line)) << line.constData();
}

TEST(Traffic, FloodLinesAreNumberedInOrder)
{
    sim::ModuleSimulator module(sim::ProfileByName("operation"));
    ASSERT_TRUE(module.Start());
    SlavePort port(module.DevicePath());
    // How many lines a 100 ms flood sends is not known beforehand, so the count is taken from the
    // counter once sending is done.
    module.StartFlood(sim::FloodBytesPerSecond, 100ms);
    ASSERT_TRUE(module.WaitSendsDone(5s));
    const uint64_t sent = module.TrafficLinesSent();
    ASSERT_GT(sent, 0u);
    // Every flood line has the same length, so the byte counter must be an exact multiple of the
    // line count.
    EXPECT_EQ(module.BytesSent(), sent * sim::FloodLineBytes);
    const QByteArray got = port.ReadBytes(qsizetype(sent * sim::FloodLineBytes));
    ASSERT_EQ(got.size(), qsizetype(sent * sim::FloodLineBytes));
    // Line i must equal FloodLine(i), so no flood line may be lost, repeated or reordered.
    for (uint64_t i = 0; i < sent; ++i)
        ASSERT_EQ(got.mid(qsizetype(i * sim::FloodLineBytes), sim::FloodLineBytes), sim::FloodLine(i)) << i;
    // This pins the layout for one index: the index appears as the last eight upper-case hex
    // digits before the CR.
    EXPECT_EQ(sim::FloodLine(0x1234ABCD), "t1238DEADBEEF1234ABCD\r");
}

TEST(Traffic, RawPiecesAndBatchesArriveWhole)
{
    sim::ModuleSimulator module(sim::ProfileByName("operation"));
    ASSERT_TRUE(module.Start());
    SlavePort port(module.DevicePath());
    // Bytes after the CR, non-text ones included, must arrive unchanged.
    module.SendRaw("t7FF0\r\x01\xFF");
    EXPECT_EQ(port.ReadBytes(8), QByteArray("t7FF0\r\x01\xFF", 8));
    module.SendTogether({"t1230\r", "T1232\r"});
    EXPECT_EQ(port.ReadBytes(12), "t1230\rT1232\r");
    const QByteArray line = "e1ABCDEF031A2B3C\r";
    // The line goes out in pieces with pauses between them, and ReadLine still returns it whole
    // because it reads up to the CR.
    module.SendInPieces(line, 4, 5ms);
    EXPECT_EQ(port.ReadLine(), line);
    // Waiting here leaves no piece send running when the module is destroyed.
    EXPECT_TRUE(module.WaitSendsDone(5s));
}

TEST(Traffic, StoppingAFloodNobodyReadsDoesNotHang)
{
    // The module is held by unique_ptr so that reset destroys it mid-test, where a hang in the
    // destructor would show.
    auto module = std::make_unique<sim::ModuleSimulator>(sim::ProfileByName("operation"));
    ASSERT_TRUE(module->Start());
    SlavePort port(module->DevicePath()); // open, never read
    module->StartFlood(0);
    module->SendInPieces(QByteArray(100000, 't'), 1000, 1ms);
    // Fill the pseudo-terminal, then stop everything.
    while (module->BytesSent() < 1000)
        std::this_thread::yield();
    module->StopTraffic();
    EXPECT_FALSE(module->TrafficRunning());
    // Destroying the module must return even though the pseudo-terminal was never drained.
    module.reset();
}

TEST(Vanish, ProgramSeesTheDeviceGoAway)
{
    sim::ModuleSimulator module;
    ASSERT_TRUE(module.Start());
    const QString path = module.DevicePath();
    SlavePort port(path);
    ASSERT_EQ(port.Ask("#A"), protocol::WithChecksumLine("!S3.00"));
    module.Vanish();
    EXPECT_TRUE(module.Vanished());
    pollfd p{port.fd, POLLIN, 0};
    // The hang-up must be seen within five seconds, and POLLHUP or POLLERR both count as one.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR)) << p.revents;
    char c;
    errno = 0;
    const ssize_t n = ::read(port.fd, &c, 1);
    // A hang-up may read as end of file or as EIO, and both are accepted.
    EXPECT_TRUE(n == 0 || (n < 0 && errno == EIO)) << n << " " << errno;
    // Once the module has vanished, its device path can no longer be opened.
    EXPECT_FALSE(SlavePort(path).IsOpen());
    // Sending after the device went away is harmless.
    module.SendRaw("t1230\r");
    // Traffic started after the device is gone must not keep running.
    module.StartTraffic({"t1230\r"}, 0, 10);
    EXPECT_FALSE(module.TrafficRunning());
}

TEST(BadInput, LinesTheModuleCannotTakeAreCountedByFault)
{
    using sim::LineFault;
    struct Case {
        const char *profile;
        QByteArray line; // as sent
        LineFault fault;
    } cases[] = {
        {"config", "#PX\r", LineFault::Unknown},
        {"config", "hello\r", LineFault::Unknown},
        {"config", "$P0090B30000\r", LineFault::Malformed}, // no checksum
        {"config", "$P0090B3000000\r", LineFault::BadChecksum},
        {"operation", "#PV\r", LineFault::Unknown}, // no settings in operation mode
        {"operation", "$P0090B30000\r", LineFault::Unknown},
        {"operation", "t1230\r", LineFault::None},
        {"config", "#PV\r", LineFault::None},
    };
    for (const Case &c : cases) {
        sim::ModuleSimulator module(sim::ProfileByName(c.profile));
        ASSERT_TRUE(module.Start());
        SlavePort port(module.DevicePath());
        ASSERT_TRUE(port.Write(c.line));
        // Waiting for the logged line makes the fault and the counters below final before they are
        // read.
        ASSERT_TRUE(module.WaitForLines(1, 5s));
        EXPECT_EQ(module.ReceivedLines().at(0).fault, c.fault) << c.line.constData();
        const sim::RejectedLines r = module.Rejected();
        // Each counter is expected at one only for its own fault (the bool converts to 0 or 1),
        // and the last counter at zero; a well-formed line leaves all of them at zero.
        const sim::RejectedLines expected{c.fault == LineFault::Unknown, c.fault == LineFault::Malformed,
                                          c.fault == LineFault::BadChecksum, 0};
        EXPECT_EQ(r, expected) << c.line.constData();
    }
}

TEST(BadInput, AnOverlongLineIsCountedAndTheModuleGoesOn)
{
    sim::ModuleSimulator module(sim::ProfileByName("config"));
    ASSERT_TRUE(module.Start());
    SlavePort port(module.DevicePath());
    // Twice the limit without a CR: the first piece is dropped whole as soon
    // as it passes the limit; what follows up to the CR (its length depends
    // on how the reads fell) is one more line, answered "?" unless empty.
    ASSERT_TRUE(port.Write(QByteArray(2 * sim::MaxLineBytes, 'x') + "\r#PV\r"));
    const QByteArray version = protocol::WithChecksumLine("!V3.00");
    // Whether a "?" comes first depends on whether any of the x run was left after the dropped
    // piece; the #PV answer follows either way.
    QByteArray reply = port.ReadLine();
    if (reply == "?\r")
        reply = port.ReadLine();
    EXPECT_EQ(reply, version);
    const auto lines = module.ReceivedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().fault, sim::LineFault::Overlong);
    // The first logged line is the dropped piece, longer than the limit.
    EXPECT_GT(lines.front().bytes.size(), sim::MaxLineBytes);
    EXPECT_EQ(lines.back().bytes, "#PV\r");
    // Only the dropped piece counts as overlong; any rest of the x run is an ordinary line.
    EXPECT_EQ(module.Rejected().overlong, 1u);
    module.ClearReceived();
    // ClearReceived resets the rejection counters as well.
    EXPECT_EQ(module.Rejected(), sim::RejectedLines{});
}

TEST(BadInput, GarbageNeverStopsTheModule)
{
    // Both mode letters get the same junk.
    for (char mode : {'S', 'R'}) {
        sim::Profile profile = sim::ProfileByName("fw2,pair,echo");
        profile.mode = mode;
        sim::ModuleSimulator module(profile);
        ASSERT_TRUE(module.Start());
        SlavePort port(module.DevicePath());
        // A fixed seed makes the random bytes the same on every run.
        std::mt19937 rng(7);
        QByteArray junk;
        for (int i = 0; i < 20000; ++i)
            junk += char(rng() % 256);
        junk += QByteArray(10000, 'x'); // a long line without CR
        static const char fragments[] = "\0\r$P1\r$P121\r$P0\r$PU\r#\r$\r\n\n\r";
        junk += QByteArray(fragments, sizeof fragments - 1); // the NUL at the front included
        junk += "$P121" + QByteArray(200, 'F') + "\r";
        ASSERT_TRUE(port.Write(junk));
        // The leading "\n" shows that LF does not end a line, since the last logged line is
        // "\n#A64\r" as a whole.
        ASSERT_TRUE(port.Write("\n#A64\r"));
        // Read everything it said until the wake-up reply, which must come.
        const QByteArray wake = protocol::WithChecksumLine(mode == 'S' ? "!S2.10" : "!R2.10");
        QByteArray all;
        // Replies are read until the wake-up reply is last; an empty ReadLine means five seconds
        // passed with nothing, which fails the test.
        while (!all.endsWith(wake)) {
            const QByteArray line = port.ReadLine();
            ASSERT_FALSE(line.isEmpty()) << mode;
            all += line;
        }
        // The junk must have been logged as at least ten separate lines.
        EXPECT_GE(module.ReceivedCount(), 10u);
        EXPECT_EQ(module.ReceivedLines().back().bytes, "\n#A64\r");
    }
}

} // namespace
