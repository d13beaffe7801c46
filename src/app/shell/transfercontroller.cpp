/*
 * Runs transfers, previews and remote deletions for the main window, one at a time, and sorts out
 * what happens to documents saved around them. The actions gather options from project, dialog and
 * open documents and pass them to RunEngine, which builds a publisher on its stack and points
 * FPublisher at it; Running() tests that pointer, so it is the lock the other methods check.
 * DocumentSaved feeds the background uploader, the run about to start or a list held until the run
 * is over. Closing the window goes through eventFilter, which cancels the run and leaves it to
 * RunEngine to close the window afterwards.
 */
#include "app/shell/transfercontroller.h"

#include "app/core/programsettings.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/ui/messagebox.h"
#include "document/ui/editorcontrol.h"
#include "project/ui/passworddialog.h"
#include "transfer/core/extftp.h"
#include "transfer/core/publish.h"
#include "transfer/core/saveupload.h"
#include "transfer/ui/publishwindow.h"
#include "transfer/ui/transferdialog.h"
#include "transfer/ui/transferlistdialog.h"
#include "transfer/ui/transferstatus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <utility>

namespace {

// Milliseconds, shared by all controllers. CheckStoppedRun looks every 100 ms, so 20000 allows at
// most about 200 looks before it gives up.
int gCloseWaitMs = 20000;

// Commands that start a run or change the project a run works on.
const char *const kRunBlocked[] = {"ActionTransfer",    "ActionClearServer",  "ActionProjectNew",
                                   "ActionProjectEdit", "ActionProjectLoad",  "ActionProjectSaveAs",
                                   "ActionProjectClose", "ActionProjectManager"};

} // namespace

void TTransferController::SetCloseWaitMs(int ms) { gCloseWaitMs = ms; }

// The host must already hold both actions and its document manager, as they are connected here.
// Both actions are enabled only after their slots are in place.
TTransferController::TTransferController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("TransferController"));
    QAction *transfer = Host->Actions["ActionTransfer"];
    QAction *clear = Host->Actions["ActionClearServer"];
    connect(transfer, &QAction::triggered, this, &TTransferController::ActionTransferExecute);
    connect(clear, &QAction::triggered, this, &TTransferController::ActionClearServerExecute);
    transfer->setEnabled(true);
    clear->setEnabled(true);
    // As an event filter this object sees the window's close event before the window does and can
    // refuse it.
    Host->installEventFilter(this);
    connect(Host->Documents(), &TDocumentManager::DocumentSaved, this, &TTransferController::DocumentSaved);
}

// Defined here because the header only declares TExtFtp, and the unique_ptr in FFtp needs the
// complete type to delete it.
TTransferController::~TTransferController() = default;

// Created on first use. WaitForUploads and eventFilter test FUploader instead of calling this, so
// that waiting or closing does not create an uploader just to find it idle.
TSaveUploader *TTransferController::Uploader()
{
    if (!FUploader) {
        FUploader = new TSaveUploader(this);
        connect(FUploader, &TSaveUploader::Started, this, &TTransferController::UploadStarted);
        connect(FUploader, &TSaveUploader::Finished, this, &TTransferController::UploadFinished);
    }
    return FUploader;
}

QLabel *TTransferController::UploadLabel()
{
    if (!FUploadLabel) {
        FUploadLabel = new QLabel(Host->statusBar());
        FUploadLabel->setObjectName(QStringLiteral("UploadStatus"));
        FUploadLabel->setContentsMargins(4, 0, 4, 0);
        Host->statusBar()->addPermanentWidget(FUploadLabel);
        FUploadLabel->hide();
    }
    return FUploadLabel;
}

// Built anew for each run and each upload, so a changed log setting counts from the next one on.
TPublishLogSettings TTransferController::LogSettings() const
{
    TPublishLogSettings log;
    log.UseLog = Host->Settings().UseLogFile;
    log.LogName = Host->Paths.LogName;
    return log;
}

