/*
 * Checks how identification replies are read: the firmware version and major digit from the
 * wake-up reply, and the company and model names by fixed positions and reply length. It also
 * checks the RS-232 baud lists per model and the firmware tests built on the version text and
 * major digit. kHostile holds malformed replies that every reader must turn into a bounded result.
 */
#include "../support/QtPrinters.h"
#include "Identification.h"

#include <gtest/gtest.h>

using namespace protocol;

namespace {

// Replies no module should send, which every reader must survive.
const QByteArray kHostile[] = {
    QByteArray(),
    QByteArray("?"),
    QByteArray("?\r"),
    QByteArray("!S"),
    QByteArray("\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 14),
    QByteArray(14, '\xFF'),
    QByteArray(500, 'x'),
    QByteArray("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\r"),
};

} // namespace

TEST(WakeUpReply, VersionAndMajorDigit)
{
    struct Case {
        QByteArray reply;
        QByteArray version;
        int major;
    };
    // The version is up to four bytes from position 3, shorter when the reply ends early. The
    // major digit is AscToInt of position 3, so an absent digit gives -48 and 'A' gives 10. The
    // lead character is not checked: ?R reads like !S.
    const Case cases[] = {
        {"!S3.00\r", "3.00", 3},
        {"!R2.10\r", "2.10", 2},
        {"?R1.0", "1.0", 1},
        {"!S", "", -48},
        {"!SA", "A", 10},
        {"", "", -48},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FirmwareVersionFromReply(c.reply), c.version) << c.reply.constData();
        EXPECT_EQ(FirmwareMajorFromReply(c.reply), c.major) << c.reply.constData();
    }
}

TEST(IdentificationReplies, CompanyName)
{
    // The company name is seven bytes from position 3, so a shorter name pulls in the terminator.
    EXPECT_EQ(CompanyNameFromReply("!CVeskora\r"), QByteArray("Veskora"));
    EXPECT_EQ(CompanyNameFromReply("!CVes\r"), QByteArray("Ves\r"));
    EXPECT_EQ(CompanyNameFromReply("!C"), QByteArray());
}

TEST(IdentificationReplies, ModelNameByReplyLength)
{
    struct Case {
        QByteArray reply;
        QByteArray model;
    };
    // The reply length picks the name: 11 bytes give six characters from position 3, 12 give seven
    // and 14 give nine. Any other length shown, empty included, gives N-2416.
    const Case cases[] = {
        {"!MR-2481XY\r", "R-2481"},       // 11
        {"!MR-2416BXY\r", "R-2416B"},     // 12
        {"!MR-2416-GXXY\r", "R-2416-GX"}, // 14
        {"!MR-2416-GXX\r", "N-2416"},     // 13
        {"!MR-2416\r", "N-2416"},         // 9
        {"", "N-2416"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModelNameFromReply(c.reply), c.model) << c.reply.constData();
}

TEST(IdentificationReplies, SingleModelNameWhateverTheLength)
{
    // The single-model edition takes up to six bytes from position 3, whatever the length.
    EXPECT_EQ(SingleModelNameFromReply("!MR-2416-GXXY\r"), QByteArray("R-2416"));
    EXPECT_EQ(SingleModelNameFromReply("!MR-24"), QByteArray("R-24"));
    EXPECT_EQ(SingleModelNameFromReply(""), QByteArray());
}

TEST(IdentificationReplies, HostileRepliesStayBounded)
{
    for (const QByteArray &reply : kHostile) {
        // The limits match the fixed field widths of 4, 7, 9 and 6 bytes.
        EXPECT_LE(FirmwareVersionFromReply(reply).size(), 4);
        EXPECT_LE(CompanyNameFromReply(reply).size(), 7);
        EXPECT_LE(ModelNameFromReply(reply).size(), 9);
        EXPECT_LE(SingleModelNameFromReply(reply).size(), 6);
    }
    // Bytes are taken as they are, NUL and high bytes included.
    EXPECT_EQ(FirmwareVersionFromReply(kHostile[4]), QByteArray(4, '\0'));
    // 0xFF has the AscToInt value 255 - 55 = 200.
    EXPECT_EQ(FirmwareMajorFromReply(kHostile[5]), 0xFF - 55);
}

TEST(BaudLists, ByModel)
{
    // Fifteen rates run from 110 to 921600, with 115200 at index 11.
    ASSERT_EQ(AllRs232Bauds().size(), 15);
    EXPECT_EQ(AllRs232Bauds().first(), QStringLiteral("110"));
    EXPECT_EQ(AllRs232Bauds().at(11), QStringLiteral("115200"));
    EXPECT_EQ(AllRs232Bauds().last(), QStringLiteral("921600"));
    EXPECT_EQ(Rs232BaudListForModel(QStringLiteral("R-2481")), AllRs232Bauds());
    // Only the exact text R-2481 gets the full list. Other models, a different case or a trailing
    // space get the first twelve rates, up to 115200.
    for (const char *model : {"R-2416", "R-2416B", "R-2416-GX", "N-2416", "r-2481", "R-2481 ", ""}) {
        const QStringList list = Rs232BaudListForModel(QString::fromLatin1(model));
        EXPECT_EQ(list, AllRs232Bauds().mid(0, 12)) << model;
    }
}

TEST(FirmwareTests, Version3ComparesAsText)
{
    struct Case {
        const char *version;
        bool v3;
    };
    // Versions compare as text against '3'. 10.0 falls below because '1' < '3', while A.00 and é
    // sort above and count as version 3.
    const Case cases[] = {
        {"3.00", true},
        {"4.10", true},
        {"3", true},
        {"9", true},
        {"A.00", true},
        {"2.10", false},
        {"1.05", false},
        {"10.0", false},
        {"", false},
        {"2", false},
        {" 3.0", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsVersion3Firmware(QString::fromLatin1(c.version)), c.v3) << c.version;
    EXPECT_TRUE(IsVersion3Firmware(QString::fromLatin1("\xE9")));
}

TEST(FirmwareTests, PairCapableFromMajorDigit)
{
    // Pair capability follows the major digit: 1 and the -48 of a missing digit fail, while 2 and
    // 10 pass.
    EXPECT_FALSE(IsPairCapable(-48));
    EXPECT_FALSE(IsPairCapable(1));
    EXPECT_TRUE(IsPairCapable(2));
    EXPECT_TRUE(IsPairCapable(10));
}
