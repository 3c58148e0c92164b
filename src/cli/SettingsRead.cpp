/*
 * Reads a module's settings as the window's connect does and names them for comparison. ReadModule
 * wakes the module, requires configuration mode and identifies it, then queries the RS-232 and CAN
 * groups, builds a page from those replies, and queries the timing group only when that page asks
 * for it. The raw replies and the acceptance code and mask as read stay on the ModuleReading, so
 * UnreadableGroups and the named-value functions work from that one reading without querying
 * again. Read-only checks compare given values with ModuleValues, which adds the module's mode,
 * identity and checksum setting to the page's settings.
 */
#include "SettingsRead.h"

#include "ConversionError.h"
#include "PageRead.h"
#include "ReplyFit.h"
#include "Settings.h"
#include "SettingsEdit.h"
#include "SettingsMessages.h"

#include <QLocale>

namespace cli {

namespace {

// An empty reply counts as no answer; the message names the query without its last byte, together
// with the window's text for that group.
QByteArray ReadGroup(ModuleLink &link, const QByteArray &query, const QString &windowText)
{
    const QByteArray reply = link.Query(query);
    if (reply.isEmpty())
        throw CliError(kExitNoAnswer, QStringLiteral("no answer to %1 (\"%2\")")
                                          .arg(QString::fromLatin1(query.chopped(1)), windowText));
    return reply;
}

// The identity that the page rules use combines the model and firmware text from identification
// with the firmware major number from the wake-up.
protocol::ModuleIdentity ModuleOf(const WakeUpResult &wake, const Identity &identity)
{
    protocol::ModuleIdentity module;
    module.model = identity.model;
    module.firmwareVersion = identity.firmware;
    module.firmwareMajor = wake.firmwareMajor;
    return module;
}

// Holds references only, so a GroupReply must not outlive the reading and the query constants it
// points at.
struct GroupReply {
    const char *group; // "rs232": its keys are "rs232.*"
    const QByteArray &query;
    const QByteArray &reply;
};

// The group's keys that show no value.
QStringList EmptyKeys(const protocol::NamedValues &values, const char *group)
{
    // The dot keeps group "can" from taking keys of another group whose name merely begins with
    // "can".
    const QString prefix = QString::fromLatin1(group) + u'.';
    QStringList keys;
    for (const auto &[key, value] : values)
        if (key.startsWith(prefix) && value.isEmpty())
            keys << key;
    return keys;
}

} // namespace

QStringList UnreadableGroups(const ModuleReading &reading)
{
    // The page is named once, and that list serves all three groups.
    const protocol::NamedValues values = protocol::PageNamedValues(reading.page, reading.module);
    const GroupReply groups[] = {{"rs232", protocol::kQueryRs232, reading.rs232Reply},
                                 {"can", protocol::kQueryCan, reading.canReply},
                                 {"timing", protocol::kQueryTiming, reading.timingReply}};
    QStringList unreadable;
    for (const GroupReply &g : groups) {
        const QString query = QString::fromLatin1(g.query.chopped(1));
        // The refusal test applies only to a non-empty reply; an empty reply, such as a timing
        // group that was not read, goes straight to the empty-key check.
        if (!g.reply.isEmpty() && protocol::FitOfReply(g.query, g.reply) == protocol::ReplyFit::Refusal) {
            // A refused group is reported once, by its reply, and its empty keys are not listed as
            // well.
            unreadable << QStringLiteral("%1 (%2 was refused: \"%3\")").arg(QLatin1String(g.group), query, QString::fromLatin1(g.reply.chopped(1)));
            continue;
        }
        const QStringList empty = EmptyKeys(values, g.group);
        if (!empty.isEmpty())
            unreadable << QStringLiteral("%1 (the reply to %2 holds a value the %3 does not take: %4)")
                              .arg(QLatin1String(g.group), query, reading.identity.model, empty.join(", "));
    }
    return unreadable;
}

void RequireReadableGroups(const ModuleReading &reading)
{
    const QStringList unreadable = UnreadableGroups(reading);
    if (!unreadable.isEmpty())
        throw CliError(kExitNoAnswer, QStringLiteral("could not read the settings: %1").arg(unreadable.join("; ")));
}

// The mode check comes before identification, so a module in another mode is not queried any
// further.
ModuleReading ReadModule(ModuleLink &link, const QString &command)
{
    const WakeUpResult wake = link.WakeUp();
    RequireMode(wake, ModuleMode::Configuration, command);
    return ReadModule(link, wake, link.Identify(wake));
}

ModuleReading ReadModule(ModuleLink &link, const WakeUpResult &wake, const Identity &identity)
{
    using namespace protocol;
    ModuleReading reading;
    reading.wake = wake;
    reading.identity = identity;
    reading.module = ModuleOf(reading.wake, reading.identity);

    // RS-232 first, then CAN; an unanswered query throws before any page is built.
    const QByteArray rs232 = ReadGroup(link, kQueryRs232, kNoRs232ReplyText);
    const QByteArray can = ReadGroup(link, kQueryCan, kNoCanReplyText);
    // A fresh page, as the window has when it starts.
    reading.page = PageFromReplies(SettingsPage{}, reading.module, rs232, can, {}, QLocale::c());
    // The page built from two replies decides whether timing is read; the page is then rebuilt
    // from a fresh page with all three replies, not layered on the first.
    if (ReadsTimingGroup(reading.page, reading.module)) {
        const QByteArray timing = ReadGroup(link, kQueryTiming, kNoTimingReplyText);
        reading.timingReply = timing;
        try {
            reading.page = PageFromReplies(SettingsPage{}, reading.module, rs232, can, timing, QLocale::c());
        } catch (const ConversionError &e) {
            // A malformed timing reply becomes a no-answer error that names #PU.
            throw CliError(kExitNoAnswer, QStringLiteral("malformed reply to #PU: ") + e.Message());
        }
    }
    // The replies are stored only once the page is complete.
    reading.rs232Reply = rs232;
    reading.canReply = can;
    // The acceptance code and mask are taken as the CAN reply gave them, so that a later write can
    // put those same texts back.
    const CanFields fields = CanFieldsAsRead(reading.page, can, reading.module);
    reading.storedCode = QString::fromLatin1(fields.acceptanceCode);
    reading.storedMask = QString::fromLatin1(fields.acceptanceMask);
    return reading;
}

namespace {

protocol::NamedValues NamedValuesOf(const ModuleReading &reading, const protocol::SettingsPage &page)
{
    protocol::NamedValues values = protocol::PageNamedValues(page, reading.module);
    // The four module.* keys come after the page's settings, in this order.
    values.append({"module.mode", ModuleModeName(reading.wake.mode)});
    values.append({"module.firmware", reading.identity.firmware});
    values.append({"module.maker", reading.identity.maker});
    values.append({"module.model", reading.identity.model});
    return values;
}

} // namespace

// Uses the page as read and leaves out the checksum mode.
protocol::NamedValues NamedSettings(const ModuleReading &reading) { return NamedValuesOf(reading, reading.page); }

protocol::NamedValues ModuleValues(const ModuleReading &reading, const protocol::SettingsPage &page)
{
    protocol::NamedValues values = NamedValuesOf(reading, page);
    // Only ModuleValues adds module.checksum, so read-only values can name it while NamedSettings
    // does not show it.
    values.append({"module.checksum", protocol::BoolName(reading.wake.checksum)});
    return values;
}

QList<protocol::KeyDifference> ReadOnlyDifferences(const protocol::NamedValues &readOnly, const ModuleReading &reading,
                                                   const protocol::SettingsPage &page)
{
    // The given read-only values are the wanted side, and the module's values for `page` are the
    // read side.
    return protocol::DifferingKeys(readOnly, ModuleValues(reading, page));
}

QString ReadOnlyRefusalText(const protocol::KeyDifference &difference)
{
    // Only the rate is explained as derived; every other read-only key is said to describe the
    // module.
    const QString what = difference.key == QLatin1String("timing.rate_kbps")
                             ? QStringLiteral("it follows from timing.clock_mode and timing.bt1 to bt3")
                             : QStringLiteral("it describes the module");
    // Example: key module.model, wanted "X", not present gives: module.model cannot be written (it
    // describes the module): "X" given, not shown for this module; nothing sent.
    const QString here = difference.present ? QStringLiteral("\"%1\" here").arg(difference.read)
                                            : QStringLiteral("not shown for this module");
    return QStringLiteral("%1 cannot be written (%2): \"%3\" given, %4; nothing sent")
        .arg(difference.key, what, difference.wanted, here);
}

} // namespace cli
