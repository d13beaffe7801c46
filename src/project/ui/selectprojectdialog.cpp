/*
 * Lets the user pick a listed project, or leave the dialog to create or open another one. Execute
 * fills the tree in list order, then runs the dialog or the hook. Every item carries its list
 * index, and selecting, sorting and answering go by that index instead of the row, so a new sort
 * order does not change which project is meant. Buttons and double clicks end the dialog through
 * done with an mr code, which Execute turns into its return value and AIndex. The sort choice and
 * the hook are shared by all instances.
 */
#include "project/ui/selectprojectdialog.h"

#include "app/core/translation.h"
#include "project/core/projectorder.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so a hook can be set even while other globals are
// still being initialised.
TSelectProjectDialog::THook &hook()
{
    static TSelectProjectDialog::THook h;
    return h;
}

// The choice lasts until the program ends.
bool gAlphabetical = true;

constexpr int kIndexRole = Qt::UserRole;

} // namespace

TSelectProjectDialog::TSelectProjectDialog(QWidget *parent) : QDialog(parent)
{
    // No close or other window buttons: the choice is made with the buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *caption = new QLabel(tld("dialogs", "Current projects:"), this);
    lvProjects = new QTreeWidget(this);
    lvProjects->setColumnCount(1);
    lvProjects->setHeaderHidden(true);
    lvProjects->setRootIsDecorated(false);
    lvProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProjects->setSelectionMode(QAbstractItemView::SingleSelection);
    lvProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProjects->setMinimumSize(260, 240);
    QFont bold = lvProjects->font();
    bold.setBold(true);
    lvProjects->setFont(bold);
    lvProjects->setSortingEnabled(false);
    caption->setBuddy(lvProjects);
    connect(lvProjects, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        // Execute reads the choice from the selection after the dialog has ended, so the clicked
        // entry must be the selected one first.
        SelectIndex(item->data(0, kIndexRole).toInt());
        done(mrOpen);
    });
    // btnOpen is created further down; this cannot run before that, because the tree stays empty
    // until Execute.
    connect(lvProjects, &QTreeWidget::itemSelectionChanged, this,
            [this] { btnOpen->setEnabled(SelectedIndex() >= 0); });

    btnAlpha = new QPushButton(tld("dialogs", "Alphabetical"), this);
    btnUnsorted = new QPushButton(tld("dialogs", "Unsorted"), this);
    // A focused auto-default button would take over the Enter key, which is to stay with Open.
    for (QPushButton *b : {btnAlpha, btnUnsorted}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
    }
    connect(btnAlpha, &QPushButton::clicked, this, [this] { SetAlphabetical(true); });
    connect(btnUnsorted, &QPushButton::clicked, this, [this] { SetAlphabetical(false); });

    auto *project = new QLabel(tld("dialogs", "Project:"), this);
    QFont labelFont = project->font();
    labelFont.setBold(true);
    project->setFont(labelFont);
    btnNew = new QPushButton(tld("dialogs", "New"), this);
    btnNew->setToolTip(tld("dialogs", "Create new project"));
    btnOther = new QPushButton(tld("dialogs", "Other"), this);
    btnOther->setToolTip(tld("dialogs", "Open other project"));
    btnOpen = new QPushButton(tld("dialogs", "Open"), this);
    btnOpen->setToolTip(tld("dialogs", "Open selected project"));
    btnOpen->setDefault(true);
    btnCancel = new QPushButton(tld("dialogs", "Cancel"), this);
    for (QPushButton *b : {btnNew, btnOther, btnCancel})
        b->setAutoDefault(false);
    connect(btnNew, &QPushButton::clicked, this, [this] { done(mrNew); });
    connect(btnOther, &QPushButton::clicked, this, [this] { done(mrOther); });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        if (SelectedIndex() >= 0)
            done(mrOpen);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto *left = new QVBoxLayout;
    left->addWidget(caption);
    left->addWidget(lvProjects, 1);
    auto *right = new QVBoxLayout;
    right->addSpacing(caption->sizeHint().height());
    right->addWidget(btnAlpha);
    right->addWidget(btnUnsorted);
    right->addStretch(1);
    right->addWidget(project);
    right->addWidget(btnNew);
    right->addWidget(btnOther);
    right->addWidget(btnOpen);
    right->addSpacing(8);
    right->addWidget(btnCancel);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
}