// Without an uploader nothing was ever queued, which counts as idle and returns true at once.
bool TTransferController::WaitForUploads(int ms)
{
    return !FUploader || FUploader->WaitIdle(ms);
}

// A save takes one of three ways: into FSavedForRun while the run's own SaveAll is working, into
// FHeldUploads while a run is going, otherwise straight to the uploader. Both lists take a file
// once, so a page saved five times during a run is uploaded once after it.
void TTransferController::DocumentSaved(TMDIForm *doc)
{
    TProjectInfo *project = Host->Projects()->ActProject;
    // Uploads on save exist for FTP projects only; a direct or switched-off project, or a file the
    // publisher would not publish, ends here.
    if (!project || !project->UploadOnSave || project->TransferMode != tmFtp
        || !TPublisher::IsPublishedFile(*project, doc->TextName))
        return;
    const QString file = doc->TextName;
    if (FSavingForRun) {
        if (!FSavedForRun.contains(file))
            FSavedForRun << file;
        return;
    }
    // A run has the server now; two writers to one file must not race.
    if (Running()) {
        if (!FHeldUploads.contains(file))
            FHeldUploads << file;
        return;
    }
    Uploader()->Enqueue(*project, file, LogSettings(), SshDir);
}

void TTransferController::UploadStarted(const QString &file)
{
    QLabel *l = UploadLabel();
    // Takes back the red that an earlier failed upload may have left.
    l->setStyleSheet(QString());
    l->setText(FormatS(tl("Uploading %s ..."), {QFileInfo(file).fileName()}));
    l->setToolTip(file);
    l->show();
}

void TTransferController::UploadFinished(const TSaveUploadResult &r)
{
    QLabel *l = UploadLabel();
    const QString name = QFileInfo(r.File).fileName();
    if (r.Ok) {
        l->setStyleSheet(QString());
        l->setText(FormatS(tl("Uploaded: %s"), {name}));
        l->setToolTip(r.Lines.join(QLatin1Char('\n')));
    } else {
        // Shown here, once, without a box in the way of the typing; the
        // file waits for the next transfer.
        l->setStyleSheet(QStringLiteral("color: red"));
        l->setText(FormatS(tl("Upload failed: %s (F9 sends it)"), {name}));
        l->setToolTip(r.Message + QLatin1Char('\n') + r.Lines.join(QLatin1Char('\n')));
    }
    l->show();
}

TExtFtp &TTransferController::Ftp()
{
    if (!FFtp)
        FFtp = std::make_unique<TExtFtp>();
    return *FFtp;
}

// Built on first use and then kept, so the ini file is read into it once. OnPreview lets the
// dialog start a dry run while it is still open.
TTransferDialog *TTransferController::Dialog()
{
    if (!FDialog) {
        FDialog = new TTransferDialog(Host);
        FDialog->LoadFromIni(Host->Paths.IniName);
        FDialog->OnPreview = [this](int choice, const QString &dir, const QString &filter) {
            Preview(choice, dir, filter);
        };
    }
    return FDialog;
}

TTransferStatus *TTransferController::StatusWindow()
{
    if (!FStatus) {
        FStatus = new TTransferStatus(Host);
        FStatus->LoadFromIni(Host->Paths.IniName, QStringLiteral("TransferStatus"));
        // Cancel reaches the run through the event queue, as a posted
        // request would, so the button's own click finishes first.
        connect(FStatus, &TTransferStatus::CancelRequested, this, &TTransferController::CancelRun,
                Qt::QueuedConnection);
    }
    return FStatus;
}

TPasswordDialog *TTransferController::PasswordDialog()
{
    if (!FPassword) {
        FPassword = new TPasswordDialog(Host);
        FPassword->setObjectName(QStringLiteral("PasswordDialog"));
    }
    return FPassword;
}

// A queued cancel that arrives after the run has ended finds a null pointer and does nothing.
void TTransferController::CancelRun()
{
    if (FPublisher)
        FPublisher->Cancel();
}

