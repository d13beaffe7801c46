/*
 * Builds, reads back and paints a two-level tree: top nodes carry a file's text, their children
 * one hit each, with the hit's range stored under PosRole. AddFile returns the node that AddEntry
 * and AddEntries need as parent, so a file is added before its hits. Selected turns the current
 * node back into a file and a range. The delegate set in the constructor draws both levels and
 * tells them apart by whether the index has a parent.
 */
#include "search/ui/resulttree.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

TResultTree::TResultTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Equal heights let the view place rows without asking for the size of each one, which counts
    // with thousands of hits.
    setUniformRowHeights(true);
    setItemDelegate(new TResultTreeDelegate(this));
    FEntryIcon = style()->standardIcon(QStyle::SP_ArrowRight);
}

QTreeWidgetItem *TResultTree::AddFile(const QString &text)
{
    auto *item = new QTreeWidgetItem(this, QStringList{text});
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    QFont f = font();
    f.setBold(true);
    item->setFont(0, f);
    return item;
}

static QTreeWidgetItem *NewEntry(const QIcon &icon, const QString &text, const TTextBlockPos &pos)
{
    // Made without a parent, so the view hears nothing until the caller attaches the item;
    // AddEntries relies on this to insert a batch in one step.
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, icon);
    item->setData(0, TResultTree::PosRole, QVariant::fromValue(pos));
    return item;
}

QTreeWidgetItem *TResultTree::AddEntry(QTreeWidgetItem *file, const QString &text, const TTextBlockPos &pos)
{
    QTreeWidgetItem *item = NewEntry(FEntryIcon, text, pos);
    file->addChild(item);
    return item;
}

void TResultTree::AddEntries(QTreeWidgetItem *file, const QList<std::pair<QString, TTextBlockPos>> &entries)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const auto &[text, pos] : entries)
        items.append(NewEntry(FEntryIcon, text, pos));
    file->addChildren(items);
}

bool TResultTree::Selected(QString *file, TTextBlockPos *pos) const
{
    const QTreeWidgetItem *item = currentItem();
    // An item can stay current after its selection was cleared, so both are tested. On false the
    // output parameters are left untouched.
    if (!item || !item->isSelected())
        return false;
    if (item->parent()) {
        *file = item->parent()->text(0);
        *pos = item->data(0, PosRole).value<TTextBlockPos>();
    } else {
        *file = item->text(0);
        *pos = TTextBlockPos(TBufferCoord{1, 1}, TBufferCoord{1, 1}, 0);
    }
    return true;
}

void TResultTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    if (!index.parent().isValid()) {
        // Files: bold, white on the selection.
        QStyleOptionViewItem o = option;
        o.font.setBold(true);
        if (selected)
            o.palette.setColor(QPalette::HighlightedText, Qt::white);
        QStyledItemDelegate::paint(painter, o, index);
        return;
    }
    // Entries: the icon as usual, then the text in three parts cut at the
    // first two "|" markers, which are not drawn.
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QString text = o.text;
    o.text.clear();
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &o, w);
    painter->save();
    painter->fillRect(textRect, selected ? option.palette.color(QPalette::Highlight)
                                         : option.palette.color(QPalette::Base));
    const int a = int(text.indexOf(QLatin1Char('|')));
    // For "ab|cd|ef" a is 2 and b is 5, which gives the parts "ab", "cd" and "ef". A third marker
    // stays in the last part and is drawn.
    const int b = a < 0 ? -1 : int(text.indexOf(QLatin1Char('|'), a + 1));
    QStringList parts;
    if (a < 0)
        parts << text;
    else if (b < 0)
        parts << text.left(a) << text.mid(a + 1);
    else
        parts << text.left(a) << text.mid(a + 1, b - a - 1) << text.mid(b + 1);
    const QColor outer = selected ? QColor(Qt::yellow) : QColor(Qt::blue);
    int x = textRect.left() + 2;
    painter->setFont(o.font);
    const QFontMetrics fm(o.font);
    for (int i = 0; i < parts.size(); ++i) {
        painter->setPen(i == 1 ? QColor(Qt::red) : outer);
        // Once x has passed the right edge, the width is held at 0 rather than going negative.
        const QRect r(x, textRect.top(), std::max(0, textRect.right() - x), textRect.height());
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[i]);
        x += fm.horizontalAdvance(parts[i]);
    }
    painter->restore();
}
