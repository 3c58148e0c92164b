#include "ReplyFit.h"

#include <QList>

namespace protocol {

namespace {

struct ReplyShape {
    const char *command;    // the command's leading characters
    const char *answer;     // the answer's leading characters
    const char *refusal;    // what may follow "?" in a refusal besides nothing
    QList<qsizetype> sizes; // the answer's lengths with its CR; empty: any
};

// Data replies end in a two-digit checksum and the CR.
const QList<ReplyShape> &Shapes()
{
    static const QList<ReplyShape> shapes = {
        {"#PV", "!V", "V", {9}},      // "!V" + four characters of version
        {"#PC", "!C", "C", {12}},     // "!C" + seven characters of maker
        {"#PM", "!M", "M", {}},       // the model name's length varies
        {"#P0", "!0", "0", {12}},     // seven digits
        {"#P1", "!1", "1", {24, 36}}, // short form (before firmware 2) or long
        {"#PU", "!U", "U", {12}},     // clock mode and three registers
        {"$P0", "!P0", "P0", {4}},
        {"$P1", "!P1", "P1", {4}},
        {"$PU", "!PU", "PU", {4}},
    };
    return shapes;
}

const ReplyShape *ShapeFor(const QByteArray &command)
{
    for (const ReplyShape &shape : Shapes())
        if (command.startsWith(shape.command))
            return &shape;
    return nullptr;
}

} // namespace

ReplyFit FitOfReply(const QByteArray &command, const QByteArray &reply)
{
    const ReplyShape *shape = ShapeFor(command);
    if (!shape || reply.isEmpty())
        return ReplyFit::Answer;
    // One line only: a second one is a reply that came too late or too soon.
    if (!reply.endsWith('\r') || reply.indexOf('\r') != reply.size() - 1)
        return ReplyFit::Foreign;
    const QByteArray text = reply.chopped(1);
    if (text == "?" || text == QByteArray("?") + shape->refusal)
        return ReplyFit::Refusal;
    const bool sized = shape->sizes.isEmpty() || shape->sizes.contains(reply.size());
    return text.startsWith(shape->answer) && sized ? ReplyFit::Answer : ReplyFit::Foreign;
}

} // namespace protocol
