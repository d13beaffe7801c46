/*
 * Lets the user pick a folder from a tree, an editable path box or a history, with an optional
 * pane listing the folder's files. Selecting in the tree writes the box, and typing an existing
 * folder moves the tree; the OK button, the free-space hint and the result all follow the box.
 * SetRoot rebuilds the tree for one of four starting places, and branches are read from disk when
 * they are opened. Sizes, position and history live in FState, which done() saves. SelectFolder
 * runs one shared dialog, created on first use.
 */
#include "app/ui/shelldirdialog.h"
#include "app/ui/screenplace.h"

#include "app/core/folderops.h"
#include "app/core/sizetext.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/ui/messagebox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace folderops;

namespace {

// Full path of a tree item. It is empty for places that are no folder, such as Computer or
// Network, and much of the code below tells the two kinds apart by that.
constexpr int kPathRole = Qt::UserRole;
// True once the children of an item have been read, so that opening it again does not add them
// twice.
constexpr int kPopulatedRole = Qt::UserRole + 1;
constexpr int kDefaultTreeWidth = 300;
constexpr int kDefaultFileWidth = 520;
constexpr int kDefaultHeight = 440;

QString dlg(const char *text) { return tld("dialogs", text); }

QString withArg(const char *text, const QString &arg)
{
    QString s = dlg(text);
    s.replace(QLatin1String("%s"), arg);
    return s;
}

// Fills the "%u" places of a translated text in order.
QString withCounts(QString text, std::initializer_list<int> values)
{
    // The search goes on behind each inserted number. "%u directories with %u files deleted!" with
    // 3 and 12 becomes "3 directories with 12 files deleted!". Values left over when the places
    // run out are dropped.
    qsizetype from = 0;
    for (int v : values) {
        const qsizetype at = text.indexOf(QLatin1String("%u"), from);
        if (at < 0)
            break;
        const QString n = QString::number(v);
        text.replace(at, 2, n);
        from = at + n.size();
    }
    return text;
}

QFileIconProvider &icons()
{
    // Made on the first call, when the application is already running, and then shared by all icon
    // lookups.
    static QFileIconProvider provider;
    return provider;
}

QIcon desktopIcon()
{
    return QIcon::fromTheme(QStringLiteral("user-desktop"), icons().icon(QFileIconProvider::Desktop));
}

QIcon documentsIcon()
{
    return QIcon::fromTheme(QStringLiteral("folder-documents"), icons().icon(QFileIconProvider::Folder));
}

// The choice box of "Delete folder": the three answers do not fit the
// standard message buttons, so it is a small dialog of its own.
TDeleteChoice askDeleteChoice(QWidget *parent, const QString &path)
{
    QDialog box(parent);
    box.setWindowTitle(dlg("Delete directory"));
    auto *icon = new QLabel(&box);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    icon->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &box).pixmap(size, size));
    auto *text = new QLabel(withArg("Delete \"%s\"", path), &box);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    // A path may contain characters that look like markup. As plain text it is shown literally.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(280);
    // The answers in a fixed order, the safe one last and focused.
    auto *definitely = new QPushButton(dlg("Definitely"), &box);
    auto *recycle = new QPushButton(dlg("To recycle bin"), &box);
    auto *cancel = new QPushButton(dlg("Cancel"), &box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {definitely, recycle, cancel}) {
        // Otherwise a button reached with Tab would become the default. This way Return still
        // means Cancel, and a deleting answer has to be clicked or pressed with Space.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    cancel->setDefault(true);
    // Closing the box or pressing Escape never reaches the handlers below, so those ways out count
    // as Cancel.
    TDeleteChoice choice = TDeleteChoice::dcCancel;
    QObject::connect(definitely, &QPushButton::clicked, &box, [&] {
        choice = TDeleteChoice::dcDefinitely;
        box.accept();
    });
    QObject::connect(recycle, &QPushButton::clicked, &box, [&] {
        choice = TDeleteChoice::dcRecycleBin;
        box.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addWidget(text, 1);
    auto *layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    cancel->setFocus();
    box.exec();
    return choice;
}

} // namespace

TShellDirDialog::TShellDirDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(dlg("Select directory"));
    setSizeGripEnabled(true);

    auto makeRootButton = [this](const char *caption, QIcon icon) {
        auto *b = new QToolButton(this);
        b->setText(dlg(caption));
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setAutoRaise(true);
        return b;
    };
    spbDesktop = makeRootButton("Desktop", desktopIcon());
    spbMyFiles = makeRootButton("Documents", documentsIcon());
    spbComputer = makeRootButton("Computer", icons().icon(QFileIconProvider::Computer));
    spbNetwork = makeRootButton("Network", icons().icon(QFileIconProvider::Network));
    auto *rootGroup = new QButtonGroup(this);
    rootGroup->setExclusive(true);
    for (QToolButton *b : {spbDesktop, spbMyFiles, spbComputer, spbNetwork})
        rootGroup->addButton(b);
    // These react to clicked and not to toggled, because SetRoot itself checks the matching button
    // through UpdateRootButtons and would be called again.
    connect(spbDesktop, &QToolButton::clicked, this, [this] { SetRoot(TShellRoot::srDesktop); });
    connect(spbMyFiles, &QToolButton::clicked, this, [this] { SetRoot(TShellRoot::srDocuments); });
    connect(spbComputer, &QToolButton::clicked, this, [this] { SetRoot(TShellRoot::srComputer); });
    connect(spbNetwork, &QToolButton::clicked, this, [this] { SetRoot(TShellRoot::srNetwork); });

    cbxFiles = new QCheckBox(dlg("Show files"), this);
    connect(cbxFiles, &QCheckBox::toggled, this, [this](bool on) {
        FState.FileView = on;
        SetFileView(on);
    });

    auto *panRoot = new QHBoxLayout;
    panRoot->setSpacing(2);
    for (QToolButton *b : {spbDesktop, spbMyFiles, spbComputer, spbNetwork})
        panRoot->addWidget(b);
    panRoot->addStretch(1);
    panRoot->addWidget(cbxFiles);

    ShellTreeView = new QTreeWidget(this);
    ShellTreeView->setHeaderHidden(true);
    ShellTreeView->setColumnCount(1);
    ShellTreeView->setUniformRowHeights(true);
    ShellTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    ShellTreeView->setMinimumWidth(160);
    // Children are read when an item is opened. Where the tree's signals are blocked this does not
    // run, so that code calls Populate itself.
    connect(ShellTreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { Populate(item); });
    connect(ShellTreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeSelectionChanged(); });

    FTreeMenu = new QMenu(this);
    QAction *actCreate = FTreeMenu->addAction(dlg("Create folder"), this, [this] { CreateNewFolder(); });
    QAction *actDelete = FTreeMenu->addAction(dlg("Delete folder"), this, [this] { DeleteFolder(); });
    FTreeMenu->addAction(dlg("Update"), this, [this] { RefreshTree(); });
    FTreeMenu->addSeparator();
    FTreeMenu->addAction(dlg("Cancel"));
    connect(ShellTreeView, &QTreeWidget::customContextMenuRequested, this, [=, this](const QPoint &pos) {
        // A click on an entry selects it first, so the commands act on the entry under the
        // pointer. On blank space the selection stays.
        if (QTreeWidgetItem *hit = ShellTreeView->itemAt(pos))
            ShellTreeView->setCurrentItem(hit);
        RefreshTree();
        const QString sel = SelectedFolder();
        actCreate->setEnabled(!sel.isEmpty());
        // A virtual place can be neither parent nor victim, and a folder without a parent, such as
        // the file system root, cannot be deleted.
        actDelete->setEnabled(!sel.isEmpty() && !ParentFolder(sel).isEmpty());
        FTreeMenu->exec(ShellTreeView->viewport()->mapToGlobal(pos));
    });

    FFilePane = new QWidget(this);
    ShellListView = new QTreeWidget(FFilePane);
    ShellListView->setRootIsDecorated(false);
    ShellListView->setUniformRowHeights(true);
    ShellListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ShellListView->setHeaderLabels({dlg("Name"), dlg("Size"), dlg("Type"), dlg("Date modified")});
    ShellListView->header()->setStretchLastSection(false);
    ShellListView->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    auto *fileLayout = new QVBoxLayout(FFilePane);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(ShellListView);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setChildrenCollapsible(false);
    FSplitter->addWidget(ShellTreeView);
    FSplitter->addWidget(FFilePane);
    // Extra width goes to the file pane, while the tree keeps its own.
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FFilePane->hide();
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { SetFileColumnWidths(); });

    auto *dirLabel = new QLabel(dlg("Directory:"), this);
    cbxSelectedDir = new QComboBox(this);
    cbxSelectedDir->setEditable(true);
    cbxSelectedDir->setInsertPolicy(QComboBox::NoInsert);
    cbxSelectedDir->setMaxVisibleItems(15);
    cbxSelectedDir->setToolTip(dlg("Directory"));
    cbxSelectedDir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbxSelectedDir->setMinimumContentsLength(20);
    cbxSelectedDir->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dirLabel->setBuddy(cbxSelectedDir);
    // textEdited comes from typing only. The setEditText calls in this class do not raise it, so
    // tree and box cannot drive each other in a circle.
    connect(cbxSelectedDir->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { DirectoryEdited(text); });
    connect(cbxSelectedDir, &QComboBox::activated, this,
            [this](int index) { GoToFolder(cbxSelectedDir->itemText(index)); });

    auto makeTool = [this](QStyle::StandardPixmap pixmap, const char *hint) {
        auto *b = new QToolButton(this);
        b->setIcon(style()->standardIcon(pixmap));
        b->setToolTip(dlg(hint));
        b->setAutoRaise(true);
        return b;
    };
    spbHome = makeTool(QStyle::SP_DirHomeIcon, "Go to default folder");
    spbUp = makeTool(QStyle::SP_FileDialogToParent, "One folder up");
    spbNew = makeTool(QStyle::SP_FileDialogNewFolder, "Create new folder");
    connect(spbHome, &QToolButton::clicked, this, [this] { GoDefault(); });
    connect(spbUp, &QToolButton::clicked, this, [this] { GoUp(); });
    connect(spbNew, &QToolButton::clicked, this, [this] { CreateNewFolder(); });

    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(dirLabel);
    dirRow->addWidget(cbxSelectedDir, 1);
    dirRow->addWidget(spbHome);
    dirRow->addWidget(spbUp);
    dirRow->addWidget(spbNew);

    laVolHint = new QLabel(this);
    // An ignored width keeps a long hint from widening the dialog.
    laVolHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btbOK = new QPushButton(dlg("OK"), this);
    btbOK->setDefault(true);
    btbCancel = new QPushButton(dlg("Cancel"), this);
    connect(btbOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btbCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(laVolHint, 1);
    bottom->addWidget(btbOK);
    bottom->addWidget(btbCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panRoot);
    layout->addWidget(FSplitter, 1);
    layout->addLayout(dirRow);
    layout->addLayout(bottom);

    // The questions and the volume list go through replaceable functions. AskFolderName and
    // AskDelete are called without a test, so a replacement must be callable; an empty ListVolumes
    // is treated as no volumes.
    AskFolderName = [this](const QString &title, QString &name) {
        bool ok = false;
        name = QInputDialog::getText(this, title, dlg("New subdirectory:"), QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    AskDelete = [this](const QString &path) { return askDeleteChoice(this, path); };
    ListVolumes = [] { return MountedVolumes(); };

    resize(kDefaultTreeWidth + 24, kDefaultHeight);
    // Must stay last: it asks ListVolumes and ends in TreeSelectionChanged, which uses the path
    // box, the OK button, the hint and the file pane.
    SetRoot(TShellRoot::srComputer);
}

TShellDirDialog::~TShellDirDialog() = default;

void TShellDirDialog::LoadFromIni(const QString &IniName, const QString &Section)
{
    FIniName = IniName;
    FIniSection = Section;
    // Makes the next Execute take its sizes, and the next show its position, from the state just
    // loaded.
    FPlaced = false;
    FState.LoadFromIni(IniName, Section);
    ShowHistory();
}

bool TShellDirDialog::Execute(const QString &ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                              const QString &HomeDir, QString &Dir)
{
    // Zip archives are never folders to this platform's tree; they are
    // listed with the other files either way.
    Q_UNUSED(ZipAsFiles);
    setWindowTitle(ATitle.isEmpty() ? dlg("Select directory") : ATitle);
    // These must be set before GoToFolder, which resolves the target with the default folder and
    // lists folders according to FHidden.
    FDefaultDir = HomeDir;
    FHidden = Hidden;
    FFileViewAllowed = FileView;

    // Runs once per loaded state. Later calls find the dialog as the user left it. The width set
    // here is for the tree alone, and SetFileView adds the pane's share if it is wanted.
    if (!FPlaced) {
        const int treeWidth = FState.DirWidth > 0 ? FState.DirWidth : kDefaultTreeWidth;
        FSplitter->setSizes({treeWidth, FState.FileWidth > 0 ? FState.FileWidth : kDefaultFileWidth});
        FFilePane->hide();
        resize(treeWidth + 2 * layout()->contentsMargins().left(),
               FState.Height > 0 ? FState.Height : kDefaultHeight);
    }
    GoToFolder(Dir);
    cbxFiles->setVisible(FileView);
    {
        // The toggled handler would store the value and switch the pane by itself. Blocked, the
        // pane is set once by the call below, which also respects the caller's FileView.
        const QSignalBlocker block(cbxFiles);
        cbxFiles->setChecked(FState.FileView);
    }
    SetFileView(FileView && FState.FileView);

    spbHome->setVisible(!FDefaultDir.isEmpty());
    spbHome->setToolTip(dlg("Default: ") + FDefaultDir);
    ShowHistory();
    UpdateOk();

    const int result = exec();
    if (result != QDialog::Accepted)
        return false;
    // Taken from the path box, so a typed folder counts even if the tree stands elsewhere. After
    // Cancel Dir keeps its value.
    Dir = TShellDirState::ResultFolder(DirectoryText());
    return true;
}

void TShellDirDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!FPlaced) {
        FPlaced = true;
        // A Top of 0 or a negative Left is taken as no stored position and centres the window.
        if (FState.Top == 0 || FState.Left < 0)
            move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), area).topLeft());
        else
            move(FState.Left, FState.Top);
    }
    // Keep the whole window on the work area.
    const QRect r = KeepInsideArea(frameGeometry(), area);
    // move() places the frame's corner, so the corner of the frame rectangle can be passed on
    // unchanged.
    if (r.topLeft() != frameGeometry().topLeft())
        move(r.topLeft());
    if (QTreeWidgetItem *cur = ShellTreeView->currentItem())
        ShellTreeView->scrollToItem(cur, QAbstractItemView::PositionAtCenter);
    ShellTreeView->setFocus();
}

void TShellDirDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    SetFileColumnWidths();
}

void TShellDirDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        RefreshTree();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TShellDirDialog::done(int result)
{
    // OK, Cancel and Escape all come through here. An OK for a folder that does not exist is
    // refused and the dialog stays open, even if accept() was not called by the button.
    if (result == QDialog::Accepted) {
        if (!OkEnabled())
            return;
        FState.AddHistory(DirectoryText());
        ShowHistory();
    }
    // Must precede the base call, which hides the window; after that the file pane would no longer
    // count as visible and its width would not be recorded.
    SaveState();
    QDialog::done(result);
}

void TShellDirDialog::SaveState()
{
    if (FFilePane->isVisible()) {
        const QList<int> sizes = FSplitter->sizes();
        FState.DirWidth = sizes.value(0);
        FState.FileWidth = sizes.value(1);
    } else {
        // With the pane hidden the splitter has no file width to give, so the last known one is
        // kept for the next time.
        FState.DirWidth = ShellTreeView->width();
        if (FState.FileWidth <= 0)
            FState.FileWidth = kDefaultFileWidth;
    }
    FState.Top = pos().y();
    FState.Left = pos().x();
    FState.Height = height();
    // Without INI names the state still lives on in memory for the next call of this dialog.
    if (FIniName.isEmpty() || FIniSection.isEmpty())
        return;
    if (!FState.SaveToIni(FIniName, FIniSection))
        ReportIniError(FState.LastError());
}

