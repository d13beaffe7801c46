/*
 * Lets the user remove, edit and reorder the entries of a string list and reports how the result
 * maps to the original. Execute fills the list widget and tags each item with its starting index;
 * the tag travels with the item through moves and edits, and Order reads the tags back in display
 * order. The commands work on the selected rows, and SelectRows restores a selection and the
 * button states after them. The caller's list, order and index change only when the dialog is
 * accepted.
 */
#include "app/ui/edithistlistdialog.h"

#include "app/ui/dialogbuttons.h"
#include "app/core/translation.h"
#include "app/ui/messagebox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One hook for all dialogs of this class. When set, Execute calls it instead of exec() and takes
// its result as accepted or not.
TEditHistListDialog::THook &hook()
{
    static TEditHistListDialog::THook h;
    return h;
}

// Holds the index the entry had in the caller's list when Execute started, not its present row.
constexpr int kOriginRole = Qt::UserRole;

} // namespace

TEditHistListDialog::TEditHistListDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tld("dialogs", "Edit list entries"));

    laDescription = new QLabel(this);
    lbEntries = new QListWidget(this);
    lbEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbEntries->setMinimumSize(280, 220);
    laDescription->setBuddy(lbEntries);
    connect(lbEntries, &QListWidget::itemSelectionChanged, this, &TEditHistListDialog::UpdateButtons);
    // A double click edits only where the Edit button is offered.
    connect(lbEntries, &QListWidget::itemDoubleClicked, this, [this] {
        if (btnEdit->isVisible())
            EditSelected();
    });

    btnRemove = new QPushButton(tld("dialogs", "Remove"), this);
    btnEdit = new QPushButton(tld("dialogs", "Edit"), this);
    btnUp = new QPushButton(tld("dialogs", "Move item up"), this);
    btnDown = new QPushButton(tld("dialogs", "Move item down"), this);
    // Without this, Qt would make a focused command button the default, and Enter would press it
    // instead of OK.
    for (QPushButton *b : {btnRemove, btnEdit, btnUp, btnDown})
        b->setAutoDefault(false);
    connect(btnRemove, &QPushButton::clicked, this, &TEditHistListDialog::RemoveSelected);
    connect(btnEdit, &QPushButton::clicked, this, &TEditHistListDialog::EditSelected);
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    // The list's keys do what the buttons do, while those are offered.
    lbEntries->installEventFilter(this);

    auto *buttons = OkCancelButtons(this);

    auto *commands = new QVBoxLayout;
    commands->addWidget(btnRemove);
    commands->addWidget(btnEdit);
    commands->addSpacing(12);
    commands->addWidget(btnUp);
    commands->addWidget(btnDown);
    commands->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(lbEntries, 1);
    middle->addLayout(commands);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laDescription);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    // Returns false on Cancel and leaves text as it was; on OK text holds the answer.
    AskEntryText = [this](QString &text) {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, windowTitle(), laDescription->text(),
                                                     QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok;
    };
}

TEditHistListDialog::~TEditHistListDialog() = default;

void TEditHistListDialog::SetHook(THook h) { hook() = std::move(h); }

QStringList TEditHistListDialog::Items() const
{
    QStringList items;
    for (int i = 0; i < lbEntries->count(); ++i)
        items.append(lbEntries->item(i)->text());
    return items;
}

// Entry k is the starting index of the item now in row k. Entries A, B, C with B removed and C
// moved up give {2, 0}.
QList<int> TEditHistListDialog::Order() const
{
    QList<int> order;
    for (int i = 0; i < lbEntries->count(); ++i)
        order.append(lbEntries->item(i)->data(kOriginRole).toInt());
    return order;
}

namespace {
QList<int> selectedRows(const QListWidget *list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.append(i);
    return rows;
}
} // namespace

// Rows that do not exist are skipped. The first valid one also becomes the current item, which
// EditSelected prefers; NoUpdate keeps that step from touching the selection.
void TEditHistListDialog::SelectRows(const QList<int> &rows)
{
    lbEntries->clearSelection();
    bool first = true;
    for (int row : rows) {
        QListWidgetItem *item = lbEntries->item(row);
        if (!item)
            continue;
        if (first)
            lbEntries->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        item->setSelected(true);
        first = false;
    }
    if (!rows.isEmpty())
        if (QListWidgetItem *item = lbEntries->item(rows.first()))
            lbEntries->scrollToItem(item);
    // Needed even though selection changes call it too: on a list with nothing selected, empty
    // rows change nothing and no signal comes.
    UpdateButtons();
}

