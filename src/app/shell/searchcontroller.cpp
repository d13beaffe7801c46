/*
 * Ties the find and replace dialog, the file search tab and the anchor tab to the main window and
 * its document windows. The constructor builds the dialog and the panels once; after that each new
 * document window gets its own four search commands and a replace callback. A command or dialog
 * button ends in FindNextText or ReplaceNextText, which run the search on that window's editor,
 * and during a replace the editor calls back into TextBufferReplaceText for each question.
 * FPrompted and FSkipped carry the outcome of those questions back to the loop that started the
 * search. The panels get this controller as their host and ask it about open documents, the active
 * project and its folder.
 */
#include "app/shell/searchcontroller.h"

#include "app/core/programsettings.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/ui/messagebox.h"
#include "search/ui/anchorpanel.h"
#include "search/ui/findrepldialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>

namespace {
// Name, Caption and Hint are plain literals; the texts are translated only when a window's action
// is made, with tl in AddDocumentCommands.
struct TSearchCommand {
    const char *Name;
    const char *Caption;
    const char *Hint;
    int Tag;
    QKeyCombination Key;
};
// The order of the rows counts: AddDocumentCommands connects the actions by index, 0 find, 1
// replace, 2 next, 3 previous. A row put in between would shift those connections.
const TSearchCommand kCommands[] = {
    {"ActionFind", TL_NOOP("&Find .."), TL_NOOP("Search text"), 2015, Qt::CTRL | Qt::Key_F},
    {"ActionReplace", TL_NOOP("Re&place .."), TL_NOOP("Replace text"), 2016, Qt::CTRL | Qt::Key_R},
    {"ActionFindNext", TL_NOOP("Find &next"), TL_NOOP("Find next"), 2019, QKeyCombination(Qt::Key_F3)},
    {"ActionFindPrev", TL_NOOP("Find &previous"), TL_NOOP("Find previous"), 2032, Qt::SHIFT | Qt::Key_F3},
};

// Each window has its own set of actions, so a command is looked up in the window by object name;
// callers check for null.
QAction *commandOf(const TMDIForm *doc, const char *name)
{
    for (QAction *a : doc->Actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}
} // namespace

TSearchController::TSearchController(THauptForm *host) : QObject(host), Host(host)
{
    // The dialog is loaded before the two texts are set, so the texts of the program settings are
    // the ones that stand at the end.
    FDialog = new TFindReplDialog(host);
    FDialog->LoadFromIni(host->Paths.IniName);
    FDialog->SetFindText(host->Settings().FindText);
    FDialog->SetReplaceText(host->Settings().ReplaceText);
    // The dialog is shared by all windows; its buttons work on FTarget, which OpenDialog and
    // DocumentActivated set, and do nothing while there is none.
    FDialog->OnFind = [this] {
        if (FTarget)
            FindNextText(FTarget, fmDialog);
    };
    FDialog->OnReplace = [this] {
        if (FTarget)
            ReplaceNextText(FTarget, fmDialog);
    };
    // Only the active window's commands follow the typing; another window catches up in
    // DocumentActivated.
    connect(FDialog, &TFindReplDialog::FindTextChanged, this, [this] {
        if (TMDIForm *doc = Host->Documents()->ActiveDocument())
            UpdateFindCommands(doc);
    });
    connect(host->Documents(), &TDocumentManager::WindowCreated, this, &TSearchController::AddDocumentCommands);
    // What belongs to the program's settings goes in before they are
    // written; the dialog's and the side tab's own sections after.
    connect(host, &THauptForm::Closing, this, [this] {
        Host->Settings().FindText = FDialog->FindText();
        Host->Settings().ReplaceText = FDialog->ReplaceText();
        if (FFiles)
            Host->Settings().FileReplace = FFiles->cbReplace->isChecked();
    });
    connect(host, &THauptForm::SettingsSaved, this, &TSearchController::SaveSettings);
    CreateTabs();
}

// Finds the prepared pages by object name, so the main window must have built them before this
// controller is made. If one of the three pages is missing, no panel is built and FFiles stays
// unset, which is why other methods test it.
void TSearchController::CreateTabs()
{
    auto *side = Host->findChild<QTabWidget *>(QStringLiteral("pcLeft"));
    auto *top = Host->findChild<QStackedWidget *>(QStringLiteral("pcTop"));
    QWidget *tsSearch = side ? side->findChild<QWidget *>(QStringLiteral("tsSearch")) : nullptr;
    QWidget *tsAnchors = side ? side->findChild<QWidget *>(QStringLiteral("tsAnchors")) : nullptr;
    QWidget *tsResults = top ? top->findChild<QWidget *>(QStringLiteral("tsResults")) : nullptr;
    if (!tsSearch || !tsAnchors || !tsResults)
        return;
    auto fill = [](QWidget *page, QWidget *content) {
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(content);
    };
    // The results page comes first because the file search panel is given it to work with.
    FResults = new TSearchResultsPage(tsResults);
    fill(tsResults, FResults);
    // The search side tab's many controls scroll rather than set a minimum
    // height on the whole window.
    auto *scroll = new QScrollArea(tsSearch);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFiles = new TSearchFilesPanel(this, FResults, scroll);
    scroll->setWidget(FFiles);
    fill(tsSearch, scroll);
    FFiles->LoadFromIni(Host->Paths.IniName);
    FAnchors = new TAnchorPanel(this, tsAnchors);
    fill(tsAnchors, FAnchors);
    // Connected only now that the panels exist: SideTabChanged uses FFiles and FResults without a
    // test.
    connect(side, &QTabWidget::currentChanged, this, &TSearchController::SideTabChanged);
    TDocumentManager *docs = Host->Documents();
    connect(docs, &TDocumentManager::ActiveDocumentChanged, this, &TSearchController::ScopeMayHaveChanged);
    connect(docs, &TDocumentManager::WindowCreated, this, [this](TMDIForm *doc) {
        connect(doc, &QObject::destroyed, this, &TSearchController::ScopeMayHaveChanged);
    });
    if (auto *projects = Host->findChild<QComboBox *>(QStringLiteral("cbProjects")))
        connect(projects, &QComboBox::currentIndexChanged, this, &TSearchController::ScopeMayHaveChanged);
}

void TSearchController::ScopeMayHaveChanged()
{
    // After the window list has settled (a closing window is still listed).
    QTimer::singleShot(0, this, [this] {
        if (FFiles)
            FFiles->UpdateSearchScope();
    });
}

// The results pane follows the side tab: shown while the search tab is current, folded away for
// any other tab.
void TSearchController::SideTabChanged()
{
    auto *side = Host->findChild<QTabWidget *>(QStringLiteral("pcLeft"));
    const bool search = side && side->currentWidget() && side->currentWidget()->objectName() == QLatin1String("tsSearch");
    ShowResultsPane(search);
    if (search)
        FFiles->TabShown();
}

// Swaps the top pane between search results and text macros. A call that asks for the present
// state returns early, so moving between two other tabs leaves the splitter as the user set it.
void TSearchController::ShowResultsPane(bool on)
{
    auto *top = Host->findChild<QStackedWidget *>(QStringLiteral("pcTop"));
    auto *split = Host->findChild<QSplitter *>(QStringLiteral("pnlSplit"));
    auto *macros = Host->findChild<QToolButton *>(QStringLiteral("btnMacros"));
    if (!top || !split || on == FResultsShown)
        return;
    FResultsShown = on;
    // The macros button and command are off while the results take the pane, as both use the same
    // stack.
    if (macros)
        macros->setEnabled(!on);
    if (QAction *a = Host->Actions["ActionShowMacros"])
        a->setEnabled(!on);
    const QList<int> sizes = split->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (on) {
        top->setCurrentWidget(FResults->parentWidget());
        // The results get the stored split height but at least 100, and the editor the rest: with
        // 800 in all, a stored 250 gives 250 and 550, a stored 40 gives 100 and 700. The second
        // value is kept from going below 0 in a low window.
        const int height = std::max(100, Host->Settings().Form.EditSplit);
        split->setSizes({height, std::max(0, total - height)});
    } else {
        // The pane goes back to the text macros, folded.
        top->setCurrentIndex(0);
        split->setSizes({0, total});
        if (macros)
            macros->setArrowType(Qt::DownArrow);
    }
}

// Without withText the Text field stays empty even for a document with content, which saves
// fetching every text; such an entry must not be taken for an empty document.
QList<TSearchHost::TOpenDocument> TSearchController::OpenDocuments(bool withText) const
{
    QList<TOpenDocument> out;
    TDocumentManager *docs = Host->Documents();
    for (int i = 0; i < docs->Count(); ++i)
        if (TMDIForm *w = docs->Window(i))
            out << TOpenDocument{w->TextName, w->Status, w->TextBuffer->Modified(),
                                 withText ? w->TextBuffer->Text() : QString()};
    return out;
}

// Empty for a new document too: it has a name to show but no file yet.
QString TSearchController::ActiveFileName() const
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    return w && w->Status != tsNew ? w->TextName : QString();
}

