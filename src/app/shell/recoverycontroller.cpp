#include "app/shell/recoverycontroller.h"

#include "app/core/textutil.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/messagebox.h"

#include <QFileInfo>

namespace {
TRecoveryController::TRecoveryAsk gAsk;
}

void TRecoveryController::SetRecoveryAsk(TRecoveryAsk ask) { gAsk = std::move(ask); }

TRecoveryController::TRecoveryController(THauptForm *host)
    : QObject(host), Host(host), FStore(TRecoveryStore::DefaultFolder())
{
    setObjectName(QStringLiteral("RecoveryController"));
    connect(Host, &THauptForm::AutoSaveTick, this, &TRecoveryController::RecordCopies);
    connect(Host->Documents(), &TDocumentManager::DocumentClosed, this, &TRecoveryController::RecordCopies);
    // Every document is closed by now (their copies are gone): nothing of
    // this run is left to recover.
    connect(Host, &THauptForm::Closing, this, [this] { FStore.Finish(); });
}

void TRecoveryController::RecordCopies()
{
    QList<TRecoveryEntry> entries;
    for (TMDIForm *w : Host->Documents()->Windows()) {
        if (w->TsvName.isEmpty() || !QFileInfo(w->TsvName).isFile())
            continue;
        TRecoveryEntry e;
        e.Copy = QFileInfo(w->TsvName).absoluteFilePath();
        // While all documents close, the status of each is tsClose; an
        // untitled text keeps its "*" name.
        e.Untitled = w->Status == tsNew || w->TextName.startsWith(QLatin1Char('*'));
        e.File = e.Untitled ? w->TextName : QFileInfo(w->TextName).absoluteFilePath();
        e.Folder = w->TextPath;
        e.FileType = w->FileType;
        e.Encoding = w->Encoding;
        e.UseBom = w->UseBom;
        e.CopyEncoding = w->TsvEncoding;
        e.CopyBom = w->TsvBom;
        entries << e;
    }
    QString error;
    if (!FStore.Record(entries, &error) && !FReported) {
        // Once a run: the autosave goes on, only the recovery is at risk.
        FReported = true;
        ShowError(tl("The list of safety copies could not be written; after a crash they are not offered "
                     "for restoring.")
                  + QLatin1Char('\n') + error);
    }
}

TMDIForm *TRecoveryController::Restore(const TRecoveryEntry &entry, QString *error)
{
    QString text;
    if (!TRecoveryStore::ReadCopy(entry, &text, error))
        return nullptr;
    TDocumentManager *docs = Host->Documents();
    TMDIForm *w = nullptr;
    if (!entry.Untitled && QFileInfo(entry.File).isFile()) {
        if (!docs->OpenDocumentFile(entry.File)) {
            *error = tl("the document could not be opened");
            return nullptr;
        }
        w = docs->Window(docs->FindDocument(entry.File));
    } else {
        // An untitled text, or a file gone since: a new document in its folder.
        w = docs->NewPlainDocument(entry.FileType, entry.Folder);
    }
    if (!w) {
        *error = tl("the document could not be opened");
        return nullptr;
    }
    // The file on disk stays as it was until the user saves: the restored
    // text is an edit (Undo shows the saved text again).
    w->Encoding = entry.Encoding;
    w->UseBom = entry.UseBom;
    w->TextBuffer->SetText(text);
    w->TextBuffer->SetModified(true);
    return w;
}

void TRecoveryController::OfferRecovery()
{
    const QList<TRecoveryEntry> entries = FStore.ClaimOrphans();
    if (entries.isEmpty())
        return;
    TRecoveryChoice choice;
    if (gAsk) {
        choice = gAsk(entries);
    } else {
        TRecoveryDialog dialog(Host);
        choice = dialog.Execute(entries);
    }
    if (choice.Action == raDiscard && !choice.Selected.isEmpty()) {
        if (AskQuestion(FormatS(tl("Discard the unsaved changes of %s document(s)? They cannot be restored later."),
                                {QString::number(choice.Selected.size())}))
            == QMessageBox::Yes)
            for (int i : choice.Selected)
                FStore.Forget(entries.value(i));
    } else if (choice.Action == raRestore) {
        QList<TRecoveryEntry> restored;
        QStringList failed;
        for (int i : choice.Selected) {
            const TRecoveryEntry &e = entries.value(i);
            QString error;
            if (TMDIForm *w = Restore(e, &error)) {
                // Safe again at once, in this run's own copy and journal,
                // before the old copy goes.
                w->SaveTextToTemp();
                restored << e;
            } else {
                failed << e.Copy + QStringLiteral(": ") + error;
            }
        }
        RecordCopies();
        for (const TRecoveryEntry &e : restored)
            FStore.Forget(e);
        Host->Documents()->ShowStatus(true);
        if (!failed.isEmpty())
            ShowError(tl("These safety copies could not be restored; they are offered again at the next start:")
                      + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
    }
    FStore.Release();
}
