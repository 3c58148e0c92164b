// Line rates as other tools read them: a standard rate is set as its termios
// constant (what stty and pyserial see through plain tcgetattr), any other
// rate through BOTHER with the number.
#include "PtyPair.h"
#include "QCCom32.h"
#include "SerialLineRate.h"

#include <gtest/gtest.h>

#include <ostream>
#include <termios.h>

namespace {

constexpr int Com = 42;
// The kernel's BOTHER (<asm/termbits.h>, which cannot be included beside
// <termios.h>); glibc reports it as the output speed of such a rate.
constexpr speed_t Bother = 0010000;

struct Rate {
    int32_t baud;
    speed_t seen; // what cfgetospeed reads back
};

void PrintTo(const Rate &r, std::ostream *os) { *os << r.baud << " baud"; }

class LineRateTest : public ::testing::TestWithParam<Rate> {
protected:
    PtyPair module{Com};
    TQCCom32 port;
};

TEST_P(LineRateTest, PlainTermiosReadsTheRateBack)
{
    const Rate r = GetParam();
    port.SetPort(Com);
    port.SetShowErrors(false);
    port.SetBaud(r.baud);
    ASSERT_TRUE(port.Open());

    termios t{};
    ASSERT_EQ(tcgetattr(module.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), r.seen);
    EXPECT_EQ(cfgetispeed(&t), r.seen);
    EXPECT_EQ(LineRate(module.Slave()), r.baud) << "the number, through TCGETS2";
}

INSTANTIATE_TEST_SUITE_P(Rates, LineRateTest,
                         ::testing::Values(Rate{110, B110}, Rate{9600, B9600}, Rate{19200, B19200},
                                           Rate{57600, B57600}, Rate{115200, B115200},
                                           Rate{230400, B230400}, Rate{460800, B460800},
                                           Rate{921600, B921600}, Rate{4000000, B4000000},
                                           Rate{31250, Bother}, Rate{250000, Bother},
                                           Rate{1234567, Bother}),
                         [](const ::testing::TestParamInfo<Rate> &info) {
                             return std::to_string(info.param.baud);
                         });

// From an arbitrary rate back to a standard one and on: each open sets the
// encoding afresh, nothing of the earlier one is left over.
TEST(LineRate, StandardAfterArbitraryIsTheConstantAgain)
{
    PtyPair module{Com};
    ASSERT_TRUE(SetLineRate(module.Slave(), 31250));
    ASSERT_TRUE(SetLineRate(module.Slave(), 115200));
    termios t{};
    ASSERT_EQ(tcgetattr(module.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B115200));
    EXPECT_EQ(LineRate(module.Slave()), 115200);
    EXPECT_FALSE(SetLineRate(module.Slave(), 0)) << "0 would hang the line up";
    EXPECT_EQ(LineRate(module.Slave()), 115200);
}

} // namespace
