#pragma once
// The entries of the Test page's receive list: every piece of text read from
// the module while listing is on, byte for byte, with the host time it
// arrived. The view shows them as Latin-1 with control characters made
// visible; the entries themselves are never altered (Save writes them back
// unchanged).
//
// Entries can be added without telling the view at once (Add) and shown
// together later (Flush): at thousands of lines a second one row insertion
// per batch keeps the view's layout work small. Count, Entry, Entries and
// SaveImage always include every entry added, shown or not.
#include <QAbstractListModel>
#include <QByteArray>
#include <QModelIndexList>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <deque>
#include <vector>

class ReceiveListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ReceiveListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // DisplayRole: the entry on one line; ToolTipRole: ToolTipText as rich
    // text; EditRole: the entry's bytes.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Adds one entry at the end and shows it (with any not yet shown).
    void Append(const QByteArray &entry);
    // Adds several entries at the end and shows them with one row insertion.
    void Append(std::vector<QByteArray> &&entries);
    // Adds one entry at the end; the view learns of it at the next Flush.
    void Add(const QByteArray &entry);
    // Shows every entry added since the last Flush; false when there was none.
    bool Flush();
    bool HasUnshown() const { return FShown < FEntries.size(); }
    // Removes every entry, shown or not.
    void Clear();

    int Count() const { return static_cast<int>(FEntries.size()); }
    const QByteArray &Entry(int row) const { return FEntries[static_cast<size_t>(row)]; }
    const std::vector<QByteArray> &Entries() const { return FEntries; }
    // When the entry arrived: milliseconds since the epoch, host clock.
    qint64 ArrivalMs(int row) const { return FArrivalMs[static_cast<size_t>(row)]; }

    // Every entry followed by CR LF: the contents of a saved list.
    QByteArray SaveImage() const;

    // The entries of `rows` (any order, each once) as text in list order:
    // EntryLines of each, one text line per line.
    QString CopyText(const QModelIndexList &rows) const;
    // The arrival time, every line of the entry, and under each CAN message
    // line the frame it carries.
    QString ToolTipText(int row) const;

    // How an entry reads on screen: Latin-1, the CR that ends it not shown,
    // every other control character by its name in angle brackets ("<CR>",
    // "<NUL>", "<DEL>", C1 codes as "<9B>"), plain ASCII so every font can
    // draw it. Very long entries are cut after MaxShownCharacters with an
    // ellipsis (on screen only).
    static QString DisplayText(const QByteArray &entry);
    static constexpr qsizetype MaxShownCharacters = 300;
    // The lines of an entry (split at each CR, the one that ends the entry
    // closing the last line), other control characters shown as in DisplayText.
    static QStringList EntryLines(const QByteArray &entry);
    // The most lines of one entry a tool tip lists.
    static constexpr qsizetype MaxToolTipLines = 200;

private:
    std::vector<QByteArray> FEntries;
    std::deque<qint64> FArrivalMs; // parallel to FEntries; grows without copying
    size_t FShown = 0;             // rows the view has been told of
};

// Draws an entry's one line of text the short way: one text run per row,
// cut with an ellipsis only when it may not fit. At thousands of lines a
// second every visible row is new at each repaint, and the general item
// painting lays each text out several times over.
class ReceiveEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // `text`, or as much of it as fits in `width` followed by an ellipsis.
    QString CutToWidth(const QString &text, int width, const QFont &font, const QFontMetrics &metrics) const;
    mutable QFont FMeasuredFont;
    mutable std::vector<int> FAdvances; // Latin-1
    mutable int FEllipsis = 0;
    mutable int FWidest = 0;
};

// The receive list's view: a one-column list whose Ctrl+C copies the
// selected entries as text.
class ReceiveListView : public QTableView {
    Q_OBJECT
public:
    explicit ReceiveListView(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