QTreeWidgetItem *TShellDirDialog::AddFolderItem(QTreeWidgetItem *parent, const QString &path, const QString &label)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, label);
    item->setData(0, kPathRole, path);
    item->setData(0, kPopulatedRole, false);
    item->setToolTip(0, path);
    const QFileInfo fi(path);
    item->setIcon(0, fi.isSymLink() ? icons().icon(fi) : icons().icon(QFileIconProvider::Folder));
    // Asks whether there are subfolders without creating items for them, so a closed folder can
    // show an arrow before it has been read.
    item->setChildIndicatorPolicy(HasSubFolders(path, FHidden) ? QTreeWidgetItem::ShowIndicator
                                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // The parent or the tree takes ownership of the item, so the returned pointer is valid until
    // that branch is cleared.
    if (parent)
        parent->addChild(item);
    else
        ShellTreeView->addTopLevelItem(item);
    return item;
}

void TShellDirDialog::Populate(QTreeWidgetItem *item)
{
    if (!item || item->data(0, kPopulatedRole).toBool())
        return;
    // Set before reading, so a folder that turns out empty is not read again on each opening.
    item->setData(0, kPopulatedRole, true);
    const QString path = item->data(0, kPathRole).toString();
    if (path.isEmpty())
        return; // virtual items get their children when they are made
    const QString base = WithTrailingDelimiter(path);
    for (const QString &name : SubFolderNames(path, FHidden))
        AddFolderItem(item, base + name, name);
    // The arrow was promised when the item was made. If the listing now yields nothing, it is
    // taken back.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Rebuilds the tree from nothing, so item pointers obtained earlier are invalid afterwards. For
// Computer and Network a rootFolder makes that folder the single top item; Desktop and Documents
// ignore it.
void TShellDirDialog::SetRoot(TShellRoot root, const QString &rootFolder)
{
    {
        // Rebuilding fires selection changes for items about to vanish.
        const QSignalBlocker block(ShellTreeView);
        ShellTreeView->clear();
        FRoot = root;
        FRootFolder = rootFolder.isEmpty() ? QString() : CleanFolder(rootFolder);
        QTreeWidgetItem *top = nullptr;
        if (root == TShellRoot::srDesktop) {
            // Like the desktop of other systems: a place above the folders,
            // holding the desktop's own folders and the usual starting points.
            FRootFolder.clear();
            top = new QTreeWidgetItem;
            top->setText(0, dlg("Desktop"));
            top->setIcon(0, desktopIcon());
            // Without a path there is nothing to read from disk, and the children are added right
            // here.
            top->setData(0, kPopulatedRole, true);
            ShellTreeView->addTopLevelItem(top);
            const QString desktop = TShellDirState::DesktopFolder();
            const QString home = CleanFolder(QDir::homePath());
            const QString documents = TShellDirState::DocumentsFolder();
            // If the desktop is the home folder itself, its folders are not repeated beside the
            // Home entry that holds them.
            if (desktop != home)
                for (const QString &name : SubFolderNames(desktop, FHidden))
                    AddFolderItem(top, WithTrailingDelimiter(desktop) + name, name);
            if (IsExistingFolder(home))
                AddFolderItem(top, home, dlg("Home"))->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
            if (documents != home)
                AddFolderItem(top, documents, dlg("Documents"))->setIcon(0, documentsIcon());
            AddFolderItem(top, QStringLiteral("/"), dlg("File system"))
                ->setIcon(0, icons().icon(QFileIconProvider::Drive));
        } else if (root == TShellRoot::srDocuments) {
            FRootFolder = TShellDirState::DocumentsFolder();
            top = AddFolderItem(nullptr, FRootFolder, dlg("Documents"));
            top->setIcon(0, documentsIcon());
        } else if (!FRootFolder.isEmpty()) {
            // Used when moving up or to the default folder asks for a tree that starts at one
            // given folder.
            top = AddFolderItem(nullptr, FRootFolder, FRootFolder);
            top->setIcon(0, icons().icon(QFileIconProvider::Drive));
        } else {
            const bool network = root == TShellRoot::srNetwork;
            top = new QTreeWidgetItem;
            top->setText(0, network ? dlg("Network") : dlg("Computer"));
            top->setIcon(0, icons().icon(network ? QFileIconProvider::Network : QFileIconProvider::Computer));
            top->setData(0, kPopulatedRole, true);
            ShellTreeView->addTopLevelItem(top);
            if (!network) {
                const QString home = CleanFolder(QDir::homePath());
                if (IsExistingFolder(home)) {
                    QTreeWidgetItem *h =
                        AddFolderItem(top, home, dlg("Home") + QStringLiteral(" (") + home + QLatin1Char(')'));
                    h->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
                }
            }
            for (const TVolume &v : WithFileSystemRoot(ListVolumes ? ListVolumes() : QList<TVolume>())) {
                // One volume list serves both places: network volumes appear under Network, the
                // others under Computer.
                if (v.Network != network)
                    continue;
                // A volume "Data" mounted at "/mnt/data" reads "Data (/mnt/data)", while the root
                // shows its name alone.
                const QString label = v.RootPath == QLatin1String("/")
                                          ? v.DisplayName
                                          : v.DisplayName + QStringLiteral(" (") + v.RootPath + QLatin1Char(')');
                QTreeWidgetItem *item = AddFolderItem(top, v.RootPath, label);
                item->setIcon(0, icons().icon(network ? QFileIconProvider::Network : QFileIconProvider::Drive));
            }
        }
        // The tree's signals are blocked, so expanding the item would not fill it. Items made
        // above as virtual places return at once.
        Populate(top);
        top->setExpanded(true);
        UpdateRootButtons();
    }
    // Runs after the block has ended and brings box, buttons, hint and file list in line with the
    // new tree in one go.
    TreeSelectionChanged();
}

void TShellDirDialog::UpdateRootButtons()
{
    spbDesktop->setChecked(FRoot == TShellRoot::srDesktop);
    spbMyFiles->setChecked(FRoot == TShellRoot::srDocuments);
    spbComputer->setChecked(FRoot == TShellRoot::srComputer);
    spbNetwork->setChecked(FRoot == TShellRoot::srNetwork);
}

QTreeWidgetItem *TShellDirDialog::FindChildFor(QTreeWidgetItem *item, const QString &folder) const
{
    QTreeWidgetItem *best = nullptr;
    int bestLength = -1;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *c = item->child(i);
        const QString p = c->data(0, kPathRole).toString();
        // The longest matching path wins. For "/home/user/src" both "/" and "/home/user" match,
        // and the second is nearer, so the walk down is shorter. No match gives null.
        if (!p.isEmpty() && IsInside(folder, p) && p.size() > bestLength) {
            best = c;
            bestLength = int(p.size());
        }
    }
    return best;
}

