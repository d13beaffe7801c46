/*
 * Connects the main window's preview, external preview, reference and help commands to two engine
 * windows, the desktop's openers and an external browser. A preview runs from the active
 * document's text through WritePage, which has FPages write a temporary page, and the page's path
 * then goes to the preview window or to a browser. FEngine, asked once in the constructor, decides
 * between the engine windows and the desktop for reference and help. EnsureWindows has to succeed
 * before FView or FHelpWin is used, so other code tests those pointers first. Document and
 * settings changes lead back to UpdateCommands, which enables the actions.
 */
#include "app/shell/previewcontroller.h"

#include "app/core/datapath.h"
#include "app/core/programsettings.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/ui/messagebox.h"
#include "document/ui/editorcontrol.h"
#include "preview/core/previewlogic.h"
#include "preview/core/previewpages.h"
#include "preview/core/webmodule.h"
#include "preview/ui/webbrowserwin.h"
#include "preview/ui/webview.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace {
// Replacements shared by the whole program, not held per controller. An empty function tests
// false, and then the real desktop or file dialog is used.
TPreviewController::TDesktopOpen gDesktopOpen;
TPreviewController::TProgramAsk gProgramAsk;

// The desktop's handler for a file type, asked the way the desktop's own
// opener decides. Unknown (true) when the desktop cannot be asked.
bool desktopHasHandler(const QUrl &url)
{
    // Web addresses have no file type to ask about, so they go straight to the opener.
    if (!url.isLocalFile())
        return true;
    const QString mime = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    // waitForFinished also returns false when xdg-mime could not be started, so a desktop without
    // that tool counts as unknown and the opener is still tried. The wait blocks the caller for at
    // most three seconds.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit)
        return true;
    // The tool prints the handler's name, and nothing when no default is set; trimming drops the
    // line end so that a bare newline counts as nothing.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool desktopOpen(const QUrl &url)
{
    // A replacement takes over the handler check as well, so no process is started while one is
    // set.
    if (gDesktopOpen)
        return gDesktopOpen(url);
    return desktopHasHandler(url) && QDesktopServices::openUrl(url);
}
} // namespace

void TPreviewController::SetDesktopOpen(TDesktopOpen open) { gDesktopOpen = std::move(open); }
void TPreviewController::SetProgramAsk(TProgramAsk ask) { gProgramAsk = std::move(ask); }