bool TSearchController::HasProjects() const { return Host->Projects()->Count() > 0; }

QString TSearchController::ProjectTextTypes() const
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    return p ? p->TextTypes : QString();
}

// The path ends in a slash, so a file name can be appended: "/a/web" becomes "/a/web/". An empty
// path stays empty, since a lone slash would mean the root folder.
QString TSearchController::HtmPath() const
{
    QString path = Host->Paths.HtmPath;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString TSearchController::ProjectName() const
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    return p ? p->ProjName : QString();
}

// Empty without an active project, even when HtmPath itself is set.
QString TSearchController::ProjectFolder() const
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    return p ? HtmPath() : QString();
}

bool TSearchController::SaveAll() { return Host->Documents()->SaveAll(); }

// UTF-8 is the answer when no project is active.
TSynEncoding TSearchController::AsciiEncoding() const
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    return p ? p->ProjEncoding : seUTF8;
}

bool TSearchController::OpenFileAt(const QString &fileName, const TTextBlockPos &pos)
{
    TDocumentManager *docs = Host->Documents();
    if (!docs->OpenDocumentFile(fileName))
        return false;
    // The opened document is taken to be the active one now; the position is applied to that
    // window.
    TMDIForm *w = docs->ActiveDocument();
    if (!w)
        return false;
    w->TextBuffer->setFocus();
    w->TextBuffer->SetCaretXY(pos.BBegin);
    // The hit is left selected, so Find next goes on from its end, as FindNextText starts at the
    // end of the selection.
    w->TextBuffer->SetSelection(pos.BBegin, pos.BEnd);
    Host->raise();
    Host->activateWindow();
    return true;
}

