/*
 * Keeps the list of projects and moves the program from one to another, with the project box, the
 * project dialogs and the documents following along. FProjects owns the records, ActProject points
 * at the open one, and Host->ProjectIndex is its place in the list and in the box. A switch first
 * closes the documents, which may be refused, and then OpenProject applies the folder and link
 * mode and loads the recorded files. RecordDocuments goes the other way: it stores the open
 * documents in the project and lets go of it. Project files are written by WriteProject, which
 * tells the user about a failure.
 */
#include "app/shell/projectcontroller.h"
#include "app/shell/spellcontroller.h"

#include "app/core/paths.h"
#include "app/core/programsettings.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/edithistlistdialog.h"
#include "app/ui/messagebox.h"
#include "app/ui/startscreen.h"
#include "document/ui/editorcontrol.h"
#include "project/ui/projectdialog.h"
#include "project/ui/projectorder.h"
#include "project/ui/selectprojectdialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTabBar>

namespace {
TProjectController::TFileAsk gFileAsk;

const QPoint kCentred(-1, -1);

QString projectFilter() { return tl("Projects") + QStringLiteral(" (*.prj)"); }

// Tells whether two lists would bring back the same documents. The order counts, and so do caret,
// language and date format, so that a moved caret alone makes a project differ from its file.
bool sameEntries(const std::vector<TFileListEntry> &a, const std::vector<TFileListEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TTextProps &x = a[i].Info.Props, &y = b[i].Info.Props;
        if (a[i].Name != b[i].Name || !(x.CursorPos == y.CursorPos) || x.TxtLangId != y.TxtLangId
            || x.DateFormat != y.DateFormat)
            return false;
    }
    return true;
}
} // namespace

void TProjectController::SetFileAsk(TFileAsk ask) { gFileAsk = std::move(ask); }

TProjectController::TProjectController(THauptForm *host, QComboBox *box) : QObject(host), Host(host), Box(box)
{
    // This signal comes from a choice by the user and not from setCurrentIndex, so setting the box
    // from code does not start a switch. It also comes when the current entry is picked again,
    // which SwitchProject filters out.
    connect(Box, &QComboBox::activated, this, &TProjectController::SwitchProject);
    const std::pair<const char *, void (TProjectController::*)()> commands[] = {
        {"ActionProjectNew", &TProjectController::ActionProjectNewExecute},
        {"ActionProjectEdit", &TProjectController::ActionProjectEditExecute},
        {"ActionProjectLoad", &TProjectController::ActionProjectLoadExecute},
        {"ActionProjectSaveAs", &TProjectController::ActionProjectSaveAsExecute},
        {"ActionProjectClose", &TProjectController::ActionProjectCloseExecute},
        {"ActionProjectManager", &TProjectController::ActionProjectManagerExecute},
    };
    for (const auto &[name, handler] : commands) {
        const auto run = handler;
        connect(Host->Actions[name], &QAction::triggered, this, [this, run] { (this->*run)(); });
    }
}

TProjectController::~TProjectController() = default;

// Null for an index outside the list, -1 included; OpenProject relies on this for "no project".
TProjectInfo *TProjectController::Project(int index) const
{
    return index >= 0 && index < Count() ? FProjects[size_t(index)].get() : nullptr;
}

// Compares addresses, not names, so it finds a record after the list was reordered. Null and
// records that are not listed give -1.
int TProjectController::IndexOf(const TProjectInfo *project) const
{
    for (int i = 0; i < Count(); ++i)
        if (FProjects[size_t(i)].get() == project)
            return i;
    return -1;
}

TProjectDialog *TProjectController::Dialog()
{
    if (!FDialog) {
        FDialog = new TProjectDialog(Host);
        FDialog->LoadFromIni(Host->Paths.IniName);
    }
    return FDialog;
}

