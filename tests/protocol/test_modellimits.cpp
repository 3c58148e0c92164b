// What a module's model and firmware allow: the CAN rate limit, the R-2481's
// old firmware, the configuration rate and the lists by module.
#include "../support/SettingsPages.h"
#include "Identification.h"
#include "ModelLimits.h"
#include "SettingsPage.h"

#include <gtest/gtest.h>

using namespace protocol;

using testkit::Module;

TEST(ModelLimits, CanBaudIndexesAbove125K)
{
    // Of the indexes -1 to 11, only 5 to 8 count as above 125K.
    for (int index = -1; index <= 11; ++index)
        EXPECT_EQ(CanBaudIndexAbove125K(index), index >= 5 && index <= 8) << index;
}

TEST(ModelLimits, OldR2481FirmwareNeeds921600Only)
{
    struct Row {
        const char *model, *firmware;
        bool only921600;
    };
    // Only the model text R-2481 exactly, with firmware below 3.00 or empty, is held to 921600;
    // R-2481B does not match.
    for (const Row &r : {Row{"R-2481", "2.10", true}, Row{"R-2481", "", true},
                         Row{"R-2481", "3.00", false}, Row{"R-2416", "2.10", false},
                         Row{"R-2481B", "2.10", false}})
        EXPECT_EQ(Needs921600Only(r.model, r.firmware), r.only921600) << r.model << r.firmware;
}

TEST(ModelLimits, ConfigurationRateAndItsListPlaces)
{
    // The R-2481 RS-232 list reaches 921600 and the R-2416 list stops at 115200, each list size
    // one past its last index. The single-model edition gets 12 RS-232 and 10 CAN entries, even
    // for the R-2481.
    EXPECT_EQ(kConfigurationBaudIndex, kBaudIndex115200);
    const ListSizes r2481 = ListSizesFor(Module("R-2481"));
    EXPECT_EQ(r2481.rs232Baud, kBaudIndex921600 + 1);
    EXPECT_EQ(ListSizesFor(Module("R-2416")).rs232Baud, kBaudIndex115200 + 1);
    ModuleIdentity single = Module("R-2481");
    single.multiModel = false;
    single.userDefinedTiming = false;
    EXPECT_EQ(ListSizesFor(single).rs232Baud, 12);
    EXPECT_EQ(ListSizesFor(single).canBaud, 10);
}