void TSearchController::FilesRewritten(const QStringList &files)
{
    // Both sides are compared as absolute paths, so that a relative and a full name of one file
    // still match.
    QStringList wanted;
    for (const QString &f : files)
        wanted << QFileInfo(f).absoluteFilePath();
    TDocumentManager *docs = Host->Documents();
    for (int i = 0; i < docs->Count(); ++i) {
        TMDIForm *w = docs->Window(i);
        // A document with edits of its own is never replaced silently; the
        // check below offers to reload it.
        if (w && w->Status != tsNew && wanted.contains(QFileInfo(w->TextName).absoluteFilePath())
            && !w->TextBuffer->Modified())
            w->ReLoadText(false);
    }
    if (TMDIForm *active = docs->ActiveDocument())
        active->UpdateText();
}

QString TSearchController::AskFolder(const QString &title, const QString &start, const QString &root)
{
    // The files of a folder help to tell which one to search.
    return THauptForm::AskFolder(title, start, root, true);
}

TSearchController::~TSearchController() = default;

void TSearchController::SaveSettings()
{
    // The panel is saved before the dialog's result is tested, so a failure of the dialog can't
    // skip it. One message covers both; without a panel that half counts as done.
    const bool filesOk = !FFiles || FFiles->SaveToIni();
    if (!FDialog->SaveToIni() || !filesOk)
        ShowError(FormatS(tl("Error writing to \"%s\""), {Host->Paths.IniName}));
}

