// Creation, start-up, shutdown and the language switch of the main window.
#include "app/shell/hauptform.h"
#include "markup/ui/markupshared.h"

#include "app/core/datapath.h"
#include "app/core/commandline.h"
#include "app/core/languagefile.h"
#include "app/core/languagelist.h"
#include "app/core/programsettings.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "project/core/passwordcrypt.h"
#include "app/shell/documentmanager.h"
#include "app/shell/filebrowser.h"
#include "app/shell/hauptform_p.h"
#include "app/shell/keyboardcontroller.h"
#include "app/shell/previewcontroller.h"
#include "app/shell/macrocontroller.h"
#include "app/shell/logcontroller.h"
#include "app/shell/printcontroller.h"
#include "app/shell/prefscontroller.h"
#include "app/shell/projectcontroller.h"
#include "app/shell/recoverycontroller.h"
#include "app/shell/linkscontroller.h"
#include "app/shell/searchcontroller.h"
#include "app/shell/spellcontroller.h"
#include "app/shell/tabstrip.h"
#include "app/shell/transfercontroller.h"
#include "app/ui/languagemenu.h"
#include "app/ui/messagebox.h"
#include "app/ui/shelldirdialog.h"
#include "markup/core/htmlchars.h"
#include "markup/ui/selectcolordialog.h"
#include "app/ui/startscreen.h"
#include "template/ui/templatecommands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QWindow>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <utility>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace {
THauptForm::TFolderAsk gFolderAsk;
THauptForm::TRestarter gRestarter;

QString askFolder(const QString &title, const QString &start, const QString &root = QString(),
                  bool fileView = false)
{
    if (gFolderAsk)
        return gFolderAsk(title, start);
    QString dir = start;
    return SelectFolder(title, false, fileView, root.isEmpty() ? start : root, dir) ? dir : QString();
}

// Starts our own binary again once this process has ended: a detached
// shell waits for our pid to disappear, then execs the program with the
// same arguments. The arguments are passed as positional parameters, never
// pasted into the script text.
bool restartSelf(QString *error)
{
    if (gRestarter)
        return gRestarter(error);
    QStringList args = QApplication::arguments();
    const QString exe = QApplication::applicationFilePath();
    args.removeFirst();
    const QString script = QStringLiteral(
        "pid=\"$1\"; shift; while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done; exec \"$@\"");
    QStringList shArgs{QStringLiteral("-c"), script, QStringLiteral("markloom-restart"),
                       QString::number(QApplication::applicationPid()), exe};
    shArgs += args;
    qint64 pid = 0;
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), shArgs, QString(), &pid)) {
        if (error)
            *error = tl("The program could not be started again.");
        return false;
    }
    return true;
}
} // namespace

QTabBar *THauptForm::TabStrip() const { return TCFiles; }

void THauptForm::SetFolderAsk(TFolderAsk ask) { gFolderAsk = std::move(ask); }
QString THauptForm::AskFolder(const QString &title, const QString &start, const QString &root, bool fileView)
{
    return askFolder(title, start, root, fileView);
}
void THauptForm::SetRestarter(TRestarter restarter) { gRestarter = std::move(restarter); }

struct THauptForm::Private {
    QStringList arguments;
    TSettingsContext ctx;
    TProgramSettings settings;
    TLanguageList *languages = nullptr;
    TLanguageMenu *languageMenu = nullptr;
    QTimer autoSaveTimer;
    bool shown = false;           // ShowRestored has run
    QStringList handedOver;       // files of later starts, not opened yet
    bool raiseRequested = false;
};

