// Layout, menus, tool bars and status bar of the main window.
#include "app/core/folderops.h"
#include "app/core/translation.h"
#include "app/shell/hauptform.h"
#include "app/shell/filebrowser.h"
#include "app/shell/hauptform_p.h"
#include "app/shell/tabstrip.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

// Builds the main window's fixed parts: tool strip, side panel, document area, menus, tool bars
// and status bar, together with the drawing of the last status panel and the row filter of the
// file list. The order of calls matters: CreateLayout makes the bars and buttons that
// CreateToolBars fills, and CreateMenus makes the "New" menu that the tool bar shares. The Actions
// registry has to be filled before the menus and tool bars, and m_browser has to exist before
// CreateLayout hands it to the filter. Qt parents own the widgets; the members are plain pointers
// through which other methods reach them.
void TStatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A hint gets the tool tip background and blue text. Otherwise nothing is filled and the text
    // stands on the panel's own background.
    if (m_hint) {
        p.fillRect(rect(), palette().toolTipBase());
        p.setPen(Qt::blue);
    } else {
        p.setPen(palette().windowText().color());
    }
    // Leaves 5 px free on the left and 2 px on the right: a panel 200 px wide has 193 px for its
    // text, and the text is shortened to that width.
    const QRect r = rect().adjusted(5, 0, -2, 0);
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(m_text, Qt::ElideMiddle, r.width()));
}

// Decides on one row of the source model. The proxy shows no children of a rejected row, so
// dropping a folder on the way down to the list's root would take the whole list with it.
bool TFileListFilter::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    // The cast is unchecked: the source has to be a QFileSystemModel itself, so no other proxy may
    // be put between the two.
    const auto *fs = static_cast<const QFileSystemModel *>(sourceModel());
    const QModelIndex idx = fs->index(row, 0, parent);
    const QString name = fs->fileName(idx);
    // The list's folder and those above it must stay, or the list loses its
    // root; a folder just made may not yet be known as one.
    if (folderops::IsInside(fs->rootPath(), fs->filePath(idx)))
        return true;
    // Without a Browser only the leading character counts: "~page.htm" is dropped, "page~.htm"
    // stays. With one, files and folders are both left to its Accepts.
    return Browser ? Browser->Accepts(name, fs->isDir(idx)) : !name.startsWith(QLatin1Char('~'));
}