bool TShellDirDialog::SelectFolderInTree(const QString &folder)
{
    const QString target = CleanFolder(folder);
    QTreeWidgetItem *top = ShellTreeView->topLevelItem(0);
    if (!top || target.isEmpty())
        return false;
    QTreeWidgetItem *cur = top;
    // A virtual top has no path to compare with, so the walk starts at its best child. A real top
    // must itself contain the target.
    if (top->data(0, kPathRole).toString().isEmpty()) {
        cur = FindChildFor(top, target);
        if (!cur)
            return false;
    } else if (!IsInside(target, top->data(0, kPathRole).toString())) {
        return false;
    }
    const QStringList parts = ComponentsBelow(cur->data(0, kPathRole).toString(), target);
    // Goes down one path component at a time: from "/" to "/usr/share" the steps are "usr" and
    // "share". Each level is read before it is searched, because the user may never have opened
    // it.
    for (const QString &part : parts) {
        Populate(cur);
        const QString childPath = WithTrailingDelimiter(cur->data(0, kPathRole).toString()) + part;
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < cur->childCount() && !next; ++i)
            if (cur->child(i)->data(0, kPathRole).toString() == childPath)
                next = cur->child(i);
        if (!next) {
            // A hidden folder the listing leaves out is still shown when asked for.
            if (!IsExistingFolder(childPath))
                return false;
            next = AddFolderItem(cur, childPath, part);
        }
        cur->setExpanded(true);
        cur = next;
    }
    // Changes the current item and so, through TreeSelectionChanged, also the path box unless the
    // user is typing in it.
    ShellTreeView->setCurrentItem(cur);
    ShellTreeView->scrollToItem(cur, QAbstractItemView::PositionAtCenter);
    return true;
}

