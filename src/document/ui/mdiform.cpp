/*
 * Implements a document window: an editor control, the commands and menus that act on it, and the
 * state that ties the text to a file. Commands are QActions registered by name through AddAction,
 * so the tool bar and context menu can pick up ones that are added after construction. LoadText,
 * ReLoadText and SaveText keep Status, TimeStamp, TextName and Encoding in step; these decide
 * whether a save asks for a name and whether a file changed on disk is reported. The owner
 * supplies save names, folders, window switching and the status display. FormActivate moves the
 * tool strip into an external panel and FormDeactivate takes it back, so the two calls belong
 * together.
 */
#include "document/ui/mdiform.h"

#include "document/core/recovery.h"

#include "app/core/translation.h"
#include "app/ui/icons.h"
#include "app/ui/messagebox.h"
#include "app/ui/shelldirdialog.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTabBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

// An unmodified text counts as saved and nothing is written, unless unchangedText is set. The
// result is true only when the caller may treat the text as safely stored; a cancelled name
// question or a failed write gives false.
bool TDocumentOwner::SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm)
{
    Q_UNUSED(closeText);
    Q_UNUSED(noConfirm);
    if (!unchangedText && !child->TextBuffer->Modified())
        return true;
    // New and read-only documents, and those marked tsChange, need a name first. Cancelling turns
    // tsChange back into tsOld, so the next save goes to the existing file without a question.
    if (child->Status != tsOld) {
        const QString name = AskSaveAsName(child);
        if (name.isEmpty()) {
            if (child->Status == tsChange)
                child->Status = tsOld;
            return false;
        }
        // Status is left alone here and becomes tsOld only when SaveText succeeds. After a failed
        // write the next attempt therefore asks for a name again.
        child->TextName = name;
        child->TextPath = QFileInfo(name).absolutePath() + QLatin1Char('/');
        child->setWindowTitle(name);
    }
    return child->SaveText();
}

namespace {
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

TMDIForm::TMDIForm(TDocumentOwner *owner, TFileTypes fileType, QWidget *extPanel, QWidget *parent)
    : QWidget(parent), FileType(fileType), FOwner(owner), ExternalPanel(extPanel)
{
    // A window created without an owner makes one of its own, so the rest of the class can use
    // FOwner without testing for null.
    if (!FOwner) {
        FDefaultOwner = std::make_unique<TDocumentOwner>();
        FOwner = FDefaultOwner.get();
    }
    FHighlighter = THighlighter::Create(fileType);
    // The layout has to come first: CreateActions connects to TextBuffer and fills tbMain, and
    // both are made there.
    CreateLayout();
    CreateActions();
    TextBuffer->SetHighlighter(FHighlighter.get());
    DocId = FOwner->GetId();
    SetTextLangId(0);
    connect(TextBuffer, &TEditorControl::StatusChange, this, &TMDIForm::TextBufferStatusChange);
    connect(TextBuffer, &TEditorControl::GutterClick, this, &TMDIForm::TextBufferGutterClick);
    // The mark holds row and column positions, which no longer fit once the text changes, so any
    // edit drops it.
    connect(TextBuffer->Sci(), &QsciScintilla::textChanged, this, [this] { FTagMark = TTagMark{}; });
    connect(TextBuffer, &TEditorControl::KeyDown, this, [this](QKeyEvent *e) {
        // Only the bare keys switch windows; F6 or F7 with a modifier is left to other handlers.
        if (e->modifiers() != Qt::NoModifier)
            return;
        if (e->key() == Qt::Key_F6) {
            FOwner->PreviousMDI(DocId);
            e->accept();
        } else if (e->key() == Qt::Key_F7) {
            FOwner->NextMDI(DocId);
            e->accept();
        }
    });
}

// The guard is tested instead of LokPanel because the strip's window may have been destroyed
// earlier and taken the panel along. A panel that is a child of this window needs no delete here,
// since Qt destroys children with their parent.
TMDIForm::~TMDIForm()
{
    // While active the tool panel lives in the main window's strip; it
    // must go with its window, not stay behind there.
    if (FLokGuard && FLokGuard->parentWidget() != this)
        delete FLokGuard.data();
    // The editor must let go of the highlighter before it is destroyed.
    if (TextBuffer)
        TextBuffer->SetHighlighter(nullptr);
}

void TMDIForm::CreateLayout()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    LokPanel = new QWidget(this);
    FLokGuard = LokPanel;
    auto *lokLay = new QVBoxLayout(LokPanel);
    lokLay->setContentsMargins(0, 0, 0, 0);
    lokLay->setSpacing(0);
    tbMain = new QToolBar(LokPanel);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setIconSize(QSize(16, 16));
    tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lokLay->addWidget(tbMain);
    pcTools = new QTabWidget(LokPanel);
    const char *pages[] = {TL_NOOP("Global"), TL_NOOP("Fonts"),  TL_NOOP("Lists"),
                           TL_NOOP("Tables"), TL_NOOP("Frames"), TL_NOOP("Forms"),
                           TL_NOOP("Attributes"), TL_NOOP("Styles"), TL_NOOP("Other")};
    // The object name is built from the untranslated word, for example "tbFonts", while the tab
    // shows the translation. Code can so find a page's tool bar in any language.
    for (const char *p : pages) {
        auto *page = new QWidget(pcTools);
        auto *pl = new QHBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        auto *tb = new QToolBar(page);
        tb->setObjectName(QStringLiteral("tb") + QString::fromLatin1(p));
        pl->addWidget(tb, 1);
        if (QByteArrayView(p) == "Other") {
            cbDynToolbar = new QCheckBox(tl("dynamic Toolbars"), page);
            // The page's commands and the check box share the strip; the
            // box may be cut rather than widen the main window.
            cbDynToolbar->setMinimumWidth(1);
            pl->addWidget(cbDynToolbar);
            connect(cbDynToolbar, &QCheckBox::toggled, this, [this](bool on) { FOwner->SetDynTB(on); });
        }
        pcTools->addTab(page, tl(p));
    }
    lokLay->addWidget(pcTools);
    // "dynamic Toolbars": the page under the mouse comes up by itself.
    pcTools->tabBar()->setMouseTracking(true);
    // Without mouse tracking Qt reports moves only while a button is held down, and eventFilter
    // would not see the pointer passing over the tabs.
    pcTools->tabBar()->installEventFilter(this);
    // With an external panel the strip stays hidden and outside this layout until FormActivate
    // moves it over. Otherwise it sits above the editor for good.
    if (ExternalPanel)
        LokPanel->hide();
    else
        lay->addWidget(LokPanel);
    TextBuffer = new TEditorControl(this);
    lay->addWidget(TextBuffer, 1);
    setFocusProxy(TextBuffer);
}

namespace {
// The document tool bar, in its order; names of commands other parts add
// are listed too and take their place once they exist.
// Each with its picture: a theme icon, or else a few characters.
struct TToolBarItem {
    const char *Action;
    const char *Theme;
    const char *Text;
};
constexpr TToolBarItem kToolBarItems[] = {
    {"ActionUndo", "edit-undo", ""},
    {"ActionRedo", "edit-redo", ""},
    {"ActionCut", "edit-cut", ""},
    {"ActionCopy", "edit-copy", ""},
    {"ActionPaste", "edit-paste", ""},
    {"ActionFind", "edit-find", ""},
    {"ActionReplace", "edit-find-replace", ""},
    {"ActionFindPrev", "go-up", ""},
    {"ActionFindNext", "go-down", ""},
    {"ActionMatch", "", "{ }"},
    {"ActionMisspell", "tools-check-spelling", ""},
    {"ActionColumn", "view-dual", ""},
    {"ActionUpperCase", "", "AB"},
    {"ActionLowerCase", "", "ab"},
    {"ActionEditTag", "", "<>"},
    {"ActionImageMap", "insert-image", ""},
    {"ActionColor", "color-select", ""},
    {"ActionHtmlCode", "", "&;"},
    {"ActionPreviousWin", "go-previous", ""},
    {"ActionNextWin", "go-next", ""},
};

const TToolBarItem *ToolBarItem(const QString &name)
{
    for (const TToolBarItem &item : kToolBarItems)
        if (name == QLatin1String(item.Action))
            return &item;
    return nullptr;
}
} // namespace

