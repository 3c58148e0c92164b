#include "LineSplitter.h"

namespace cli {

QByteArray LineContent(const QByteArray &line)
{
    qsizetype first = 0;
    qsizetype last = line.size();
    while (first < last && (line[first] == '\n' || line[first] == '\r'))
        ++first;
    while (last > first && (line[last - 1] == '\r' || line[last - 1] == '\n'))
        --last;
    return QByteArray::fromRawData(line.constData() + first, last - first);
}

// Hands the pending bytes plus `length` bytes at `data` over as one line.
bool LineSplitter::Hand(const char *data, qsizetype length, bool cut, const Take &take)
{
    if (FPending.isEmpty())
        return take(QByteArray::fromRawData(data, length), cut);
    FPending.append(data, length);
    const bool more = take(FPending, cut);
    FPending.clear();
    return more;
}

void LineSplitter::Feed(const QByteArray &bytes, const Take &take)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype cr = bytes.indexOf('\r', from);
        const qsizetype end = cr < 0 ? bytes.size() : cr + 1;
        const qsizetype room = FMaxLineBytes - FPending.size();
        const bool fits = cr >= 0 ? end - from <= room : end - from < room;
        if (fits && cr < 0) {
            FPending.append(bytes.constData() + from, end - from);
            return;
        }
        // A line that can't end within the bound goes out in pieces of the
        // bound's length; the piece with its CR ends it.
        const qsizetype length = fits ? end - from : room;
        const bool cut = !fits || FInCutLine;
        if (cut && !FInCutLine)
            ++FCutLines;
        FInCutLine = !fits;
        const bool more = Hand(bytes.constData() + from, length, cut, take);
        from += length;
        if (!more)
            return; // what follows is not wanted
    }
}

QByteArray LineSplitter::Rest(bool &cut)
{
    cut = FInCutLine;
    FInCutLine = false;
    QByteArray rest = FPending;
    FPending.clear();
    return rest;
}

} // namespace cli