// Returns an empty name when the user cancels. For saving, a name without an extension gets one,
// so "site" becomes "site.prj" while "site.old" stays. The result is absolute because ApplyProject
// changes the current folder, after which a relative name would point elsewhere.
QString TProjectController::AskFile(bool save, const QString &title, const QString &start)
{
    QString name;
    if (gFileAsk)
        name = gFileAsk(save, title, start, projectFilter());
    else if (save)
        name = QFileDialog::getSaveFileName(Host, title, start, projectFilter());
    else
        name = QFileDialog::getOpenFileName(Host, title, start, projectFilter());
    if (name.isEmpty())
        return name;
    if (save && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".prj");
    return QFileInfo(name).absoluteFilePath();
}

bool TProjectController::WriteProject(TProjectInfo &project)
{
    QString error;
    if (WriteProjectFile(project, &error))
        return true;
    ShowError(error);
    return false;
}

// Growing the list moves the pointers but not the records, so ActProject stays valid.
int TProjectController::Append(std::unique_ptr<TProjectInfo> project)
{
    FProjects.push_back(std::move(project));
    return Count() - 1;
}

void TProjectController::RebuildBox()
{
    // Listeners would otherwise see the box empty and half filled while it is rebuilt.
    const QSignalBlocker block(Box);
    Box->clear();
    for (const auto &p : FProjects)
        Box->addItem(p->ProjName);
    // Reads Host->ProjectIndex, so callers set that first. An index past the end selects nothing,
    // and -1 passes through with the same effect.
    Box->setCurrentIndex(Host->ProjectIndex < Count() ? Host->ProjectIndex : -1);
    SetBoxHint();
    Host->Actions["ActionProjectClose"]->setEnabled(Count() > 0);
}

void TProjectController::SetBoxHint()
{
    Box->setToolTip(ActProject ? ActProject->ProjFileName : QString());
}

// Puts the project's settings where the rest of the program looks for them: the folder for texts,
// the link mode and the process's current folder. It does not change ActProject or the index,
// which the callers do.
void TProjectController::ApplyProject(TProjectInfo *project)
{
    // A project file without a folder still gives new texts a place.
    Host->Paths.HtmPath = project->ProjPath.isEmpty() ? Host->Paths.StdPath
                                                     : paths::IncludeTrailingDelimiter(project->ProjPath);
    LinkCaseMode = project->CaseMode;
    QDir::setCurrent(Host->Paths.HtmPath);
    ShowProjectTitle(project);
}

void TProjectController::ShowProjectTitle(const TProjectInfo *project)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Markloom - ") + project->ProjName);
    // Windows already shown keep their old caption until it is set again.
    const QString caption = Host->windowTitle();
    // Qt ignores a title equal to the present one, so the caption is emptied first to have it
    // built again with the new project name.
    Host->setWindowTitle(QString());
    Host->setWindowTitle(caption);
}

// May be called twice with the same value: a second "on" finds the screen there, a second "off"
// finds none.
void TProjectController::ShowStartScreen(bool on)
{
    // During start-up the main window's own start screen is up already.
    if (on && !Host->StartScreen() && !FStartScreen) {
        FStartScreen = new TStartScreen(Host);
        FStartScreen->SetStatus(tl("Loading project ..."));
        FStartScreen->show();
        // Loading blocks the event loop, so the screen has to be given the chance to paint now.
        QApplication::processEvents();
    } else if (!on && FStartScreen) {
        delete FStartScreen;
        FStartScreen = nullptr;
    }
}

// --- the list -----------------------------------------------------------

void TProjectController::ReadProjects(const QStringList &files, int activeIndex)
{
    // Frees the old records without resetting ActProject, so this belongs before a project is
    // opened.
    FProjects.clear();
    for (const QString &file : files) {
        auto p = std::make_unique<TProjectInfo>(file);
        // Count() is the place the record gets, as it is appended right after.
        ReadProjectFile(Count(), *p, quint16(Host->DictLangId));
        Append(std::move(p));
    }
    Host->ProjectIndex = activeIndex;
    RebuildBox();
}

void TProjectController::StoreProjectList(TProgramSettings &settings) const
{
    settings.ProjectFiles.clear();
    for (const auto &p : FProjects)
        settings.ProjectFiles << p->ProjFileName;
    settings.ActiveProject = Box->currentIndex();
}