// Switching on records just the objects that were enabled, and switching off restores only those:
// a command that was already off before the run stays off after it. FDisabled holds QPointers, so
// an object deleted during the run is skipped.
void TTransferController::SetRunning(bool on)
{
    if (on) {
        FDisabled.clear();
        QList<QObject *> targets;
        for (const char *name : kRunBlocked)
            if (QAction *a = Host->Actions[name])
                targets << a;
        if (auto *box = Host->findChild<QComboBox *>(QStringLiteral("cbProjects")))
            targets << box;
        // Actions and the combo box share only QObject as a base, so both are switched through
        // their "enabled" property.
        for (QObject *o : targets) {
            const bool enabled = o->property("enabled").toBool();
            if (enabled) {
                o->setProperty("enabled", false);
                FDisabled << o;
            }
        }
    } else {
        for (const QPointer<QObject> &o : std::as_const(FDisabled))
            if (o)
                o->setProperty("enabled", true);
        FDisabled.clear();
    }
}

// The active project must not be null; the callers check that first. The publisher keeps working
// on this project, which is why SetRunning turns off the commands that could replace it.
template <typename Run>
TPublishResult TTransferController::RunEngine(TPublishWindowObserver &observer, Run run)
{
    TProjectInfo *project = Host->Projects()->ActProject;
    TPublisher publisher(*project, Ftp(), observer, LogSettings());
    publisher.SetSshDir(SshDir);
    // Points to a local object, so it has to be cleared again before this function returns.
    // Between the two assignments Running() is true.
    FPublisher = &publisher;
    FObserver = &observer;
    SetRunning(true);
    TPublishResult result = run(publisher);
    SetRunning(false);
    FPublisher = nullptr;
    FObserver = nullptr;
    // Copied because the observer lives on the caller's stack and is gone soon after.
    FLastLines = observer.Lines;
    // What was saved during the run goes now.
    const QStringList held = std::exchange(FHeldUploads, {});
    if (TProjectInfo *p = Host->Projects()->ActProject; p && !FCloseRequested)
        for (const QString &f : held)
            Uploader()->Enqueue(*p, f, LogSettings(), SshDir);
    if (FCloseRequested) {
        // The window was asked to close during the run: now it can.
        FCloseRequested = false;
        // The zero timer fires from the event loop, after this call has unwound, and by then
        // Running() is false, so eventFilter lets the close pass.
        QTimer::singleShot(0, Host, &QWidget::close);
    }
    return result;
}