// Registers a command under a name that FindAction, the tool bar table and the context menu use to
// reach it. The tag is the command number that UpdateActionKeys looks up in the key table. The
// shortcut context limits a key to this window and its children, so several open documents can
// carry the same shortcuts without becoming ambiguous.
QAction *TMDIForm::AddAction(const QString &name, const QString &caption, const QString &hint, int tag,
                             const QString &category)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setProperty("tag", tag);
    a->setProperty("category", category);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    // Must be in the list before the refill below, because FillToolBar looks commands up through
    // FindAction.
    FActions << a;
    if (tbMain && ToolBarItem(name))
        FillToolBar();
    return a;
}

void TMDIForm::FillToolBar()
{
    // Search, spelling and markup add their commands after the window is
    // built; the bar keeps one order however late a command arrives.
    tbMain->clear();
    for (const TToolBarItem &item : kToolBarItems) {
        QAction *a = FindAction(QLatin1String(item.Action));
        if (!a)
            continue;
        // The bar is refilled whenever a listed command arrives, so an icon that is already set is
        // kept and not looked up again.
        if (a->icon().isNull()) {
            QIcon icon = ThemeIcon(item.Theme);
            // The theme icon is preferred, then the short text, then "?". ActionUndo, for example,
            // has no text of its own and shows "?" on a desktop whose theme lacks "edit-undo".
            a->setIcon(icon.isNull() ? TextIcon(QString::fromLatin1(*item.Text ? item.Text : "?")) : icon);
        }
        tbMain->addAction(a);
    }
}

void TMDIForm::CreateActions()
{
    const QString acts = QStringLiteral("Actions");
    ActionUndo = AddAction(QStringLiteral("ActionUndo"), tl("&Undo"), tl("Undo last action"), 2014, acts);
    ActionRedo = AddAction(QStringLiteral("ActionRedo"), tl("&Redo"), tl("Redo last action"), 2022, acts);
    // The keys every editor on the desktop undoes and redoes with; Ctrl+Y
    // stays the editor's "Delete line".
    ActionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    ActionCut = AddAction(QStringLiteral("ActionCut"), tl("Cu&t"), tl("Cut selection"), 0, acts);
    ActionCopy = AddAction(QStringLiteral("ActionCopy"), tl("&Copy"), tl("Copy selection"), 0, acts);
    ActionPaste = AddAction(QStringLiteral("ActionPaste"), tl("&Insert"), tl("Insert from clipboard"), 0, acts);
    ActionMatch = AddAction(QStringLiteral("ActionMatch"), tl("&Search bracket"), tl("Search for matching bracket"), 2017, acts);
    ActionMatch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ActionColumn = AddAction(QStringLiteral("ActionColumn"), tl("Colu&mn mode"), tl("Select columns"), 2018, acts);
    ActionColumn->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C)});
    ActionUpperCase = AddAction(QStringLiteral("ActionUpperCase"), tl("&Uppercase"), tl("Selection to upper case"), 2020, acts);
    ActionUpperCase->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    ActionLowerCase = AddAction(QStringLiteral("ActionLowerCase"), tl("&Lowercase"), tl("Selection to lower case"), 2021, acts);
    ActionLowerCase->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    ActionToUtf8 = AddAction(QStringLiteral("ActionToUtf8"), tl("UTF-&8"), tl("Change to Utf-8 encoding"), 2033, acts);
    ActionToUtf16LE = AddAction(QStringLiteral("ActionToUtf16LE"), tl("UTF-16 (&LE)"), tl("Change to Utf-16 (LE) encoding"), 2034, acts);
    ActionToUtf16BE = AddAction(QStringLiteral("ActionToUtf16BE"), tl("UTF-16 (&BE)"), tl("Change to Utf-16 (BE) encoding"), 2035, acts);
    ActionToAnsi = AddAction(QStringLiteral("ActionToAnsi"), tl("&ANSI Latin 1"), tl("Change to Ansi encoding"), 2036, acts);
    ActionSetBookmark = AddAction(QStringLiteral("ActionSetBookmark"), tl("Set &bookmark"), tl("New bookmark at current line"), 2037, acts);
    ActionSetBookmark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionClearBookmarks = AddAction(QStringLiteral("ActionClearBookmarks"), tl("&Delete all"), tl("Delete all bookmarks"), 2038, acts);
    ActionClearBookmarks->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    const QString global = QStringLiteral("Global");
    ActionPreviousWin = AddAction(QStringLiteral("ActionPreviousWin"), tl("&Previous document"), tl("Previous document"), 4419, global);
    ActionNextWin = AddAction(QStringLiteral("ActionNextWin"), tl("&Next document"), tl("Next document"), 4420, global);
    // Context-menu items with keys of their own; added to the window so the
    // keys work while the menu is closed.
    ActionSelectWord = new QAction(tl("&Select word"), this);
    ActionSelectWord->setObjectName(QStringLiteral("pmiSelectWord"));
    ActionSelectWord->setToolTip(tl("Select word at cursor"));
    ActionSelectWord->setStatusTip(ActionSelectWord->toolTip());
    ActionSelectWord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    ActionSelectWord->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ActionSelectWord);
    ActionSelectPath = new QAction(tl("Select file &path"), this);
    ActionSelectPath->setObjectName(QStringLiteral("pmiEdSetPathI"));

    connect(ActionUndo, &QAction::triggered, this, [this] { TextBuffer->Undo(); });
    connect(ActionRedo, &QAction::triggered, this, [this] { TextBuffer->Redo(); });
    // Cutting and copying fill the clipboard, and the update lets Paste become available right
    // away.
    connect(ActionCut, &QAction::triggered, this, [this] { TextBuffer->CutToClipboard(); UpdateControls(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { TextBuffer->CopyToClipboard(); UpdateControls(); });
    connect(ActionPaste, &QAction::triggered, this, [this] { TextBuffer->PasteFromClipboard(); });
    connect(ActionMatch, &QAction::triggered, this, [this] { TextBuffer->FindMatchingBracket(); });
    connect(ActionColumn, &QAction::triggered, this, [this] { TextBuffer->SetSelectionMode(smColumn); });
    connect(ActionUpperCase, &QAction::triggered, this, [this] { TextBuffer->UpperCase(); });
    connect(ActionLowerCase, &QAction::triggered, this, [this] { TextBuffer->LowerCase(); });
    FEncodingGroup = new QActionGroup(this);
    const std::pair<QAction *, TSynEncoding> enc[] = {
        {ActionToUtf8, seUTF8}, {ActionToUtf16LE, seUTF16LE}, {ActionToUtf16BE, seUTF16BE}, {ActionToAnsi, seAnsi}};
    for (const auto &[a, e] : enc) {
        a->setCheckable(true);
        // An action group is exclusive by default, so checking one encoding clears the one checked
        // before.
        FEncodingGroup->addAction(a);
        const TSynEncoding target = e;
        // Connected to triggered, which setChecked() does not emit. ChangeEncoding calls
        // UpdateControls, which checks the matching action; with toggled that would lead back into
        // ChangeEncoding.
        connect(a, &QAction::triggered, this, [this, target] { ChangeEncoding(target); });
    }
    connect(ActionSetBookmark, &QAction::triggered, this, [this] {
        TextBuffer->SetBookmark(FirstFreeBookmark(), TextBuffer->CaretXY());
    });
    connect(ActionClearBookmarks, &QAction::triggered, this, [this] {
        for (int n = 0; n < 10; ++n)
            TextBuffer->ClearBookmark(n);
    });
    connect(ActionPreviousWin, &QAction::triggered, this, [this] { FOwner->PreviousMDI(DocId); });
    connect(ActionNextWin, &QAction::triggered, this, [this] { FOwner->NextMDI(DocId); });
    connect(ActionSelectWord, &QAction::triggered, this, [this] { TextBuffer->ExecuteCommand(ecSelectWord); });
    connect(ActionSelectPath, &QAction::triggered, this, [this] { FOwner->ShowFolder(TextPath); });

    FillToolBar();

    MenuEdit = new QMenu(tl("&Edit"), this);
    MenuEdit->addActions({ActionUndo, ActionRedo});
    MenuEdit->addSeparator();
    MenuEdit->addActions({ActionCut, ActionCopy, ActionPaste});
    MenuEdit->addSeparator();
    MenuEdit->addActions({ActionMatch, ActionColumn, ActionUpperCase, ActionLowerCase});
    MenuInsert = new QMenu(tl("&Insert"), this);
    MenuBookmarks = new QMenu(tl("&Bookmarks"), this);
    MenuBookmarks->setObjectName(QStringLiteral("MenuBookmarks"));
    QMenu *gotoMenu = MenuBookmarks->addMenu(tl("&Goto"));
    gotoMenu->setObjectName(QStringLiteral("itmGoto"));
    MenuBookmarks->addSeparator();
    QMenu *setMenu = MenuBookmarks->addMenu(tl("&Set"));
    setMenu->setObjectName(QStringLiteral("itmSet"));
    MenuBookmarks->addAction(ActionClearBookmarks);
    MenuEdit->setObjectName(QStringLiteral("MenuEdit"));
    MenuInsert->setObjectName(QStringLiteral("MenuInsert"));

    // Has to run before the bookmark loop below, which adds its items to pmiGotoBookmark, a menu
    // created in this call.
    CreateEditorMenu();

    // The number of a bookmark item is the last character of its caption,
    // so translated captions keep working as long as they end in the digit.
    auto digitOf = [](const QAction *a) {
        // "Bookmark &3" gives 3. A caption that does not end in a digit gives 0, so such an item
        // acts on bookmark 0.
        const QString c = a->text();
        return (!c.isEmpty() && c.back().isDigit()) ? c.back().digitValue() : 0;
    };
    for (int n = 0; n < 10; ++n) {
        const QString cap = tl("Bookmark &%s").replace(QLatin1String("%s"), QString::number(n));
        QAction *g = gotoMenu->addAction(cap);
        g->setObjectName(QStringLiteral("itmGoto%1").arg(n));
        QAction *s = setMenu->addAction(cap);
        s->setObjectName(QStringLiteral("itmSet%1").arg(n));
        // The same ten captions appear in three menus. The number is read from the caption when
        // the item is triggered, not captured from the loop.
        QAction *p = pmiGotoBookmark->addAction(cap);
        p->setObjectName(QStringLiteral("pmiGoto%1").arg(n));
        connect(g, &QAction::triggered, this, [this, g, digitOf] { JumpToBookmark(digitOf(g)); });
        connect(p, &QAction::triggered, this, [this, p, digitOf] { JumpToBookmark(digitOf(p)); });
        connect(s, &QAction::triggered, this, [this, s, digitOf] { NewBookmark(digitOf(s)); });
    }
    TextBuffer->setContextMenuPolicy(Qt::CustomContextMenu);
    TextBuffer->Sci()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TextBuffer->Sci(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Brings Paste, the encoding and the language check marks up to date before the menu
        // opens. The popup itself then emits aboutToShow, which runs PrepareEditorMenu.
        UpdateControls();
        pmEditor->popup(TextBuffer->Sci()->mapToGlobal(pos));
    });
    // Every press in the text remembers the tag it fell into.
    TextBuffer->Sci()->viewport()->installEventFilter(this);
}