void TShellDirDialog::GoToFolder(const QString &folder)
{
    const TShellTarget t = TShellDirState::ResolveTarget(folder, FDefaultDir);
    SetRoot(t.Root);
    if (t.Folder.isEmpty())
        return;
    // The resolved root may not reach the folder. Computer is the fallback, and a second failure
    // leaves the tree there without selecting the folder.
    if (!SelectFolderInTree(t.Folder) && t.Root != TShellRoot::srComputer) {
        SetRoot(TShellRoot::srComputer);
        SelectFolderInTree(t.Folder);
    }
    if (QTreeWidgetItem *cur = ShellTreeView->currentItem())
        cur->setExpanded(true);
}

QString TShellDirDialog::SelectedFolder() const
{
    // Empty both when nothing is selected and when a virtual place is. Callers take either as no
    // folder to work on.
    const QTreeWidgetItem *cur = ShellTreeView->currentItem();
    return cur ? cur->data(0, kPathRole).toString() : QString();
}

QString TShellDirDialog::DirectoryText() const { return cbxSelectedDir->currentText(); }

void TShellDirDialog::SetDirectoryText(const QString &text)
{
    cbxSelectedDir->setEditText(text);
    // Setting the text from code does not raise textEdited, so the reaction to typing is called
    // directly.
    DirectoryEdited(text);
}