// FPages is built from the host's program name, so the host must have its Paths, Actions and
// Documents ready before it creates this controller.
TPreviewController::TPreviewController(THauptForm *host)
    : QObject(host), Host(host), FPages(std::make_unique<TPreviewPages>(host->Paths.ProgName))
{
    setObjectName(QStringLiteral("PreviewController"));
    FEngine = WebEngineInstalled();

    TActionRegistry &A = Host->Actions;
    connect(A["ActionPreview"], &QAction::triggered, this, &TPreviewController::ActionPreviewExecute);
    connect(A["ActionExtPreview"], &QAction::triggered, this, &TPreviewController::ActionExtPreviewExecute);
    connect(A["ActionShowRef"], &QAction::triggered, this, &TPreviewController::ActionShowRefExecute);
    connect(A["ActionShowHelp"], &QAction::triggered, this, &TPreviewController::ActionShowHelpExecute);
    // A menu item that does not exist under this name is skipped, here and in the loops below.
    if (auto *item = Host->findChild<QAction *>(QStringLiteral("itmBrowser"))) {
        connect(item, &QAction::triggered, this, &TPreviewController::ChooseExternalBrowser);
        item->setEnabled(true);
    }
    for (const char *name : {"itmClassicBrowser", "itmEdgeBrowser"})
        if (auto *item = Host->findChild<QAction *>(QString::fromLatin1(name))) {
            const bool edge = qstrcmp(name, "itmEdgeBrowser") == 0;
            connect(item, &QAction::triggered, this, [this, edge] { ChooseEngine(edge); });
            item->setEnabled(FEngine);
        }
    // After the main window stored the reference choice.
    for (const char *name : {"itmChmHelp", "itmHtmlHelp", "itmWikiHelp"})
        if (auto *item = Host->findChild<QAction *>(QString::fromLatin1(name)))
            connect(item, &QAction::triggered, this, &TPreviewController::UpdateCommands);

    TDocumentManager *docs = Host->Documents();
    connect(docs, &TDocumentManager::ActiveDocumentChanged, this, &TPreviewController::UpdateCommands);
    // The pages written for a document are keyed by its id, the same DocId that WritePage passes,
    // and are released when that document closes.
    connect(docs, &TDocumentManager::DocumentClosed, this, [this](int docId) {
        FPages->Release(docId);
        // The manager settles the next active document after telling.
        QMetaObject::invokeMethod(this, &TPreviewController::UpdateCommands, Qt::QueuedConnection);
    });
    connect(Host->Projects(), &TProjectController::ProjectOpening, this, [this] {
        if (FView)
            FView->hide();
    });
    connect(Host, &THauptForm::Closing, this, [this] {
        if (FView)
            FView->hide();
        if (FHelpWin)
            FHelpWin->hide();
    });
    connect(Host, &THauptForm::SettingsSaved, this, &TPreviewController::SaveWindows);

    // The engine's windows are made on first use when that loads the
    // engine; the choice is checked now.
    if (Host->Settings().EdgeBrowser && !FEngine) {
        // The stored choice is taken back here, before ShowEngineChoice ticks the menu, so that
        // the menu and the setting agree from the start.
        ShowError(tl("Edge browser not available"));
        Host->Settings().EdgeBrowser = false;
    }
    // When the module is linked in, there is no loading to put off, so the windows are made at
    // once.
    if (webmodule::Linked())
        EnsureWindows();
    ShowEngineChoice();
    UpdateCommands();
}

// Makes both windows or neither: the module is fetched before either pointer is set, so after a
// failure both stay null and the next call tries again. Later calls return at once.
bool TPreviewController::EnsureWindows()
{
    if (FView && FHelpWin)
        return true;
    QString error;
    TWebModule *module = webmodule::Get(&error);
    if (!module) {
        ShowError(FormatS(tl("The web engine could not be loaded:\n%s"), {error}));
        return false;
    }
    FView = module->CreatePreviewWindow(FEngine);
    FView->LoadFromIni(Host->Paths.IniName, QStringLiteral("Preview"));
    // The window passes title, url and org in the same order as Refresh takes them; the sender is
    // not needed.
    FView->FOnRefresh = [this](QObject *, QString &title, QString &url, QString &org) { Refresh(title, url, org); };
    // F12 in the preview window goes back to the document.
    FView->addAction(Host->Actions["ActionPreview"]);
    // Applies a choice made while there was no window yet, which ChooseEngine could only store in
    // the settings.
    FView->SetBrowserMode(Host->Settings().EdgeBrowser);
    FHelpWin = module->CreateBrowserWindow();
    FHelpWin->LoadFromIni(Host->Paths.IniName, QStringLiteral("Reference"));
    return true;
}

TPreviewController::~TPreviewController()
{
    // The body of a destructor runs before the members are destroyed, so both windows are gone
    // before FPages is.
    delete FView;
    delete FHelpWin;
    // The pages go with the program (FPages).
}

void TPreviewController::SaveWindows()
{
    // Windows never made keep the places stored before.
    if (!FView || !FHelpWin)
        return;
    if (!FView->SaveToIni() || !FHelpWin->SaveToIni())
        ShowError(FormatS(tl("Error writing to \"%s\""), {Host->Paths.IniName}));
}