// Works from the outside in: the tool strip on top, below it Splitter2 with the side panel on the
// left and the documents on the right. The signal handlers that depend on the browser's state are
// added separately in ConnectFileBrowser.
void THauptForm::CreateLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Tool-bar strip: file tools | active document's tools | macros | view tools
    PanelSpace = new QWidget(central);
    PanelSpace->setObjectName(QStringLiteral("PanelSpace"));
    auto *strip = new QHBoxLayout(PanelSpace);
    strip->setContentsMargins(2, 1, 2, 1);
    strip->setSpacing(2);
    pnlButtons = new QWidget(PanelSpace);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *pb = new QHBoxLayout(pnlButtons);
    pb->setContentsMargins(0, 0, 0, 0);
    // The tool bars sit in ordinary layouts, not in the main window's tool bar areas, so they
    // cannot be dragged elsewhere or docked.
    tbFiles = new QToolBar(QStringLiteral("tbFiles"), pnlButtons);
    tbFiles->setObjectName(QStringLiteral("tbFiles"));
    tbFiles->setIconSize(QSize(20, 20));
    pb->addWidget(tbFiles);
    m_docToolSlot = new QWidget(PanelSpace);
    m_docToolSlot->setObjectName(QStringLiteral("DocToolSlot"));
    auto *slotLay = new QHBoxLayout(m_docToolSlot);
    slotLay->setContentsMargins(0, 0, 0, 0);
    pnlMTool = new QWidget(PanelSpace);
    pnlMTool->setObjectName(QStringLiteral("pnlMTool"));
    pnlMTool->setFixedWidth(115);
    auto *mt = new QHBoxLayout(pnlMTool);
    mt->setContentsMargins(0, 0, 0, 0);
    btnMacros = new QToolButton(pnlMTool);
    btnMacros->setObjectName(QStringLiteral("btnMacros"));
    btnMacros->setText(tl("Text macros"));
    btnMacros->setArrowType(Qt::DownArrow);
    btnMacros->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnMacros->setAutoRaise(true);
    mt->addWidget(btnMacros);
    tbTools = new QToolBar(QStringLiteral("tbTools"), PanelSpace);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    tbTools->setIconSize(QSize(20, 20));
    strip->addWidget(pnlButtons);
    // The slot alone has a stretch factor. It takes the spare width and so keeps the macro button
    // and the view tools at the right edge, even while it is empty.
    strip->addWidget(m_docToolSlot, 1);
    strip->addWidget(pnlMTool);
    strip->addWidget(tbTools);
    // The active document's tool bar and tool pages move into the strip,
    // so it grows with them; the fixed parts keep to its top.
    PanelSpace->setMinimumHeight(31);
    // Without the alignment these parts would be stretched or centred in height as soon as a
    // document's tools make the strip taller.
    strip->setAlignment(pnlButtons, Qt::AlignTop);
    strip->setAlignment(pnlMTool, Qt::AlignTop);
    strip->setAlignment(tbTools, Qt::AlignTop);
    outer->addWidget(PanelSpace);

    Splitter2 = new QSplitter(Qt::Horizontal, central);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(2);
    // Neither side can be dragged shut; each keeps at least its minimum width.
    Splitter2->setChildrenCollapsible(false);
    outer->addWidget(Splitter2, 1);

    // Side panel with its three pages.
    pcLeft = new QTabWidget(Splitter2);
    pcLeft->setObjectName(QStringLiteral("pcLeft"));
    auto *tsProject = new QWidget(pcLeft);
    tsProject->setObjectName(QStringLiteral("tsProject"));
    auto *pl = new QVBoxLayout(tsProject);
    pl->setContentsMargins(2, 2, 2, 2);
    pl->setSpacing(2);
    m_navSplit = new QSplitter(Qt::Vertical, tsProject);
    m_navSplit->setObjectName(QStringLiteral("NavSplit"));
    auto *navTop = new QWidget(m_navSplit);
    auto *nt = new QVBoxLayout(navTop);
    nt->setContentsMargins(0, 0, 0, 0);
    nt->setSpacing(2);
    auto *projRow = new QHBoxLayout;
    cbProjects = new QComboBox(navTop);
    cbProjects->setObjectName(QStringLiteral("cbProjects"));
    cbProjects->setMaxVisibleItems(15);
    btnEditProject = new QToolButton(navTop);
    btnEditProject->setObjectName(QStringLiteral("btnEditProject"));
    // The main part of the button runs its default action and the arrow opens the menu;
    // CreateToolBars supplies both.
    btnEditProject->setPopupMode(QToolButton::MenuButtonPopup);
    projRow->addWidget(cbProjects, 1);
    projRow->addWidget(btnEditProject);
    // projRow was made without a parent; this call hands it over to the layout of navTop.
    nt->addLayout(projRow);
    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // QFileSystemModel reads nothing until a root path is set. The empty path stands for the whole
    // computer, so the tree can reach every drive.
    m_folderModel->setRootPath(QString());
    m_folderTree = new QTreeView(navTop);
    m_folderTree->setObjectName(QStringLiteral("FolderTree"));
    m_folderTree->setModel(m_folderModel);
    // Column 0 holds the name; size, type and date follow in columns 1 to 3 and are hidden in the
    // tree.
    for (int c = 1; c < m_folderModel->columnCount(); ++c)
        m_folderTree->hideColumn(c);
    m_folderTree->setHeaderHidden(true);
    // With this policy the view only emits a signal, which ConnectFileBrowser answers with the
    // menu.
    m_folderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model loads folders in the background: scroll once they are there.
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, [this] {
        if (m_folderTree->currentIndex().isValid())
            m_folderTree->scrollTo(m_folderTree->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    nt->addWidget(m_folderTree, 1);
    m_pathLabel = new QLabel(navTop);
    m_pathLabel->setObjectName(QStringLiteral("PathLabel"));
    nt->addWidget(m_pathLabel);
    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Entries that fail the model's name filters disappear instead of staying in the list greyed
    // out.
    m_fileModel->setNameFilterDisables(false);
    m_fileList = new QTreeView(m_navSplit);
    m_fileList->setObjectName(QStringLiteral("FileList"));
    m_fileProxy = new TFileListFilter(this);
    // The filter keeps a bare pointer. If m_browser is ever replaced, this has to be set again;
    // with null the filter falls back to its "~" rule.
    m_fileProxy->Browser = m_browser.get();
    m_fileProxy->setSourceModel(m_fileModel);
    m_fileList->setModel(m_fileProxy);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_navSplit->addWidget(navTop);
    m_navSplit->addWidget(m_fileList);
    // The factors go by position, 0 for the tree part and 1 for the file list, so they depend on
    // the order of the two addWidget calls above.
    m_navSplit->setStretchFactor(0, 3);
    m_navSplit->setStretchFactor(1, 2);
    pl->addWidget(m_navSplit, 1);
    CreateFileBrowserButtons(tsProject, pl);
    pcLeft->addTab(tsProject, tl("Project management"));
    auto *tsSearch = new QWidget(pcLeft);
    tsSearch->setObjectName(QStringLiteral("tsSearch"));
    auto *tsAnchors = new QWidget(pcLeft);
    tsAnchors->setObjectName(QStringLiteral("tsAnchors"));
    // The pages get their indexes in the order they are added: project 0, search 1, anchors 2.
    pcLeft->addTab(tsSearch, tl("Search in files"));
    pcLeft->addTab(tsAnchors, tl("Local anchors"));

    // Document side: fold-out pane above the documents, tab strip below.
    auto *docSide = new QWidget(Splitter2);
    auto *ds = new QVBoxLayout(docSide);
    ds->setContentsMargins(0, 0, 0, 0);
    ds->setSpacing(0);
    m_editSplit = new QSplitter(Qt::Vertical, docSide);
    m_editSplit->setObjectName(QStringLiteral("pnlSplit"));
    m_editSplit->setHandleWidth(2);
    pcTop = new QStackedWidget(m_editSplit);
    pcTop->setObjectName(QStringLiteral("pcTop"));
    auto *tsMacros = new QWidget(pcTop);
    tsMacros->setObjectName(QStringLiteral("tsMacros"));
    auto *tsResults = new QWidget(pcTop);
    tsResults->setObjectName(QStringLiteral("tsResults"));
    pcTop->addWidget(tsMacros);
    // The macro page is index 0 of pcTop and the results page index 1.
    pcTop->addWidget(tsResults);
    m_docArea = new QStackedWidget(m_editSplit);
    m_docArea->setObjectName(QStringLiteral("DocumentArea"));
    m_docArea->setFrameShape(QFrame::StyledPanel);
    m_editSplit->addWidget(pcTop);
    m_editSplit->addWidget(m_docArea);
    // Only the document area is protected. The pane above it must stay collapsible, because it
    // starts out folded away.
    m_editSplit->setCollapsible(1, false);
    // An editor's own minimum must not push the tab strip out of sight.
    m_docArea->setMinimumSize(60, 40);
    m_editSplit->setMinimumSize(60, 40);
    // Height 0 folds the upper pane shut; the splitter scales the sizes to the height it has, so
    // the documents receive all of it.
    m_editSplit->setSizes({0, 1});
    ds->addWidget(m_editSplit, 1);
    TCFiles = new TTabStrip(docSide);
    TCFiles->setObjectName(QStringLiteral("TCFiles"));
    TCFiles->setShape(QTabBar::RoundedSouth);
    // The user can drag tabs, so the index of a tab may change while its document is open.
    TCFiles->setMovable(true);
    // Tabs keep their natural width and their full text here; when they no longer fit, scroll
    // buttons appear instead of shortened names.
    TCFiles->setExpanding(false);
    TCFiles->setDocumentMode(true);
    TCFiles->setUsesScrollButtons(true);
    TCFiles->setElideMode(Qt::ElideNone);
    // Tab height 21 + 3, as the strip is laid out below the documents.
    TCFiles->setFixedHeight(24);
    ds->addWidget(TCFiles);
    Splitter2->addWidget(pcLeft);
    Splitter2->addWidget(docSide);
    // Only the document side has a stretch factor, so widening the window leaves the side panel at
    // its width.
    Splitter2->setStretchFactor(1, 1);
    // Gives 271 px to the side panel and 614 px to the documents, which the splitter scales to its
    // real width.
    Splitter2->setSizes({271, 885 - 271});
    // The signal comes when the handle is dragged, not from setSizes. Code that sets the sizes
    // itself has to call SideSplitterMoved for the dependent widths.
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] { SideSplitterMoved(); });

    setCentralWidget(central);
}