void TMDIForm::CreateEditorMenu()
{
    pmEditor = new QMenu(this);
    pmEditor->setObjectName(QStringLiteral("pmEditor"));
    auto separator = [this](const char *name) {
        QAction *sep = pmEditor->addSeparator();
        sep->setObjectName(QString::fromLatin1(name));
        return sep;
    };
    // An item standing for another part's command; its caption until that
    // command exists.
    auto proxy = [this](const char *itemName, const char *actionName, const QString &caption) {
        // The item is created disabled and remembers just the name of its command.
        // PrepareEditorMenu enables it once the command is registered, and the command is looked
        // up again on each trigger, so the order in which items and commands are created does not
        // matter.
        QAction *item = pmEditor->addAction(caption);
        item->setObjectName(QString::fromLatin1(itemName));
        item->setEnabled(false);
        const QString target = QString::fromLatin1(actionName);
        FProxyItems << qMakePair(item, target);
        connect(item, &QAction::triggered, this, [this, target] {
            if (QAction *a = FindAction(target))
                a->trigger();
        });
        return item;
    };

    // Spelling (HTML and text only; the spell checker prepares them).
    const bool spelling = FileType == ftHtml || FileType == ftText;
    QAction *addDict = proxy("pmiAddToDictionary", "ActionAddDict", tl("&Add word to dictionary"));
    addDict->setVisible(false);
    pmiSuggestions = pmEditor->addMenu(tl("&Suggested corrections"));
    pmiSuggestions->setObjectName(QStringLiteral("pmiSuggestions"));
    // EditorMenuItem searches the menu's actions, and a submenu appears there as its menuAction.
    // The name is therefore set on that action as well as on the menu.
    pmiSuggestions->menuAction()->setObjectName(QStringLiteral("pmiSuggestions"));
    pmiSuggestions->menuAction()->setVisible(false);
    QAction *misspell = proxy("pmiMisspelling", "ActionMisspell", tl("Find next &misspelling"));
    if (spelling) {
        // Other types have no language, so they get no language menu at all.
        pmiSelectLanguage = pmEditor->addMenu(tl("Select &language"));
        pmiSelectLanguage->setObjectName(QStringLiteral("pmiSelectLanguage"));
        pmiSelectLanguage->menuAction()->setObjectName(QStringLiteral("pmiSelectLanguage"));
    }
    QAction *n7 = separator("N7");
    if (spelling) {
        FLanguageGroup = new QActionGroup(this);
        // "None" comes first with id 0, the value SetTextLangId also uses for documents without a
        // language. The owner's dictionary languages follow.
        QList<QPair<QString, int>> langs{{tl("None"), 0}};
        langs += FOwner->DictLangList();
        for (const auto &[caption, id] : std::as_const(langs)) {
            QAction *item = pmiSelectLanguage->addAction(caption);
            item->setCheckable(true);
            item->setData(id);
            if (id == 0)
                item->setObjectName(QStringLiteral("pmiNoSpellcheck"));
            FLanguageGroup->addAction(item);
            const int langId = id;
            // The language is set before the signal goes out, so a receiver that asks this window
            // already sees the new one. The status display comes last for the same reason.
            connect(item, &QAction::triggered, this, [this, langId] {
                SetTextLangId(langId);
                emit LanguageSelected(langId);
                FOwner->ShowStatus(false);
            });
        }
    } else {
        // The item was created for every file type to keep the menu's order, and is hidden here
        // together with the separator that would follow an empty section.
        misspell->setVisible(false);
        n7->setVisible(false);
    }

    proxy("pmiEditTag", "ActionEditTag", tl("Edit &tag"));
    proxy("pmiImageMap", "ActionImageMap", tl("&Image map"));
    proxy("pmiFilesize", "ActionFileSize", tl("File &size"));
    proxy("pmiEdColor", "ActionColor", tl("&Color"));
    pmEditor->addAction(ActionSelectWord);
    proxy("pmiDecode", "ActionDecode", tl("&Decode text"));
    separator("N12");
    pmiInsertCode = pmEditor->addMenu(tl("Insert &code"));
    pmiInsertCode->setObjectName(QStringLiteral("pmiInsertCode"));
    pmiInsertCode->menuAction()->setObjectName(QStringLiteral("pmiInsertCode"));
    proxy("pmiSymbols", "ActionHtmlCode", tl("S&ymbols .."));
    separator("N5");
    // These two items are the tool bar's own actions, whose object names are needed by FindAction.
    // A second name has to go somewhere else, and EditorMenuItem checks this property for it.
    auto named = [this](QAction *a, const char *itemName) {
        // The item is the command itself; its item name is kept as a property.
        a->setProperty("menuItem", QString::fromLatin1(itemName));
        pmEditor->addAction(a);
    };
    named(ActionUpperCase, "pmiUpper");
    named(ActionLowerCase, "pmiLower");
    proxy("pmiToIso", "ActionWordToIso", tl("&HTML entity to character"));
    pmiEncoding = pmEditor->addMenu(tl("Change &encoding"));
    pmiEncoding->setObjectName(QStringLiteral("pmiEncoding"));
    pmiEncoding->menuAction()->setObjectName(QStringLiteral("pmiEncoding"));
    pmiEncoding->setToolTip(tl("Change text encoding"));
    pmiEncoding->menuAction()->setStatusTip(tl("Change text encoding"));
    pmiEncoding->addActions({ActionToUtf8, ActionToUtf16LE, ActionToUtf16BE, ActionToAnsi});
    separator("N11");
    named(ActionSetBookmark, "pmiSetBookmark");
    pmiGotoBookmark = pmEditor->addMenu(tl("&Goto"));
    pmiGotoBookmark->setObjectName(QStringLiteral("pmiGotoBookmark"));
    pmiGotoBookmark->menuAction()->setObjectName(QStringLiteral("pmiGotoBookmark"));
    separator("N17");
    pmEditor->addAction(ActionSelectPath);

    connect(pmEditor, &QMenu::aboutToShow, this, &TMDIForm::PrepareEditorMenu);
}