// Goes on after a failure, so one file that cannot be written does not keep the other projects
// from being saved. The result is false if at least one failed.
bool TProjectController::WriteChangedProjects()
{
    bool ok = true;
    for (const auto &p : FProjects)
        if (p->Changed && !WriteProject(*p))
            ok = false;
    return ok;
}

// --- start-up and opening -----------------------------------------------

int TProjectController::CreateDefaultProject()
{
    TProgramPaths &P = Host->Paths;
    QDir().mkpath(P.ProjFilePath);
    auto p = std::make_unique<TProjectInfo>(P.ProjFilePath + QStringLiteral("/Default.prj"));
    // Read before the lines below, so that name, folder and language set here win over what the
    // file holds.
    ReadProjectFile(0, *p, quint16(Host->DictLangId));
    p->ProjName = tl("default");
    // Only the name is translated; the folder keeps one name in every language.
    p->ProjPath = paths::IncludeTrailingDelimiter(P.StdPath + QStringLiteral("default"));
    QDir().mkpath(p->ProjPath);
    P.HtmPath = p->ProjPath;
    LinkCaseMode = p->CaseMode;
    p->LangId = quint16(Host->DictLangId);
    // The new values are not in the file yet; this has WriteChangedProjects write them.
    p->Changed = true;
    const int index = Append(std::move(p));
    Host->ProjectIndex = index;
    RebuildBox();
    return index;
}

// Ends with a project open, or returns false when the user leaves without one. Files from the
// command line choose the project themselves and no dialog is shown; otherwise the loop asks until
// an answer succeeds.
bool TProjectController::StartUp(const QStringList &commandLineFiles)
{
    // A single project the user kept from an earlier run must stay
    // reachable: declining the offered new project then opens it.
    const bool listedBefore = Count() > 0;
    if (Count() > 0) {
        // The stored index may no longer fit the list, for example 4 with three projects left, and
        // then the first project is taken.
        if (Host->ProjectIndex < 0 || Host->ProjectIndex >= Count())
            Host->ProjectIndex = 0;
        RebuildBox();
    } else {
        CreateDefaultProject();
    }

    if (!commandLineFiles.isEmpty()) {
        OpenProject(ProjectOfFiles(commandLineFiles));
        // The project's own files are loaded by then, and these are added to them; names without a
        // file are passed over.
        for (const QString &f : commandLineFiles)
            if (QFileInfo::exists(f))
                Host->Documents()->OpenDocumentFile(f);
        return true;
    }

    for (;;) {
        int answer = TSelectProjectDialog::mrNew;
        // With fewer than two projects there is nothing to choose, and the new project dialog
        // comes at once. If it is cancelled, a project listed before is opened, while after a
        // default project made just now the start ends with false.
        const bool automatic = Count() < 2;
        int index = Host->ProjectIndex;
        if (!automatic) {
            TSelectProjectDialog dialog(Host);
            answer = dialog.Execute(Host->windowTitle(), [this] {
                QStringList names;
                for (const auto &p : FProjects)
                    names << p->ProjName;
                return names;
            }(), index);
        }
        switch (answer) {
        case TSelectProjectDialog::mrOpen:
            if (index >= 0 && index < Count()) {
                OpenProject(index);
                return true;
            }
            break;
        case TSelectProjectDialog::mrNew:
            if (CreateNewProject(kCentred))
                return true;
            if (automatic && listedBefore) {
                OpenProject(Host->ProjectIndex);
                return true;
            }
            // A cancelled dialog ends the start only in the automatic case; otherwise the loop
            // shows the selection again.
            if (automatic)
                return false;
            break;
        case TSelectProjectDialog::mrOther:
            if (LoadProjectFromFile())
                return true;
            break;
        default:
            return false;
        }
    }
}