// Brings everything that depends on the side panel's width into line: the file tools above it, the
// shortened path and the name column of the list.
void THauptForm::SideSplitterMoved()
{
    // The file tool bar's panel follows the side panel, never below 210 px.
    pnlButtons->setFixedWidth(std::max(210, pcLeft->width()));
    UpdatePathLabel();
    // In a narrow panel the names matter more than the type descriptions.
    const int listWidth = m_fileList->width();
    // The widest of three values wins. With an "X" of 8 px the other columns are allowed 304 px: a
    // list of 700 px gives the name 396, one of 400 px gives it half, 200, and one of 120 px gives
    // it the minimum of 80.
    m_fileList->setColumnWidth(
        0, std::max({80, listWidth / 2, listWidth - 38 * fontMetrics().horizontalAdvance(QLatin1Char('X'))}));
    // The splitter can already move while the window is being built, before there is a document
    // manager.
    if (m_docs)
        ShowStatus();
}

// Commands from the registry are shared with the tool bars, so their enabled state and text agree
// everywhere. Entries made here directly are not in Actions; those needed later are kept in
// members or carry an object name.
void THauptForm::CreateMenus()
{
    auto A = [this](const char *n) { return Actions[n]; };
    QMenuBar *bar = menuBar();

    // The top menus are children of the window and not made by the menu bar, so they survive each
    // time MergeDocumentMenus empties the bar.
    m_menuFile = new QMenu(tl("&File"), this);
    m_menuFile->setObjectName(QStringLiteral("mnuFile"));
    m_menuNew = m_menuFile->addMenu(tl("&New"));
    m_menuNew->setObjectName(QStringLiteral("mnuNew"));
    // The "New" button of the tool bar shows this same menu, so the order here is the order there
    // too.
    for (const char *n : {"ActionNewHtml", "ActionNewCss", "ActionNewJs", "ActionNewVbs",
                          "ActionNewPerl", "ActionNewPhp", "ActionNewText"})
        m_menuNew->addAction(A(n));
    m_menuFile->addAction(A("ActionOpen"));
    m_menuFile->addAction(A("ActionClose"));
    m_menuFile->addSeparator();
    m_menuFile->addAction(A("ActionSave"));
    m_menuFile->addAction(A("ActionSaveAs"));
    m_menuFile->addAction(A("ActionSaveAll"));
    m_menuFile->addAction(A("ActionSaveHtml"));
    m_menuFile->addAction(A("ActionTemplate"));
    m_menuFile->addSeparator();
    m_menuFile->addAction(A("ActionPrint"));
    m_menuFile->addSeparator();
    m_itmRecover = m_menuFile->addAction(tl("Recover unsaved work …"));
    m_itmRecover->setObjectName(QStringLiteral("itmRecover"));
    m_itmRootDir = m_menuFile->addAction(tl("&Root directory .."));
    m_itmRootDir->setObjectName(QStringLiteral("itmRootDir"));
    m_menuFile->addSeparator();
    m_menuFile->addAction(A("ActionExit"));

    m_menuProject = new QMenu(tl("&Project"), this);
    m_menuProject->setObjectName(QStringLiteral("mnuProject"));
    for (const char *n : {"ActionProjectNew", "ActionProjectEdit", "ActionProjectLoad",
                          "ActionProjectSaveAs", "ActionProjectClose"})
        m_menuProject->addAction(A(n));
    m_menuProject->addSeparator();
    m_menuProject->addAction(A("ActionTransfer"));
    m_menuProject->addAction(A("ActionClearServer"));

    m_menuPrefs = new QMenu(tl("P&references"), this);
    m_menuPrefs->setObjectName(QStringLiteral("mnuPrefs"));
    QMenu *editor = m_menuPrefs->addMenu(tl("&Editor"));
    m_itmView = editor->addAction(tl("&View .."));
    m_itmView->setObjectName(QStringLiteral("itmView"));
    QMenu *keyboard = editor->addMenu(tl("&Keyboard .."));
    keyboard->addAction(tl("&Edit layout ..."))->setObjectName(QStringLiteral("itmEditKexboard"));
    keyboard->addAction(tl("&Default layout ..."))->setObjectName(QStringLiteral("itmResetKeyboard"));
    m_itmAutoSave = editor->addAction(tl("&Autosave .."));
    m_itmAutoSave->setObjectName(QStringLiteral("itmAutoSave"));
    m_itmAutoSave->setCheckable(true);
    QMenu *printer = m_menuPrefs->addMenu(tl("&Printer"));
    printer->addAction(A("ActionPrintSetup"));
    printer->addAction(A("ActionPrintLayout"));
    m_menuDict = m_menuPrefs->addMenu(tl("&Dictionary language"));
    m_menuDict->setObjectName(QStringLiteral("mnuDictionary"));
    // "&None" and one entry per dictionary (RebuildDictionaryMenu).
    m_dictGroup = new QActionGroup(this);
    m_dictGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QMenu *ref = m_menuPrefs->addMenu(tl("HTML &Reference"));
    ref->setObjectName(QStringLiteral("mnuReference"));
    // At most one kind is checked; none while the reference is off.
    m_refGroup = new QActionGroup(this);
    m_refGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const std::pair<const char *, const char *> kinds[] = {{"itmChmHelp", TL_NOOP("as &Windows help file ..")},
                                                           {"itmHtmlHelp", TL_NOOP("as &HTML files ..")},
                                                           {"itmWikiHelp", TL_NOOP("from Wiki ..")}};
    // The captions are stored untranslated and translated here, while the object names stay the
    // same in every language.
    for (const auto &[name, c] : kinds) {
        QAction *a = ref->addAction(tl(c));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        // The number is taken before the entry joins the group, so the three get 1, 2 and 3. These
        // are the kinds TReferenceAsk uses: 1 and 2 ask for a file, 3 for an address. Reordering
        // the table would renumber them.
        a->setData(int(m_refGroup->actions().size()) + 1);
        m_refGroup->addAction(a);
    }
    QMenu *preview = m_menuPrefs->addMenu(tl("Pre&view"));
    preview->setObjectName(QStringLiteral("mnuPreviewPrefs"));
    m_browserGroup = new QActionGroup(this);
    // This policy also lets a click uncheck the checked entry, so code reading the group has to
    // expect that none is checked.
    m_browserGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const std::pair<const char *, const char *> engines[] = {{"itmClassicBrowser", TL_NOOP("Classic browser")},
                                                             {"itmEdgeBrowser", TL_NOOP("Edge browser")}};
    for (const auto &[name, c] : engines) {
        QAction *a = preview->addAction(tl(c));
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        m_browserGroup->addAction(a);
    }
    // Checks "Classic browser" as the state to begin with.
    m_browserGroup->actions().first()->setChecked(true);
    preview->addAction(tl("External &browser .."))->setObjectName(QStringLiteral("itmBrowser"));
    QMenu *log = m_menuPrefs->addMenu(tl("File &transfer log"));
    // A plain group is fully exclusive: once one is checked, exactly one of "Active" and "Off"
    // stays so. It needs no member, as the window owns it.
    auto *logGroup = new QActionGroup(this);
    m_itmLogActive = log->addAction(tl("&Active"));
    m_itmLogActive->setObjectName(QStringLiteral("itmLogActive"));
    m_itmLogOff = log->addAction(tl("&Off"));
    m_itmLogOff->setObjectName(QStringLiteral("itmLogOff"));
    for (QAction *a : {m_itmLogActive, m_itmLogOff}) {
        a->setCheckable(true);
        logGroup->addAction(a);
    }
    m_itmLogActive->setChecked(true);
    m_menuPrefs->addSeparator();
    m_menuLanguage = m_menuPrefs->addMenu(tl("Desktop &language"));
    m_menuLanguage->setObjectName(QStringLiteral("mnuLanguage"));

    m_menuWindow = new QMenu(tl("&Window"), this);
    m_menuWindow->setObjectName(QStringLiteral("mnuWindow"));
    m_menuWindow->addAction(A("ActionPreview"));
    m_menuWindow->addAction(A("ActionExtPreview"));
    m_menuWindow->addAction(A("ActionShowMacros"));
    m_menuWindow->addAction(A("ActionShowLog"));
    m_menuWindow->addSeparator();
    m_menuWindow->addAction(A("ActionCloseall"));
    // Whatever is appended to the menu later stands below this separator, apart from the fixed
    // commands.
    m_menuWindow->addSeparator();

    m_menuInfo = new QMenu(tl("&Info"), this);
    m_menuInfo->setObjectName(QStringLiteral("mnuInfo"));
    m_menuInfo->addAction(A("ActionShowHelp"));
    m_menuInfo->addAction(A("ActionShowRef"));
    m_itmAbout = m_menuInfo->addAction(tl("About &program"));
    m_itmAbout->setObjectName(QStringLiteral("itmAbout"));

    // Shortcuts must work while the menus are not in the bar (merging).
    for (QAction *a : Actions.all())
        addAction(a);
    // Without document menus the bar gets the window's own five.
    MergeDocumentMenus({});
    CompleteMenus();
    DisableUnbuiltCommands();
    (void)bar;
}

