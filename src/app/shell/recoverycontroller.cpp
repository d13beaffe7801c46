#include "app/shell/recoverycontroller.h"

#include "app/core/textutil.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/messagebox.h"

#include <QFileInfo>

#include <algorithm>

namespace {
TRecoveryController::TRecoveryAsk gAsk;
}

void TRecoveryController::SetRecoveryAsk(TRecoveryAsk ask) { gAsk = std::move(ask); }

TRecoveryController::TRecoveryController(THauptForm *host)
    : QObject(host), Host(host), FStore(TRecoveryStore::DefaultFolder())
{
    setObjectName(QStringLiteral("RecoveryController"));
    connect(Host->Documents(), &TDocumentManager::WritingSafetyCopies, this, [this] { RecordCopies(true); });
    connect(Host, &THauptForm::AutoSaveTick, this, [this] { RecordCopies(); });
    connect(Host->Documents(), &TDocumentManager::DocumentClosed, this, [this] { RecordCopies(); });
    // Every document is closed by now (their copies are gone): nothing of
    // this run is left to recover.
    connect(Host, &THauptForm::Closing, this, [this] { FStore.Finish(); });
}

namespace {

TRecoveryEntry entryOf(const TMDIForm *w, const QString &copy, TSynEncoding copyEncoding, bool copyBom)
{
    TRecoveryEntry e;
    e.Copy = QFileInfo(copy).absoluteFilePath();
    // While all documents close, the status of each is tsClose; an
    // untitled text keeps its "*" name.
    e.Untitled = w->Status == tsNew || w->TextName.startsWith(QLatin1Char('*'));
    e.File = e.Untitled ? w->TextName : QFileInfo(w->TextName).absoluteFilePath();
    e.Folder = w->TextPath;
    e.FileType = w->FileType;
    e.Encoding = w->Encoding;
    e.UseBom = w->UseBom;
    e.CopyEncoding = copyEncoding;
    e.CopyBom = copyBom;
    return e;
}

} // namespace

void TRecoveryController::RecordCopies(bool planned)
{
    QList<TRecoveryEntry> entries;
    for (const TMDIForm *w : Host->Documents()->Windows()) {
        const bool written = !w->TsvName.isEmpty() && QFileInfo(w->TsvName).isFile();
        if (planned && w->TextBuffer->Modified()) {
            const TMDIForm::TSafetyCopyPlan plan = w->PlanSafetyCopy();
            // A copy of another name (the document was renamed) stays listed
            // until the new one is written.
            if (written && QFileInfo(plan.Name).absoluteFilePath() != QFileInfo(w->TsvName).absoluteFilePath())
                entries << entryOf(w, w->TsvName, w->TsvEncoding, w->TsvBom);
            entries << entryOf(w, plan.Name, plan.Encoding, plan.Bom);
        } else if (written) {
            entries << entryOf(w, w->TsvName, w->TsvEncoding, w->TsvBom);
        }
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

void TRecoveryController::ReportUnoffered()
{
    QStringList lines;
    for (const QString &j : FStore.UnreadableJournals())
        lines << FormatS(tl("The list of safety copies %s cannot be read; it was kept for a look by hand."), {j});
    for (const TRecoveryEntry &e : FStore.TakenByLiveRuns())
        lines << FormatS(tl("The safety copy %s of a run that ended abnormally is used by a running program now "
                            "and is not offered."),
                         {e.Copy});
    if (!lines.isEmpty())
        ShowError(lines.join(QLatin1Char('\n')));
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
    // The restored text is the file as it was when the copy was written:
    // a save over a file changed since then asks first, as for any change
    // made outside.
    if (!entry.Untitled && entry.Written.isValid())
        w->TimeStamp = std::max<qint64>(entry.Written.toMSecsSinceEpoch(), 0); // as FileTimeStamp counts
    return w;
}

void TRecoveryController::OfferRecovery(bool requested)
{
    const QList<TRecoveryEntry> entries = FStore.ClaimOrphans();
    ReportUnoffered();
    if (entries.isEmpty()) {
        FStore.Release();
        if (requested)
            ShowInfo(tl("No unsaved work of an earlier run was found."));
        return;
    }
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