THauptForm::THauptForm(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("HauptForm"));
    d->arguments = arguments;
    paths::InitProgramLocation(Paths);
    Paths.AppPath = paths::ComputeAppPath(Paths);
    Paths.UserPath = paths::ComputeUserPath();

    ProgVersName = QStringLiteral("Markloom");
    const QString shortVersion = paths::ShortFileVersion(QStringLiteral(MARKLOOM_VERSION));
    ProgVers = QStringLiteral(" (") + tl("Version") + QLatin1Char(' ') + shortVersion + QLatin1Char(')');
    ProgVersDate = QLocale().toString(QFileInfo(QApplication::applicationFilePath()).lastModified().date(),
                                      QLocale::ShortFormat);
    setWindowTitle(tl("Tessel") + ProgVers);
    SetMessageCaption(windowTitle());
    // History boxes and the folder dialog write their sections where no
    // caller can take a failure back; the user sees it in a message box.
    SetIniErrorReportHook([](const QString &message) { ShowError(message); });

    Actions.Create(this, MainActionDefs());
    m_browser = std::make_unique<TFileBrowser>();
    CreateLayout();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    m_docs = new TDocumentManager(this);
    m_projects = new TProjectController(this, cbProjects);
    new TTransferController(this);
    m_spell = new TSpellController(this);
    ConnectActions();
    m_macros = new TMacroController(this);
    new TLogController(this);
    new TPrintController(this);
    new TPrefsController(this);

    IdList.Clear();
    ComLineFiles.clear();
    LoadingProj = false;

    // The language menu shows the list of languages, the current one checked.
    d->languages = new TLanguageList(paths::FindDataPath(Paths.ProgPath), QString(), this);
    d->languageMenu = new TLanguageMenu(d->languages, this);
    d->languageMenu->SetMenu(m_menuLanguage);
    d->languages->LoadLanguageNames(UiLangCode().isEmpty() ? QStringLiteral("en") : UiLangCode());
    d->languageMenu->OnLanguageItemClick = [this](QObject *, const QString &code) { LanguageItemClick(code); };

    Paths.IniName = Paths.AppPath + Paths.ProgName + QStringLiteral(".ini");
    ReadCommandLine(arguments);
    Paths.LogName = paths::ChangeFileExt(Paths.IniName, QStringLiteral(".log"));
    ReadSettings();
    ApplyFileTypes();
    m_docs->LoadHighlighters();

    connect(&d->autoSaveTimer, &QTimer::timeout, this, [this] {
        m_docs->AutoSave();
        emit AutoSaveTick();
    });
    SetAutoSaveMinutes(d->settings.AutoSave);
    m_search = new TSearchController(this);
    new TLinksController(this);
    new TPreviewController(this);
    m_keys = new TKeyboardController(this);
    m_recovery = new TRecoveryController(this);
    connect(m_itmRecover, &QAction::triggered, m_recovery, [this] { m_recovery->OfferRecovery(true); });
}

THauptForm::~THauptForm() = default;

void THauptForm::ReadCommandLine(const QStringList &arguments)
{
    const TCommandLine cl(arguments.mid(1));
    Paths.IniName = SettingsFileOf(arguments.mid(1), Paths.AppPath, Paths.ProgName);
    // Made absolute now: the current folder becomes the project's later.
    ComLineFiles.clear();
    for (const QString &f : cl.Files())
        ComLineFiles << QFileInfo(f).absoluteFilePath();
}

TProgramSettings &THauptForm::Settings() { return d->settings; }

void THauptForm::ReadSettings()
{
    TSettingsContext &ctx = d->ctx;
    ctx.UiLangCode = UiLangCode();
    ctx.WindowColor = ColorRefFromRgb(palette().color(QPalette::Base).rgb());
    ctx.MacroSplitMin = 6 * 26 + 6;
    d->settings.SetDefaults(ctx);
    {
        const auto ini = TUnicodeIniFile::CreateForRead(Paths.IniName);
        d->settings.Read(*ini, ctx);
        d->settings.RecentFiles.LoadFromIni(*ini, QStringLiteral("RecentFiles"));
        PasswordKeySettings() = ReadPasswordKeySettings(*ini);
    }
    // The colour dialog edits the stored additional colours in place, so
    // they are written back with the other settings.
    BindAdditionalColors(&d->settings.CustomColors);
    TProgramSettings &s = d->settings;
    Paths.StdPath = s.StdPath;
    DictLangId = s.DictionaryLanguage;
    RebuildDictionaryMenu();
    m_macHeight = s.Form.EditSplit;
    m_normalBounds = QRect(s.Form.Left, s.Form.Top, s.Form.Width, s.Form.Height);
    m_projects->ReadProjects(s.ProjectFiles, s.ActiveProject);
    s.RecentFiles.SetOnChange([this] { UpdateRecentMenu(); });
    UpdateRecentMenu();
}

