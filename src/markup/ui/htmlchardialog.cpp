/*
 * Lets the user pick a named character from a table divided into groups. The group box drives the
 * list: a change of group runs FillList(), which rebuilds the rows from the table and selects the
 * first. ReloadGroups() refills the box itself and must run when the table's groups have changed.
 * Execute() places the dialog, runs it modally and returns the selected row's name both through
 * its parameter and as a signal.
 */
#include "markup/ui/htmlchardialog.h"

#include "app/ui/screenplace.h"

#include "app/core/translation.h"
#include "app/ui/messagebox.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kNameRole = Qt::UserRole;
}

// Without a table the shared one from HtmlCharTable() is used. The dialog keeps only the pointer,
// so a table passed in has to outlive it.
THtmlCharDialog::THtmlCharDialog(QWidget *parent, THtmlCharTable *table)
    : QDialog(parent), FTable(table ? table : &HtmlCharTable())
{
    setWindowTitle(tl("HTML special characters"));

    auto *groupLabel = new QLabel(tl("Group:"), this);
    cbGroups = new QComboBox(this);
    cbGroups->setEditable(false);
    cbGroups->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    groupLabel->setBuddy(cbGroups);
    connect(cbGroups, &QComboBox::currentIndexChanged, this, [this] { FillList(); });

    lvChars = new QTreeWidget(this);
    lvChars->setRootIsDecorated(false);
    lvChars->setUniformRowHeights(true);
    lvChars->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvChars->setSelectionMode(QAbstractItemView::SingleSelection);
    lvChars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvChars->setAllColumnsShowFocus(true);
    // The third column shows the character itself, which descriptions in the
    // list's 8-bit code page often cannot.
    lvChars->setHeaderLabels({tl("Description"), tl("HTML name"), tl("Character")});
    lvChars->setColumnWidth(0, 260);
    lvChars->setColumnWidth(1, 80);
    lvChars->setColumnWidth(2, 70);
    lvChars->header()->setStretchLastSection(true);
    lvChars->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(lvChars, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!SelectedName().isEmpty())
            accept();
    });
    // btnOK is created only below. This works because the list stays empty, and its current row
    // unchanged, until ReloadGroups() runs at the end of the constructor.
    connect(lvChars, &QTreeWidget::currentItemChanged, this,
            [this] { btnOK->setEnabled(lvChars->currentItem() != nullptr); });

    btnOK = new QPushButton(tl("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tl("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(groupLabel);
    top->addWidget(cbGroups, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lvChars, 1);
    layout->addLayout(buttons);

    // Room for the character column beside the two of the classic layout.
    resize(480, 340);
    // Has to come last, as it fills the list and switches btnOK.
    ReloadGroups();
}

bool THtmlCharDialog::LoadCharList(const QString &ADirectory, const QString &ADefault, const QString &ACharList)
{
    const bool ok = FTable->LoadCharList(ADirectory, ADefault, ACharList);
    // Done after a failed load too, so that the box and the list show whatever the table holds
    // now.
    ReloadGroups();
    return ok;
}

void THtmlCharDialog::ReloadGroups()
{
    {
        // Clearing and refilling the box would emit currentIndexChanged and rebuild the list on
        // the way. With the signals blocked, the list is filled once, by the explicit call after
        // this block.
        const QSignalBlocker block(cbGroups);
        cbGroups->clear();
        cbGroups->addItems(FTable->GroupNames());
        cbGroups->setCurrentIndex(cbGroups->count() > 0 ? 0 : -1);
    }
    FillList();
}

void THtmlCharDialog::FillList()
{
    lvChars->clear();
    // The box's index serves directly as the index into Groups(), so both must keep the same
    // order. An index of -1, from an empty box, or one past the end gives no group and an empty
    // list.
    const THtmlCharGroup *group = cbGroups->currentIndex() >= 0 && size_t(cbGroups->currentIndex()) < FTable->Groups().size()
                                      ? FTable->Groups()[size_t(cbGroups->currentIndex())].get()
                                      : nullptr;
    if (group) {
        QFont glyphFont = lvChars->font();
        glyphFont.setPointSizeF(glyphFont.pointSizeF() * 1.3);
        QList<QTreeWidgetItem *> rows;
        for (const THtmlChar &c : THtmlCharTable::VisibleRows(*group)) {
            auto *row = new QTreeWidgetItem;
            row->setText(0, c.Desc);
            row->setText(1, c.Name);
            row->setText(2, THtmlCharTable::CodePointText(c.Value));
            row->setFont(2, glyphFont);
            row->setTextAlignment(2, Qt::AlignCenter);
            row->setData(0, kNameRole, c.Name);
            rows.append(row);
        }
        lvChars->addTopLevelItems(rows);
    }
    // Selecting the first row makes OK usable at once; a group without visible rows leaves it
    // disabled.
    if (lvChars->topLevelItemCount() > 0)
        lvChars->setCurrentItem(lvChars->topLevelItem(0));
    btnOK->setEnabled(lvChars->currentItem() != nullptr);
}

QString THtmlCharDialog::SelectedName() const
{
    const QTreeWidgetItem *cur = lvChars->currentItem();
    return cur ? cur->data(0, kNameRole).toString() : QString();
}

// Returns true only if a name was chosen. After a cancel, or with an empty table, AHtmlStr keeps
// its old value.
bool THtmlCharDialog::Execute(const QPoint &Pos, QString &AHtmlStr)
{
    if (FTable->IsEmpty()) {
        ShowMessage(tl("No character table loaded!"), TMsgKind::mkError, QMessageBox::Ok, windowTitle(), Pos);
        return false;
    }
    // Only the number of groups is compared. After loading a table with equally many groups
    // elsewhere, call ReloadGroups() to get the new names into the box.
    if (cbGroups->count() != int(FTable->Groups().size()))
        ReloadGroups();
    // An x of 0 or less means no position was given, and the dialog is centred on the primary
    // screen.
    if (Pos.x() > 0) {
        QScreen *screen = QGuiApplication::screenAt(Pos);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        QRect r(Pos, frameGeometry().size());
        if (screen)
            r = KeepInsideArea(r, screen->availableGeometry());
        move(r.topLeft());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frameGeometry().size(),
                                 screen->availableGeometry()).topLeft());
    }
    // The group stays the one of the last call, but its rows are read afresh and the selection
    // returns to the first.
    FillList();
    lvChars->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    AHtmlStr = SelectedName();
    if (AHtmlStr.isEmpty())
        return false;
    Q_EMIT htmlCodeChosen(AHtmlStr);
    return true;
}