// The first name that is an existing file decides for all of them. A file in "/w/site/a" belongs
// to a project with the folder "/w/site/"; if several projects contain it, the first in the list
// is taken. Failing that the default project is used, or made when it is not listed.
int TProjectController::ProjectOfFiles(const QStringList &files)
{
    QString folder;
    for (const QString &f : files)
        if (QFileInfo(f).isFile()) {
            folder = QFileInfo(f).absolutePath();
            break;
        }
    // None of the names is a file, so there is no folder to go by and the current choice stands.
    if (folder.isEmpty())
        return Host->ProjectIndex;
    for (int i = 0; i < Count(); ++i) {
        const QString path = FProjects[size_t(i)]->ProjPath;
        if (!path.isEmpty() && paths::IsSameOrSubFolder(folder, path, Qt::CaseSensitive))
            return i;
    }
    for (int i = 0; i < Count(); ++i)
        if (QFileInfo(FProjects[size_t(i)]->ProjFileName).completeBaseName() == QLatin1String("Default"))
            return i;
    return CreateDefaultProject();
}

// Makes the record at this index the active project and loads its documents. The documents of the
// project before have to be closed already; the callers that switch do that first, as it can be
// cancelled. An index outside the list still leaves an empty HTML document open.
void TProjectController::OpenProject(int index)
{
    emit ProjectOpening();
    TDocumentManager *docs = Host->Documents();
    TProjectInfo *p = Project(index);
    if (!p) {
        Host->ProjectIndex = -1;
        ActProject = nullptr;
        RebuildBox();
        docs->NewDocument(ftHtml, false);
        return;
    }
    Host->ProjectIndex = index;
    docs->ResetNewNr();
    // Index and active record are set before RebuildBox, which reads both for the selection and
    // the tooltip.
    ActProject = p;
    RebuildBox();
    if (TStartScreen *s = Host->StartScreen())
        s->SetProject(p->ProjName);
    QStackedWidget *area = Host->DocumentArea();
    // Whether the area was hidden on purpose, not whether the window hiding
    // for the switch hides it too.
    const bool areaShown = !area->isHidden();
    area->hide();

    // Comes before the documents, so that they open with the project's folder and link mode in
    // force.
    ApplyProject(p);
    Host->IdList.Clear();

    if (!p->Reload || p->FileList.empty()) {
        docs->NewDocument(ftHtml, false);
    } else {
        Host->LoadingProj = true;
        // Runs backwards because an erase shifts just the entries behind it, which were checked
        // already. Files that have vanished are dropped before loading starts.
        for (size_t i = p->FileList.size(); i-- > 0;)
            if (!QFileInfo(p->FullName(p->FileList[i].Name)).isFile()) {
                p->FileList.erase(p->FileList.begin() + qsizetype(i));
                p->Changed = true;
            }
        // The index moves on only after a success. If b of a, b, c fails at index 1, it is erased,
        // c slides to index 1 and is loaded next.
        for (size_t i = 0; i < p->FileList.size();) {
            const TTextProps &t = p->FileList[i].Info.Props;
            const QString full = p->FullName(p->FileList[i].Name);
            if (TStartScreen *s = Host->StartScreen())
                s->SetFile(full);
            // Copied out of the list entry before the load, as t refers into the list.
            TDocProps props;
            props.Char = t.CursorPos.Char;
            props.Line = t.CursorPos.Line;
            props.LangId = t.TxtLangId;
            props.DateFormat = t.DateFormat;
            if (docs->LoadDocument(full, props)) {
                ++i;
            } else {
                p->FileList.erase(p->FileList.begin() + qsizetype(i));
                p->Changed = true;
            }
        }
        Host->LoadingProj = false;
        // At least one document is always open.
        if (docs->Count() == 0)
            docs->NewDocument(ftHtml, false);
    }

    if (areaShown)
        area->show();
    // Done after all files are loaded, since each load may change which document is active. If the
    // recorded file is not open, the active document stays as it is.
    if (!p->ActiveFile.isEmpty()) {
        const int active = docs->FindDocument(p->FullName(p->ActiveFile));
        if (active >= 0)
            docs->ActivateDocument(active);
    }
    SetBoxHint();
    TMDIForm *w = docs->ActiveDocument();
    // A document without a folder of its own, such as a new one, shows the project's folder.
    Host->ShowFolder(w && !w->TextPath.isEmpty() ? w->TextPath : Host->Paths.HtmPath);
    docs->ShowStatus(true);
}

