/*
 * Keeps received byte entries, each with its arrival time, and shows them in a list view. Entries
 * added with Add go past FShown and stay hidden until Flush announces them in one row insertion,
 * so rowCount covers only FShown while Count covers every entry. Display text, copied text and
 * tool tips all render bytes through AppendVisible; tool tips also decode CAN message lines. The
 * delegate paints each row as one pre-cut text run, using cached per-character widths. The view
 * takes over the copy shortcut to put the selected entries on the clipboard.
 */
#include "ReceiveListModel.h"

#include "CanFrame.h"
#include "HexText.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace {

// CR both ends an entry and separates the lines inside it.
constexpr char CR = '\r';

// Appends byte `b` as it reads on screen: Latin-1, or the name of a control
// character in angle brackets.
void AppendVisible(QString &text, unsigned char b)
{
    // Indexed by byte value 0 to 31; the check below keeps the index inside the 32 names.
    static const char *const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS", "HT", "LF", "VT", "FF", "CR", "SO", "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
    if (b < 0x20) {
        text.append(u'<').append(QLatin1String(names[b])).append(u'>');
    } else if (b == 0x7F) {
        text.append(QLatin1String("<DEL>"));
    } else if (b >= 0x80 && b < 0xA0) {
        // C1 control codes: no glyph in Latin-1 either.
        text.append(QStringLiteral("<%1>").arg(int(b), 2, 16, QChar(u'0')).toUpper());
    } else {
        // Bytes 0xA0 to 0xFF are the same code points in Unicode, so widening the byte gives its
        // Latin-1 character.
        text.append(QChar(char16_t(b))); // Latin-1
    }
}

// The entry without the CR that ends it.
QByteArray WithoutClosingCr(const QByteArray &entry)
{
    // Only one trailing CR is removed: "AB\r\r" becomes "AB\r". Inner CRs are kept.
    return entry.endsWith(CR) ? entry.first(entry.size() - 1) : entry;
}

// "standard data frame, ID 123, DLC 2, data AA BB"
QString DescribeFrame(const protocol::CanFrame &frame)
{
    // The ID has 8 hex digits for extended frames and 3 for standard ones; for example, standard
    // ID 0x123 reads "ID 123".
    QString text = QStringLiteral("%1 %2 frame, ID %3, DLC %4")
                       .arg(frame.extended ? QStringLiteral("extended") : QStringLiteral("standard"),
                            frame.remote ? QStringLiteral("remote") : QStringLiteral("data"),
                            protocol::IntToHex(int32_t(frame.id), frame.extended ? 8 : 3))
                       .arg(frame.dlc);
    // Remote frames and frames with DLC 0 list no data bytes.
    if (!frame.remote && frame.dlc > 0) {
        text += QStringLiteral(", data");
        for (int i = 0; i < frame.dlc; ++i)
            text += u' ' + protocol::IntToHex(frame.data[size_t(i)], 2);
    }
    return text;
}

// The frame a received line carries, with or without the checksum that
// checksum mode adds; empty when the line is no CAN message line.
QString DecodeLine(const QByteArray &line)
{
    const protocol::ParsedCanLine parsed = protocol::ParseReceivedCanLine(line, false);
    // Any parse error gives an empty string, so the tool tip adds no frame line under that line.
    if (parsed.error != protocol::CanLineError::None)
        return {};
    return DescribeFrame(parsed.frame) + (parsed.checksummed ? QStringLiteral(", checksum correct") : QString());
}

QString VisibleLine(const QByteArray &line)
{
    QString text;
    text.reserve(line.size());
    for (char c : line)
        AppendVisible(text, static_cast<unsigned char>(c));
    return text;
}

} // namespace

ReceiveListModel::ReceiveListModel(QObject *parent) : QAbstractListModel(parent) {}

int ReceiveListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, and the view sees only the FShown rows it has been told of.
    return parent.isValid() ? 0 : static_cast<int>(FShown);
}