// A linear search that returns the first match, or nullptr while no command has that name. The
// tool bar and the proxy items rely on the nullptr to recognise commands that have not been added
// yet.
QAction *TMDIForm::FindAction(const QString &name) const
{
    for (QAction *a : FActions)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QAction *TMDIForm::EditorMenuItem(const QString &itemName) const
{
    if (!pmEditor)
        return nullptr;
    for (QAction *a : pmEditor->actions())
        if (a->objectName() == itemName || a->property("menuItem").toString() == itemName)
            return a;
    return nullptr;
}

void TMDIForm::PrepareEditorMenu()
{
    // Items of commands that exist take the command's caption and hint.
    for (const auto &[item, target] : std::as_const(FProxyItems)) {
        QAction *a = FindAction(target);
        if (a) {
            // These two items keep the caption they have instead of taking over the command's.
            if (item->objectName() != QLatin1String("pmiSymbols")
                && item->objectName() != QLatin1String("pmiAddToDictionary"))
                item->setText(a->text());
            item->setStatusTip(a->statusTip());
            item->setToolTip(a->toolTip());
        }
        const QString name = item->objectName();
        // Normally it is enough that the command exists. The spelling items also follow the
        // command's own enabled state, and the tag items depend on the last tag mark: a press in
        // an image tag enables both "Edit tag" and "Image map", while one in a link enables only
        // the first.
        bool enabled = a != nullptr;
        if (name == QLatin1String("pmiEditTag"))
            enabled = enabled && FTagMark.TagType != ttNone;
        else if (name == QLatin1String("pmiImageMap"))
            enabled = enabled && FTagMark.TagType == ttImg;
        else if (a && (name == QLatin1String("pmiMisspelling") || name == QLatin1String("pmiAddToDictionary")))
            enabled = a->isEnabled();
        item->setEnabled(enabled);
    }
    // The spelling items never show outside HTML and text documents.
    if (FileType != ftHtml && FileType != ftText) {
        // Not every name has an item for these types: the language menu was not created for them,
        // so the lookup returns nullptr and is skipped.
        for (const char *n : {"pmiAddToDictionary", "pmiMisspelling", "pmiSelectLanguage", "N7"})
            if (QAction *a = EditorMenuItem(QString::fromLatin1(n)))
                a->setVisible(false);
        pmiSuggestions->menuAction()->setVisible(false);
        // Leaves before the signal, so the spelling code is not asked to prepare a menu for a type
        // without spelling.
        return;
    }
    // Sent after the items have their default state and before the menu is drawn, so a receiver
    // can still change captions, visibility and enabled states.
    emit EditorMenuPopup();
}

// ---------------------------------------------------------------- set-up

void TMDIForm::SetProperties(const THighlighter *source, const TEditorTypeProps &props, const TGutterSettings &gutter)
{
    // Attributes are taken over only between highlighters of one file type, because they are
    // addressed by class index and another type numbers its classes differently.
    if (source && FHighlighter && source->FileType() == FHighlighter->FileType())
        FHighlighter->Assign(*source);
    // Kept beside the editor's own switch, since InitNewText applies it again after it has filled
    // the text.
    HlEnabled = props.Highlight;
    TextBuffer->SetHighlightEnabled(props.Highlight);
    TextBuffer->SetOptions(props.Options);
    TextBuffer->SetTabWidth(props.TabWidth);
    TextBuffer->SetRightEdge(props.RightEdge);
    TextBuffer->SetBackgroundColor(props.BgColor);
    TextBuffer->SetGutter(gutter);
}

void UpdateActionKeys(const QList<QAction *> &actions, const TEditorKeyStrokes &keys)
{
    for (QAction *a : actions) {
        const int tag = a->property("tag").toInt();
        // Tags up to and including ecUserFirst, such as the 0 of Cut and Copy, have no entry to
        // follow here; those actions keep their shortcuts.
        if (tag <= ecUserFirst)
            continue;
        const TEditorKeyStroke *k = FindCommand(keys, tag);
        // A command the table does not mention keeps the shortcut it was created with.
        if (!k)
            continue;
        QList<QKeySequence> shortcuts;
        // If the table gives one key to two commands, it belongs to the one FindKeyStroke returns.
        // The other gets no key from the table, because Qt would report the shared shortcut as
        // ambiguous and trigger neither.
        if (!IsNoKey(k->Key) && FindKeyStroke(keys, k->Key) == k)
            shortcuts << QKeySequence(k->Key);
        const QList<QKeySequence> old = a->shortcuts();
        // Extra shortcuts survive only while the main key stays the same and the table has not
        // given them away. The column command has F4 and Shift+Ctrl+C: if the table says F4, the
        // second stays unless another command uses it; if the table says another key, both old
        // ones go.
        if (!shortcuts.isEmpty() && !old.isEmpty() && old.first() == shortcuts.first())
            for (qsizetype i = 1; i < old.size(); ++i)
                if (!old[i].isEmpty() && !FindKeyStroke(keys, old[i][0]))
                    shortcuts << old[i];
        if (shortcuts != old)
            a->setShortcuts(shortcuts);
    }
}

void TMDIForm::SetKeyStrokes(const TEditorKeyStrokes &keys)
{
    UpdateActionKeys(FActions, keys);
    // "Select word" is the editor's own command: its item shows the key the
    // table gives it, and keeps none the table gave to another command.
    const TEditorKeyStroke *word = FindCommand(keys, ecSelectWord);
    const bool wordKey = word && !IsNoKey(word->Key) && FindKeyStroke(keys, word->Key) == word;
    ActionSelectWord->setShortcut(wordKey ? QKeySequence(word->Key) : QKeySequence());
    TextBuffer->SetKeyStrokes(keys);
}

void TMDIForm::SetNewFont(const QFont &font)
{
    TextBuffer->SetEditorFont(font);
}

// Types other than HTML and text have no language, so any id given for them becomes 0. The decimal
// comma mode is derived from the language and must be refreshed with it.
void TMDIForm::SetTextLangId(int langId)
{
    FTextLangId = (FileType == ftHtml || FileType == ftText) ? langId : 0;
    FDecComma = GetCommaMode();
}

bool TMDIForm::GetCommaMode() const
{
    // Only tags that begin with EN, in either case, use the decimal point: "en-US" gives false and
    // "de" gives true. An empty tag counts as comma too.
    return !FOwner->LanguageTag(FTextLangId).startsWith(QLatin1String("EN"), Qt::CaseInsensitive);
}

// ---------------------------------------------------------------- files

TSynEncoding TMDIForm::DetectedOf(const TTextFileFormat &info) const
{
    // Text with bytes beyond ASCII was already recognised by the loader. Pure ASCII fits several
    // encodings, so the choice below needs the text and the document's defaults.
    if (!info.PureAscii)
        return info.Encoding;
    // The header is ASCII too, so the editor's text shows it as the file has
    // it. A page without one is in the document's encoding (the project's):
    // nothing to convert, nothing to mark.
    if (FileType == ftHtml)
        return AsciiFileEncoding(TextBuffer->Utf8View(), Encoding);
    // Other files are written in what they are taken for: never UTF-16,
    // which would rewrite every byte.
    const TSynEncoding e = AsciiFileEncoding(TextBuffer->Utf8View(), AsciiEncoding);
    // ASCII text has the same bytes in ANSI and in UTF-8, so falling back to either writes the
    // characters as they were read.
    return e == seAnsi ? seAnsi : seUTF8;
}

// Needs the loaded text in the editor. Other types simply take the detected encoding. An HTML
// document keeps the encoding the window already has, and its charset entry is changed to match if
// it names another one.
void TMDIForm::EncodingDecision(TSynEncoding detected, bool reload)
{
    if (FileType != ftHtml) {
        Encoding = detected;
        return;
    }
    if (detected == Encoding)
        return;
    if (GetEncodingFromHeader() != Encoding)
        ChangeEncoding(Encoding);
    // After a reload the text counts as modified, because saving it would write another encoding
    // than the file on disk now has.
    if (reload)
        TextBuffer->SetModified(true);
}

// Replaces the text and, only on success, the name, time stamp, status and title; a failed load
// reports the error and leaves those as they were. BeginUpdate and CanUpdate are undone on both
// paths.
bool TMDIForm::LoadText(const QString &fileName)
{
    CanUpdate = false;
    TextBuffer->BeginUpdate();
    QString error;
    TTextFileFormat info;
    bool ok = TextBuffer->LoadFromFile(fileName, &info, &error);
    if (!ok) {
        ShowError(FormatS(tl("Error: %s\r\nLoading of %s canceled!"), {error, fileName}));
    } else {
        FFileInfo = info;
        // Has to be set before FormActivate below. That calls UpdateText, which compares the stamp
        // with the file and could offer to reload a file that was read a moment ago.
        TimeStamp = FileTimeStamp(fileName);
        TextName = fileName;
        const QFileInfo fi(fileName);
        // isWritable() can be true for a privileged user whatever the permission bits say. Testing
        // the owner's write bit as well makes a file marked read-only count as such for everybody.
        if (!fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner)) {
            Status = tsReadOnly;
            setWindowTitle(QLatin1Char('*') + fileName);
        } else {
            Status = tsOld;
            setWindowTitle(fileName);
        }
        // Reads the text back from the editor, so it cannot move ahead of the load.
        EncodingDecision(DetectedOf(info), false);
        FOwner->ShowStatus(false);
        FormActivate();
    }
    TextBuffer->EndUpdate();
    CanUpdate = true;
    if (ok && !info.Warning.isEmpty())
        ShowMessage(FormatS(tl("%s:\r\n%s"), {fileName, info.Warning}), TMsgKind::mkWarning);
    return ok;
}

