#pragma once
// The trees of search results and of anchors: file nodes on top (drawn
// bold), entries below them whose text carries two "|" markers around the
// hit; the hit is drawn in red, the rest of the entry in blue. Each entry
// keeps its TTextBlockPos for opening the file at the hit.
#include "search/core/textblockpos.h"

#include <QMetaType>
#include <QStyledItemDelegate>
#include <QTreeWidget>

Q_DECLARE_METATYPE(TTextBlockPos)

class TResultTree : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int PosRole = Qt::UserRole + 1;

    explicit TResultTree(QWidget *parent = nullptr);

    QTreeWidgetItem *AddFile(const QString &text);
    QTreeWidgetItem *AddEntry(QTreeWidgetItem *file, const QString &text, const TTextBlockPos &pos);
    // Many entries of one file at once: one insertion for the view instead
    // of one per entry (a minified page may give thousands in a batch).
    void AddEntries(QTreeWidgetItem *file, const QList<std::pair<QString, TTextBlockPos>> &entries);
    // What the selected node stands for: the file (the parent's text for an
    // entry) and the range (empty at 1,1 for a file node). False when
    // nothing is selected.
    bool Selected(QString *file, TTextBlockPos *pos) const;
    // The entries' icon (search hits and anchors have their own).
    void SetEntryIcon(const QIcon &icon) { FEntryIcon = icon; }

private:
    QIcon FEntryIcon;
};

// The painting shared by both trees.
class TResultTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