// Runs once for each new window. Order matters: the actions are made in table order, then
// connected by index, then put into the menu.
void TSearchController::AddDocumentCommands(TMDIForm *doc)
{
    const QString category = QStringLiteral("Actions");
    QList<QAction *> added;
    for (const TSearchCommand &c : kCommands) {
        QAction *a = doc->AddAction(QString::fromLatin1(c.Name), tl(c.Caption), tl(c.Hint), c.Tag, category);
        a->setShortcut(QKeySequence(c.Key));
        added << a;
    }
    // The connections belong to this controller, which outlives a document window, so they hold a
    // guarded pointer that turns null when the window is deleted.
    QPointer<TMDIForm> guard(doc);
    connect(added[0], &QAction::triggered, this, [this, guard] { if (guard) OpenDialog(guard, false); });
    connect(added[1], &QAction::triggered, this, [this, guard] { if (guard) OpenDialog(guard, true); });
    auto repeat = [this, guard](TFindMode mode) {
        if (!guard)
            return;
        // F3 and Shift+F3 repeat what the dialog was last set to: a replace if its options say so,
        // otherwise a find.
        if (FDialog->Options() & ssoReplace)
            ReplaceNextText(guard, mode);
        else
            FindNextText(guard, mode);
    };
    connect(added[2], &QAction::triggered, this, [repeat] { repeat(fmNext); });
    connect(added[3], &QAction::triggered, this, [repeat] { repeat(fmPrevious); });
    // Nothing to repeat yet in a new window.
    added[2]->setEnabled(false);
    added[3]->setEnabled(false);
    if (doc->MenuEdit) {
        // The four commands go on top of the Edit menu with a separator below them; in an empty
        // menu first is null and they are appended.
        QAction *first = doc->MenuEdit->actions().value(0);
        QList<QAction *> items = added;
        doc->MenuEdit->insertActions(first, items);
        doc->MenuEdit->insertSeparator(first);
    }
    // When the window is gone the answer is raCancel, not a replacement.
    doc->TextBuffer->SetOnReplaceText([this, guard](const QString &search, const QString &replace, int line,
                                                    int column) {
        return guard ? TextBufferReplaceText(guard, search, replace, line, column) : raCancel;
    });
    connect(doc, &TMDIForm::Activated, this, [this, guard] { if (guard) DocumentActivated(guard); });
}

// A visible dialog moves on to the window the user just activated; a hidden one gets its target
// from OpenDialog.
void TSearchController::DocumentActivated(TMDIForm *doc)
{
    if (FDialog->isVisible())
        FTarget = doc;
    UpdateFindCommands(doc);
}

void TSearchController::UpdateFindCommands(TMDIForm *doc)
{
    const bool on = !FDialog->FindText().isEmpty();
    for (const char *n : {"ActionFindNext", "ActionFindPrev"})
        if (QAction *a = commandOf(doc, n))
            a->setEnabled(on);
}

void TSearchController::OpenDialog(TMDIForm *doc, bool replace)
{
    TEditorControl *ed = doc->TextBuffer;
    // The selection wins over the word at the cursor.
    QString text = ed->SelAvail() ? ed->SelText() : ed->WordAtCursor();
    // The search is for one line: a longer selection gives its first line.
    text = text.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0);
    // With nothing to offer, the previous search text stays. That is also the case for a selection
    // that starts with a line break: its first line is empty.
    if (!text.isEmpty())
        FDialog->SetFindText(text);
    FTarget = doc;
    Host->Documents()->ShowStatus(false);
    FDialog->Execute(replace);
    for (const char *n : {"ActionFindNext", "ActionFindPrev"})
        if (QAction *a = commandOf(doc, n))
            a->setEnabled(true);
}

void TSearchController::NotFound()
{
    QApplication::beep();
    ShowMessage(FormatS(tl("\"%s\" not found!"), {FDialog->FindText()}), TMsgKind::mkInformation);
}