TSelectProjectDialog::~TSelectProjectDialog() = default;

void TSelectProjectDialog::SetHook(THook h) { hook() = std::move(h); }

bool TSelectProjectDialog::Alphabetical() { return gAlphabetical; }

// Also runs when the button already checked is clicked: the click unchecks it, and setChecked puts
// the pair right again. setChecked emits no clicked signal, so this does not call itself.
void TSelectProjectDialog::SetAlphabetical(bool on)
{
    gAlphabetical = on;
    btnAlpha->setChecked(on);
    btnUnsorted->setChecked(!on);
    // Read before the items are taken out, since that loses the selection.
    const int selected = SelectedIndex();
    QStringList names;
    QList<QTreeWidgetItem *> items;
    while (lvProjects->topLevelItemCount() > 0)
        items.append(lvProjects->takeTopLevelItem(0));
    // Back to list order first, so that position i holds list index i, as the returned order
    // expects. With "beta", "Alpha" and the order 1, 0, items.at(1) puts Alpha on top.
    std::sort(items.begin(), items.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return a->data(0, kIndexRole).toInt() < b->data(0, kIndexRole).toInt();
    });
    for (QTreeWidgetItem *item : items)
        names.append(item->text(0));
    for (int i : ProjectDisplayOrder(names, on))
        lvProjects->addTopLevelItem(items.at(i));
    SelectIndex(selected);
}

QList<int> TSelectProjectDialog::ShownOrder() const
{
    QList<int> order;
    for (int i = 0; i < lvProjects->topLevelItemCount(); ++i)
        order.append(lvProjects->topLevelItem(i)->data(0, kIndexRole).toInt());
    return order;
}

// An index that is not in the list, such as -1, leaves nothing selected.
void TSelectProjectDialog::SelectIndex(int AIndex)
{
    lvProjects->clearSelection();
    for (int i = 0; i < lvProjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvProjects->topLevelItem(i);
        if (item->data(0, kIndexRole).toInt() == AIndex) {
            lvProjects->setCurrentItem(item);
            item->setSelected(true);
            lvProjects->scrollToItem(item);
            return;
        }
    }
}

int TSelectProjectDialog::SelectedIndex() const
{
    const QList<QTreeWidgetItem *> selected = lvProjects->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(0, kIndexRole).toInt();
}

int TSelectProjectDialog::Execute(const QString &Title, const QStringList &Projects, int &AIndex)
{
    setWindowTitle(Title);
    lvProjects->clear();
    for (int i = 0; i < Projects.size(); ++i) {
        auto *item = new QTreeWidgetItem(QStringList{Projects.at(i)});
        item->setData(0, kIndexRole, i);
        lvProjects->addTopLevelItem(item);
    }
    SetAlphabetical(gAlphabetical);
    SelectIndex(AIndex);
    // Set directly because the selection signal comes only on a change: with an empty list it may
    // not come, and Open would stay enabled.
    btnOpen->setEnabled(SelectedIndex() >= 0);
    lvProjects->setFocus();

    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // A hook that returns result() without pressing a button thus reports a cancel, not the answer
    // of an earlier run.
    setResult(mrCancel);
    int result;
    if (hook()) {
        result = hook()(*this);
    } else {
        show();
        raise();
        activateWindow();
        result = exec();
    }
    if (result == mrOpen) {
        // Without a selection AIndex keeps the caller's value.
        const int chosen = SelectedIndex();
        if (chosen >= 0)
            AIndex = chosen;
    } else if (result != mrNew && result != mrOther) {
        // Escape still works without a close button and ends with QDialog's own 0, which becomes
        // mrCancel (2) here.
        result = mrCancel;
    }
    return result;
}
