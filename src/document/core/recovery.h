#pragma once
// Recovery of unsaved work after a crash.
//
// While the program runs, the safety copies its autosave writes are listed
// in a journal of this run: "<run>.journal" (UTF-8 JSON, replaced
// atomically) in the per-user recovery folder, guarded by "<run>.lock" (a
// QLockFile held for the whole run). A normal end removes both. A journal
// whose lock nobody holds any more (the process is gone) belongs to a run
// that did not end normally: its copies are offered at the next start.
//
// Claiming an earlier run takes its lock, so two programs starting at once
// never offer the same copies; copies that a live run lists are never
// offered. Claimed copies move into the recovery folder, where no document
// of the new run can overwrite them while the user decides.
#include "document/core/doctypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QLockFile;

// What a run adds to the names of its safety copies ("page.html" + tag +
// ".tsv"): empty unless another running program writes the plain names.
void SetSafetyCopyTag(const QString &tag);
QString SafetyCopyTag();

struct TRecoveryEntry {
    QString Copy;       // the safety copy (absolute)
    QString File;       // saved document: its file; untitled: its name ("*New3")
    QString Folder;     // the document's folder, with a trailing "/"
    bool Untitled = false;
    TFileTypes FileType = ftText;
    TSynEncoding Encoding = seAnsi; // the document's own
    bool UseBom = false;
    TSynEncoding CopyEncoding = seAnsi; // what the copy was written in
    bool CopyBom = false;
    QDateTime Written;  // when the copy was written (UTC)
    QString RunId;      // the run it belongs to (set when claimed)

    friend bool operator==(const TRecoveryEntry &, const TRecoveryEntry &) = default;
};

// A saved document's file changed after its copy was written (by another
// program, a checkout...): restoring the copy would undo that work.
bool FileNewerThanCopy(const TRecoveryEntry &entry);

// The journal's text and back; Parse gives false for anything that is not a
// journal of this format (entries without a copy name are left out).
QByteArray JournalText(const QString &runId, const QList<TRecoveryEntry> &entries);
bool ParseJournal(const QByteArray &text, QString *runId, QList<TRecoveryEntry> *entries);

class TRecoveryStore {
public:
    // folder: where the journals live (created when needed).
    explicit TRecoveryStore(const QString &folder);
    ~TRecoveryStore(); // releases locks; this run's journal stays (a crash)
    TRecoveryStore(const TRecoveryStore &) = delete;
    TRecoveryStore &operator=(const TRecoveryStore &) = delete;

    // The per-user folder: the XDG data folder + "Kestrel-Works/recovery".
    static QString DefaultFolder();
    QString Folder() const { return FFolder; }
    QString RunId() const { return FRunId; }
    QString JournalFile() const;

    // ---- this run
    // Lists this run's copies (Written: the copy's time when not set). The
    // journal is written only when the list changed; an empty list removes
    // it. False with *error when it could not be written.
    bool Record(const QList<TRecoveryEntry> &entries, QString *error = nullptr);
    // The normal end: journal and lock go.
    void Finish();

    // ---- earlier runs
    // The copies of runs that did not end normally, oldest first. Their runs
    // stay locked by this store until Release.
    QList<TRecoveryEntry> ClaimOrphans();
    // What the last ClaimOrphans could not offer, for telling the user:
    // journals it could not read (kept aside as "<name>.unreadable") and
    // entries whose copy a running program lists as its own now.
    QStringList UnreadableJournals() const { return FUnreadable; }
    QList<TRecoveryEntry> TakenByLiveRuns() const { return FTakenByLive; }
    // Reads a copy in the encoding it was written in; false with *error.
    static bool ReadCopy(const TRecoveryEntry &entry, QString *text, QString *error);
    // The entry is done with: dropped from its journal, the copy deleted.
    void Forget(const TRecoveryEntry &entry);
    // Writes back what is left of the claimed runs (offered again at the
    // next start) and releases them.
    void Release();

private:
    struct TClaimed {
        QString RunId;
        std::unique_ptr<QLockFile> Lock;
        QList<TRecoveryEntry> Entries;
    };
    bool LockOwnRun();
    QString LockFileOf(const QString &runId) const;
    QString JournalOf(const QString &runId) const;
    // Moves a copy into the folder; the new name, or the old on failure.
    QString Adopt(const TRecoveryEntry &entry);
    void WriteBack(TClaimed &run);

    QString FFolder;
    QString FRunId;
    std::unique_ptr<QLockFile> FLock;
    QByteArray FLastText;
    std::vector<TClaimed> FClaimed;
    QStringList FUnreadable;
    QList<TRecoveryEntry> FTakenByLive;
};
