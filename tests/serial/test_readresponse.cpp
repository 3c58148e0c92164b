// ReadResponse against a real pseudo-terminal: collecting replies, timeouts,
// and handlers that run inside the wait through the event pump.
#include "PtyPair.h"
#include "QCCom32.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Every test here uses this COM number; the fixture's PtyPair exports VELTARO_COM40 for it.
constexpr int Com = 40;

// Each test starts with the port open at 115200, a CR terminator and a 2000 ms response time.
// OnTimeout counts its calls and checks that the sender is this port.
class ReadResponseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port.SetPort(Com);
        port.SetBaud(115200);
        port.SetEndOfResponse(QStringLiteral("#13"));
        port.SetResponseTime(2000);
        port.SetShowErrors(false);
        port.OnTimeout = [this](TQCCom32 *sender) {
            EXPECT_EQ(sender, &port);
            ++timeouts;
        };
        ASSERT_TRUE(port.Open());
    }

    // Bytes written to the master reach the slave's queue asynchronously.
    void WaitForInCount(int32_t count)
    {
        // Polls once a millisecond, up to 2000 times (about two seconds). The ASSERT returns only
        // from this helper, so the calling test goes on after a failure.
        for (int i = 0; i < 2000 && port.InCount() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(port.InCount(), count);
    }

    // With AllowEvents, the pump sends one piece per call.
    void PumpSends(QList<QByteArray> pieces)
    {
        // AllowEvents lets ReadResponse call EventPump during its wait. The pieces are captured by
        // value. Calls past the last piece send nothing but are still counted, so pumpCalls shows
        // how many passes ran.
        port.SetAllowEvents(true);
        port.EventPump = [this, pieces] {
            if (pumpCalls < pieces.size())
                module.Send(pieces[pumpCalls]);
            ++pumpCalls;
        };
    }

    PtyPair module{Com};
    TQCCom32 port;
    int timeouts = 0;
    qsizetype pumpCalls = 0;
};

TEST_F(ReadResponseTest, ReplyInPiecesIsCollectedUpToTheCarriageReturn)
{
    // Only the pump delivers bytes here, so the reply is built over four passes and ends at the CR
    // in the last piece.
    PumpSends({"!", "P0", "12", "3\r"});
    EXPECT_EQ(port.ReadResponse(), QByteArray("!P0123\r"));
    EXPECT_FALSE(port.TimedOut());
    EXPECT_FALSE(port.InUse());
    EXPECT_EQ(timeouts, 0);
}

TEST_F(ReadResponseTest, ReplyFromAnotherThreadWhileWaitingWithoutEvents)
{
    // There is no pump here. The reply must arrive while ReadResponse waits on its own, with a 30
    // ms gap between its two parts.
    std::thread sender([this] {
        module.Send("R1");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        module.Send("00\r");
    });
    const QByteArray reply = port.ReadResponse();
    sender.join();
    EXPECT_EQ(reply, QByteArray("R100\r"));
    EXPECT_FALSE(port.TimedOut());
}

TEST_F(ReadResponseTest, BytesAfterTheTerminatorInTheSameReadComeWithIt)
{
    module.Send("OK\rNEXT");
    // All seven bytes are queued before the call, so one read takes them together. The bytes after
    // the CR are not held back for the next call.
    WaitForInCount(7);
    EXPECT_EQ(port.ReadResponse(), QByteArray("OK\rNEXT"));
    EXPECT_EQ(port.InCount(), 0);
    // What arrives later waits for the next call, nothing of the last reply with it.
    module.Send("B\r");
    EXPECT_EQ(port.ReadResponse(), QByteArray("B\r"));
}

TEST_F(ReadResponseTest, BytesWaitingBeforeTheCommandComeFirst)
{
    // Bytes queued before the command survive WriteString and come back ahead of the answer.
    module.Send("t1");
    WaitForInCount(2);
    ASSERT_TRUE(port.WriteString("#A\r"));
    ASSERT_EQ(module.Receive(3), QByteArray("#A\r"));
    module.Send("R\r");
    EXPECT_EQ(port.ReadResponse(), QByteArray("t1R\r"));
}