// Has to run after each change of the active document, of the reference choice or of the reference
// path, as nothing here is looked up again when a command is clicked. The external preview needs
// just a document, the built-in one the engine too.
void TPreviewController::UpdateCommands()
{
    TActionRegistry &A = Host->Actions;
    const bool doc = Host->Documents()->ActiveDocument() != nullptr;
    A["ActionPreview"]->setEnabled(doc && FEngine);
    A["ActionExtPreview"]->setEnabled(doc);
    const TProgramSettings &s = Host->Settings();
    // Without the web engine the pages open in the desktop's browser.
    A["ActionShowRef"]->setEnabled(ReferenceUsable(s.HTMLHelp, s.HTMLRefPath));
    A["ActionShowHelp"]->setEnabled(true);
}

// An item is ticked when "is the Edge item" equals the setting. With EdgeBrowser true the classic
// item gives false == true and is cleared, while the Edge item gives true == true and is ticked.
void TPreviewController::ShowEngineChoice()
{
    for (const char *name : {"itmClassicBrowser", "itmEdgeBrowser"})
        if (auto *item = Host->findChild<QAction *>(QString::fromLatin1(name)))
            item->setChecked((qstrcmp(name, "itmEdgeBrowser") == 0) == Host->Settings().EdgeBrowser);
}

// Stores the choice only when it can take effect: without a window it waits for EnsureWindows,
// with one the window has to accept the mode first. The ticks are set again in every case, because
// the click may have changed them although the choice was refused.
void TPreviewController::ChooseEngine(bool edge)
{
    if (edge && !FEngine)
        ShowError(tl("Edge browser not available"));
    else if (!FView || FView->SetBrowserMode(edge))
        Host->Settings().EdgeBrowser = edge;
    else
        ShowError(tl("Edge browser not available"));
    ShowEngineChoice();
}

// Takes the text from the editor's buffer and not from the file, so a preview shows edits that are
// not saved yet. Encoding, byte order mark and line break go along for writing the page.
TPreviewSource TPreviewController::SourceOf(const TMDIForm *w) const
{
    return {w->TextName, w->TextPath, w->TextBuffer->Text(), w->Encoding, w->UseBom, w->TextBuffer->LineBreak()};
}

namespace {
// A file of the page's name that this run did not write is the user's.
bool askReplace(const QString &file)
{
    return AskQuestion(FormatS(tl("The file\n%s\nwas not written by the preview.\nReplace it?"), {file}))
           == QMessageBox::Yes;
}
} // namespace

// Collects the template problems during the write and shows them together, one per line, only if
// no page came out of it. An empty result without a collected problem is returned without a
// message from here.
QString TPreviewController::WritePage(const TMDIForm *w, bool expandTemplates)
{
    QStringList problems;
    const QString page = FPages->Write(
        SourceOf(w), w->DocId, expandTemplates, Host->Paths.HtmPath,
        [&](const TTemplateReport &r) {
            if (r.kind == TTemplateReportKind::trProblem)
                problems << r.text;
        },
        askReplace);
    if (page.isEmpty() && !problems.isEmpty())
        ShowError(problems.join(QLatin1Char('\n')));
    return page;
}

void TPreviewController::ActionPreviewExecute()
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    // EnsureWindows comes last because it may load the engine, which is not worth doing without a
    // document.
    if (!w || !FEngine || !EnsureWindows())
        return;
    // F12 in the preview window switches back to the document.
    if (FView->isActiveWindow()) {
        Host->raise();
        Host->activateWindow();
        return;
    }
    const QString page = WritePage(w, true);
    if (page.isEmpty())
        return;
    // Set before the page is shown, so that the window knows the project's folder when it loads
    // the page.
    FView->SiteRoot = Host->Paths.HtmPath;
    FView->ShowWebPage(Host, w->Caption(), page, w->TextName);
}

// Fills the preview window's own variables. Without a document all three keep their values; for a
// document that is not HTML just org changes, so title and url still name the page shown before.
void TPreviewController::Refresh(QString &title, QString &url, QString &org)
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    if (!w)
        return;
    org = w->TextName;
    if (w->FileType != ftHtml)
        return;
    // As for F12: a file of the user's in the page's place is asked about,
    // and a page that cannot be written is reported (the old one stays).
    url = WritePage(w, true);
    title = w->Caption();
}

