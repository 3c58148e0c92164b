#include "GroupWrite.h"

#include "Framing.h"
#include "Settings.h"
#include "SignalEvents.h"

#include <csignal>

namespace cli {

QString GroupStateName(GroupState state)
{
    switch (state) {
    case GroupState::Acknowledged: return QStringLiteral("acknowledged");
    case GroupState::NotAcknowledged: return QStringLiteral("not acknowledged");
    case GroupState::NotSent: return QStringLiteral("not sent");
    }
    return {};
}

GroupWriteResult WriteGroups(ModuleLink &link, const QList<GroupLine> &lines)
{
    GroupWriteResult result;
    result.states = QList<GroupState>(lines.size(), GroupState::NotSent);
    // Held while the groups go out: a signal ends the write between two
    // groups, never inside one, so that what was done can be said.
    SignalEvents stopSignals;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const int signal = stopSignals.Take()) {
            result.interruption = QStringLiteral("stopped by ") + SignalEvents::Name(signal);
            result.interruptionStatus = kExitRefused;
            return result;
        }
        result.states[i] = GroupState::NotAcknowledged;
        try {
            const QByteArray reply = link.Query(protocol::WithChecksumLine(lines[i].command));
            if (protocol::IsAcknowledged(reply, lines[i].ack))
                result.states[i] = GroupState::Acknowledged;
        } catch (const CliError &error) {
            if (error.Status() != kExitDeviceLost && error.Status() != kExitNoAnswer)
                throw;
            // The device went away, or the reply belonged to another command:
            // nothing more is sent, and what was done is said.
            result.interruption = error.Message();
            result.interruptionStatus = error.Status();
            return result;
        }
    }
    // Every group went out; a signal now came too late to stop any.
    if (const int signal = stopSignals.Take())
        WriteMessage(QStringLiteral("%1 came after the last group was sent: the write is whole")
                         .arg(SignalEvents::Name(signal)));
    return result;
}

protocol::NamedValues GroupOutcome(const QList<GroupLine> &lines, const GroupWriteResult &result)
{
    protocol::NamedValues outcome;
    for (qsizetype i = 0; i < lines.size(); ++i)
        outcome.append({QString::fromLatin1(lines[i].group), GroupStateName(result.states[i])});
    if (result.Interrupted())
        outcome.append({QStringLiteral("interrupted"), result.interruption});
    return outcome;
}

QString GroupOutcomeText(const QList<GroupLine> &lines, const GroupWriteResult &result)
{
    QStringList parts;
    for (qsizetype i = 0; i < lines.size(); ++i)
        parts << QString::fromLatin1(lines[i].group) + u' ' + GroupStateName(result.states[i]);
    return parts.join(QStringLiteral("; "));
}

} // namespace cli