// The order matters: wait for uploads, ask the user, note the changed documents, save, ask
// BeforePublish, then run. Each step before the run can still end the whole action.
void TTransferController::ActionTransferExecute()
{
    TProjectInfo *project = Host->Projects()->ActProject;
    if (Running() || !project || project->TransferMode == tmOff)
        return;
    // The uploads on save end first: what failed among them goes with this run.
    if (!WaitForUploads(120000)) {
        ShowMessage(tl("A transfer is still running."), TMsgKind::mkWarning);
        return;
    }
    // Tells the dialog where the files go: with host "host" and path "/www" an FTP project gives
    // "host|/www", a direct one "/www".
    const QString dest = project->TransferMode == tmDirect ? project->RemotePath
                                                           : project->Host + QLatin1Char('|') + project->RemotePath;
    TMDIForm *active = Host->Documents()->ActiveDocument();
    // A document never saved has no file in the project yet.
    const QString current = active && active->Status != tsNew ? active->TextName : QString();
    // An empty name, from no document or one never saved, passes; a named file must lie under the
    // project's HtmPath, compared without regard to case.
    if (!current.isEmpty() && !current.contains(Host->Paths.HtmPath, Qt::CaseInsensitive)) {
        ShowMessage(FormatS(tl("File:\r\n%s\r\nis not part of project"), {current}), TMsgKind::mkWarning,
                    QMessageBox::Ok, QStringLiteral("Markloom"));
        return;
    }

    int choice = 0;
    QString directory = current, subDirs = project->SubDirs, filter;
    if (!Dialog()->Execute(dest, Host->Paths.HtmPath, QCursor::pos(), choice, directory, subDirs, filter))
        return;
    // The folder list lives with the project for this session only.
    project->SubDirs = subDirs;

    const QList<TMDIForm *> windows = Host->Documents()->Windows();
    // Which documents are modified must be noted before SaveAll writes them; ChangedFiles is built
    // from these notes further down.
    if ((choice & tcSelectionMask) == tsChangedFiles)
        for (TMDIForm *w : windows)
            w->WasChanged = w->TextBuffer->Modified();
    FSavedForRun.clear();
    // DocumentSaved must be called directly inside SaveAll for this to work. Over a queued
    // connection it would arrive with the flag down again and start uploads of its own beside the
    // run.
    FSavingForRun = true;
    Host->Documents()->SaveAll();
    FSavingForRun = false;
    const QStringList savedForRun = std::exchange(FSavedForRun, {});
    if (BeforePublish && !BeforePublish()) {
        // DocumentSaved kept these files back for a run that now does not come, so they go out as
        // ordinary uploads on save.
        for (const QString &f : savedForRun)
            Uploader()->Enqueue(*project, f, LogSettings(), SshDir);
        return;
    }

    TPublishOptions options;
    options.TransferChoice = choice;
    options.CurrentFile = current;
    options.Directory = directory;
    options.Filter = filter;
    options.Atomic = project->AtomicUpload;
    if ((choice & tcSelectionMask) == tsChangedFiles)
        for (TMDIForm *w : windows)
            if (w->WasChanged && w->Status != tsNew) {
                // Each note is used up here so that it does not count again in a later run.
                // Documents never saved have no file to send and are left out.
                options.ChangedFiles << w->TextName;
                w->WasChanged = false;
            }

    // Files the uploads on save did not deliver, and those this run's save
    // wrote, go whole with it.
    const QString projFile = project->ProjFileName;
    // Joined without duplicates: pending a and b with saved b and c give a, b, c.
    options.PendingFiles = Uploader()->Pending(projFile);
    for (const QString &f : savedForRun)
        if (!options.PendingFiles.contains(f))
            options.PendingFiles << f;

    TPublishWindowObserver observer(StatusWindow(), Host, PasswordDialog());
    const TPublishResult result = RunEngine(observer, [&](TPublisher &p) { return p.Transfer(options); });
    // Success clears exactly the files handed to this run. After a failure only the run's own
    // saves need marking, since the others came from the uploader's pending list in the first
    // place.
    if (result.ok())
        Uploader()->ClearPending(projFile, options.PendingFiles);
    else
        for (const QString &f : savedForRun)
            Uploader()->MarkPending(projFile, f);
}

// Uses the same options as a real transfer, but with DryRun set and without saving documents or
// waiting for uploads.
void TTransferController::Preview(int choice, const QString &directory, const QString &filter)
{
    TProjectInfo *project = Host->Projects()->ActProject;
    if (Running() || !project || project->TransferMode == tmOff)
        return;
    TPublishOptions options;
    options.TransferChoice = choice;
    TMDIForm *active = Host->Documents()->ActiveDocument();
    options.CurrentFile = active && active->Status != tsNew ? active->TextName : QString();
    options.Directory = directory;
    options.Filter = filter;
    options.Atomic = project->AtomicUpload;
    options.DryRun = true;
    options.PendingFiles = Uploader()->Pending(project->ProjFileName);
    // Nothing is saved for a preview, so the modified state is read directly and WasChanged is
    // left alone.
    if ((choice & tcSelectionMask) == tsChangedFiles)
        for (TMDIForm *w : Host->Documents()->Windows())
            if (w->TextBuffer->Modified() && w->Status != tsNew)
                options.ChangedFiles << w->TextName;

    TTransferStatus *status = StatusWindow();
    // The transfer dialog is modal: the status window must be above it to
    // take its Cancel.
    status->setWindowModality(Qt::ApplicationModal);
    TPublishWindowObserver observer(status, Host, PasswordDialog());
    observer.DryRun = true;
    const TPublishResult result = RunEngine(observer, [&](TPublisher &p) { return p.Transfer(options); });
    // Hidden before the modality changes back, because Qt applies a new modality only when a
    // window is shown the next time.
    status->HideWindow();
    status->setWindowModality(Qt::NonModal);
    // A run that was stopped or never connected has no complete plan to show.
    if (result.ConnectionFailed || result.Stopped)
        return;
    // With the transfer dialog as parent the list opens above it; the main window serves when
    // there is none.
    TTransferListDialog list(FDialog ? static_cast<QWidget *>(FDialog) : Host);
    list.ShowPreview(tld("dialogs", "Preview"), observer.Plan);
}