// Asks for the settings, then for the file, and only then closes the open documents. Until that
// succeeds the record belongs to this function alone, so a cancel at any step frees it and leaves
// the list and the active project as they were.
bool TProjectController::CreateNewProject(const QPoint &pos)
{
    TProgramPaths &P = Host->Paths;
    auto p = std::make_unique<TProjectInfo>(QString());
    if (!Dialog()->Execute(pos, tl("New project"), P.StdPath, Host->Documents()->DictLangList(), true, *p))
        return false;
    if (!p->ProjPath.isEmpty())
        QDir().mkpath(p->ProjPath);
    QDir().mkpath(P.ProjFilePath);
    // The number is padded to two digits: with three projects listed the suggestion is
    // "Projekt04.prj".
    const QString suggested = P.ProjFilePath + QStringLiteral("/Projekt%1.prj").arg(Count() + 1, 2, 10, QLatin1Char('0'));
    const QString name = AskFile(true, tl("Save project to file"), suggested);
    if (name.isEmpty())
        return false;
    p->ProjFileName = name;
    p->Changed = true;
    // The previous project records its documents before this one takes
    // over; a document that could not be saved keeps it.
    if (!Host->Documents()->CloseAllDocuments(false))
        return false;
    // Taken before the record is moved into the list, as p is empty afterwards; the address stays
    // the same.
    ActProject = p.get();
    Host->ProjectIndex = Append(std::move(p));
    ApplyProject(ActProject);
    RebuildBox();
    // Written at once, so the project has its file from the start. After a failure the user is
    // told and the project stays open.
    WriteProject(*ActProject);
    Host->Documents()->NewDocument(ftHtml, false);
    Host->ShowFolder(P.HtmPath);
    Host->Documents()->ShowStatus(true);
    return true;
}

// The file is chosen before the documents are closed, so cancelling the file dialog changes
// nothing.
bool TProjectController::LoadProjectFromFile()
{
    const QString name = AskFile(false, tl("Open project file"), Host->Paths.ProjFilePath);
    if (name.isEmpty())
        return false;
    if (!Host->Documents()->CloseAllDocuments(true))
        return false;
    // StartUp calls this too, when the window may not be on screen yet; it is shown again only if
    // it was visible before.
    const bool wasVisible = Host->isVisible();
    Host->hide();
    ShowStartScreen(true);
    auto p = std::make_unique<TProjectInfo>(name);
    ReadProjectFile(Count(), *p, quint16(Host->DictLangId));
    OpenProject(Append(std::move(p)));
    ShowStartScreen(false);
    if (wasVisible)
        Host->show();
    Host->ShowFolder(Host->Paths.HtmPath);
    Host->Documents()->ShowStatus(false);
    return true;
}

// --- commands -------------------------------------------------------------

void TProjectController::ActionProjectNewExecute() { CreateNewProject(kCentred); }

