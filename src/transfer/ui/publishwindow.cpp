/*
 * Passes what a publishing run reports on to the status window and puts the run's questions to the
 * user in dialogs. Texts, progress and FTP lines go straight to the status window, while log lines
 * and planned actions pile up in Lines and Plan. DryRun and Quiet make the run end without a
 * result box, and Quiet also drops messages and turns unknown host keys down. The status window is
 * reached through a QPointer, so a report that comes after its destruction is dropped.
 */
#include "transfer/ui/publishwindow.h"

#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "project/ui/passworddialog.h"
#include "transfer/ui/transferlistdialog.h"
#include "transfer/ui/transferstatus.h"

#include <QApplication>

// None of the three widgets is owned here; their QPointer members become null when the widgets are
// destroyed.
TPublishWindowObserver::TPublishWindowObserver(TTransferStatus *status, QWidget *parent, TPasswordDialog *password)
    : FStatus(status), FParent(parent), FPassword(password)
{
}

void TPublishWindowObserver::ShowWindow(const QString &title, const QString &action, const QString &target)
{
    if (FStatus)
        FStatus->ShowWindow(title, action, target);
}

void TPublishWindowObserver::SetAction(const QString &text)
{
    if (FStatus)
        FStatus->SetAction(text);
}

void TPublishWindowObserver::SetDirectory(const QString &text)
{
    if (FStatus)
        FStatus->SetDirectory(text);
}

void TPublishWindowObserver::SetStatus(const QString &text)
{
    if (FStatus)
        FStatus->SetStatus(text);
}

void TPublishWindowObserver::SetError(const QString &text)
{
    if (FStatus)
        FStatus->SetError(text);
}

void TPublishWindowObserver::SetPosition(int percent)
{
    if (FStatus)
        FStatus->SetPosition(percent);
}

void TPublishWindowObserver::StartDelete()
{
    if (FStatus)
        FStatus->StartDelete();
}

void TPublishWindowObserver::StartSync()
{
    if (FStatus)
        FStatus->StartSync();
}

void TPublishWindowObserver::StartCopy()
{
    if (FStatus)
        FStatus->StartCopy();
}

void TPublishWindowObserver::Progress(const TPublishProgress &p)
{
    if (FStatus)
        FStatus->UpdateProgress(p.fileDone, p.fileSize);
}

void TPublishWindowObserver::CloseWindow(int nDel, int nCop, bool stopped)
{
    if (!FStatus)
        return;
    // Tested before the stop is marked, so a preview or a closing program never waits for the user
    // to press OK.
    if (DryRun || Quiet) {
        FStatus->HideWindow();
        return;
    }
    // CloseWindow builds its result text before it shows the box, so the stop has to be marked
    // first.
    if (stopped)
        FStatus->MarkStopped();
    FStatus->CloseWindow(nDel, nCop);
}

void TPublishWindowObserver::HideWindow()
{
    if (FStatus)
        FStatus->HideWindow();
}

void TPublishWindowObserver::LogLine(int indent, const QString &text)
{
    // An indent of 2 turns "a.txt" into "  a.txt". No method here empties Lines or Plan, so a
    // second run with the same observer adds to them.
    Lines << QString(indent, QLatin1Char(' ')) + text;
}

void TPublishWindowObserver::ProtocolLine(TFtpLogKind kind, const QString &text)
{
    if (FStatus)
        FStatus->AddFtpLine(kind, text);
}

void TPublishWindowObserver::Planned(const TPlannedAction &a) { Plan.push_back(a); }

void TPublishWindowObserver::Message(TPublishMessageKind kind, const QString &text)
{
    if (Quiet)
        return;
    // A kind that is neither Warning nor Information is shown as an error.
    TMsgKind k = TMsgKind::mkError;
    if (kind == TPublishMessageKind::Warning)
        k = TMsgKind::mkWarning;
    else if (kind == TPublishMessageKind::Information)
        k = TMsgKind::mkInformation;
    ShowMessage(text, k);
}

bool TPublishWindowObserver::AskPassword(const QString &title, const QString &text, QByteArray &password)
{
    if (FPassword)
        return FPassword->Execute(title, text, password) == TPasswordDialog::mrOk;
    // Also reached when the program's prompt has been destroyed, since FPassword is null by then.
    TPasswordDialog dlg(FParent);
    return dlg.Execute(title, text, password) == TPasswordDialog::mrOk;
}

bool TPublishWindowObserver::Confirm(const QString &text)
{
    return AskQuestion(text) == QMessageBox::Yes;
}

bool TPublishWindowObserver::ConfirmHostKey(const TSftpHostKey &key)
{
    // Nobody is there to compare the fingerprint while the program closes, so the key is refused
    // without a question.
    if (Quiet)
        return false;
    // As ssh asks it: the key's type and SHA256 fingerprint, to compare
    // with what the host's provider publishes. No is the safe default.
    const QString text =
        FormatS(tl("The authenticity of host %s can't be established.\r\n%s key fingerprint is\r\n%s\r\n\r\n"
                   "Connect and add the key to the known hosts (~/.ssh/known_hosts)?"),
                {key.hostEntry, key.keyType, key.fingerprint});
    return AskQuestion(text) == QMessageBox::Yes;
}

bool TPublishWindowObserver::ConfirmDeletions(const std::vector<TPlannedAction> &list)
{
    // The deletion of the whole copy always asks, also when the list is empty.
    if (list.empty() && ConfirmQuestion.isEmpty())
        return true;
    TTransferListDialog dlg(FParent);
    if (!ConfirmQuestion.isEmpty())
        return dlg.Confirm(ConfirmTitle, ConfirmQuestion, list);
    return dlg.Confirm(tld("dialogs", "Synchronize remote files"),
                       tld("dialogs", "These files at the destination do not exist in the project any more and "
                                      "will be deleted. Delete them?"),
                       list);
}

// Handles waiting events for about 10 ms at most. A click on Cancel can arrive during this call,
// so the caller must expect its state to change.
void TPublishWindowObserver::ProcessEvents() { QApplication::processEvents(QEventLoop::AllEvents, 10); }