void TTransferController::ActionClearServerExecute()
{
    TProjectInfo *project = Host->Projects()->ActProject;
    if (Running() || !project || project->TransferMode == tmOff)
        return;
    if (!WaitForUploads(120000)) {
        ShowMessage(tl("A transfer is still running."), TMsgKind::mkWarning);
        return;
    }
    // Only the text for the question. Host "host" or "host/" with path "www" both give "host/www";
    // in direct mode the path stands alone.
    QString target = project->RemotePath;
    if (project->TransferMode == tmFtp) {
        QString host = project->Host;
        if (!host.endsWith(QLatin1Char('/')))
            host += QLatin1Char('/');
        target = host + project->RemotePath;
    }

    // The engine lists what would go once it has reached the destination;
    // that list comes with the one question.
    TPublishWindowObserver observer(StatusWindow(), Host, PasswordDialog());
    observer.ConfirmTitle = Host->windowTitle();
    observer.ConfirmQuestion = FormatS(tl("Delete whole directory: \r\n%s?"), {target});
    RunEngine(observer, [&](TPublisher &p) { return p.DeleteServer(TDeleteOptions{}); });
}

// Looks once and sets a new timer instead of waiting in a loop: the run is further down the same
// call stack and can only end when control returns to it. The checks stop once the run is over or
// the request is withdrawn.
void TTransferController::CheckStoppedRun()
{
    if (!Running() || !FCloseRequested)
        return;
    if (FStopClock.elapsed() < gCloseWaitMs) {
        QTimer::singleShot(100, this, &TTransferController::CheckStoppedRun);
        return;
    }
    ShowMessage(tl("The transfer does not end after Cancel. The program stays open until it has ended."),
                TMsgKind::mkError);
    // With the request withdrawn, the next attempt to close asks the question again.
    FCloseRequested = false;
}

bool TTransferController::eventFilter(QObject *watched, QEvent *event)
{
    // A page saved just before quitting still arrives: the window waits a
    // while for the uploads on save.
    if (watched == Host && event->type() == QEvent::Close && !Running() && FUploader && FUploader->Busy()) {
        UploadLabel()->setText(tl("Waiting for the upload on save to end ..."));
        // The result is not used: after at most 15 seconds the close goes on, whether or not the
        // uploads have ended.
        WaitForUploads(15000);
    }
    if (watched == Host && event->type() == QEvent::Close && Running()) {
        // Ignoring the event tells Qt that the window stays open; returning true keeps it from the
        // window's own handler. Both are needed.
        event->ignore();
        // A second close while the first is still pending is swallowed without asking again.
        if (FCloseRequested)
            return true;
        if (AskQuestion(tl("A file transfer is running. Stop it and quit?")) != QMessageBox::Yes)
            return true;
        // The run ends below this call; the window closes once it has.
        FCloseRequested = true;
        if (FObserver)
            FObserver->Quiet = true;
        // Started after the answer, so the time the question stood open does not count against the
        // run.
        FStopClock.start();
        CancelRun();
        QTimer::singleShot(100, this, &TTransferController::CheckStoppedRun);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