bool TEditHistListDialog::RemoveSelected()
{
    const QList<int> rows = selectedRows(lbEntries);
    if (rows.isEmpty())
        return false;
    // Compared with the starting index, so the protected entry is recognised wherever it has been
    // moved. If it is among the selected rows, none of them is removed.
    if (FOptions.ProtectedIndex >= 0) {
        for (int row : rows) {
            if (lbEntries->item(row)->data(kOriginRole).toInt() == FOptions.ProtectedIndex) {
                ShowMessage(FOptions.ProtectedMessage.isEmpty()
                                ? tld("dialogs", "This entry is in use and cannot be removed.")
                                : FOptions.ProtectedMessage,
                            TMsgKind::mkWarning);
                return false;
            }
        }
    }
    // From the bottom up, so that the remaining row numbers stay valid. takeItem hands the item
    // over, hence the delete. Removing rows 1 and 3 of 5 leaves 3 entries, and min(1, 2) selects
    // row 1.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        delete lbEntries->takeItem(*it);
    // Keep a selection near the removed entries so the next command needs no click.
    if (lbEntries->count() > 0)
        SelectRows({qMin(rows.first(), int(lbEntries->count()) - 1)});
    // Covers the list that has become empty, for which SelectRows was not called.
    UpdateButtons();
    return true;
}

// Edits one entry even when several are selected: the current item if it is selected, otherwise
// the first selected row. Returns false when the prompt is cancelled or the text is empty or
// unchanged.
bool TEditHistListDialog::EditSelected()
{
    QListWidgetItem *item = lbEntries->currentItem();
    if (!item || !item->isSelected()) {
        const QList<int> rows = selectedRows(lbEntries);
        if (rows.isEmpty())
            return false;
        item = lbEntries->item(rows.first());
    }
    QString text = item->text();
    if (!AskEntryText || !AskEntryText(text) || text.isEmpty() || text == item->text())
        return false;
    item->setText(text);
    return true;
}

bool TEditHistListDialog::MoveSelected(int delta)
{
    QList<int> rows = selectedRows(lbEntries);
    if (rows.isEmpty() || (delta != -1 && delta != 1))
        return false;
    // The block moves as a whole; at either end nothing moves.
    if ((delta < 0 && rows.first() == 0) || (delta > 0 && rows.last() == lbEntries->count() - 1))
        return false;
    // Moving down starts with the lowest row, or an item would be moved onto a row still to be
    // handled. Rows 1 and 2 with delta 1: row 2 goes to 3, then 1 to 2. In ascending order the
    // second step would pick up the item just moved.
    if (delta > 0)
        std::reverse(rows.begin(), rows.end());
    QList<int> moved;
    for (int row : rows) {
        QListWidgetItem *item = lbEntries->takeItem(row);
        lbEntries->insertItem(row + delta, item);
        moved.append(row + delta);
    }
    // The reversed pass collected 3, 2; SelectRows takes its first element as the current row and
    // scrolls to it, so the topmost should lead.
    std::sort(moved.begin(), moved.end());
    SelectRows(moved);
    return true;
}

// The up and down conditions mirror the end checks in MoveSelected, so a button is on only when
// the block can move.
void TEditHistListDialog::UpdateButtons()
{
    const QList<int> rows = selectedRows(lbEntries);
    btnRemove->setEnabled(!rows.isEmpty());
    btnEdit->setEnabled(!rows.isEmpty());
    btnUp->setEnabled(!rows.isEmpty() && rows.first() > 0);
    btnDown->setEnabled(!rows.isEmpty() && rows.last() < lbEntries->count() - 1);
}

bool TEditHistListDialog::Execute(const QString &ATitle, const QString &ADescription, QStringList &AItems,
                                  QList<int> &AOrder, int &AIndex, const TEditHistListOptions &AOptions)
{
    FOptions = AOptions;
    setWindowTitle(ATitle.isEmpty() ? tld("dialogs", "Edit list entries") : ATitle);
    laDescription->setText(ADescription);
    btnRemove->setVisible(AOptions.ShowRemove);
    btnEdit->setVisible(AOptions.ShowEdit);
    lbEntries->clear();
    for (int i = 0; i < AItems.size(); ++i) {
        auto *item = new QListWidgetItem(AItems.at(i));
        item->setData(kOriginRole, i);
        lbEntries->addItem(item);
    }
    // An index outside the list, such as -1, starts with no selection.
    SelectRows(AIndex >= 0 && AIndex < AItems.size() ? QList<int>{AIndex} : QList<int>{});
    lbEntries->setFocus();

    bool ok;
    if (hook())
        ok = hook()(*this);
    else
        ok = exec() == QDialog::Accepted;
    if (ok) {
        const QList<int> order = Order();
        AItems = Items();
        AOrder = order;
        const int before = AIndex;
        // Follows the entry to its new row. With order {2, 0}, index 0 becomes 1, and index 1,
        // whose entry was removed, becomes -1.
        AIndex = before < 0 ? -1 : int(order.indexOf(before));
    }
    lbEntries->clear();
    return ok;
}

// Delete, Ctrl+Up and Ctrl+Down click the matching button, with exactly these modifiers.
bool TEditHistListDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbEntries && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QPushButton *target = nullptr;
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
            target = btnRemove;
        else if (key->key() == Qt::Key_Up && key->modifiers() == Qt::ControlModifier)
            target = btnUp;
        else if (key->key() == Qt::Key_Down && key->modifiers() == Qt::ControlModifier)
            target = btnDown;
        if (target) {
            if (target->isVisible() && target->isEnabled())
                target->click();
            // Also taken when the button is hidden or disabled, so that the list does not act on
            // the key in its own way, for instance by moving the current row.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
