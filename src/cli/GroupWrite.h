#pragma once
// Sending the settings groups of a write one by one and taking each
// acknowledgement, as the window does (a group not acknowledged does not stop
// the others), while keeping count of what is done: when Ctrl+C, SIGTERM or
// SIGHUP comes, or the device goes away, part-way, the result says which
// groups were written and acknowledged, which went out unanswered and which
// were never sent. Shared by every command that writes settings.
#include "ModuleLink.h"
#include "SettingsKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace cli {

struct GroupLine {
    const char *group;  // "rs232", "timing", "can"
    QByteArray command; // without checksum and CR
    QByteArray ack;     // the acknowledgement's leading characters
};

enum class GroupState { Acknowledged, NotAcknowledged, NotSent };
QString GroupStateName(GroupState state); // "acknowledged", "not acknowledged", "not sent"

struct GroupWriteResult {
    QList<GroupState> states; // one per line, in order
    // Why the write stopped before the last group: "stopped by INT", "the
    // device went away"; empty when every group was sent.
    QString interruption;
    int interruptionStatus = kExitDone; // kExitRefused for a signal, kExitDeviceLost

    bool Interrupted() const { return !interruption.isEmpty(); }
};

// Sends each line with its checksum and takes its acknowledgement. A stop
// signal is taken between groups (the group being sent is finished first);
// a device lost ends the write at once. Never throws for either.
GroupWriteResult WriteGroups(ModuleLink &link, const QList<GroupLine> &lines);

// "rs232" -> "acknowledged", ... in the lines' order, then "interrupted" ->
// the interruption when there was one.
protocol::NamedValues GroupOutcome(const QList<GroupLine> &lines, const GroupWriteResult &result);

// "rs232 acknowledged; timing not acknowledged; can not sent": for messages.
QString GroupOutcomeText(const QList<GroupLine> &lines, const GroupWriteResult &result);

} // namespace cli