QVariant ReceiveListModel::data(const QModelIndex &index, int role) const
{
    // Bounds are checked against FShown, not against every stored entry, so unshown rows never
    // answer.
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= FShown)
        return {};
    if (role == Qt::DisplayRole)
        return DisplayText(Entry(index.row()));
    if (role == Qt::EditRole)
        return Entry(index.row());
    if (role == Qt::ToolTipRole) // rich text, so that module text is never read as markup
        return QStringLiteral("<pre>%1</pre>").arg(ToolTipText(index.row()).toHtmlEscaped());
    return {};
}

void ReceiveListModel::Add(const QByteArray &entry)
{
    // std::vector grows geometrically: appending stays amortised O(1).
    FEntries.push_back(entry);
    // The time is taken at Add, not at Flush, so every entry of a batch flushed later keeps its
    // own arrival time.
    FArrivalMs.push_back(QDateTime::currentMSecsSinceEpoch());
}

bool ReceiveListModel::Flush()
{
    if (!HasUnshown())
        return false;
    // Rows FShown to Count()-1 are inserted; for example, with 10 shown and 13 stored, rows 10 to
    // 12. FShown changes only after beginInsertRows, so the view sees the old count until the
    // insertion is announced.
    beginInsertRows(QModelIndex(), static_cast<int>(FShown), Count() - 1);
    FShown = FEntries.size();
    endInsertRows();
    return true;
}

void ReceiveListModel::Append(const QByteArray &entry)
{
    Add(entry);
    Flush();
}

