#include "SettingsRead.h"

#include "ConversionError.h"
#include "Settings.h"
#include "SettingsEdit.h"

#include <QLocale>

namespace cli {

namespace {

QByteArray ReadGroup(ModuleLink &link, const QByteArray &query, const QString &windowText)
{
    const QByteArray reply = link.Exchange(query);
    if (reply.isEmpty())
        throw CliError(kExitNoAnswer, QStringLiteral("no answer to %1 (\"%2\")")
                                          .arg(QString::fromLatin1(query.chopped(1)), windowText));
    return reply;
}

protocol::ModuleIdentity ModuleOf(const WakeUpResult &wake, const Identity &identity)
{
    protocol::ModuleIdentity module;
    module.model = identity.model;
    module.firmwareVersion = identity.firmware;
    module.firmwareMajor = wake.firmwareMajor;
    return module;
}

} // namespace

ModuleReading ReadModule(ModuleLink &link, const QString &command)
{
    using namespace protocol;
    ModuleReading reading;
    reading.wake = link.WakeUp();
    RequireMode(reading.wake, ModuleMode::Configuration, command);
    reading.identity = link.Identify(reading.wake);
    reading.module = ModuleOf(reading.wake, reading.identity);

    const QByteArray rs232 = ReadGroup(link, kQueryRs232, kNoRs232ReplyText);
    const QByteArray can = ReadGroup(link, kQueryCan, kNoCanReplyText);
    // A fresh page, as the window has when it starts.
    reading.page = PageFromReplies(SettingsPage{}, reading.module, rs232, can, {}, QLocale::c());
    if (ReadsTimingGroup(reading.page, reading.module)) {
        const QByteArray timing = ReadGroup(link, kQueryTiming, kNoTimingReplyText);
        try {
            reading.page = PageFromReplies(SettingsPage{}, reading.module, rs232, can, timing, QLocale::c());
        } catch (const ConversionError &e) {
            throw CliError(kExitNoAnswer, QStringLiteral("malformed reply to #PU: ") + e.Message());
        }
    }
    const CanFields fields = CanFieldsAsRead(reading.page, can, reading.module);
    reading.storedCode = QString::fromLatin1(fields.acceptanceCode);
    reading.storedMask = QString::fromLatin1(fields.acceptanceMask);
    return reading;
}

protocol::NamedValues NamedSettings(const ModuleReading &reading)
{
    protocol::NamedValues values = protocol::PageNamedValues(reading.page, reading.module);
    values.append({"module.mode", ModuleModeName(reading.wake.mode)});
    values.append({"module.firmware", reading.identity.firmware});
    values.append({"module.maker", reading.identity.maker});
    values.append({"module.model", reading.identity.model});
    return values;
}

} // namespace cli
