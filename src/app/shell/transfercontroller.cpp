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
#include "transfer/ui/publishwindow.h"
#include "transfer/ui/transferdialog.h"
#include "transfer/ui/transferlistdialog.h"
#include "transfer/ui/transferstatus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QTimer>

namespace {

int gCloseWaitMs = 20000;

// Commands that start a run or change the project a run works on.
const char *const kRunBlocked[] = {"ActionTransfer",    "ActionClearServer",  "ActionProjectNew",
                                   "ActionProjectEdit", "ActionProjectLoad",  "ActionProjectSaveAs",
                                   "ActionProjectClose", "ActionProjectManager"};

} // namespace

void TTransferController::SetCloseWaitMs(int ms) { gCloseWaitMs = ms; }

TTransferController::TTransferController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("TransferController"));
    QAction *transfer = Host->Actions["ActionTransfer"];
    QAction *clear = Host->Actions["ActionClearServer"];
    connect(transfer, &QAction::triggered, this, &TTransferController::ActionTransferExecute);
    connect(clear, &QAction::triggered, this, &TTransferController::ActionClearServerExecute);
    transfer->setEnabled(true);
    clear->setEnabled(true);
    Host->installEventFilter(this);
}

TTransferController::~TTransferController() = default;

TExtFtp &TTransferController::Ftp()
{
    if (!FFtp)
        FFtp = std::make_unique<TExtFtp>();
    return *FFtp;
}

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

void TTransferController::CancelRun()
{
    if (FPublisher)
        FPublisher->Cancel();
}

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

template <typename Run>
TPublishResult TTransferController::RunEngine(TPublishWindowObserver &observer, Run run)
{
    TProjectInfo *project = Host->Projects()->ActProject;
    TPublishLogSettings log;
    log.UseLog = Host->Settings().UseLogFile;
    log.LogName = Host->Paths.LogName;
    TPublisher publisher(*project, Ftp(), observer, log);
    FPublisher = &publisher;
    FObserver = &observer;
    SetRunning(true);
    TPublishResult result = run(publisher);
    SetRunning(false);
    FPublisher = nullptr;
    FObserver = nullptr;
    FLastLines = observer.Lines;
    if (FCloseRequested) {
        // The window was asked to close during the run: now it can.
        FCloseRequested = false;
        QTimer::singleShot(0, Host, &QWidget::close);
    }
    return result;
}

void TTransferController::ActionTransferExecute()
{
    TProjectInfo *project = Host->Projects()->ActProject;
    if (Running() || !project || project->TransferMode == tmOff)
        return;
    const QString dest = project->TransferMode == tmDirect ? project->RemotePath
                                                           : project->Host + QLatin1Char('|') + project->RemotePath;
    TMDIForm *active = Host->Documents()->ActiveDocument();
    // A document never saved has no file in the project yet.
    const QString current = active && active->Status != tsNew ? active->TextName : QString();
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
    if ((choice & tcSelectionMask) == tsChangedFiles)
        for (TMDIForm *w : windows)
            w->WasChanged = w->TextBuffer->Modified();
    Host->Documents()->SaveAll();
    if (BeforePublish && !BeforePublish())
        return;

    TPublishOptions options;
    options.TransferChoice = choice;
    options.CurrentFile = current;
    options.Directory = directory;
    options.Filter = filter;
    options.Atomic = project->AtomicUpload;
    if ((choice & tcSelectionMask) == tsChangedFiles)
        for (TMDIForm *w : windows)
            if (w->WasChanged && w->Status != tsNew) {
                options.ChangedFiles << w->TextName;
                w->WasChanged = false;
            }

    TPublishWindowObserver observer(StatusWindow(), Host, PasswordDialog());
    RunEngine(observer, [&](TPublisher &p) { return p.Transfer(options); });
}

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
    status->HideWindow();
    status->setWindowModality(Qt::NonModal);
    if (result.ConnectionFailed || result.Stopped)
        return;
    TTransferListDialog list(FDialog ? static_cast<QWidget *>(FDialog) : Host);
    list.ShowPreview(tld("dialogs", "Preview"), observer.Plan);
}

void TTransferController::ActionClearServerExecute()
{
    TProjectInfo *project = Host->Projects()->ActProject;
    if (Running() || !project || project->TransferMode == tmOff)
        return;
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
    FCloseRequested = false;
}

bool TTransferController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Host && event->type() == QEvent::Close && Running()) {
        event->ignore();
        if (FCloseRequested)
            return true;
        if (AskQuestion(tl("A file transfer is running. Stop it and quit?")) != QMessageBox::Yes)
            return true;
        // The run ends below this call; the window closes once it has.
        FCloseRequested = true;
        if (FObserver)
            FObserver->Quiet = true;
        FStopClock.start();
        CancelRun();
        QTimer::singleShot(100, this, &TTransferController::CheckStoppedRun);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