void ReceiveListModel::Append(std::vector<QByteArray> &&entries)
{
    // Every entry of a batch gets the same timestamp. The entries are moved in, and the caller's
    // vector is then left empty.
    FArrivalMs.insert(FArrivalMs.end(), entries.size(), QDateTime::currentMSecsSinceEpoch());
    FEntries.insert(FEntries.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    entries.clear();
    Flush();
}

void ReceiveListModel::Clear()
{
    beginResetModel();
    // Swapping with empty containers frees their memory, not just their contents.
    std::vector<QByteArray>().swap(FEntries);
    std::deque<qint64>().swap(FArrivalMs);
    FShown = 0;
    endResetModel();
}

QByteArray ReceiveListModel::SaveImage() const
{
    // Sizes the image first: each entry plus 2 bytes for CR LF. For example, "AB" and "C" give 7
    // bytes, "AB\r\nC\r\n". Unshown entries are included.
    qsizetype total = 0;
    for (const QByteArray &e : FEntries)
        total += e.size() + 2;
    QByteArray image;
    image.reserve(total);
    for (const QByteArray &e : FEntries) {
        image.append(e);
        image.append("\r\n", 2);
    }
    return image;
}

QString ReceiveListModel::DisplayText(const QByteArray &entry)
{
    const QByteArray shown = WithoutClosingCr(entry);
    QString text;
    // Reserves room for the capped character count plus a little slack; control-character names
    // can still make the string grow.
    text.reserve(std::min<qsizetype>(shown.size(), MaxShownCharacters) + 8);
    for (char c : shown) {
        // The limit is checked before each byte, so a control name can take the text slightly past
        // it: at 299 characters, "<NUL>" makes 304 before the loop stops. The ellipsis appears
        // only when bytes remain.
        if (text.size() >= MaxShownCharacters) {
            text.append(QChar(0x2026)); // the rest of a very long entry is not drawn
            break;
        }
        AppendVisible(text, static_cast<unsigned char>(c));
    }
    return text;
}

QStringList ReceiveListModel::EntryLines(const QByteArray &entry)
{
    QStringList lines;
    // For example, "A\rB\r" loses its closing CR and splits into "A" and "B"; an empty entry gives
    // one empty line.
    for (const QByteArray &line : WithoutClosingCr(entry).split(CR))
        lines << VisibleLine(line);
    return lines;
}

QString ReceiveListModel::CopyText(const QModelIndexList &rows) const
{
    std::vector<int> sorted;
    // Rows past Count are dropped. Sorting and removing duplicates puts each entry in once, in
    // list order, whatever the selection order was.
    for (const QModelIndex &index : rows)
        if (index.isValid() && index.row() < Count())
            sorted.push_back(index.row());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString text;
    for (int row : sorted)
        text += EntryLines(Entry(row)).join(u'\n') + u'\n';
    return text;
}

QString ReceiveListModel::ToolTipText(int row) const
{
    const QString when =
        QDateTime::fromMSecsSinceEpoch(ArrivalMs(row)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QStringList out{QStringLiteral("Received %1").arg(when)};
    const QList<QByteArray> lines = WithoutClosingCr(Entry(row)).split(CR);
    // At most MaxToolTipLines lines are listed; with 250 lines, 200 are listed and the trailer
    // reads "... 50 more lines".
    const qsizetype shown = std::min(lines.size(), MaxToolTipLines);
    for (qsizetype i = 0; i < shown; ++i) {
        out << VisibleLine(lines[i]);
        const QString frame = DecodeLine(lines[i]);
        if (!frame.isEmpty())
            out << QStringLiteral("    ") + frame;
    }
    if (lines.size() > shown)
        out << QStringLiteral("... %1 more lines (Ctrl+C copies them all)").arg(lines.size() - shown);
    return out.join(u'\n');
}

QString ReceiveEntryDelegate::CutToWidth(const QString &text, int width, const QFont &font,
                                         const QFontMetrics &metrics) const
{
    // The cache is rebuilt on first use and whenever the font changes: 256 Latin-1 widths, the
    // ellipsis width, and the widest of them.
    if (font != FMeasuredFont || FAdvances.empty()) {
        // Each character's own advance, measured once per font: a text is
        // never wider than their sum (kerning only brings pairs closer).
        FAdvances.assign(256, 0);
        FEllipsis = metrics.horizontalAdvance(QChar(0x2026));
        FWidest = FEllipsis;
        for (char16_t c = 0; c < 256; ++c) {
            FAdvances[c] = metrics.horizontalAdvance(QChar(c));
            FWidest = std::max(FWidest, FAdvances[c]);
        }
        FMeasuredFont = font;
    }
    // Characters outside Latin-1 are charged the widest measured width, so the sum stays an upper
    // bound.
    const auto advance = [this](QChar c) { return c.unicode() < 256 ? FAdvances[c.unicode()] : FWidest; };
    int total = 0;
    for (const QChar c : text)
        total += advance(c);
    // The sum is never less than the real width, so a text within the limit is drawn whole without
    // any cut.
    if (total <= width)
        return text;
    int used = 0;
    qsizetype kept = 0;
    // Keeps characters while they plus the ellipsis fit. For example, with width 100, ellipsis 8
    // and characters 10 wide each, 9 characters fit (98), so 9 are kept. If not even the ellipsis
    // fits, only the ellipsis remains.
    while (kept < text.size() && used + advance(text[kept]) + FEllipsis <= width)
        used += advance(text[kept++]);
    return text.left(kept) + QChar(0x2026);
}

void ReceiveEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The row's background: selection, alternate colour, hover.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    // The horizontal inset is the style's focus-frame margin plus one pixel on each side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics &metrics = opt.fontMetrics;
    // Shaping a text to measure it costs as much as drawing it: the text is
    // cut by its characters' widths instead.
    const QString text = CutToWidth(opt.text, area.width(), opt.font, metrics);
    // The colour group follows the enabled and active state, so disabled and inactive rows take
    // the same colours as the standard painting.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // Saved and restored, so the font and pen do not carry over into the focus-frame drawing.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    // Centres the line vertically: the top, plus half the spare height, plus the ascent, gives the
    // baseline.
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter->drawText(QPoint(area.left(), baseline), text);
    painter->restore();

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base QStyleOption part (state, palette, rect, direction) from the item
        // option.
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        // The colour the focus frame is drawn against: highlight on selected rows, window colour
        // on the others.
        focus.backgroundColor = opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                             ? QPalette::Highlight
                                                             : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

ReceiveListView::ReceiveListView(QWidget *parent) : QTableView(parent)
{
    // The delegate is parented to the view, so it is destroyed with it.
    setItemDelegate(new ReceiveEntryDelegate(this));
}

void ReceiveListView::keyPressEvent(QKeyEvent *event)
{
    // With any other model type the cast gives null and the key goes to the normal handling.
    const auto *list = qobject_cast<const ReceiveListModel *>(model());
    if (list && event->matches(QKeySequence::Copy)) {
        const QString text = list->CopyText(selectionModel()->selectedRows());
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        // Accepted even when nothing was copied, so the base class's own copy handling does not
        // run.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