// The dialog changes the active record in place, so the old language and encoding are kept aside
// to see what changed. Returns true when the dialog was accepted, even if the file could not be
// written afterwards, which WriteProject reports.
bool TProjectController::EditProject(const QPoint &pos, const QString &title)
{
    TProjectInfo *p = ActProject;
    if (!p)
        return false;
    const quint16 oldLang = p->LangId;
    const TSynEncoding oldEncoding = p->ProjEncoding;
    if (!Dialog()->Execute(pos, title, Host->Paths.StdPath, Host->Documents()->DictLangList(), true, *p))
        return false;
    Box->setItemText(IndexOf(p), p->ProjName);
    p->Changed = true;
    LinkCaseMode = p->CaseMode;
    TDocumentManager *docs = Host->Documents();
    // Documents carry a language of their own and keep it unless the user agrees; the spelling is
    // then chosen again for the active one.
    if (p->LangId != oldLang && AskQuestion(tl("Change language for all opened documents?")) == QMessageBox::Yes) {
        for (TMDIForm *w : docs->Windows())
            w->SetTextLangId(p->LangId);
        if (Host->Spell())
            Host->Spell()->SelectFor(docs->ActiveDocument());
    }
    if (p->ProjEncoding != oldEncoding
        && AskQuestion(tl("Change encoding for all opened documents?")) == QMessageBox::Yes)
        for (TMDIForm *w : docs->Windows())
            w->ChangeEncoding(p->ProjEncoding);
    if (!p->ProjPath.isEmpty()
        && Host->Paths.HtmPath.compare(paths::IncludeTrailingDelimiter(p->ProjPath), Qt::CaseSensitive) != 0) {
        // Needed only when the folder really moved. HtmPath ends with a delimiter, so the
        // project's path gets one before the two are compared; a project without a path keeps the
        // present folder.
        ApplyProject(p);
        Host->ShowFolder(Host->Paths.HtmPath);
    }
    ShowProjectTitle(p);
    docs->ShowStatus(false);
    WriteProject(*p);
    return true;
}

void TProjectController::ActionProjectEditExecute()
{
    if (!ActProject) {
        ActionProjectNewExecute();
        return;
    }
    EditProject(QCursor::pos(), tl("Edit project settings"));
}

void TProjectController::ActionProjectLoadExecute() { LoadProjectFromFile(); }

void TProjectController::ActionProjectSaveAsExecute()
{
    TProjectInfo *p = ActProject;
    if (!p)
        return;
    const QString name = AskFile(true, tl("Save project to file"), p->ProjFileName);
    if (name.isEmpty())
        return;
    const QString oldName = p->ProjFileName;
    const bool oldChanged = p->Changed;
    p->ProjFileName = name;
    // Cleared just for the time of the dialog: on OK EditProject sets it again and writes the
    // project under the new name, on Cancel the old value comes back below.
    p->Changed = false;
    // Cancelling the settings that follow withdraws the whole command: the
    // project keeps its old file, which still receives its changes.
    if (!EditProject(QCursor::pos(), tl("Edit project settings"))) {
        p->ProjFileName = oldName;
        p->Changed = oldChanged;
    }
    SetBoxHint();
}

void TProjectController::ActionProjectCloseExecute()
{
    const int old = Host->ProjectIndex;
    if (Count() == 0 || old < 0 || old >= Count())
        return;
    if (AskQuestion(tl("Close current project?")) != QMessageBox::Yes)
        return;
    // The documents are asked about first, so Cancel leaves the project
    // active and listed.
    if (!Host->Documents()->CloseAllDocuments(true))
        return;
    // Taken out of the list but kept alive until the end of this function, where it is written.
    // Its slot is empty now and has to be erased before anything walks the list.
    std::unique_ptr<TProjectInfo> closed = std::move(FProjects[size_t(old)]);
    FProjects.erase(FProjects.begin() + old);
    // The record is no longer in the list, so nothing may reach it through ActProject while the
    // next one opens.
    ActProject = nullptr;
    int index;
    if (FProjects.empty())
        index = CreateDefaultProject();
    else
        index = std::min(old, Count() - 1);
    const bool wasVisible = Host->isVisible();
    Host->hide();
    ShowStartScreen(true);
    OpenProject(index);
    ShowStartScreen(false);
    if (wasVisible)
        Host->show();
    Host->Documents()->ShowStatus(false);
    WriteProject(*closed);
}