bool TShellDirDialog::OkEnabled() const { return btbOK->isEnabled(); }
QString TShellDirDialog::VolumeHint() const { return laVolHint->text(); }
// isHidden() tells the pane's own setting. isVisible() would also be false while the dialog itself
// is not on screen.
bool TShellDirDialog::FilePaneVisible() const { return !FFilePane->isHidden(); }

QStringList TShellDirDialog::FileNames() const
{
    QStringList names;
    for (int i = 0; i < ShellListView->topLevelItemCount(); ++i)
        names << ShellListView->topLevelItem(i)->text(0);
    return names;
}

void TShellDirDialog::TreeSelectionChanged()
{
    // While the user types, the text stays as typed. Otherwise a tree that follows to "/usr" would
    // wipe the slash just entered after it.
    if (!FTyping)
        cbxSelectedDir->setEditText(SelectedFolder());
    UpdateOk();
    UpdateVolumeHint();
    FillFileList();
}

void TShellDirDialog::DirectoryEdited(const QString &text)
{
    // The tree follows the box only to folders that exist: jumping elsewhere
    // while a name is half typed would fight the typing.
    FTyping = true;
    // Compared in cleaned form, so a different spelling of the folder already selected does not
    // move the tree.
    if (IsExistingFolder(text) && CleanFolder(text) != SelectedFolder()) {
        if (!SelectFolderInTree(text)) {
            const TShellTarget t = TShellDirState::ResolveTarget(text, FDefaultDir);
            // FTyping is still set, so the selection changes during this rebuild leave the typed
            // text alone.
            SetRoot(t.Root);
            SelectFolderInTree(t.Folder);
        }
    }
    FTyping = false;
    UpdateOk();
    UpdateVolumeHint();
}

void TShellDirDialog::UpdateOk() { btbOK->setEnabled(IsExistingFolder(DirectoryText())); }

void TShellDirDialog::UpdateVolumeHint() { laVolHint->setText(FreeSpaceText(DirectoryText())); }

void TShellDirDialog::ShowHistory()
{
    const QString text = cbxSelectedDir->currentText();
    // Refilling the list must not look like a choice from it. The saved text returns at the end
    // because clearing also empties the line.
    const QSignalBlocker block(cbxSelectedDir);
    cbxSelectedDir->clear();
    cbxSelectedDir->addItems(FState.DirList());
    cbxSelectedDir->setEditText(text);
    // Without entries the box is a plain edit field.
    cbxSelectedDir->setStyleSheet(FState.DirList().isEmpty()
                                      ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                                       "QComboBox::down-arrow { image: none; }")
                                      : QString());
}