void THauptForm::ApplyFileTypes()
{
    // The file list shows folders and the files of the seven types. The
    // "Types" lists are compared as written against the lower-cased
    // extension, so a list written in capitals matches nothing.
    QStringList lists;
    for (const TEditorTypeSettings &t : d->settings.Types)
        lists << t.Types;
    m_browser->SetTypeLists(lists);
    m_fileProxy->Refilter();
}

void THauptForm::UpdateRecentMenu()
{
    m_menuOpenRecent->clear();
    QAction *clear = m_menuOpenRecent->addAction(tl("Clear list"));
    connect(clear, &QAction::triggered, this, [this] {
        if (AskQuestion(tl("Delete all entries from file list?")) == QMessageBox::Yes)
            d->settings.RecentFiles.ClearAll();
    });
    m_menuOpenRecent->addSeparator();
    const QStringList &items = d->settings.RecentFiles.Items();
    for (int i = 0; i < items.size(); ++i) {
        QAction *a = m_menuOpenRecent->addAction(QString::number(i + 1, 16).toUpper() + QLatin1Char(' ') + items[i]);
        const QString name = items[i];
        connect(a, &QAction::triggered, this, [this, name] { emit RecentFileChosen(name); });
    }
}

void THauptForm::SetAutoSaveMinutes(int minutes)
{
    d->settings.AutoSave = minutes;
    m_itmAutoSave->setChecked(minutes > 0);
    if (minutes > 0)
        d->autoSaveTimer.start(minutes * 60000);
    else
        d->autoSaveTimer.stop();
}

bool THauptForm::WriteSettings()
{
    TProgramSettings &s = d->settings;
    s.StdPath = Paths.StdPath;
    s.DictionaryLanguage = DictLangId;
    s.UseLogFile = m_itmLogActive->isChecked();
    s.Form.State = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    if (s.Form.State == 0 && m_normalBounds.isValid()) {
        s.Form.Left = m_normalBounds.left();
        s.Form.Top = m_normalBounds.top();
        s.Form.Width = m_normalBounds.width();
        s.Form.Height = m_normalBounds.height();
    }
    const QList<int> side = Splitter2->sizes();
    if (!side.isEmpty() && side.first() > 0)
        s.Form.FormSplit = side.first();
    const QList<int> nav = m_navSplit->sizes();
    if (!nav.isEmpty() && nav.first() > 0)
        s.Form.NavSplit = nav.first();
    s.Form.EditSplit = m_macHeight;
    m_projects->StoreProjectList(s);
    const bool ok = s.Write(Paths.IniName, [this] {
        m_projects->WriteChangedProjects();
        emit WriteProjectFiles();
    });
    m_settingsWritten = ok;
    return ok;
}