// UpdateText passes false because it has asked already; with true the question appears only if
// there are unsaved edits to lose. Name and status are not touched, just the content, its format
// and the stamp.
bool TMDIForm::ReLoadText(bool askIfModified)
{
    if (askIfModified && TextBuffer->Modified()) {
        const int answer = AskQuestion(
            FormatS(tl("The text file:\r\n%s\r\nwas changed by another application!\r\nReload this file?\r\n"
                       "Own changes not saved yet will be lossed!"),
                    {TextName}));
        if (answer != QMessageBox::Yes)
            return false;
    }
    CanUpdate = false;
    TextBuffer->BeginUpdate();
    const TBufferCoord caret = TextBuffer->CaretXY();
    QString error;
    TTextFileFormat info;
    const bool ok = TextBuffer->LoadFromFile(TextName, &info, &error);
    if (!ok) {
        ShowError(FormatS(tl("Error: %s\r\nLoading of %s canceled!"), {error, TextName}));
    } else {
        FFileInfo = info;
        // The stamp moves on only after a successful read. After a failure the old one stays, so a
        // later activation can offer the reload again.
        TimeStamp = FileTimeStamp(TextName);
        EncodingDecision(DetectedOf(info), true);
        TextBuffer->SetCaretXY(caret);
    }
    TextBuffer->EndUpdate();
    CanUpdate = true;
    return ok;
}