void TShellDirDialog::GoUp()
{
    const TShellMove m = TShellDirState::UpFrom(FRoot, FRootFolder, SelectedFolder());
    // The root goes first, since rebuilding the tree would lose a selection made before it.
    if (m.ChangeRoot)
        SetRoot(m.Root, m.RootFolder);
    if (!m.Select.isEmpty())
        SelectFolderInTree(m.Select);
    if (QTreeWidgetItem *cur = ShellTreeView->currentItem())
        ShellTreeView->scrollToItem(cur, QAbstractItemView::PositionAtCenter);
    ShellTreeView->setFocus();
}

void TShellDirDialog::GoDefault()
{
    if (!IsExistingFolder(FDefaultDir)) {
        ShowError(withArg("Directory not found:\r\n%s!", FDefaultDir));
        // A default folder that has vanished is also taken out of the history, so it is not
        // offered there again.
        FState.RemoveHistory(FDefaultDir);
        ShowHistory();
        return;
    }
    const TShellMove m = TShellDirState::GoDefault(FRoot, FDefaultDir);
    SetRoot(m.Root, m.RootFolder);
    SelectFolderInTree(m.Select);
    ShellTreeView->setFocus();
}

void TShellDirDialog::CreateNewFolder()
{
    const QString current = SelectedFolder();
    if (current.isEmpty())
        return;
    QString name;
    if (!AskFolderName(current, name) || name.trimmed().isEmpty())
        return;
    const TCreateResult r = CreateSubFolder(current, name);
    if (!r.Ok) {
        ShowError(withArg("Could not create directory:\r\n%s!",
                          r.Path.isEmpty() ? WithTrailingDelimiter(current) + name : r.Path));
        return;
    }
    // Rereads the parent so that the new folder can get an item. If the parent is closed, its
    // children are read during the selection that follows.
    RefreshAt(ShellTreeView->currentItem());
    if (!SelectFolderInTree(r.Path)) {
        SetRoot(TShellRoot::srComputer);
        SelectFolderInTree(r.Path);
    }
}

void TShellDirDialog::DeleteFolder()
{
    // Kept as a copy, because the steps below move the selection away from this folder before it
    // is deleted.
    const QString path = SelectedFolder();
    if (path.isEmpty() || ParentFolder(path).isEmpty())
        return;
    const TDeleteChoice choice = AskDelete(path);
    if (choice == TDeleteChoice::dcCancel)
        return;
    // Leaving first keeps the tree and the file list from standing on a folder that is about to
    // disappear.
    GoUp();
    if (SelectedFolder() == path) {
        // Nothing above it in this tree: leave for the whole computer.
        SetRoot(TShellRoot::srComputer);
        SelectFolderInTree(ParentFolder(path));
    }
    if (choice == TDeleteChoice::dcRecycleBin) {
        if (MoveToTrash(path))
            ShowInfo(withArg("%s moved to Recycle Bin!", path));
        else
            ShowError(withArg("Error deleting directory:\r\n%s!", path));
    } else {
        // One failure is enough to report an error, even if other files and folders are already
        // gone. The counts are shown after complete success.
        TDeleteCounts counts;
        DeleteFolderTree(path, counts);
        if (counts.Failures == 0)
            ShowInfo(withCounts(dlg("%u directories with %u files deleted!"), {counts.Folders, counts.Files}));
        else
            ShowError(withArg("Error deleting directory:\r\n%s!", path));
    }
    // The selection is now on a folder above, and rereading it drops the item of the deleted one.
    RefreshTree();
}

void TShellDirDialog::RefreshTree() { RefreshAt(ShellTreeView->currentItem()); }