void THauptForm::ConnectActions()
{
    const std::pair<const char *, TFileTypes> newCommands[] = {
        {"ActionNewHtml", ftHtml}, {"ActionNewCss", ftCss}, {"ActionNewJs", ftJs}, {"ActionNewText", ftText},
        {"ActionNewPhp", ftPhp}, {"ActionNewPerl", ftPerl}, {"ActionNewVbs", ftVbs}};
    for (const auto &[name, type] : newCommands) {
        const TFileTypes t = type;
        connect(Actions[name], &QAction::triggered, this, [this, t] { m_docs->NewDocument(t, true); });
    }
    connect(Actions["ActionOpen"], &QAction::triggered, m_docs, &TDocumentManager::OpenDialog);
    connect(Actions["ActionTemplate"], &QAction::triggered, m_docs, &TDocumentManager::SaveAsTemplate);
    connect(Actions["ActionClose"], &QAction::triggered, m_docs, &TDocumentManager::CloseActive);
    connect(Actions["ActionCloseall"], &QAction::triggered, m_docs, &TDocumentManager::CloseAll);
    connect(Actions["ActionSave"], &QAction::triggered, this, [this] {
        if (TMDIForm *w = m_docs->ActiveDocument())
            m_docs->SaveTextFromMDI(w, false, true, false);
    });
    connect(Actions["ActionSaveAs"], &QAction::triggered, this, [this] {
        if (TMDIForm *w = m_docs->ActiveDocument()) {
            if (w->Status != tsNew)
                w->Status = tsChange;
            m_docs->SaveTextFromMDI(w, false, true, false);
        }
    });
    connect(Actions["ActionSaveAll"], &QAction::triggered, m_docs, &TDocumentManager::SaveAll);
    connect(Actions["ActionSaveHtml"], &QAction::triggered, this, [this] {
        // The template as last saved on disk, not the editor's text.
        if (TMDIForm *w = m_docs->ActiveDocument())
            ActionSaveHtmlRun(w->TextName);
    });
    connect(Actions["ActionSelectDoc"], &QAction::triggered, this, [this] {
        m_docs->SelectDocumentList(tbTools->mapToGlobal(QPoint(tbTools->width(), tbTools->height())));
    });
    connect(this, &THauptForm::RecentFileChosen, m_docs, &TDocumentManager::OpenDocumentFile);
    connect(m_itmAutoSave, &QAction::triggered, this, [this] {
        // Re-check the entry by the interval, not by the click.
        m_itmAutoSave->setChecked(d->settings.AutoSave > 0);
        AskAutoSave();
    });
    connect(Actions["ActionExit"], &QAction::triggered, this, [this] {
        // Asked once here, so the close does not ask again; a document
        // that could not be saved keeps the program open.
        if (m_docs->CloseAllDocuments(false))
            close();
    });
    connect(m_itmAbout, &QAction::triggered, this, &THauptForm::ShowAbout);
    connect(m_itmRootDir, &QAction::triggered, this, [this] {
        if (SelectRootFolder())
            Paths.ProjFilePath = Paths.StdPath + QStringLiteral("Tessel-Projects");
        ShowStatus();
    });
    connect(btnMacros, &QToolButton::clicked, this, &THauptForm::ToggleMacroPane);
    connect(m_folderTree, &QTreeView::clicked, this,
            [this](const QModelIndex &idx) { ShowFolder(m_folderModel->filePath(idx)); });
    connect(Actions["ActionShowMacros"], &QAction::triggered, this, &THauptForm::ToggleMacroPane);
    ConnectFileBrowser();
    ConnectPreferenceMenus();
}

void THauptForm::ToggleMacroPane()
{
    const QList<int> sizes = m_editSplit->sizes();
    const bool folded = sizes.value(0) == 0;
    const int total = sizes.value(0) + sizes.value(1);
    if (folded)
        m_editSplit->setSizes({m_macHeight, std::max(0, total - m_macHeight)});
    else {
        m_macHeight = std::max(100, sizes.value(0));
        m_editSplit->setSizes({0, total});
    }
    btnMacros->setArrowType(folded ? Qt::UpArrow : Qt::DownArrow);
}

bool THauptForm::SelectRootFolder()
{
    // The root of the projects is chosen with the files in view.
    const QString chosen = askFolder(tl("Root directory for projects"), Paths.StdPath, QString(), true);
    if (chosen.isEmpty())
        return false;
    Paths.StdPath = paths::IncludeTrailingDelimiter(QDir::cleanPath(chosen));
    return true;
}

bool THauptForm::Init()
{
    m_startScreen = new TStartScreen(this);
    m_startScreen->SetVersion(tl("Version") + QLatin1Char(' ')
                              + paths::ShortFileVersion(QStringLiteral(MARKLOOM_VERSION)));
    m_startScreen->SetLegal(tl("Copyright (c) 2026 Kestrel-Works, All rights reserved"));
    m_startScreen->show();
    QApplication::processEvents();

    m_startScreen->SetStatus(tl("Loading dictionaries ..."));
    QApplication::processEvents();
    m_spell->LoadDictionaries(m_startScreen);

    m_startScreen->SetStatus(tl("Loading project ..."));
    m_startScreen->SetProject(QString());
    QApplication::processEvents();
    // Remembered values of the dialogs, then the special-character list;
    // the text macros and the keyboard layout follow here in this order.
    InitFolderDialog(Paths.IniName, QStringLiteral("RecentFolders"));
    MarkupShared().LoadFromIni(Paths.IniName);
    MarkupShared().Owner = m_docs;
    LoadProgramCharList(paths::FindDataPath(Paths.ProgPath), UiLangCode());
    m_macros->LoadMacros(Paths.IniName);
    m_keys->Load();

    if (Paths.StdPath.isEmpty()) {
        Paths.StdPath = Paths.UserPath;
        if (!SelectRootFolder()) {
            delete m_startScreen;
            m_startScreen = nullptr;
            return false;
        }
    } else {
        Paths.StdPath = paths::IncludeTrailingDelimiter(Paths.StdPath);
    }
    Paths.ProjFilePath = Paths.StdPath + QStringLiteral("Tessel-Projects");
    Paths.HtmPath = Paths.StdPath;
    // Relative names (safety copies of new texts) land in the current folder.
    QDir::setCurrent(Paths.HtmPath);
    ShowFolder(Paths.HtmPath);

    if (!m_projects->StartUp(ComLineFiles)) {
        delete m_startScreen;
        m_startScreen = nullptr;
        return false;
    }

    delete m_startScreen;
    m_startScreen = nullptr;
    m_initDone = true;
    ShowStatus();
    return true;
}