// True means the caller may go on writing. Yes switches the document to UTF-8 first, which also
// changes a charset entry in the text; No goes on in ANSI and accepts the loss; Cancel stops the
// save.
bool TMDIForm::CheckAnsi()
{
    if (Encoding != seAnsi || TextBuffer->CanEncodeText(seAnsi))
        return true;
    const int answer = ShowMessage(
        FormatS(tl("The document %s holds characters that the ANSI code page (Latin 1) cannot hold.\r\n"
                   "Save it in UTF-8 instead?\r\n(No writes those characters as \"?\".)"),
                {TextName}),
        TMsgKind::mkConfirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        ChangeEncoding(seUTF8);
    return true;
}

bool TMDIForm::SaveText()
{
    const QString folder = withSlash(QFileInfo(TextName).absolutePath());
    // Compared without regard to case, so a path that differs only in case keeps its present
    // spelling.
    if (TextPath.compare(folder, Qt::CaseInsensitive) != 0)
        TextPath = folder;
    // Both questions come before anything is written. CheckAnsi may change Encoding, so it has to
    // run before the save below reads it.
    if (!ConfirmOverwriteOfExternalChange() || !CheckAnsi())
        return false;
    QString error;
    if (!TextBuffer->SaveToFile(TextName, Encoding, UseBom, &error)) {
        FLastError = error;
        ShowError(FormatS(tl("Error: %s\r\nSaving of %s canceled!"), {error, TextName}));
        return false;
    }
    // The safety copy goes only after the document itself was written. Until then it may be the
    // one file that holds the edits.
    if (!TsvName.isEmpty() && QFile::exists(TsvName))
        QFile::remove(TsvName);
    // Read again after the write. With the old stamp, the next activation would take this save for
    // a change by another application.
    TimeStamp = FileTimeStamp(TextName);
    TextBuffer->SetModified(false);
    // The text now belongs to the named file: later saves go there without a name question, and
    // UpdateText starts to watch the file.
    Status = tsOld;
    NameUnclaimed = false;
    return true;
}

bool TMDIForm::ConfirmOverwriteOfExternalChange()
{
    // Only a save to the file the text came from: a new name was confirmed
    // by the name question already.
    if (Status != tsOld && Status != tsReadOnly)
        return true;
    // Nothing is asked if the file is gone or not newer than the loaded version. With TimeStamp
    // 100, a stamp of 150 on disk asks and one of 100 does not.
    if (!QFile::exists(TextName) || FileTimeStamp(TextName) <= TimeStamp)
        return true;
    return AskQuestion(FormatS(tl("The text file:\r\n%s\r\nwas changed by another application since it was loaded!\r\n"
                                  "Overwrite it with this text?"),
                               {TextName}))
           == QMessageBox::Yes;
}

// Only works out where and how a backup would be written; SaveTextToTemp does the writing. The
// document's own Encoding and UseBom stay unchanged even if the copy needs UTF-8.
TMDIForm::TSafetyCopyPlan TMDIForm::PlanSafetyCopy() const
{
    TSafetyCopyPlan plan;
    QString name = TextName;
    // The name of a new document is not a path yet. Its first character is dropped and the folder
    // put in front: with TextPath "/w/", a name "#a.htm" gives "/w/a.htm", and the tag and ".tsv"
    // follow.
    if (Status == tsNew)
        name = TextPath + name.mid(1);
    plan.Name = name + SafetyCopyTag() + QStringLiteral(".tsv");
    // A backup must not lose characters: when 1252 cannot hold the text the
    // copy is written in UTF-8 with a mark instead.
    plan.Encoding = Encoding;
    plan.Bom = UseBom;
    if (plan.Encoding == seAnsi && !TextBuffer->CanEncodeText(seAnsi)) {
        plan.Encoding = seUTF8;
        plan.Bom = true;
    }
    return plan;
}

// The modified flag stays set, since a backup does not replace a real save and closing must still
// ask. Errors are kept in FLastError without a message box.
bool TMDIForm::SaveTextToTemp()
{
    if (!TextBuffer->Modified())
        return true;
    const TSafetyCopyPlan plan = PlanSafetyCopy();
    // Remembered before the write, so that a copy left by a failed attempt is also found and
    // removed by SaveText or closeEvent.
    TsvName = plan.Name;
    QString error;
    if (!TextBuffer->SaveToFile(TsvName, plan.Encoding, plan.Bom, &error)) {
        FLastError = error;
        return false;
    }
    // Recorded only after success, so the pair describes a copy that was really written.
    TsvEncoding = plan.Encoding;
    TsvBom = plan.Bom;
    return true;
}

bool TMDIForm::SaveTemplate(const QString &fileName)
{
    if (!CheckAnsi())
        return false;
    const TBufferCoord caret = TextBuffer->CaretXY();
    const QByteArrayView text = TextBuffer->Utf8View();
    QString append;
    // The caret line must stand on a line of its own, so a break is added if the text does not end
    // with one. An empty text needs none.
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        append = QStringLiteral("\n");
    append += QStringLiteral("$%1,%2\n").arg(caret.Line).arg(caret.Char);
    QString error;
    // The caret line is passed separately and goes only into the file, so the text in the editor
    // does not change.
    if (!TextBuffer->SaveToFile(fileName, Encoding, UseBom, &error, append)) {
        FLastError = error;
        ShowError(FormatS(tl("Error: %s\r\nSaving of %s canceled!"), {error, fileName}));
        return false;
    }
    // The template is a copy; the document's own file still lacks the edits.
    return true;
}

// ---------------------------------------------------------------- new documents

namespace {

QStringList EditorLines(const TEditorControl *editor)
{
    QStringList lines;
    for (int i = 0; i < editor->LineCount(); ++i)
        lines << editor->Lines(i);
    return lines;
}

} // namespace

// Turns the window into a new, unnamed document. HTML starts from a template or the program's
// page, some other types from a skeleton, and the rest from whatever the editor holds. The status
// and name are set at the end for all of them, because LoadText gives the window those of the
// template file.
void TMDIForm::InitNewText(const QString &aName, const QString &aDir, TSynEncoding aEncoding, const QString &progPath,
                           const TTemplateFolderAsk &ask)
{
    const QString htmPath = FOwner->HtmPath();
    TextPath = aDir.isEmpty() ? htmPath : aDir;
    // Set before a template is loaded: EncodingDecision compares the template's encoding with this
    // value and adapts its charset entry.
    Encoding = aEncoding;
    // A new document starts with nothing to undo: undoing must not take the
    // skeleton or the template apart.
    auto forgetUndo = [this] {
        // Emptying the undo buffer also makes Scintilla regard the text as unmodified, so the flag
        // is saved and put back.
        const bool modified = TextBuffer->Modified();
        TextBuffer->Sci()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        TextBuffer->SetModified(modified);
    };

    switch (FileType) {
    case ftHtml: {
        const TTemplateFolderAsk dialog = [](const QString &title, const QString &start, const QString &root,
                                             QString &folder) {
            folder = start;
            return SelectFolder(title, false, false, root, folder);
        };
        const TTemplateChoice choice = ChooseHtmlTemplate(aDir, htmPath, progPath, ask ? ask : dialog);
        if (!choice.Notice.isEmpty())
            ShowMessage(choice.Notice, TMsgKind::mkInformation);
        if (!choice.File.isEmpty() && !choice.ProgramDefault) {
            // LoadText leaves the window looking like an opened file. The folder is kept as the
            // place for the new document, but the time stamp is cleared because the text is not a
            // version of the template.
            if (LoadText(choice.File)) {
                TextPath = withSlash(QFileInfo(choice.File).absolutePath());
                TimeStamp = 0;
                TextBuffer->BeginUpdate();
                for (int i = 0; i < TextBuffer->LineCount(); ++i) {
                    const std::optional<TBufferCoord> caret = ParseCaretLine(TextBuffer->Lines(i));
                    if (!caret)
                        continue;
                    // Only the first caret line of a chosen template is used and removed; the loop
                    // stops there. The caret is clamped after the deletion, so it is checked
                    // against the lines that remain.
                    TextBuffer->DeleteLine(i);
                    TextBuffer->SetCaretXY(ClampCaret(*caret, EditorLines(TextBuffer)));
                    break;
                }
                TextBuffer->EndUpdate();
                forgetUndo();
            }
            break;
        }
        // The program's page: its charset placeholders take the document's
        // encoding, and every caret line goes.
        TBufferCoord caret;
        if (!choice.File.isEmpty() && LoadText(choice.File)) {
            TimeStamp = 0;
            TextBuffer->BeginUpdate();
            for (int i = 0; i < TextBuffer->LineCount();) {
                const QString line = TextBuffer->Lines(i);
                if (const std::optional<TBufferCoord> pos = ParseCaretLine(line)) {
                    caret = *pos;
                    TextBuffer->DeleteLine(i);
                    // After a deletion the next line has moved up to index i, so the index is not
                    // advanced. If the page has several caret lines, the last one decides where
                    // the caret goes.
                    continue;
                }
                const QString replaced = ReplaceCharsetPlaceholder(line, aEncoding);
                // Unchanged lines are not written back, which avoids needless edits.
                if (replaced != line)
                    TextBuffer->SetLine(i, replaced);
                ++i;
            }
            TextBuffer->EndUpdate();
            // LoadText may have rewritten an unknown header charset already;
            // the document is written in the encoding it was given.
            Encoding = aEncoding;
        } else {
            TextBuffer->Clear();
            caret = TBufferCoord{};
        }
        TextBuffer->SetCaretXY(ClampCaret(caret, EditorLines(TextBuffer)));
        TextBuffer->SetModified(false);
        forgetUndo();
        break;
    }
    case ftCss:
    case ftPhp:
    case ftVbs:
    case ftPerl:
        TextBuffer->BeginUpdate();
        TextBuffer->Clear();
        TextBuffer->SetText(NewTextSkeleton(FileType, aEncoding).join(QLatin1Char('\n')));
        TextBuffer->SetCaretXY(SkeletonCaret);
        TextBuffer->EndUpdate();
        // Filling in the skeleton is not the user's work, so closing an untouched new document
        // does not ask to save it. forgetUndo keeps the flag it finds and must therefore follow.
        TextBuffer->SetModified(false);
        forgetUndo();
        break;
    default:
        TextBuffer->SetModified(false);
        break;
    }

    // tsNew makes the first save ask for a name and keeps UpdateText from looking for a file
    // called by this provisional name.
    Status = tsNew;
    TextName = aName;
    setWindowTitle(aName);
    TextBuffer->SetHighlightEnabled(HlEnabled);
    UpdateControls();
}

// True means the window may close: nothing was modified, the text was saved, or the user gave up
// the changes. Cancel and a failed save both give false.
bool TMDIForm::AskForSave()
{
    if (!TextBuffer->Modified())
        return true;
    TMessageRequest r;
    r.text = FormatS(tl("Save %s?"), {windowTitle()});
    r.kind = TMsgKind::mkConfirmation;
    r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (!FOwner->ProgVers().isEmpty())
        r.title = QStringLiteral("Tessel") + FOwner->ProgVers();
    const int answer = ShowMessage(r);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        // Close only after the file was really written.
        if (!FOwner->SaveTextFromMDI(this, false, true, false))
            return false;
    }
    // After No the edits are given up on purpose. Clearing the flag keeps a second call for the
    // same window from asking again.
    TextBuffer->SetModified(false);
    return true;
}