// The dialog returns the old indices in their new order. For A, B, C the answer 2, 0 makes the
// list C, A and frees B, unless B is the active project, in which case the whole answer is
// refused.
void TProjectController::ActionProjectManagerExecute()
{
    QStringList names;
    QList<int> order;
    for (const auto &p : FProjects)
        names << p->ProjName;
    int selected = Box->currentIndex();
    const int active = IndexOf(ActProject);
    TEditHistListDialog dialog(Host);
    if (dialog.Execute(tl("Order of Projects"), tl("Projects"), names, order, selected, ProjectOrderOptions(active))) {
        // The active record stays valid while it is active: a list without it
        // is refused as a whole.
        if (active >= 0 && !order.contains(active)) {
            ShowMessage(ActiveProjectRemoveMessage(), TMsgKind::mkWarning);
        } else {
            std::vector<std::unique_ptr<TProjectInfo>> reordered;
            for (int i : order)
                if (i >= 0 && i < Count() && FProjects[size_t(i)])
                    reordered.push_back(std::move(FProjects[size_t(i)]));
            FProjects = std::move(reordered); // removed records are freed, their files stay
            // The active project is looked up by address, as its index may have changed; without
            // one the dialog's selection counts.
            Host->ProjectIndex = ActProject ? IndexOf(ActProject) : selected;
        }
    }
    RebuildBox();
    // The box has settled an index that no longer fits to -1, and this brings the host in line. It
    // runs after a cancel too.
    Host->ProjectIndex = Box->currentIndex();
}

void TProjectController::SwitchProject(int index)
{
    if (index == Host->ProjectIndex)
        return;
    if (!Host->Documents()->CloseAllDocuments(true)) {
        // The box already shows the new entry when the signal arrives, so a refusal has to set it
        // back to the project that stays open.
        const QSignalBlocker block(Box);
        Box->setCurrentIndex(Host->ProjectIndex);
        return;
    }
    const bool wasVisible = Host->isVisible();
    // Kept because a window that is hidden and shown again may be placed elsewhere by the window
    // system.
    const QRect bounds = Host->geometry();
    Host->hide();
    ShowStartScreen(true);
    OpenProject(index);
    ShowStartScreen(false);
    if (wasVisible) {
        Host->setGeometry(bounds);
        Host->show();
    }
}

// --- documents ------------------------------------------------------------

void TProjectController::RecordDocuments()
{
    TProjectInfo *p = ActProject;
    if (!p)
        return;
    TDocumentManager *docs = Host->Documents();
    QTabBar *tabs = Host->TabStrip();
    std::vector<TFileListEntry> list;
    for (int i = 0; i < tabs->count(); ++i) {
        // The tab's number serves as the window's number too, so tabs and windows have to be in
        // the same order.
        TMDIForm *w = docs->Window(i);
        // Texts never saved have no file to come back to.
        if (!w || w->Status == tsNew || w->TextName.startsWith(QLatin1Char('*')))
            continue;
        const QString name = p->MakeRelative(w->TextName);
        if (name.isEmpty())
            continue;
        TTextProps props;
        props.CursorPos = w->TextBuffer->CaretXY();
        props.TxtLangId = quint16(w->TextLangId());
        props.DateFormat = w->TextDateFormat();
        // Inserted at the front: the list holds the tabs in reverse order.
        list.insert(list.begin(), TFileListEntry{name, TTextFileInfo(props)});
    }
    QString active;
    if (TMDIForm *w = docs->ActiveDocument(); w && w->Status != tsNew && !w->TextName.startsWith(QLatin1Char('*')))
        active = p->MakeRelative(w->TextName);
    // Changed means "differs from its file": recording the same documents
    // again leaves an unchanged project unchanged.
    if (!sameEntries(list, p->FileList) || active != p->ActiveFile || LinkCaseMode != p->CaseMode)
        p->Changed = true;
    p->FileList = std::move(list);
    p->ActiveFile = active;
    p->CaseMode = LinkCaseMode;
    // From here on DocumentDropped finds no project, so closing the documents does not remove them
    // from the list just recorded.
    ActProject = nullptr;
    SetBoxHint();
}

// Has no effect between RecordDocuments and the next opening, when no project is active.
void TProjectController::DocumentOpened(const QString &fileName, const TTextProps &props)
{
    if (ActProject)
        ActProject->Add(fileName, props);
}

void TProjectController::DocumentDropped(const QString &fileName)
{
    if (ActProject)
        ActProject->Remove(fileName);
}

// New texts take the project's language, or the program's dictionary language while no project is
// active.
quint16 TProjectController::DocumentLangId() const
{
    return ActProject ? ActProject->LangId : quint16(Host->DictLangId);
}
