/*
 * Turns a settings page into checked group commands, sends them one at a time over a ModuleLink
 * and records what happened to each. CheckedPlan runs first and throws before anything is sent.
 * PlannedLines fixes the order of the groups. WriteGroups fills a GroupWriteResult whose states
 * start as NotSent, become NotAcknowledged when their group is sent and Acknowledged when a
 * matching reply comes back. WriteSucceeded, GroupOutcome and GroupOutcomeText then read that
 * result by index, alongside the same list of lines.
 */
#include "GroupWrite.h"

#include "ConversionError.h"
#include "Framing.h"
#include "Settings.h"
#include "SettingsMessages.h"
#include "SignalEvents.h"

#include <QLocale>

#include <csignal>

namespace cli {

QString GroupStateName(GroupState state)
{
    switch (state) {
    case GroupState::Acknowledged: return QStringLiteral("acknowledged");
    case GroupState::NotAcknowledged: return QStringLiteral("not acknowledged");
    case GroupState::NotSent: return QStringLiteral("not sent");
    }
    // Reached only for a value outside the enum's three members, which gets an empty name.
    return {};
}

protocol::WritePlan CheckedPlan(const ModuleReading &reading, const protocol::SettingsPage &page)
{
    protocol::WritePlan plan;
    try {
        // Values are converted under the C locale, so the result does not depend on the user's
        // locale.
        plan = protocol::PlanWrite(page, reading.module, reading.storedCode, reading.storedMask, QLocale::c());
    } catch (const ConversionError &e) {
        throw CliError(kExitUsage, e.Message() + QStringLiteral(" Nothing sent."));
    }
    if (plan.refusal != protocol::WriteRefusal::None)
        throw CliError(kExitRefused, protocol::WriteRefusalText(plan.refusal) + QStringLiteral(" Nothing sent."));
    // One group the plan could not build refuses the whole write, even if the other groups could
    // be built.
    if (plan.unbuildable != protocol::SettingsGroup::None)
        throw CliError(kExitRefused, QStringLiteral("a settings list holds a value outside the module's list; nothing "
                                                    "sent (\"%1\")")
                                         .arg(protocol::WriteOutcomeText(false)));
    return plan;
}

QList<GroupLine> PlannedLines(const protocol::WritePlan &plan)
{
    // rs232 always comes first and can always comes last, so WriteSucceeded finds them at index 0
    // and at the last index.
    QList<GroupLine> lines{{"rs232", plan.rs232, protocol::kAckRs232}};
    if (!plan.timing.isEmpty())
        lines.append({"timing", plan.timing, protocol::kAckTiming});
    lines.append({"can", plan.can, protocol::kAckCan});
    return lines;
}

GroupWriteResult WriteGroups(ModuleLink &link, const QList<GroupLine> &lines, const StopRequest &stopRequest)
{
    GroupWriteResult result;
    // Every state starts as NotSent, so an early return leaves each group that was not reached
    // marked that way.
    result.states = QList<GroupState>(lines.size(), GroupState::NotSent);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The check runs before every group, the first included, so a signal that has already
        // arrived stops the write before anything is sent.
        if (const int signal = stopRequest()) {
            result.interruption = QStringLiteral("stopped by ") + SignalEvents::Name(signal);
            result.interruptionStatus = kExitRefused;
            return result;
        }
        // The state is set before the query, so a group that gets no reply, or whose query throws,
        // counts as sent but unanswered.
        result.states[i] = GroupState::NotAcknowledged;
        try {
            const QByteArray reply = link.Query(protocol::WithChecksumLine(lines[i].command));
            if (protocol::IsAcknowledged(reply, lines[i].ack))
                result.states[i] = GroupState::Acknowledged;
        } catch (const CliError &error) {
            // Any other error propagates and no result is returned.
            if (error.Status() != kExitDeviceLost && error.Status() != kExitNoAnswer)
                throw;
            // The device went away, or the reply belonged to another command:
            // nothing more is sent, and what was done is said.
            result.interruption = error.Message();
            result.interruptionStatus = error.Status();
            return result;
        }
    }
    return result;
}

GroupWriteResult WriteGroups(ModuleLink &link, const QList<GroupLine> &lines)
{
    // Held while the groups go out: a signal ends the write between two
    // groups, never inside one, so that what was done can be said.
    SignalEvents stopSignals;
    const GroupWriteResult result = WriteGroups(link, lines, [&stopSignals] { return stopSignals.Take(); });
    // Every group went out; a signal now came too late to stop any.
    if (!result.Interrupted())
        if (const int signal = stopSignals.Take())
            WriteMessage(QStringLiteral("%1 came after the last group was sent: the write is whole")
                             .arg(SignalEvents::Name(signal)));
    return result;
}

bool WriteSucceeded(const protocol::WritePlan &plan, const GroupWriteResult &result)
{
    // States line up with the plan's lines: index 1 is timing only when the plan has a timing
    // line.
    const auto acked = [&result](qsizetype i) { return result.states[i] == GroupState::Acknowledged; };
    const bool timingSent = !plan.timing.isEmpty();
    // Example: with timing and states {Ack, NotAck, Ack}, the second argument is false. Without
    // timing, states {Ack, Ack} give true for all three group arguments.
    return protocol::WriteSucceeded(acked(0), !timingSent || acked(1), acked(result.states.size() - 1),
                                    plan.maskConverted);
}

protocol::NamedValues GroupOutcome(const QList<GroupLine> &lines, const GroupWriteResult &result)
{
    protocol::NamedValues outcome;
    for (qsizetype i = 0; i < lines.size(); ++i)
        outcome.append({QString::fromLatin1(lines[i].group), GroupStateName(result.states[i])});
    // The interruption entry follows all group entries and is added only when the write was cut
    // short.
    if (result.Interrupted())
        outcome.append({QStringLiteral("interrupted"), result.interruption});
    return outcome;
}

QString GroupOutcomeText(const QList<GroupLine> &lines, const GroupWriteResult &result)
{
    QStringList parts;
    // Unlike GroupOutcome, this text leaves out the interruption.
    for (qsizetype i = 0; i < lines.size(); ++i)
        parts << QString::fromLatin1(lines[i].group) + u' ' + GroupStateName(result.states[i]);
    return parts.join(QStringLiteral("; "));
}

} // namespace cli