QString TMDIForm::GetTextName() const
{
    const QString htm = FOwner->HtmPath();
    if (!htm.isEmpty()) {
        // Returns the part after the HTML folder: with "/w/" as the folder, "/w/sub/a.htm" becomes
        // "sub/a.htm", cut to 255 characters. Case is ignored, and a name outside the folder comes
        // back whole.
        const qsizetype at = TextName.indexOf(htm, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return TextName.mid(at + htm.size(), 255);
    }
    return TextName;
}

// ---------------------------------------------------------------- encodings

TSynEncoding TMDIForm::GetEncodingFromHeader() const
{
    const QByteArrayView text = TextBuffer->Utf8View();
    const TCharsetValue v = FindCharsetValueUtf8(text);
    // No charset entry counts as ANSI, so EncodingDecision treats such a page as different from a
    // UTF-8 document. ChangeEncoding then finds nothing to replace and leaves the text alone.
    if (!v.Found)
        return seAnsi;
    return EncodingOfCharset(QString::fromUtf8(text.sliced(v.Start, v.Length)));
}

// Does not convert the text, which the editor holds independently of the file's encoding. It
// replaces the charset name in the page, if there is one, and sets the encoding used by the next
// save.
void TMDIForm::ChangeEncoding(TSynEncoding encoding)
{
    const QByteArrayView text = TextBuffer->Utf8View();
    const TCharsetValue v = FindCharsetValueUtf8(text);
    if (v.Found) {
        const TBufferCoord caret = TextBuffer->CaretXY();
        const TBufferCoord b = TextBuffer->BlockBegin(), e = TextBuffer->BlockEnd();
        // Both ends are converted before the replacement: the search result holds byte offsets
        // into the old text, and text is a view that must not be used after the edit.
        const TBufferCoord vb = TextBuffer->Utf8OffsetToRowCol(v.Start);
        const TBufferCoord ve = TextBuffer->Utf8OffsetToRowCol(v.Start + v.Length);
        TextBuffer->SetSelection(vb, ve);
        TextBuffer->SetSelText(QString::fromLatin1(CharsetNames[encoding]));
        // The second position given to SetSelection is where the caret ends up. If it stood at the
        // start of the selection, the ends are passed in reverse to keep it there.
        if (caret == b)
            TextBuffer->SetSelection(e, b);
        else
            TextBuffer->SetSelection(b, e);
    }
    Encoding = encoding;
    UpdateControls();
    FOwner->ShowStatus(false);
}

// ---------------------------------------------------------------- bookmarks

int TMDIForm::FirstFreeBookmark()
{
    // Gives the lowest unused number from 0 to 9 without setting it; the caller does that.
    for (int n = 0; n < 10; ++n)
        if (!TextBuffer->IsBookmarkSet(n))
            return n;
    // With ten bookmarks set, one is taken over in turn. FMarkCount names it and then moves on, so
    // repeated calls give 0, 1, 2 and so on, with 0 again after 9.
    const int n = FMarkCount;
    TextBuffer->ClearBookmark(n);
    FMarkCount = (FMarkCount + 1) % 10;
    return n;
}

void TMDIForm::NewBookmark(int n)
{
    TextBuffer->SetBookmark(n, TBufferCoord{0, TextBuffer->CaretXY().Line});
}

void TMDIForm::JumpToBookmark(int n)
{
    TextBuffer->GotoBookmark(n);
}

// A left click toggles: a line with a mark loses it, and a line without one, reported as a
// negative mark, gets the next free number.
void TMDIForm::TextBufferGutterClick(Qt::MouseButton button, int line, int mark)
{
    if (button != Qt::LeftButton)
        return;
    if (mark >= 0)
        TextBuffer->ClearBookmark(mark);
    else
        TextBuffer->SetBookmark(FirstFreeBookmark(), TBufferCoord{0, line});
}

// ---------------------------------------------------------------- tag mark

TTagMark TMDIForm::FindTagMark() const
{
    TTagMark mark;
    if (FileType != ftHtml || TextBuffer->LineCount() == 0)
        return mark;
    const QString text = TextBuffer->Text();
    if (text.isEmpty())
        return mark;
    // The limit to the text size below guards the scan if the caret's index lies beyond the last
    // character.
    const qsizetype caret = TextBuffer->RowColToCharIndex(TextBuffer->CaretXY());
    qsizetype open = -1;
    for (qsizetype i = std::min(caret, text.size()) - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        // Meeting ">" before "<" means the caret is outside a tag. In "<b>x" with the caret at the
        // end, the scan passes x, reaches ">" and gives up. It starts with the character before
        // the caret, so a caret just in front of "<" is outside as well.
        if (c == QLatin1Char('>'))
            return mark;
        if (c == QLatin1Char('<')) {
            open = i;
            break;
        }
    }
    if (open < 0)
        return mark;
    const QStringView head = QStringView(text).mid(open, 4);
    // A link is an "a" element with an href attribute, wherever that stands
    // among its attributes ("<a class=x href=...>" too); an anchor with only
    // a name is none.
    const bool anchor = text.size() > open + 2 && QStringView(text).mid(open, 2).compare(u"<a", Qt::CaseInsensitive) == 0
                        && text.at(open + 2).isSpace();
    if (head.compare(QLatin1String("<img"), Qt::CaseInsensitive) == 0)
        mark.TagType = ttImg;
    else if (!anchor)
        return mark;
    mark.TagStart = TextBuffer->CharIndexToRowCol(open);
    // Stays equal to the start if the tag is never closed.
    mark.TagEnd = mark.TagStart;
    // The ">" that matches this "<", nested pairs counted as brackets are.
    qsizetype close = -1;
    // In <a title="<b>" href=x> the depth runs 1, 2, 1, 0, so the tag ends at the last ">" and not
    // at the one inside the title.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>') && --depth == 0) {
            close = i;
            // The end lies just behind the ">", so a selection from start to end covers the whole
            // tag.
            mark.TagEnd = TextBuffer->CharIndexToRowCol(i + 1);
            break;
        }
    }
    if (anchor) {
        // White space is required before the name, so "data-href=" does not make an anchor a link.
        // The static object is compiled once and reused.
        static const QRegularExpression href(QStringLiteral("\\shref\\s*="), QRegularExpression::CaseInsensitiveOption);
        // An unclosed tag is searched only as far as the caret, because the rest of the document
        // may hold an href that belongs to another element.
        const QString tag = text.mid(open, (close < 0 ? caret : close) - open);
        mark.TagType = href.match(tag).hasMatch() ? ttHRef : ttNone;
    }
    return mark;
}