TEST_F(ReadResponseTest, SilentModuleTimesOutOnceAfterTheResponseTime)
{
    port.SetResponseTime(500);
    // An empty list gives a pump that runs but never sends, so nothing ever arrives.
    PumpSends({});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(port.ReadResponse().isEmpty());
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_TRUE(port.TimedOut());
    EXPECT_EQ(timeouts, 1);
    EXPECT_GE(pumpCalls, 1) << "the pump also runs in the pass in which time ran out";
    EXPECT_FALSE(port.InUse());

    // TimedOut stays set until the next wait begins, which clears it.
    EXPECT_TRUE(port.TimedOut());
    module.Send("x\r");
    EXPECT_EQ(port.ReadResponse(), QByteArray("x\r"));
    EXPECT_FALSE(port.TimedOut());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(ReadResponseTest, ZeroResponseTimeStillCollectsWhatIsWaiting)
{
    module.Send("ab");
    WaitForInCount(2);
    // With a zero response time the wait ends at once. What was already queued is still returned,
    // and the call still counts as a timeout because no CR came.
    port.SetResponseTime(0);
    EXPECT_EQ(port.ReadResponse(), QByteArray("ab"));
    EXPECT_TRUE(port.TimedOut());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(ReadResponseTest, CarriageReturnLineFeedTerminatorNeedsBoth)
{
    port.SetEndOfResponse(QStringLiteral("#13#10"));
    // The pair is split over two reads in the second and third pieces.
    PumpSends({"A\r", "B\r", "\n", "C\r\n"});
    // A lone CR is not the terminator. The reply ends at the first CR LF, which spans the second
    // and third pieces, so the fourth piece is not part of it.
    EXPECT_EQ(port.ReadResponse(), QByteArray("A\rB\r\n"));
    EXPECT_FALSE(port.TimedOut());
}

TEST_F(ReadResponseTest, LiteralFallbackTerminatorIsMatchedAcrossPieces)
{
    // "#1x" holds no valid code, so those three literal bytes are the terminator. They must be
    // matched even when split over three pieces, and "more" stays out of the reply.
    port.SetEndOfResponse(QStringLiteral("#1x"));
    PumpSends({"data#", "1", "x", "more"});
    EXPECT_EQ(port.ReadResponse(), QByteArray("data#1x"));
}

TEST_F(ReadResponseTest, HashAloneMakesASingleReadWithoutWaiting)
{
    // A lone "#" yields an empty terminator. ReadResponse then does one read of what is queued and
    // returns, so the "late" piece is never sent.
    port.SetEndOfResponse(QStringLiteral("#"));
    PumpSends({"late"});
    EXPECT_TRUE(port.ReadResponse().isEmpty());
    module.Send("abc");
    WaitForInCount(3);
    EXPECT_EQ(port.ReadResponse(), QByteArray("abc"));
    EXPECT_EQ(pumpCalls, 0) << "a single read neither waits nor pumps";
    EXPECT_FALSE(port.TimedOut());
    EXPECT_EQ(timeouts, 0);
}

TEST_F(ReadResponseTest, BytesTheCallerReadFirstStartTheReply)
{
    struct Case {
        const char *terminator;
        QByteArray alreadyRead;
        QList<QByteArray> pieces; // sent by the pump, one per pass
        QByteArray reply;
        bool waits; // the pump runs only while a reply is awaited
    };
    // The caller's bytes start the reply. A terminator already inside them ends it with no wait,
    // and bytes after it are kept. A terminator can also be completed across the given bytes and
    // new ones.
    const std::vector<Case> cases = {
        {"#13", "t12", {"3", "\r"}, "t123\r", true},    // collected on to the CR
        {"#13", "t1\rt2", {"late\r"}, "t1\rt2", false}, // complete already: no wait
        {"#13#10", "A\r", {"\n"}, "A\r\n", true},       // a terminator split across
        {"#", "ab", {}, "ab", false},                   // single read: nothing more queued
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terminator);
        port.SetEndOfResponse(QString::fromLatin1(c.terminator));
        // Reset for each case, because PumpSends picks the piece by pumpCalls.
        pumpCalls = 0;
        PumpSends(c.pieces);
        EXPECT_EQ(port.ReadResponseAfter(c.alreadyRead), c.reply);
        EXPECT_EQ(pumpCalls > 0, c.waits);
        EXPECT_FALSE(port.TimedOut());
        EXPECT_FALSE(port.InUse());
    }
}

TEST_F(ReadResponseTest, RefusedReadAfterReturnsTheBytesItWasGiven)
{
    port.SetAllowEvents(true);
    QByteArray nested;
    port.EventPump = [&] {
        if (pumpCalls++ > 0)
            return;
        // The nested call is refused because a read is already running. It hands back its own
        // argument unchanged rather than an empty result.
        nested = port.ReadResponseAfter("kept");
        module.Send("\r");
    };
    // The outer reply is its own "x" plus the CR the pump sent after the nested call.
    EXPECT_EQ(port.ReadResponseAfter("x"), QByteArray("x\r"));
    EXPECT_EQ(nested, QByteArray("kept"));
}

TEST_F(ReadResponseTest, NestedReadFromThePumpIsRefusedAndDisturbsNothing)
{
    struct RecordingPrompts : TQCCom32Prompts {
        QStringList asked;
        bool RetryOpen(const QString &) override { return false; }
        void PortInUse(const QString &text) override { asked << text; }
        bool RetryTimeout(const QString &) override { return false; }
    } prompts;
    // With ShowErrors on, the refused nested read reports through PortInUse exactly once.
    port.Prompts = &prompts;
    port.SetShowErrors(true);
    port.SetAllowEvents(true);
    QByteArray nested = "not called";
    port.EventPump = [&] {
        if (pumpCalls++ > 0)
            return;
        module.Send("OK\r");
        // The reply is queued before the nested call, so a refused read that wrongly took bytes
        // would show up as a lower InCount.
        WaitForInCount(3);
        EXPECT_TRUE(port.InUse());
        nested = port.ReadResponse();
        EXPECT_TRUE(port.InUse());
        EXPECT_EQ(port.InCount(), 3) << "the refused read took nothing";
    };
    // The outer read collects the three bytes that the refused call left queued.
    EXPECT_EQ(port.ReadResponse(), QByteArray("OK\r"));
    EXPECT_TRUE(nested.isEmpty());
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Port is in use -- operation aborted")});
    EXPECT_FALSE(port.TimedOut());
    EXPECT_FALSE(port.InUse());
}

TEST_F(ReadResponseTest, WriteFromThePumpGoesOutAtOnceAndItsAnswerJoinsTheReply)
{
    port.SetAllowEvents(true);
    port.EventPump = [&] {
        if (pumpCalls++ > 0)
            return;
        // A write inside the wait is not refused the way a nested read is; it reaches the module
        // at once.
        EXPECT_TRUE(port.WriteString("t1230\r"));
        EXPECT_EQ(module.Receive(6), QByteArray("t1230\r"));
        module.Send("z\r");
    };
    module.Send("t4");
    EXPECT_EQ(port.ReadResponse(), QByteArray("t4z\r"));
}

TEST_F(ReadResponseTest, CloseFromThePumpEndsTheWaitWithWhatWasCollected)
{
    // The long response time ensures that ending by deadline would show as a timeout, which the
    // test rules out.
    port.SetResponseTime(5000);
    port.SetAllowEvents(true);
    port.EventPump = [&] {
        ++pumpCalls;
        if (pumpCalls == 1) {
            module.Send("par");
            WaitForInCount(3);
        } else {
            port.Close();
        }
    };
    // Close ends the wait without a timeout and returns the partial "par" collected before it.
    EXPECT_EQ(port.ReadResponse(), QByteArray("par"));
    EXPECT_EQ(pumpCalls, 2) << "no pass may run on a closed port";
    EXPECT_FALSE(port.Opened());
    EXPECT_FALSE(port.TimedOut());
    EXPECT_EQ(timeouts, 0);
    EXPECT_FALSE(port.InUse());
}

TEST_F(ReadResponseTest, BaudChangeFromThePumpReopensAndTheWaitGoesOn)
{
    port.SetAllowEvents(true);
    port.EventPump = [&] {
        ++pumpCalls;
        // SetBaud on the open port reopens it. The wait carries on and gets the reply sent in the
        // second pass.
        if (pumpCalls == 1)
            port.SetBaud(9600);
        else if (pumpCalls == 2)
            module.Send("S\r");
    };
    EXPECT_EQ(port.ReadResponse(), QByteArray("S\r"));
    EXPECT_TRUE(port.Opened());
    EXPECT_EQ(port.Baud(), 9600);
}

TEST_F(ReadResponseTest, FarEndClosedMidWaitEndsItAndReportsTheLoss)
{
    // The loss comes after about 100 ms, long before the 10 s deadline.
    port.SetResponseTime(10000);
    std::thread unplug([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        module.CloseMaster();
    });
    EXPECT_TRUE(port.ReadResponse().isEmpty());
    unplug.join();
    EXPECT_TRUE(port.DeviceLost());
    EXPECT_FALSE(port.TimedOut()) << "the wait must end on the loss, not run to its deadline";
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(port.InCount(), 0);
    // After the loss, writes fail and reads return empty, yet the port stays open until Close,
    // which clears DeviceLost.
    EXPECT_FALSE(port.WriteString("#A\r"));
    EXPECT_TRUE(port.ReadResponse().isEmpty());
    EXPECT_TRUE(port.Opened()) << "the window decides when to close";
    port.Close();
    EXPECT_FALSE(port.DeviceLost());
}

TEST_F(ReadResponseTest, FarEndClosedFromThePumpEndsTheWaitInThatPass)
{
    port.SetResponseTime(10000);
    port.SetAllowEvents(true);
    port.EventPump = [&] {
        // Only the first pass closes the master. pumpCalls being 1 afterwards shows the wait ended
        // in that same pass.
        if (pumpCalls++ == 0)
            module.CloseMaster();
    };
    EXPECT_TRUE(port.ReadResponse().isEmpty());
    EXPECT_EQ(pumpCalls, 1);
    EXPECT_TRUE(port.DeviceLost());
    EXPECT_FALSE(port.TimedOut());
}

TEST_F(ReadResponseTest, TimeoutRetryKeepsWhatCameAndWaitsAfresh)
{
    // RetryTimeout sends the rest of the reply and answers yes the first time, then answers no.
    struct RetryOncePrompts : TQCCom32Prompts {
        PtyPair *module = nullptr;
        QStringList asked;
        bool RetryOpen(const QString &) override { return false; }
        void PortInUse(const QString &) override {}
        // "te\r" is queued before the new wait starts. The "la" from the timed-out pass is kept,
        // so the reply is "late\r".
        bool RetryTimeout(const QString &text)
            override
        {
            asked << text;
            if (asked.size() > 1)
                return false;
            module->Send("te\r");
            return true;
        }
    } prompts;
    prompts.module = &module;
    port.Prompts = &prompts;
    port.SetShowErrors(true);
    port.SetResponseTime(100);
    module.Send("la");
    // The 100 ms pass with only "la" times out. The retry finishes the reply, and because the new
    // wait cleared TimedOut, it is false at the end.
    EXPECT_EQ(port.ReadResponse(), QByteArray("late\r"));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Timeout waiting for response.")});
    EXPECT_EQ(timeouts, 1) << "OnTimeout runs before the question";
    EXPECT_FALSE(port.TimedOut());
}

} // namespace