void THauptForm::ShowFolder(const QString &folder)
{
    m_browser->SetFolder(folder);
    const QString clean = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    if (clean.isEmpty()) {
        // Above the root: the computer itself, nothing selected.
        m_folderTree->setCurrentIndex(QModelIndex());
        m_folderTree->collapseAll();
        m_folderTree->scrollToTop();
    } else {
        // The tree stays where it is when it already shows that folder.
        const QString current = m_folderModel->filePath(m_folderTree->currentIndex());
        if (QDir::cleanPath(current) != clean) {
            const QModelIndex idx = m_folderModel->index(clean);
            if (idx.isValid()) {
                m_folderTree->setCurrentIndex(idx);
                m_folderTree->expand(idx);
                m_folderTree->scrollTo(idx);
            }
        }
    }
    m_fileList->setRootIndex(m_fileProxy->mapFromSource(m_fileModel->setRootPath(clean)));
    m_fileProxy->Refilter();
    m_fileList->setRootIndex(m_fileProxy->mapFromSource(m_fileModel->index(clean)));
    UpdatePathLabel();
}

void THauptForm::ShowRestored()
{
    const TFormSettings &f = d->settings.Form;
    // The stored size is the client size; the frame is the window manager's.
    resize(f.Width, f.Height);
    move(f.Left, f.Top);
    Splitter2->setSizes({f.FormSplit, std::max(100, f.Width - f.FormSplit)});
    m_navSplit->setSizes({f.NavSplit, std::max(50, f.Height - f.NavSplit)});
    if (f.State == 2)
        showMaximized();
    else if (f.State == 1)
        showMinimized();
    else {
        show();
        PlaceFrame(QPoint(f.Left, f.Top), 20);
    }
    pcLeft->setCurrentIndex(0);
    SideSplitterMoved();
    // A project opened before the window was first shown must not leave
    // the documents hidden.
    m_docArea->show();
    m_editSplit->setSizes({0, m_docArea->height()});
    btnMacros->setArrowType(Qt::DownArrow);
    ShowStatus();
    ApplyTitleMark();
    // The dictionary is read while the window paints and takes keys.
    m_spell->PreloadForStart();
    // Unsaved work of a run that crashed is offered over the window.
    m_recovery->OfferRecovery();
    d->shown = true;
    OpenHandedOver();
}

void THauptForm::OpenFromOtherStart(const QStringList &files)
{
    d->handedOver += files;
    d->raiseRequested = true;
    if (d->shown)
        OpenHandedOver();
}

