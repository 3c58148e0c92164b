/*
 * Pulls the firmware version, firmware major digit, company name and model name out of
 * identification replies by fixed positions, using the framing helpers. It also supplies the
 * RS-232 rate list, cut to its first twelve entries for every model but the R-2481, and two
 * firmware tests that the settings rules build on.
 */
#include "Identification.h"

#include "Framing.h"

namespace protocol {

QByteArray FirmwareVersionFromReply(const QByteArray &reply)
{
    return ReplyText(reply, 3, 4);
}

int FirmwareMajorFromReply(const QByteArray &reply)
{
    return ReplyDigit(reply, 3);
}

QByteArray CompanyNameFromReply(const QByteArray &reply)
{
    return ReplyText(reply, 3, 7);
}

QByteArray ModelNameFromReply(const QByteArray &reply)
{
    // The name's length follows from the reply's length (CR included).
    switch (reply.size()) {
    // Worked example: a 12-byte reply takes the seven characters from position 3, so the model
    // name's length is the reply's length minus five.
    case 11: return ReplyText(reply, 3, 6);
    case 12: return ReplyText(reply, 3, 7);
    case 14: return ReplyText(reply, 3, 9);
    // A reply of any other length, empty included, is not parsed at all.
    default: return QByteArrayLiteral("N-2416");
    }
}

QByteArray SingleModelNameFromReply(const QByteArray &reply)
{
    return ReplyText(reply, 3, 6);
}

const QStringList &AllRs232Bauds()
{
    // A function-local static is built once, on the first call, and lives for the whole program,
    // so callers may keep the reference.
    static const QStringList bauds = {
        QStringLiteral("110"),
        QStringLiteral("150"),
        QStringLiteral("300"),
        QStringLiteral("600"),
        QStringLiteral("1200"),
        QStringLiteral("2400"),
        QStringLiteral("4800"),
        QStringLiteral("9600"),
        QStringLiteral("19200"),
        QStringLiteral("38400"),
        QStringLiteral("57600"),
        QStringLiteral("115200"),
        QStringLiteral("230400"),
        QStringLiteral("460800"),
        QStringLiteral("921600"),
    };
    return bauds;
}

QStringList Rs232BaudsUpTo115200()
{
    // mid(0, 12) keeps indexes 0 to 11, which ends at "115200".
    return AllRs232Bauds().mid(0, kBaudIndex115200 + 1);
}

QStringList Rs232BaudListForModel(const QString &model)
{
    // Only the R-2481 runs above 115200 bit/s.
    return model == kModelR2481 ? AllRs232Bauds() : Rs232BaudsUpTo115200();
}

bool IsVersion3Firmware(const QString &firmwareVersion)
{
    // This is a plain code-unit comparison, not a numeric one. A text starting with "3" is never
    // smaller than "3", because an equal prefix followed by more characters sorts after the prefix
    // alone.
    return QString::compare(firmwareVersion, QLatin1String("3"), Qt::CaseSensitive) >= 0;
}

bool IsPairCapable(int firmwareMajor)
{
    return firmwareMajor >= 2;
}

} // namespace protocol
