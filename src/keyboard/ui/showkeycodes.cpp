/*
 * Builds the modal table of a layout's keys. The constructor sets up the empty tree, Fill turns
 * each entry that has a key into a row, and Show fills and then runs the dialog. Key texts are
 * made in Fill, so SetKind has to come before it. The catalogue is kept as a plain pointer and
 * read on each Fill, so it must outlive the dialog.
 */
#include "keyboard/ui/showkeycodes.h"

#include "app/core/translation.h"
#include "keyboard/ui/keytext.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Rows compare their texts without regard to case.
class TKeyRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // A row outside a tree has no sort column; it then compares by the first one.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};
} // namespace

TShowKeyCodes::TShowKeyCodes(const TTesselCommands *catalogue, QWidget *parent)
    : QDialog(parent), FCatalogue(catalogue)
{
    setObjectName(QStringLiteral("ShowKeyCodes"));
    setWindowTitle(tld("dialogs", "Keyboard layout - Overview"));
    lvKeys = new QTreeWidget(this);
    lvKeys->setObjectName(QStringLiteral("lvKeys"));
    lvKeys->setColumnCount(3);
    lvKeys->setHeaderLabels({tld("dialogs", "Key code"), tld("dialogs", "Category"), tld("dialogs", "Function")});
    lvKeys->setRootIsDecorated(false);
    lvKeys->setUniformRowHeights(true);
    lvKeys->setAllColumnsShowFocus(true);
    lvKeys->setMinimumSize(560, 420);
    lvKeys->header()->resizeSection(0, 150);
    lvKeys->header()->resizeSection(1, 110);
    lvKeys->header()->setSectionsClickable(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvKeys, 1);
    layout->addWidget(buttons);
}

void TShowKeyCodes::Fill(const TKeyStrokeList &keys)
{
    // Sorting stays off while rows are added, or the tree would place each new row in order at
    // once.
    lvKeys->setSortingEnabled(false);
    lvKeys->clear();
    for (const TKeyStroke &e : keys) {
        if (!e.HasKey())
            continue;
        const QString category = FCatalogue->CategoryOf(e.Command);
        new TKeyRow(lvKeys, {KeyText(e, FKind), category.isEmpty() ? QString() : CategoryCaption(category),
                             FCatalogue->CommandName(e.Command)});
    }
    lvKeys->setSortingEnabled(true);
    // Brings the order back to the key column, whichever header was clicked before this fill.
    lvKeys->sortByColumn(0, Qt::AscendingOrder);
}

void TShowKeyCodes::Show(const TKeyStrokeList &keys)
{
    Fill(keys);
    exec();
}
