/*
 * Edits a file dialog filter such as "Pages|*.htm|All|*.*" as a table of descriptions and masks.
 * Execute splits the string into rows, runs the dialog and joins the rows again if it was
 * accepted. FLineCount is the number of filled rows, which stay packed at the top of a table of
 * fixed size. Row numbers passed between the methods start at 1, those of the table widget at 0.
 * The two edit fields show the chosen row, and their text reaches the table only through add,
 * replace or Enter.
 */
#include "search/ui/filefilterdialog.h"

#include "app/core/translation.h"
#include "app/ui/icons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Created at first use, so a hook can be set before any dialog exists.
TFileFilterDialog::THook &hook()
{
    static TFileFilterDialog::THook h;
    return h;
}
QString d(const char *text)
{
    return tld("dialogs", text);
}
} // namespace

// Applies to all dialogs of this type; an empty hook brings back the normal exec().
void TFileFilterDialog::SetHook(THook h)
{
    hook() = std::move(h);
}

TFileFilterDialog::TFileFilterDialog(QWidget *parent) : QDialog(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    // All rows exist from the start. Adding and removing moves texts between them and changes
    // FLineCount, never the row count of the table.
    FilterListe = new QTableWidget(MaxRows, 2, this);
    FilterListe->setObjectName(QStringLiteral("FilterListe"));
    FilterListe->setHorizontalHeaderLabels({d("Description"), d("Filter")});
    FilterListe->verticalHeader()->hide();
    FilterListe->verticalHeader()->setDefaultSectionSize(16);
    FilterListe->horizontalHeader()->setDefaultSectionSize(160);
    FilterListe->setSelectionBehavior(QAbstractItemView::SelectRows);
    FilterListe->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editing in the cells: text typed into a row past FLineCount would not be counted and so
    // would be lost in BuildFilter.
    FilterListe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilterListe->setMinimumSize(2 * 160 + 24, 15 * 16 + 8);
    row->addWidget(FilterListe, 1);
    auto *buttons = new QVBoxLayout;
    auto tool = [&](QToolButton *&b, const char *icon, const QString &fallback, const char *hint) {
        b = new QToolButton(this);
        QIcon i = ThemeIcon(icon);
        // Falls back to an icon made from the given sign when the theme has none.
        b->setIcon(i.isNull() ? TextIcon(fallback) : i);
        b->setToolTip(d(hint));
        buttons->addWidget(b);
    };
    tool(btnUp, "go-up", QStringLiteral("\u2191"), "Move one line up");
    tool(btnDown, "go-down", QStringLiteral("\u2193"), "Move one line down");
    tool(btnRemove, "list-remove", QStringLiteral("-"), "Remove from list");
    tool(btnAdd, "list-add", QStringLiteral("+"), "Add to list");
    tool(btnReplace, "edit-redo", QStringLiteral("="), "Replace in list");
    buttons->addStretch();
    row->addLayout(buttons);
    top->addLayout(row);
    auto *form = new QFormLayout;
    FilterNameEdit = new QLineEdit(this);
    FilterEdit = new QLineEdit(this);
    form->addRow(d("Description:"), FilterNameEdit);
    form->addRow(d("Filter:"), FilterEdit);
    top->addLayout(form);
    auto *box = new QDialogButtonBox(this);
    box->addButton(d("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(d("Cancel"), QDialogButtonBox::RejectRole);
    top->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnUp, &QToolButton::clicked, this, &TFileFilterDialog::MoveUp);
    connect(btnDown, &QToolButton::clicked, this, &TFileFilterDialog::MoveDown);
    connect(btnRemove, &QToolButton::clicked, this, &TFileFilterDialog::RemoveRow);
    connect(btnAdd, &QToolButton::clicked, this, &TFileFilterDialog::AddRow);
    connect(btnReplace, &QToolButton::clicked, this, &TFileFilterDialog::ReplaceRow);
    // r and prev count from 0 and are -1 for no cell. With 3 filled rows, a click on index 5
    // coming from index 1 goes back to SelectRow(2); the clamp turns a prev of -1 into row 1.
    connect(FilterListe, &QTableWidget::currentCellChanged, this, [this](int r, int, int prev, int) {
        const int max = std::max(FLineCount, 1);
        if (r >= max) {
            // only filled rows (or row 1 of an empty list) can be chosen
            SelectRow(std::clamp(prev + 1, 1, max));
            return;
        }
        if (r >= 0)
            ShowRow(r + 1);
    });
    // The filter has to see Enter before the dialog does, where it would press the default button.
    FilterNameEdit->installEventFilter(this);
    FilterEdit->installEventFilter(this);
}

QString TFileFilterDialog::Description(int row) const
{
    // Cells never set, or emptied by clearContents, have no item and read as empty text.
    const QTableWidgetItem *it = FilterListe->item(row - 1, 0);
    return it ? it->text() : QString();
}

QString TFileFilterDialog::FilterOf(int row) const
{
    const QTableWidgetItem *it = FilterListe->item(row - 1, 1);
    return it ? it->text() : QString();
}

int TFileFilterDialog::CurrentRow() const
{
    // Without a current cell this gives 1, also for an empty list, so callers must check
    // FLineCount themselves.
    return std::max(FilterListe->currentRow(), 0) + 1;
}

void TFileFilterDialog::SelectRow(int row)
{
    // Keeps setCurrentCell from calling the currentCellChanged handler, which itself calls
    // SelectRow. As that handler is silent, ShowRow has to be called here.
    const QSignalBlocker block(FilterListe);
    FilterListe->setCurrentCell(row - 1, 0);
    FilterListe->selectRow(row - 1);
    ShowRow(row);
}

void TFileFilterDialog::SetRow(int row, const QString &desc, const QString &filter)
{
    // The table owns its items and deletes the one replaced, so rows are moved by copying texts
    // and not item pointers.
    FilterListe->setItem(row - 1, 0, new QTableWidgetItem(desc));
    FilterListe->setItem(row - 1, 1, new QTableWidgetItem(filter));
}

void TFileFilterDialog::ShowRow(int row)
{
    FilterNameEdit->setText(Description(row));
    FilterEdit->setText(FilterOf(row));
}

void TFileFilterDialog::Fill(const QString &filter)
{
    // "Pages|*.htm|All|*.*" gives two rows. A text without any bar, such as "*.txt", is a mask
    // with no description, and "All|" gets the mask "*.*".
    FilterListe->clearContents();
    FLineCount = 0;
    QString rest = filter;
    while (!rest.isEmpty() && FLineCount < MaxRows) {
        QString desc, masks;
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        if (bar < 0) {
            masks = rest;
            rest.clear();
        } else {
            desc = rest.left(bar);
            rest.remove(0, bar + 1);
            if (rest.isEmpty()) {
                masks = QStringLiteral("*.*");
            } else {
                const qsizetype next = rest.indexOf(QLatin1Char('|'));
                masks = next < 0 ? rest : rest.left(next);
                // Removes the mask with the bar after it, so that rest begins with the next
                // description.
                rest.remove(0, next < 0 ? rest.size() : next + 1);
            }
        }
        SetRow(++FLineCount, desc, masks);
    }
}

QString TFileFilterDialog::BuildFilter() const
{
    QString out;
    for (int r = 1; r <= FLineCount; ++r) {
        const QString desc = Description(r), masks = FilterOf(r);
        out += desc;
        // "Pages" with "*.htm" becomes "Pages (*.htm)|*.htm". A description that already has a "("
        // is left alone, so the masks are not added again when the result is edited a second time.
        if (!desc.contains(QLatin1Char('(')))
            out += QStringLiteral(" (") + masks + QLatin1Char(')');
        out += QLatin1Char('|') + masks + QLatin1Char('|');
    }
    // Drops the bar after the last pair; on an empty list it does nothing.
    out.chop(1);
    return out;
}

bool TFileFilterDialog::Execute(const QString &title, QString &filter)
{
    setWindowTitle(title.isEmpty() ? d("File filter dialog") : title);
    FilterNameEdit->clear();
    FilterEdit->clear();
    Fill(filter);
    // Row 1 may be chosen even in an empty list; the edit fields are then empty.
    SelectRow(1);
    bool ok;
    // The hook gets the filled dialog, can work its methods, and its result counts as OK or
    // Cancel.
    if (hook())
        ok = hook()(*this);
    else
        ok = exec() == QDialog::Accepted;
    // After Cancel the caller's string stays as it was.
    if (ok)
        filter = BuildFilter();
    return ok;
}

void TFileFilterDialog::MoveUp()
{
    const int r = CurrentRow();
    if (r <= 1 || r > FLineCount)
        return;
    // The upper row is saved first, because the next line overwrites it. The selection then
    // follows the moved row.
    const QString d0 = Description(r - 1), f0 = FilterOf(r - 1);
    SetRow(r - 1, Description(r), FilterOf(r));
    SetRow(r, d0, f0);
    SelectRow(r - 1);
}

void TFileFilterDialog::MoveDown()
{
    const int r = CurrentRow();
    // Also covers the empty list, as CurrentRow is at least 1.
    if (r >= FLineCount)
        return;
    const QString d0 = Description(r + 1), f0 = FilterOf(r + 1);
    SetRow(r + 1, Description(r), FilterOf(r));
    SetRow(r, d0, f0);
    SelectRow(r + 1);
}

void TFileFilterDialog::RemoveRow()
{
    if (FLineCount == 0)
        return;
    const int r = CurrentRow();
    // Moves the later rows up. Removing row 2 of 4 copies 3 to 2 and 4 to 3, then blanks row 4;
    // the blanking needs the old FLineCount, so the decrement comes after it.
    for (int i = r; i < FLineCount; ++i)
        SetRow(i, Description(i + 1), FilterOf(i + 1));
    SetRow(FLineCount, QString(), QString());
    --FLineCount;
    // Only needed when the last row went; the r > 1 test keeps row 1 chosen once the list is
    // empty.
    if (r > FLineCount && r > 1)
        SelectRow(r - 1);
}

void TFileFilterDialog::AddRow()
{
    if (FLineCount >= MaxRows)
        return;
    const int r = FLineCount == 0 ? 1 : CurrentRow();
    // Inserts at the current row and runs from the bottom up, so no row is overwritten before it
    // is copied: with 3 rows and row 2 chosen, 3 goes to 4, 2 goes to 3, and the new text into 2.
    for (int i = FLineCount; i >= r; --i)
        SetRow(i + 1, Description(i), FilterOf(i));
    SetRow(r, FilterNameEdit->text(), FilterEdit->text());
    ++FLineCount;
    SelectRow(r);
}

void TFileFilterDialog::ReplaceRow()
{
    const int r = CurrentRow();
    SetRow(r, FilterNameEdit->text(), FilterEdit->text());
    // On an empty list the replaced row becomes the first filled one and must be counted.
    if (FLineCount == 0)
        FLineCount = 1;
}

void TFileFilterDialog::EnterInFilter()
{
    const int r = CurrentRow();
    // Replaces a row above the last, or any row when the table is full; otherwise appends. With 3
    // rows, Enter on row 2 changes it and on row 3 makes row 4. The new row is then chosen, so
    // typing pairs one after another keeps appending.
    if ((FLineCount > 0 && r < FLineCount) || FLineCount >= MaxRows) {
        ReplaceRow();
    } else {
        const QString desc = FilterNameEdit->text(), masks = FilterEdit->text();
        SetRow(++FLineCount, desc, masks);
        SelectRow(FLineCount);
    }
    FilterNameEdit->setFocus();
}

bool TFileFilterDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true uses up the key. Up and Down change the row from the description field only;
    // at either end of the list they go on to the base class.
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (watched == FilterNameEdit) {
            if (enter) {
                FilterEdit->setFocus();
                return true;
            }
            if (k->key() == Qt::Key_Down && CurrentRow() < FLineCount) {
                SelectRow(CurrentRow() + 1);
                return true;
            }
            if (k->key() == Qt::Key_Up && CurrentRow() > 1) {
                SelectRow(CurrentRow() - 1);
                return true;
            }
        } else if (watched == FilterEdit && enter) {
            EnterInFilter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
