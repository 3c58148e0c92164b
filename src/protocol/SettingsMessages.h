#pragma once
// What the window shows in its message boxes about the settings read and
// write (the command line reports the same texts).
#include "WritePlan.h"

#include <QString>

namespace protocol {

// What the window shows when a settings group's query gets no answer.
inline const QString kNoRs232ReplyText = QStringLiteral("Get Module COM Setting Error!");
inline const QString kNoCanReplyText = QStringLiteral("Get Module CAN Setting Error!");
inline const QString kNoTimingReplyText = QStringLiteral("Get Module CAN Setting Error2!");

// The message the window shows for a refusal (empty for None).
QString WriteRefusalText(WriteRefusal refusal);

// What the window shows for the outcome: "Setting OK!!!" or "Setting Failed!!!".
QString WriteOutcomeText(bool succeeded);

} // namespace protocol