void THauptForm::OpenHandedOver()
{
    // Taken first: opening a file can run the event loop (a question), and a
    // further start must not open the same names twice.
    const QStringList files = std::exchange(d->handedOver, {});
    const bool forward = std::exchange(d->raiseRequested, false);
    for (const QString &f : files)
        if (QFileInfo(f).isFile())
            m_docs->OpenDocumentFile(f);
    if (!forward)
        return;
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool THauptForm::GetCurrentDecMode() const { return m_docs->GetCurrentDecMode(); }

int THauptForm::GetClientTop() const
{
    // Frame and menu bar above the client area, then the tool-bar strip and
    // the fold-out pane.
    const int aboveClient = frameGeometry().height() - geometry().height() + menuBar()->height();
    return aboveClient + PanelSpace->height() + m_editSplit->sizes().value(0);
}

int THauptForm::GetClientLeft() const
{
    return frameGeometry().width() - geometry().width() + pcLeft->width();
}

void THauptForm::ShowStatus(bool updateTabs)
{
    m_docs->ShowStatus(updateTabs);
}

void THauptForm::AskAutoSave()
{
    bool ok = false;
    const int minutes = QInputDialog::getInt(this, tl("Save text automatically"), tl("Interval (0 = off):") + QStringLiteral(" (")
                                                 + tl("min") + QLatin1Char(')'),
                                             d->settings.AutoSave, 0, 99, 1, &ok);
    if (ok)
        SetAutoSaveMinutes(minutes);
}

void THauptForm::ShowAbout()
{
    ShowMessage(ProgVersName + ProgVers + QStringLiteral(" - ") + ProgVersDate + QLatin1Char('\n')
                    + tl("Copyright (c) 2026 Kestrel-Works, All rights reserved") + QLatin1Char('\n')
                    + QStringLiteral("E-Mail: ") + QStringLiteral("support@markloom.invalid"),
                TMsgKind::mkInformation, QMessageBox::Ok, tl("Tessel"));
}

void THauptForm::LanguageItemClick(const QString &code)
{
    if (code.compare(UiLangCode(), Qt::CaseInsensitive) == 0 && !code.isEmpty())
        return;
    d->languages->SetSelectedLanguageCode(code);
    const TTranslationSetup &t = TranslationSetup();
    if (!t.LangForced) {
        QString error;
        if (!WriteLangId(t.LangFileName, code, &error))
            ShowError(IniWriteErrorText(t.LangFileName));
    }
    if (AskQuestion(tl("Changing language requires the program to be restarted!")) != QMessageBox::Yes)
        return;
    // Only a close the user let happen ends in a new start; a refused one
    // (a document kept open) must not leave a start waiting for the next quit.
    if (!close())
        return;
    QString error;
    if (!restartSelf(&error))
        ShowError(tl("Restart failed!\r\n").replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + error);
}

void THauptForm::PlaceFrame(QPoint framePos, int triesLeft)
{
    // X11 window managers may put the client area where the frame was asked
    // for before the window had a frame, and the window would creep by a
    // title bar every start; once the frame is known, it goes where stored.
    if (!isVisible() || windowState() != Qt::WindowNoState)
        return;
    if (frameGeometry().size() == size() && triesLeft > 0) {
        QTimer::singleShot(50, this, [this, framePos, triesLeft] { PlaceFrame(framePos, triesLeft - 1); });
        return;
    }
    if (pos() != framePos)
        move(framePos);
}

void THauptForm::RecordNormalBounds()
{
    if (isVisible() && windowState() == Qt::WindowNoState)
        m_normalBounds = QRect(pos(), size());
}

void THauptForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    RecordNormalBounds();
}

void THauptForm::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    RecordNormalBounds();
}

void THauptForm::ShowModifiedMark(bool modified)
{
    if (m_titleMark == modified)
        return;
    m_titleMark = modified;
    ApplyTitleMark();
}

void THauptForm::ApplyTitleMark()
{
    if (QWindow *handle = windowHandle())
        handle->setTitle(m_titleMark ? windowTitle() + QStringLiteral(" *") : windowTitle());
}

void THauptForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A new caption replaced the screen's title, mark and all.
    if (event->type() == QEvent::WindowTitleChange && m_titleMark)
        ApplyTitleMark();
}

void THauptForm::closeEvent(QCloseEvent *event)
{
    if (!m_initDone) {
        // Given up during start-up: nothing of this run is written.
        event->accept();
        return;
    }
    RecordNormalBounds();
    // The documents are closed while the window is still up: a save that
    // fails or is cancelled keeps the program running with its documents.
    if (!m_docs->CloseAllDocuments(false)) {
        event->ignore();
        return;
    }
    hide();
    emit Closing();
    // A failed write loses this run's settings but never keeps the program
    // running without a window: the old file stays as it was.
    if (!WriteSettings())
        ShowError(d->settings.LastError());
    else
        emit SettingsSaved();
    event->accept();
}
