#pragma once
// Whether a reply belongs to the command it answers: its leading characters
// and its length, as the wire format fixes them for each query and write.
// A reply that arrives late (after the response time) is read as the next
// command's answer; this tells such a reply from the awaited one.
#include <QByteArray>

namespace protocol {

enum class ReplyFit {
    Answer,  // the command's own answer ("!0..." to "#P0", "!P1" to "$P1...")
    Refusal, // the module refused the command: "?", or "?" and the command's letters
    Foreign, // led or sized as no answer to this command: another command's reply
};

// `command` and `reply` as sent and received, each with its CR. Commands
// whose answers have no fixed shape (the wake-up, free text) take any reply
// as their Answer; an empty reply (none came) is no Foreign reply either.
ReplyFit FitOfReply(const QByteArray &command, const QByteArray &reply);

} // namespace protocol