// Rebuilds the whole bar, because the document's menus belong in the middle of the window's own.
// An empty list takes them out again. m_docMenus holds bare pointers and does not own the menus,
// so the list has to be replaced when they go away.
void THauptForm::MergeDocumentMenus(const QList<QMenu *> &menus)
{
    m_docMenus = menus;
    QMenuBar *bar = menuBar();
    // This removes only the entries from the bar. The menus themselves belong to their parents and
    // can be added again at once.
    bar->clear();
    // Group order: File, Project (1); the document's Edit, Insert,
    // Bookmarks (3-5); Preferences (8); Window (9); Info (10).
    bar->addMenu(m_menuFile);
    bar->addMenu(m_menuProject);
    for (QMenu *m : menus)
        bar->addMenu(m);
    bar->addMenu(m_menuPrefs);
    bar->addMenu(m_menuWindow);
    bar->addMenu(m_menuInfo);
}

// Reads the bar itself and not the members, so the result has the order on screen and includes the
// document's menus. Entries without a menu are left out.
QList<QMenu *> THauptForm::MenuBarMenus() const
{
    QList<QMenu *> out;
    for (QAction *a : menuBar()->actions())
        if (a->menu())
            out << a->menu();
    return out;
}

// Needs tbFiles, tbTools and btnEditProject from CreateLayout and m_menuNew from CreateMenus;
// without the latter the "New" button would have no drop-down.
void THauptForm::CreateToolBars()
{
    auto A = [this](const char *n) { return Actions[n]; };
    // New with the drop-down of the seven new-document commands.
    auto *newBtn = new QToolButton(tbFiles);
    newBtn->setObjectName(QStringLiteral("btnNew"));
    newBtn->setDefaultAction(A("ActionNewHtml"));
    newBtn->setMenu(m_menuNew);
    newBtn->setPopupMode(QToolButton::MenuButtonPopup);
    // Has to follow setDefaultAction, which copies the action's own icon to the button.
    newBtn->setIcon(QIcon::fromTheme(QStringLiteral("document-new")));
    tbFiles->addWidget(newBtn);
    auto *openBtn = new QToolButton(tbFiles);
    openBtn->setObjectName(QStringLiteral("btnOpen"));
    openBtn->setDefaultAction(A("ActionOpen"));
    // setMenu does not take ownership, so the button is made the parent. The menu is still empty
    // here.
    m_menuOpenRecent = new QMenu(openBtn);
    m_menuOpenRecent->setObjectName(QStringLiteral("mnuRecent"));
    openBtn->setMenu(m_menuOpenRecent);
    openBtn->setPopupMode(QToolButton::MenuButtonPopup);
    tbFiles->addWidget(openBtn);
    // The bar makes one button per action; enabling or disabling the action changes it and the
    // menu entry together.
    for (const char *n : {"ActionClose", "ActionSave", "ActionSaveAs", "ActionSaveAll", "ActionTemplate", "ActionPrint"})
        tbFiles->addAction(A(n));

    tbTools->addAction(A("ActionSelectDoc"));
    tbTools->addSeparator();
    tbTools->addAction(A("ActionTransfer"));
    tbTools->addAction(A("ActionShowLog"));
    tbTools->addSeparator();
    tbTools->addAction(A("ActionPreview"));
    tbTools->addAction(A("ActionExtPreview"));
    tbTools->addAction(A("ActionShowRef"));
    tbTools->addSeparator();
    tbTools->addAction(A("ActionExit"));

    // Offers the project commands next to the combo box. "ActionProjectManager" is added here but
    // not to the "Project" menu.
    auto *projMenu = new QMenu(btnEditProject);
    for (const char *n : {"ActionProjectNew", "ActionProjectEdit", "ActionProjectLoad",
                          "ActionProjectSaveAs", "ActionProjectClose", "ActionProjectManager"})
        projMenu->addAction(A(n));
    projMenu->addSeparator();
    projMenu->addAction(A("ActionTransfer"));
    btnEditProject->setMenu(projMenu);
    btnEditProject->setDefaultAction(A("ActionProjectEdit"));
    btnEditProject->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void THauptForm::CreateStatusBar()
{
    QStatusBar *sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar"));
    sb->setSizeGripEnabled(true);
    // Position and object name agree: m_panels[0] is StatusPanel0, up to 4. The list is only
    // appended to, so a second run would break the numbering.
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(sb);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::StyledPanel);
        l->setContentsMargins(4, 0, 4, 0);
        m_panels << l;
        sb->addWidget(l);
    }
    // Reserves room for a text like "123456:789", so the panels beside it do not shift as the
    // digits change. The 12 px cover the label's margins of 4 px on each side and leave 4 px over.
    m_panels[1]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000:000")) + 12);
    m_infoPanel = new TStatusPanel(sb);
    m_infoPanel->setObjectName(QStringLiteral("StatusPanel5"));
    // The last panel takes the width the five labels leave. It is not part of m_panels, and it
    // shortens its text itself when painting.
    sb->addWidget(m_infoPanel, 1);
}