// fmDialog searches from the caret in the direction chosen in the dialog; fmNext and fmPrevious
// force the direction for this call only, as options is a local copy.
void TSearchController::FindNextText(TMDIForm *doc, TFindMode mode)
{
    const QString text = FDialog->FindText();
    if (text.isEmpty()) {
        QApplication::beep();
        return;
    }
    TEditorControl *ed = doc->TextBuffer;
    // The replace flags are masked out, since the dialog may still hold them from an earlier
    // replace and the empty replacement passed below would then delete matches.
    TSynSearchOptions options = FDialog->Options() & ~TSynSearchOptions(ssoReplace | ssoReplaceAll);
    if (mode == fmNext) {
        // Starts behind the current match, or it would be found again: with columns 5 to 8
        // selected, Find next starts at 8 and Find previous at 5.
        ed->SetCaretXY(ed->BlockEnd());
        options &= ~TSynSearchOptions(ssoBackwards);
    } else if (mode == fmPrevious) {
        ed->SetCaretXY(ed->BlockBegin());
        options |= ssoBackwards;
    }
    if (ed->SearchReplace(text, QString(), options) == 0)
        NotFound();
}

// Replaces with the dialog's texts and options. Each pass of the loop is one SearchReplace call,
// during which TextBufferReplaceText may ask the user and set the two flags read here.
void TSearchController::ReplaceNextText(TMDIForm *doc, TFindMode mode)
{
    const QString text = FDialog->FindText();
    if (text.isEmpty()) {
        QApplication::beep();
        return;
    }
    TSynSearchOptions options = FDialog->Options() | ssoReplace;
    if (mode == fmNext)
        options &= ~TSynSearchOptions(ssoBackwards);
    else if (mode == fmPrevious)
        options |= ssoBackwards;
    // Cleared once for the whole run, while FSkipped is cleared for each pass: one tells whether
    // any match was ever shown, the other whether the last pass ended in a "No".
    FPrompted = false;
    int handled = 0;
    for (;;) {
        FSkipped = false;
        handled = doc->TextBuffer->SearchReplace(text, FDialog->ReplaceText(), options);
        // "No" skips this match and asks about the next one.
        if (handled > 0 || !FSkipped || (options & ssoReplaceAll))
            break;
        // The next pass must go on from the caret; with the entire scope still set it would start
        // over and ask about the skipped match again.
        options &= ~TSynSearchOptions(ssoEntireScope);
    }
    // Two matches both answered "No" take three passes: the third finds nothing and leaves
    // FSkipped false. Zero were replaced, yet "not found" would be wrong, so FPrompted keeps it
    // quiet.
    if (handled == 0 && !FPrompted)
        NotFound();
}

TSynReplaceAction TSearchController::TextBufferReplaceText(TMDIForm *doc, const QString &search,
                                                           const QString &replace, int line, int column)
{
    FPrompted = true;
    const QString prompt = FormatS(tl("Replace this match of \"%s\"\r\nby \"%s\"?"), {search, replace})
                               .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    TEditorControl *ed = doc->TextBuffer;
    // Below the match's first character, kept on the screen.
    QPoint at = ed->ScreenPosOf(TBufferCoord{column, line}) + QPoint(0, ed->LineHeight());
    // Owned by the find dialog while that is up, so the window manager keeps
    // the question above it instead of behind it.
    TConfirmReplDialog probe(FDialog->isVisible() ? static_cast<QWidget *>(FDialog) : Host);
    // The text is set and the box sized before it is placed, because the checks below need its
    // real size.
    probe.lblPrompt->setText(prompt);
    probe.adjustSize();
    const QSize size = probe.size();
    QScreen *screen = QApplication::screenAt(at);
    // The match can lie outside every screen, and then screenAt gives null.
    if (!screen)
        screen = Host->screen();
    const QRect area = screen->availableGeometry();
    // Too far right, the box is set 20 pixels inside the main window's right edge: left 100, width
    // 1200 and a box of 300 give x = 980.
    if (at.x() + size.width() > area.right() - 20)
        at.setX(Host->geometry().left() + Host->width() - size.width() - 20);
    // Too low, the box goes above the match instead. With the match at y = 1000 and a line height
    // of 20, at.y is 1020; a box of 120 then moves to 860 and ends at 980, 20 above the match.
    if (at.y() + size.height() > area.bottom() - 20)
        at.setY(at.y() - ed->LineHeight() - size.height() - 20);
    // A set Hook answers in place of the dialog, with the same position and prompt.
    const TSynReplaceAction answer =
        TConfirmReplDialog::Hook ? TConfirmReplDialog::Hook(at, prompt) : probe.Execute(at, prompt);
    if (answer == raSkip)
        FSkipped = true;
    return answer;
}