void TPreviewController::ActionExtPreviewExecute()
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    if (!w)
        return;
    // Templates stay unexpanded for the external browser, unlike in the built-in preview.
    const QString page = WritePage(w, false);
    if (page.isEmpty())
        return;
    const TBrowserCommand command = ExternalBrowserCommand(Host->Settings().ExternalBrowser, page);
    // No program in the command means that no external browser is set up, and the desktop's
    // default one gets the page.
    if (command.program.isEmpty()) {
        OpenOnDesktop(QUrl::fromLocalFile(page), page);
        return;
    }
    QString error;
    if (!StartExternalBrowser(command, &error))
        ShowError(error);
}

bool TPreviewController::OpenOnDesktop(const QUrl &url, const QString &what)
{
    if (desktopOpen(url))
        return true;
    ShowError(FormatS(tl("No program of the desktop could open\n%s"), {what}));
    return false;
}

void TPreviewController::ChooseExternalBrowser()
{
    const QString title = tl("Search for external browser");
    QString current = Host->Settings().ExternalBrowser;
    const QString start = current.isEmpty() ? QStringLiteral("/usr/bin") : current;
    QString chosen;
    if (gProgramAsk) {
        chosen = gProgramAsk(title, start);
    } else {
        // The dialog needs a folder: "/usr/bin" is used as it is, while a stored "/opt/x/run"
        // opens in "/opt/x" and is then selected below.
        QFileDialog dialog(Host, title, QFileInfo(start).isDir() ? start : QFileInfo(start).absolutePath());
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(tl("Programs") + QStringLiteral(" (*)"));
        // Folders have to stay listed for moving about; the Executable flag narrows the files to
        // those that can be run.
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
        if (!current.isEmpty())
            dialog.selectFile(current);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // Checked for both sources, since a name can be typed into the dialog and a replacement can
    // return anything. On a refusal the former browser stays set.
    if (!info.isFile() || !info.isExecutable()) {
        ShowError(FormatS(tl("\"%s\" is not a program."), {chosen}));
        return;
    }
    Host->Settings().ExternalBrowser = info.absoluteFilePath();
}

void TPreviewController::ActionShowRefExecute()
{
    const TProgramSettings &s = Host->Settings();
    switch (s.HTMLHelp) {
    case hhChm:
        // Help files of this kind go to the desktop's viewer even when the engine is there.
        OpenOnDesktop(QUrl::fromLocalFile(s.HTMLRefPath), s.HTMLRefPath);
        break;
    case hhHtml:
    case hhWiki:
        if (!FEngine) {
            OpenOnDesktop(QUrl(ReferenceUrl(s.HTMLRefPath)), s.HTMLRefPath);
            break;
        }
        if (!EnsureWindows())
            break;
        // The reference already on view is just brought to the front, so the reader keeps the
        // place. When the window shows the help instead, Home differs and Execute loads the
        // reference.
        if (FHelpWin->isVisible() && FHelpWin->Home == ReferenceUrl(s.HTMLRefPath)) {
            FHelpWin->raise();
            FHelpWin->activateWindow();
            break;
        }
        FHelpWin->Execute(Host, tl("Html reference"), s.HTMLRefPath, QString(), false,
                          Host->Actions["ActionShowRef"]->shortcut());
        break;
    default:
        break;
    }
}

void TPreviewController::ActionShowHelpExecute()
{
    // The file name goes through the translation, so each language can name its own help page.
    const QString page = HelpPageFile(paths::FindDataPath(Host->Paths.ProgPath), tl("tsl-help.html"));
    if (!QFileInfo::exists(page)) {
        ShowError(FormatS(tl("The help file \"%s\" was not found."), {page}));
        return;
    }
    if (!FEngine) {
        OpenOnDesktop(QUrl::fromLocalFile(page), page);
        return;
    }
    if (!EnsureWindows())
        return;
    FHelpWin->Execute(Host, tl("Help"), page, QString(), false, Host->Actions["ActionShowHelp"]->shortcut());
}
