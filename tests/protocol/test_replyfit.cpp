// Whether a reply belongs to its command: each query's and write's answers
// and refusals, and the replies of other commands or two lines run together.
#include "ReplyFit.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

struct Case {
    const char *command;
    const char *reply;
    ReplyFit fit;
};

const Case kCases[] = {
    {"#PV\r", "!V3.0038\r", ReplyFit::Answer},
    {"#PC\r", "!CVeskora3F\r", ReplyFit::Answer},
    {"#PM\r", "!MR-2416-GX86\r", ReplyFit::Answer},
    {"#PM\r", "!MR-2416BA\r", ReplyFit::Answer},
    {"#P0\r", "!00B30000B6\r", ReplyFit::Answer},
    {"#P1\r", "!1040012300000"
              "7FF00001F\r",
     ReplyFit::Answer},                                                   // firmware 1.x
    {"#P1\r", "!11401A2B3C4D1FFFFFFF0ABCDEF011118F\r", ReplyFit::Answer}, // 2.x on
    {"#PU\r", "!U0060E2EF8\r", ReplyFit::Answer},
    {"$P0090B3000072\r", "!P0\r", ReplyFit::Answer},
    {"$PU090060E2EB4\r", "!PU\r", ReplyFit::Answer},
    {"$P115040012300000"
     "7FF0000D8\r",
     "!P1\r", ReplyFit::Answer},
    // Refusals.
    {"#P0\r", "?\r", ReplyFit::Refusal},
    {"#PU\r", "?U\r", ReplyFit::Refusal},
    {"$P0090B3000072\r", "?P0\r", ReplyFit::Refusal},
    // Another command's reply, a late one run together with the right one,
    // a reply cut short or without its CR.
    {"#PC\r", "!V3.0038\r", ReplyFit::Foreign},
    {"#PC\r", "!V3.0038\r!CVeskora3F\r", ReplyFit::Foreign},
    {"#PM\r", "!MR-2416BA\r!00B30000B6\r", ReplyFit::Foreign},
    {"#P0\r", "!1040012300000"
              "7FF00001F\r",
     ReplyFit::Foreign},
    {"#P0\r", "!00B300\r", ReplyFit::Foreign},
    {"#P0\r", "!00B30000B6", ReplyFit::Foreign},
    {"#P1\r", "?U\r", ReplyFit::Foreign},
    {"$P0090B3000072\r", "!P1\r", ReplyFit::Foreign},
    {"$P0090B3000072\r", "?P1\r", ReplyFit::Foreign},
    // Nothing came; commands whose answers have no fixed shape.
    {"#P0\r", "", ReplyFit::Answer},
    {"#A\r", "t12321122\r", ReplyFit::Answer},
    {"hello\r", "anything\r", ReplyFit::Answer},
};

} // namespace

TEST(ReplyFit, EachCommandKnowsItsAnswersAndRefusals)
{
    for (const Case &c : kCases)
        EXPECT_EQ(FitOfReply(c.command, c.reply), c.fit) << c.command << " <- " << c.reply;
}
