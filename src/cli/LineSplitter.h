#pragma once
// Cuts the bytes a module sends into lines ending in CR, with a bound: a line
// longer than the bound is never held whole, so memory stays bounded whatever
// the module sends (a run of bytes with no CR at all included).
#include <QByteArray>

#include <cstdint>
#include <functional>

namespace cli {

// The longest line kept whole, CR included. A CAN message line is at most 28
// bytes and the module's other lines are shorter still: a longer one is noise.
constexpr qsizetype kMaxLineBytes = 4096;

// A line's content: without its CR and the LF an end-of-command setting may
// add (at either end). A view into `line`, not a copy: valid while `line` is.
QByteArray LineContent(const QByteArray &line);

class LineSplitter {
public:
    // `line` is a whole line with its CR, or, when `cut`, a piece of a line
    // longer than the bound: pieces of at most the bound's length, the last
    // one ending in the line's CR. `take` returns false to stop.
    using Take = std::function<bool(const QByteArray &line, bool cut)>;

    explicit LineSplitter(qsizetype maxLineBytes = kMaxLineBytes) : FMaxLineBytes(maxLineBytes) {}

    // Hands each line (or piece) completed by `bytes` to `take`. A line lying
    // wholly in `bytes` is handed over without a copy: valid during the call only.
    void Feed(const QByteArray &bytes, const Take &take);
    // The unfinished line (shorter than the bound), emptied; `cut` tells
    // whether it is the last piece of a cut line.
    QByteArray Rest(bool &cut);
    // How many lines were cut so far (each counted once, whatever its pieces).
    uint64_t CutLines() const { return FCutLines; }

private:
    bool Hand(const char *data, qsizetype length, bool cut, const Take &take);

    qsizetype FMaxLineBytes;
    QByteArray FPending;
    bool FInCutLine = false;
    uint64_t FCutLines = 0;
};

} // namespace cli
