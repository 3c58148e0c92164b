#pragma once
// Sending the settings groups of a write one by one and taking each
// acknowledgement, as the window does (a group not acknowledged does not stop
// the others), while keeping count of what is done: when Ctrl+C, SIGTERM or
// SIGHUP comes, or the device goes away, part-way, the result says which
// groups were written and acknowledged, which went out unanswered and which
// were never sent. Shared by every command that writes settings.
#include "ModuleLink.h"
#include "SettingsKeys.h"
#include "SettingsPage.h"
#include "SettingsRead.h"
#include "WritePlan.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace cli {

struct GroupLine {
    const char *group;  // "rs232", "timing", "can"
    QByteArray command; // without checksum and CR
    QByteArray ack;     // the acknowledgement's leading characters
};

// The write of `page` planned by the window's function, refused as the
// window refuses it: CliError(kExitRefused) for the window's refusals and a
// list value outside the module's list, CliError(kExitUsage) for a value
// that does not convert. Each message ends saying nothing was sent.
protocol::WritePlan CheckedPlan(const ModuleReading &reading, const protocol::SettingsPage &page);

// The plan's lines in the order the window sends them: rs232, timing (when
// the plan has it), can.
QList<GroupLine> PlannedLines(const protocol::WritePlan &plan);

enum class GroupState { Acknowledged,
                        NotAcknowledged,
                        NotSent };
QString GroupStateName(GroupState state); // "acknowledged", "not acknowledged", "not sent"

struct GroupWriteResult {
    QList<GroupState> states; // one per line, in order
    // Why the write stopped before the last group: "stopped by INT", "the
    // device went away"; empty when every group was sent.
    QString interruption;
    int interruptionStatus = kExitDone; // kExitRefused for a signal, kExitDeviceLost

    bool Interrupted() const { return !interruption.isEmpty(); }
};

// Asked between two groups whether the write is to stop: the signal that
// asks it, 0 to go on.
using StopRequest = std::function<int()>;

// Sends each line with its checksum and takes its acknowledgement. A stop
// is taken between groups (the group being sent is finished first); a
// device lost, or a reply that belongs to another command, ends the write at
// once. Never throws for any of them.
GroupWriteResult WriteGroups(ModuleLink &link, const QList<GroupLine> &lines, const StopRequest &stopRequest);
// The same, stopped by SIGINT, SIGTERM or SIGHUP, which are watched while
// the groups go out (a command with one module on its main thread).
GroupWriteResult WriteGroups(ModuleLink &link, const QList<GroupLine> &lines);

// The write as the window judges it: every group sent acknowledged (timing
// only when the plan sent it) and the acceptance mask converted.
bool WriteSucceeded(const protocol::WritePlan &plan, const GroupWriteResult &result);

// "rs232" -> "acknowledged", ... in the lines' order, then "interrupted" ->
// the interruption when there was one.
protocol::NamedValues GroupOutcome(const QList<GroupLine> &lines, const GroupWriteResult &result);

// "rs232 acknowledged; timing not acknowledged; can not sent": for messages.
QString GroupOutcomeText(const QList<GroupLine> &lines, const GroupWriteResult &result);

} // namespace cli
