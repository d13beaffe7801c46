#pragma once
// Crash recovery of unsaved work: the safety copies the autosave writes are
// listed in this run's journal (TRecoveryStore), a normal end removes the
// list, and at the next start the copies of a run that did not end
// normally are offered for restoring.
#include "document/core/recovery.h"
#include "document/ui/recoverydialog.h"

#include <QObject>
#include <functional>

class THauptForm;
class TMDIForm;

class TRecoveryController : public QObject {
    Q_OBJECT
public:
    explicit TRecoveryController(THauptForm *host);

    // The offer's question; tests replace it (empty: the dialog).
    using TRecoveryAsk = std::function<TRecoveryChoice(const QList<TRecoveryEntry> &)>;
    static void SetRecoveryAsk(TRecoveryAsk ask);

    // This run's journal follows the safety copies of the open documents.
    // planned: also the copies about to be written, so that no copy exists
    // before the journal names it (a crash in between would hide it).
    void RecordCopies(bool planned = false);
    // Offers the copies of earlier runs that did not end normally: at
    // start-up, and on request ("Recover unsaved work"), which also says
    // when there is nothing to offer.
    void OfferRecovery(bool requested = false);
    TRecoveryStore &Store() { return FStore; }

private:
    // Tells the user what the scan found and cannot offer.
    void ReportUnoffered();
    // Opens the entry's document with the copy's text, modified.
    TMDIForm *Restore(const TRecoveryEntry &entry, QString *error);

    THauptForm *Host;
    TRecoveryStore FStore;
    bool FReported = false;
};