// The tag at the caret comes first. The remembered mark of the last press is used only when the
// caret is in no image or link tag.
TTagMark TMDIForm::CurrentTagMark() const
{
    const TTagMark atCaret = FindTagMark();
    return atCaret.TagType != ttNone ? atCaret : FTagMark;
}

void TMDIForm::TextBufferMouseDown(Qt::MouseButton button, const QPoint &viewportPos)
{
    if (button == Qt::RightButton) {
        QsciScintilla *sci = TextBuffer->Sci();
        // Gives -1 if the press is not close to any character. The caret then stays where it is,
        // and the mark is taken from there.
        const long pos = sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                            static_cast<unsigned long>(viewportPos.x()), static_cast<long>(viewportPos.y()));
        if (pos >= 0) {
            const int line = int(sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
            const long lineStart = sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            const QByteArrayView bytes = TextBuffer->Utf8View();
            // Scintilla counts bytes from 0, the editor control characters from 1, so the bytes
            // from the line start to the press are decoded and counted. Right behind an "ä" at the
            // start of a line there are 2 bytes but 1 character, which gives column 2.
            const TBufferCoord at{int(QString::fromUtf8(bytes.sliced(lineStart, pos - lineStart)).size()) + 1, line + 1};
            // A selection survives the right click: the caret only moves
            // when the press falls outside it.
            const TBufferCoord b = TextBuffer->BlockBegin(), e = TextBuffer->BlockEnd();
            const bool inSelection = TextBuffer->SelAvail() && !(at < b) && !(e < at);
            if (!inSelection)
                TextBuffer->SetCaretXY(at);
            else {
                const TBufferCoord caret = TextBuffer->CaretXY();
                // FindTagMark works from the caret, so it is moved to the press for a moment. The
                // selection is then set again with the caret at the end where it was.
                TextBuffer->SetCaretXY(at);
                FTagMark = FindTagMark();
                if (caret == b)
                    TextBuffer->SetSelection(e, b);
                else
                    TextBuffer->SetSelection(b, e);
                return;
            }
        }
    }
    FTagMark = FindTagMark();
}

bool TMDIForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && pcTools && watched == pcTools->tabBar() && cbDynToolbar
        && cbDynToolbar->isChecked()) {
        // tabAt() gives -1 for a point beside the tabs, and the current page then stays.
        const int page = pcTools->tabBar()->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (page >= 0)
            pcTools->setCurrentIndex(page);
    }
    if (event->type() == QEvent::MouseButtonPress && watched == TextBuffer->Sci()->viewport()) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A right press is handled at once, because the context menu that follows reads the mark
        // in PrepareEditorMenu. The event itself is still passed on to the editor.
        if (me->button() == Qt::RightButton)
            TextBufferMouseDown(me->button(), me->position().toPoint());
        else
            // The editor moves the caret first; the mark follows it.
            QMetaObject::invokeMethod(this, [this] { FTagMark = FindTagMark(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- state

void TMDIForm::TextBufferStatusChange(int changes)
{
    // The argument is true only if the modified state changed, so plain caret moves can be told
    // apart from it.
    if (changes & (scCaretX | scCaretY | scInsertMode | scModified))
        FOwner->ShowStatus((changes & scModified) != 0);
}

void TMDIForm::UpdateControls()
{
    ActionPaste->setEnabled(TEditorControl::CanPaste());
    if (cbDynToolbar) {
        // Here the box only follows the owner's setting. Without the blocker its toggled signal
        // would send the value back through SetDynTB.
        const QSignalBlocker block(cbDynToolbar);
        cbDynToolbar->setChecked(FOwner->DynTB());
    }
    if (FLanguageGroup)
        for (QAction *a : FLanguageGroup->actions())
            if (a->data().toInt() == FTextLangId)
                a->setChecked(true);
    // Indexed by Encoding, so the order has to match the values of TSynEncoding. An encoding added
    // there needs its action at the same place here.
    const QAction *const byEnc[] = {ActionToUtf8, ActionToUtf16LE, ActionToUtf16BE, ActionToAnsi};
    const_cast<QAction *>(byEnc[Encoding])->setChecked(true);
    emit ControlsUpdated();
}

void TMDIForm::UpdateText()
{
    // The question below can make the window active again when it closes, and FormActivate calls
    // this method. The flag stops a second question from opening on top of the first.
    if (Updating)
        return;
    Updating = true;
    // A name the program chose was never read: a file that appeared under
    // it is no version of this text, and saving asks for the name anyway.
    if (WinIndex >= 0 && Status != tsNew && !NameUnclaimed && QFile::exists(TextName)) {
        const qint64 onDisk = FileTimeStamp(TextName);
        // A refusal holds for one version of the file. Loaded at 100 and found at 150, it asks;
        // after No, 150 is remembered and nothing is asked until the stamp changes again, say to
        // 160.
        if (TimeStamp < onDisk && onDisk != DeclinedStamp) {
            const int answer = AskQuestion(
                FormatS(tl("The text file:\r\n%s\r\nwas changed by another application!\r\nReload this file?\r\n"
                           "Own changes not saved yet will be lossed!"),
                        {TextName}));
            if (answer == QMessageBox::Yes)
                ReLoadText(false);
            else
                DeclinedStamp = onDisk;
        }
    }
    Updating = false;
}

void TMDIForm::FormActivate()
{
    // Skipped if the strip is already in the panel, so repeated activation does not add it again.
    if (ExternalPanel && LokPanel->parentWidget() != ExternalPanel) {
        LokPanel->setParent(ExternalPanel);
        if (ExternalPanel->layout())
            ExternalPanel->layout()->addWidget(LokPanel);
        // setParent() hides a widget, so it has to be shown explicitly.
        LokPanel->show();
    }
    // Runs first because a reload can change the encoding, which UpdateControls then shows.
    UpdateText();
    TbOrg = TextBuffer->mapToGlobal(QPoint(0, 0));
    UpdateControls();
    emit Activated();
    TextBuffer->setFocus();
}

void TMDIForm::FormDeactivate()
{
    // The strip is taken back only if it is still in the panel. As a child of this window again it
    // is destroyed along with it and does not stay in a panel now used by another document.
    if (ExternalPanel && LokPanel->parentWidget() == ExternalPanel) {
        LokPanel->hide();
        LokPanel->setParent(this);
    }
    FOwner->ShowStatus(false);
}

QPoint TMDIForm::XAtCursor() const
{
    // Based on the editor's screen position at the last FormActivate, 10 pixels in from its top
    // left corner. A window moved since then still gives the old place.
    return TbOrg + QPoint(10, 10);
}

void TMDIForm::closeEvent(QCloseEvent *event)
{
    if (!AskForSave()) {
        event->ignore();
        return;
    }
    // At this point the text was saved or given up, so the safety copy has served its purpose.
    if (!TsvName.isEmpty() && QFile::exists(TsvName))
        QFile::remove(TsvName);
    FOwner->CloseMDI(WinIndex, DocId, TextName, Status);
    // Reset after the owner was given the real status. As tsNew the window no longer checks its
    // file if it is activated once more while closing.
    Status = tsNew;
    event->accept();
}