void TShellDirDialog::RefreshAt(QTreeWidgetItem *item)
{
    // A virtual place has nothing on disk to reread. Its children stay, and just the file list is
    // renewed.
    if (!item || item->data(0, kPathRole).toString().isEmpty()) {
        FillFileList();
        return;
    }
    const bool expanded = item->isExpanded();
    // Removing the children must not trigger selection handling halfway. It also silences the
    // expansion signal, hence the direct call of Populate further down.
    const QSignalBlocker block(ShellTreeView);
    // takeChildren hands the items over to the caller, so they have to be deleted here; each takes
    // its own branch with it.
    qDeleteAll(item->takeChildren());
    item->setData(0, kPopulatedRole, false);
    const QString path = item->data(0, kPathRole).toString();
    item->setChildIndicatorPolicy(HasSubFolders(path, FHidden) ? QTreeWidgetItem::ShowIndicator
                                                                : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (expanded) {
        Populate(item);
        item->setExpanded(true);
    }
    FillFileList();
}

void TShellDirDialog::SetFileView(bool show)
{
    // The caller's permission outranks the wish, so a stored check mark cannot open the pane where
    // Execute was told not to offer it.
    show = show && FFileViewAllowed;
    const int handle = FSplitter->handleWidth();
    if (show && FFilePane->isHidden()) {
        // Before the dialog is shown the tree's width is not yet the one the user will see, so the
        // stored or default width is used then.
        const int treeWidth = ShellTreeView->width() > 0 && isVisible() ? ShellTreeView->width()
                              : FState.DirWidth > 0                     ? FState.DirWidth
                                                                        : kDefaultTreeWidth;
        const int fileWidth = FState.FileWidth > 0 ? FState.FileWidth : kDefaultFileWidth;
        FFilePane->show();
        // The window grows by the pane and the splitter handle, so the tree keeps its width.
        // Hiding takes the same two amounts off again.
        resize(width() + fileWidth + handle, height());
        FSplitter->setSizes({treeWidth, fileWidth});
    } else if (!show && !FFilePane->isHidden()) {
        // Read before hiding, while the splitter still reports the pane's real width; showing it
        // again restores that width.
        const QList<int> sizes = FSplitter->sizes();
        FState.DirWidth = sizes.value(0);
        FState.FileWidth = sizes.value(1);
        FFilePane->hide();
        resize(width() - sizes.value(1) - handle, height());
    }
    // A path in the box survives while a virtual place is selected. In the other cases the box
    // takes the tree's folder.
    if (!SelectedFolder().isEmpty() || DirectoryText().isEmpty())
        cbxSelectedDir->setEditText(SelectedFolder());
    UpdateVolumeHint();
    UpdateOk();
    FillFileList();
    SetFileColumnWidths();
}

void TShellDirDialog::FillFileList()
{
    // Cleared before the checks, so no rows of an earlier folder remain when the pane is hidden or
    // no folder is selected.
    ShellListView->clear();
    if (FFilePane->isHidden())
        return;
    const QString folder = SelectedFolder();
    if (folder.isEmpty())
        return;
    static QMimeDatabase mime;
    const QLocale locale;
    QList<QTreeWidgetItem *> rows;
    for (const QFileInfo &fi : FolderFiles(folder, FHidden)) {
        auto *row = new QTreeWidgetItem;
        row->setText(0, fi.fileName());
        row->setIcon(0, icons().icon(fi));
        row->setText(1, SizeText(fi.size(), 1024));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The type is judged by the file name alone, so files are not opened and a large folder
        // lists faster.
        row->setText(2, mime.mimeTypeForFile(fi, QMimeDatabase::MatchExtension).comment());
        row->setText(3, locale.toString(fi.lastModified(), QLocale::ShortFormat));
        rows.append(row);
    }
    ShellListView->addTopLevelItems(rows);
}

void TShellDirDialog::SetFileColumnWidths()
{
    if (!FFilePane || FFilePane->isHidden())
        return;
    const int x = qMax(1, ShellListView->fontMetrics().horizontalAdvance(QLatin1Char('X')));
    // The name column takes what the others leave, but never so little
    // that names are cut to a few letters (a narrow pane scrolls instead).
    const int first = qMax(22 * x, ShellListView->width() - 48 * x);
    // With an X of 8 px, a 700 px pane gives the name 316 px. A 520 px pane would leave 136, so
    // the minimum of 176 applies and the columns, 528 px in all, scroll. The other three take 44
    // of the 48 widths set aside.
    ShellListView->setColumnWidth(0, first);
    ShellListView->setColumnWidth(1, 12 * x);
    ShellListView->setColumnWidth(2, 15 * x);
    ShellListView->setColumnWidth(3, 17 * x);
}

namespace {
QString gIniName;
QString gIniSection;
// Becomes null when the dialog is destroyed, so FolderDialog then creates a new one instead of
// returning a dead pointer.
QPointer<TShellDirDialog> gDialog;
} // namespace

void InitFolderDialog(const QString &IniName, const QString &Section)
{
    // Kept for a dialog created later. One that already exists reloads its state at once.
    gIniName = IniName;
    gIniSection = Section;
    if (gDialog)
        gDialog->LoadFromIni(IniName, Section);
}

TShellDirDialog *FolderDialog()
{
    if (!gDialog) {
        gDialog = new TShellDirDialog;
        // The dialog has no parent to delete it, so it is tied to the end of the program, while
        // the application object still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, gDialog.data(), &QObject::deleteLater);
        gDialog->LoadFromIni(gIniName, gIniSection);
    }
    return gDialog;
}

bool SelectFolder(const QString &ATitle, bool Hidden, bool FileView, const QString &HomeDir, QString &Dir)
{
    // The fixed true is the zip argument, which Execute does not use.
    return FolderDialog()->Execute(ATitle, Hidden, FileView, true, HomeDir, Dir);
}
