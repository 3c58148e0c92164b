// What the Defaults button selects, and the page it writes.
#include "../support/QtPrinters.h"
#include "../support/SettingsPages.h"
#include "DefaultPage.h"

#include <gtest/gtest.h>

using namespace protocol;

using testkit::DefaultsShown;
using testkit::Module;

TEST(Defaults, SelectionsByEditionAndModel)
{
    // The R-2481 default RS-232 rate is 921600 when the first argument is true and 115200 when it
    // is false; the R-2416-GX gets 115200 even with true.
    EXPECT_EQ(DefaultSettings(true, "R-2481").rs232Baud, kBaudIndex921600);
    EXPECT_EQ(DefaultSettings(false, "R-2481").rs232Baud, kBaudIndex115200);
    EXPECT_EQ(DefaultSettings(true, "R-2416-GX").rs232Baud, kBaudIndex115200);
    SettingsPage shown = DefaultsShown();
    shown.standard = 1;
    shown.fixedTxCanId = false;
    shown.responseWithCanId = true;
    shown.endOfCommand = 2;
    // DefaultPage replaces each of the four options changed on the shown page: standard back to 0,
    // end of command none, fixed Tx ID on, response and pair off.
    const SettingsPage d = DefaultPage(shown, Module());
    EXPECT_EQ(d.standard, 0);
    EXPECT_EQ(d.canBaud, 4);
    EXPECT_EQ(d.acceptanceCodeText, "000");
    EXPECT_EQ(d.endOfCommand, kEndOfCommandNone);
    EXPECT_TRUE(d.fixedTxCanId);
    EXPECT_FALSE(d.responseWithCanId);
    EXPECT_FALSE(d.pair);
    EXPECT_EQ(d.rateText, "0");
}
