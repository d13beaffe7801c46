/*
 * Keeps a journal of the safety copies of open documents, and after a crash offers those of runs
 * that ended without finishing. Each run has an id, a journal and a lock file; a lock that can be
 * taken shows that its run is dead. Record keeps the own journal up to date and Finish removes it.
 * ClaimOrphans takes over dead runs and holds their locks, Forget drops a copy that is settled,
 * and Release hands back the rest for a later start. Throughout, a journal is changed only while
 * its run's lock is held.
 */
#include "document/core/recovery.h"

#include "app/core/atomicfile.h"
#include "app/core/textutil.h"
#include "document/core/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// ParseJournal refuses any other number, and ClaimOrphans then sets the journal of a dead run
// aside, so a change here makes existing journals unreadable.
constexpr int kFormat = 1;
// Indexed by TSynEncoding and stored in journals. The two UTF-16 names must differ, or the byte
// order would be lost on reading back.
const char *const kEncodingNames[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "ANSI"};

QString encodingName(TSynEncoding e) { return QString::fromLatin1(kEncodingNames[std::min<int>(e, seAnsi)]); }

TSynEncoding encodingOf(const QString &name)
{
    for (int i = 0; i <= int(seAnsi); ++i)
        if (name == QLatin1String(kEncodingNames[i]))
            return TSynEncoding(i);
    // A missing or unknown name is read as ANSI rather than making the whole journal fail.
    return seAnsi;
}

TFileTypes typeOf(const QString &section)
{
    for (size_t i = 0; i < FileTypeTable.size(); ++i)
        if (section == QLatin1String(FileTypeTable[i].Section))
            return TFileTypes(i);
    return ftText;
}

QString typeName(TFileTypes t)
{
    // ftNone has no row in the table; it is clamped to the last one, so it is written as "Text"
    // and comes back as ftText.
    return QString::fromLatin1(FileTypeTable[std::min<size_t>(t, FileTypeTable.size() - 1)].Section);
}

// The lock is returned not yet taken; callers use tryLock(0), which answers at once instead of
// waiting.
std::unique_ptr<QLockFile> makeLock(const QString &fileName)
{
    auto lock = std::make_unique<QLockFile>(fileName);
    // Only a lock whose process is gone is stale, however old it is: a run
    // may last for days.
    lock->setStaleLockTime(0);
    return lock;
}

QString &safetyCopyTag()
{
    // A static inside the function is created at first use, so the tag can be set during start-up
    // whatever the order of initialisation.
    static QString tag;
    return tag;
}

} // namespace

void SetSafetyCopyTag(const QString &tag) { safetyCopyTag() = tag; }
QString SafetyCopyTag() { return safetyCopyTag(); }

bool FileNewerThanCopy(const TRecoveryEntry &entry)
{
    // An untitled document has no file to compare, and without a time nothing can be said.
    if (entry.Untitled || !entry.Written.isValid())
        return false;
    const QFileInfo file(entry.File);
    // Whole seconds: file systems and the journal keep different precision.
    return file.isFile() && file.lastModified().toSecsSinceEpoch() > entry.Written.toSecsSinceEpoch();
}

QByteArray JournalText(const QString &runId, const QList<TRecoveryEntry> &entries)
{
    // The keys and status words must match those ParseJournal reads. Equal entries give equal
    // text, which lets Record skip needless writes.
    QJsonArray copies;
    for (const TRecoveryEntry &e : entries) {
        QJsonObject o;
        o.insert(QStringLiteral("Copy"), e.Copy);
        o.insert(QStringLiteral("File"), e.File);
        o.insert(QStringLiteral("Folder"), e.Folder);
        o.insert(QStringLiteral("Status"), e.Untitled ? QStringLiteral("new") : QStringLiteral("saved"));
        o.insert(QStringLiteral("Type"), typeName(e.FileType));
        o.insert(QStringLiteral("Encoding"), encodingName(e.Encoding));
        o.insert(QStringLiteral("Bom"), e.UseBom);
        o.insert(QStringLiteral("CopyEncoding"), encodingName(e.CopyEncoding));
        o.insert(QStringLiteral("CopyBom"), e.CopyBom);
        // Written in UTC, so a change of time zone between two runs does not shift the comparison
        // with file times.
        o.insert(QStringLiteral("Written"), e.Written.toUTC().toString(Qt::ISODateWithMs));
        copies.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("Format"), kFormat);
    root.insert(QStringLiteral("Run"), runId);
    root.insert(QStringLiteral("Copies"), copies);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Either pointer may be null when the caller does not need that part. A refused journal leaves
// both targets as they were.
bool ParseJournal(const QByteArray &text, QString *runId, QList<TRecoveryEntry> *entries)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    // A missing Format reads as 0 and is refused as well.
    if (root.value(QStringLiteral("Format")).toInt() != kFormat || !root.value(QStringLiteral("Copies")).isArray())
        return false;
    if (runId)
        *runId = root.value(QStringLiteral("Run")).toString();
    if (!entries)
        return true;
    entries->clear();
    for (const QJsonValue &v : root.value(QStringLiteral("Copies")).toArray()) {
        const QJsonObject o = v.toObject();
        TRecoveryEntry e;
        e.Copy = o.value(QStringLiteral("Copy")).toString();
        // Without the name of a copy there is nothing to restore; the other entries are still
        // read.
        if (e.Copy.isEmpty())
            continue;
        e.File = o.value(QStringLiteral("File")).toString();
        e.Folder = o.value(QStringLiteral("Folder")).toString();
        e.Untitled = o.value(QStringLiteral("Status")).toString() == QLatin1String("new");
        e.FileType = typeOf(o.value(QStringLiteral("Type")).toString());
        e.Encoding = encodingOf(o.value(QStringLiteral("Encoding")).toString());
        e.UseBom = o.value(QStringLiteral("Bom")).toBool();
        e.CopyEncoding = encodingOf(o.value(QStringLiteral("CopyEncoding")).toString());
        e.CopyBom = o.value(QStringLiteral("CopyBom")).toBool();
        // A missing or malformed time becomes an invalid one, which ClaimOrphans replaces by the
        // time of the copy.
        e.Written = QDateTime::fromString(o.value(QStringLiteral("Written")).toString(), Qt::ISODateWithMs);
        entries->append(e);
    }
    return true;
}

// ---------------------------------------------------------------- the store

TRecoveryStore::TRecoveryStore(const QString &folder) : FFolder(QDir::cleanPath(folder))
{
    // Sorted by name, runs come oldest first.
    // Unique also for two stores of one process (the tests start several).
    static std::atomic<int> counter{0};
    // Fixed-width fields from year down to millisecond make the order of names the order of time.
    // The process id separates programs started in the same millisecond, the counter separates
    // stores within one process.
    FRunId = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmsszzz")) + QLatin1Char('-')
             + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + QString::number(++counter);
}

// Gives up the claimed runs but leaves this run's own journal on disk; Finish, or Record with an
// empty list, removes that.
TRecoveryStore::~TRecoveryStore() { Release(); }

QString TRecoveryStore::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Kestrel-Works/recovery");
}

// Lock and journal share the run id as their base name; ClaimOrphans gets the id back by cutting
// off the ending.
QString TRecoveryStore::LockFileOf(const QString &runId) const { return FFolder + QLatin1Char('/') + runId + ".lock"; }
QString TRecoveryStore::JournalOf(const QString &runId) const
{
    return FFolder + QLatin1Char('/') + runId + ".journal";
}
QString TRecoveryStore::JournalFile() const { return JournalOf(FRunId); }

bool TRecoveryStore::LockOwnRun()
{
    // Can be called before every write: once taken, the lock is kept until Finish or the end of
    // the store.
    if (FLock)
        return true;
    if (!QDir().mkpath(FFolder))
        return false;
    auto lock = makeLock(LockFileOf(FRunId));
    if (!lock->tryLock(0))
        return false;
    FLock = std::move(lock);
    return true;
}

bool TRecoveryStore::Record(const QList<TRecoveryEntry> &entries, QString *error)
{
    // Works on its own list because missing times are filled in. A copy not on disk yet has no
    // time, and its entry stays without one.
    QList<TRecoveryEntry> listed = entries;
    for (TRecoveryEntry &e : listed)
        if (!e.Written.isValid())
            e.Written = QFileInfo(e.Copy).lastModified().toUTC();
    if (listed.isEmpty()) {
        // FLastText is empty when this store has no journal on disk, so there is nothing to
        // remove. The lock stays held for later entries.
        if (!FLastText.isEmpty())
            QFile::remove(JournalFile());
        FLastText.clear();
        return true;
    }
    const QByteArray text = JournalText(FRunId, listed);
    if (text == FLastText)
        return true;
    // The lock comes before the journal, so a program starting meanwhile
    // never takes this run's journal for one of a crashed run.
    if (!LockOwnRun()) {
        if (error)
            *error = FormatS(tl("The recovery folder %s cannot be used."), {FFolder});
        return false;
    }
    if (!WriteFileAtomic(JournalFile(), text, error))
        return false;
    // Set only after the write succeeded, so a failed one is tried again at the next call even
    // with the same entries.
    FLastText = text;
    return true;
}

void TRecoveryStore::Finish()
{
    // The order matters: the own journal goes while the lock is still held. Unlocked first,
    // another program could take it for the journal of a crashed run and offer its copies.
    Release();
    QFile::remove(JournalFile());
    FLastText.clear();
    if (FLock) {
        FLock->unlock();
        FLock.reset();
    }
}

QList<TRecoveryEntry> TRecoveryStore::ClaimOrphans()
{
    QList<TRecoveryEntry> offered;
    // Both lists describe the latest scan only.
    FUnreadable.clear();
    FTakenByLive.clear();
    const QDir dir(FFolder);
    if (!dir.exists())
        return offered;
    const QStringList journals = dir.entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name);
    // A run that crashed with nothing listed leaves only its lock behind.
    for (const QString &name : dir.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        const QString runId = name.chopped(int(strlen(".lock")));
        // Locks with a journal are left to the main loop below.
        if (runId == FRunId || journals.contains(runId + ".journal"))
            continue;
        auto lock = makeLock(dir.filePath(name));
        // Taking the lock proves that the run is gone, and unlocking then removes its file.
        if (lock->tryLock(0))
            lock->unlock();
    }

    // Runs whose lock is held are alive (this one too): their copies are
    // theirs, even when a crashed run listed the same file.
    QSet<QString> liveCopies;
    std::vector<TClaimed> dead;
    for (const QString &name : journals) {
        const QString runId = name.chopped(int(strlen(".journal")));
        QList<TRecoveryEntry> entries;
        QByteArray text;
        QString error;
        // Read before the lock is tried, because the entries of live runs are needed too. The run
        // id comes from the file name, not from the text.
        const bool parsed = ReadWholeFile(dir.filePath(name), &text, &error) && ParseJournal(text, nullptr, &entries);
        std::unique_ptr<QLockFile> lock;
        // A run claimed by an earlier call is already locked by this store. It counts as alive, so
        // its copies are not offered a second time.
        const bool claimed = std::any_of(FClaimed.begin(), FClaimed.end(),
                                         [&](const TClaimed &c) { return c.RunId == runId; });
        bool alive = true;
        if (runId != FRunId && !claimed) {
            lock = makeLock(LockFileOf(runId));
            // A lock that is obtained stays in the local variable and is either moved into dead or
            // given back below.
            alive = !lock->tryLock(0);
        }
        if (alive) {
            for (const TRecoveryEntry &e : entries)
                liveCopies.insert(QFileInfo(e.Copy).absoluteFilePath());
            continue;
        }
        if (!parsed) {
            // Not a journal we can read: nothing in it can be offered, but the
            // copies it may name are still on disk. Kept aside for the user
            // (and out of the next scan), never deleted.
            QString aside = dir.filePath(name) + QStringLiteral(".unreadable");
            // The names tried are the journal's with .unreadable, then .unreadable.2,
            // .unreadable.3 and so on, so journals set aside earlier are not overwritten.
            for (int n = 2; QFileInfo::exists(aside); ++n)
                aside = dir.filePath(name) + QStringLiteral(".unreadable.") + QString::number(n);
            // When renaming fails, the journal is reported under its old name and the next scan
            // meets it again.
            FUnreadable << (QFile::rename(dir.filePath(name), aside) ? aside : dir.filePath(name));
            lock->unlock();
            continue;
        }
        // The lock goes along with the entries, so another program that scans now sees this run as
        // alive.
        dead.push_back(TClaimed{runId, std::move(lock), entries});
    }

    // A second pass, since a live run may sort behind a dead one: only now is liveCopies complete.
    for (TClaimed &run : dead) {
        QList<TRecoveryEntry> kept;
        for (TRecoveryEntry e : run.Entries) {
            // Copies that are gone are dropped quietly; those that belong to a live run are
            // reported in FTakenByLive.
            if (!QFileInfo::exists(e.Copy))
                continue;
            if (liveCopies.contains(QFileInfo(e.Copy).absoluteFilePath())) {
                FTakenByLive << e;
                continue;
            }
            e.RunId = run.RunId;
            // The journal is written before its copies: the copy itself
            // knows best when it was written last.
            const QDateTime copyTime = QFileInfo(e.Copy).lastModified().toUTC();
            if (!e.Written.isValid() || copyTime > e.Written)
                e.Written = copyTime;
            kept << e;
        }
        run.Entries = kept;
        // Nothing is left to offer, so the run is cleared away, its journal before its lock.
        if (kept.isEmpty()) {
            QFile::remove(JournalOf(run.RunId));
            run.Lock->unlock();
            continue;
        }
        // The copies move out of the documents' way first: the journal
        // then names them where they are, and the old place goes last.
        QStringList moved;
        for (TRecoveryEntry &e : run.Entries) {
            const QString old = e.Copy;
            e.Copy = Adopt(e);
            if (e.Copy != old)
                moved << old;
        }
        // Up to this write the journal on disk names the old places, where the files still are;
        // after it, the new ones.
        WriteBack(run);
        for (const QString &old : moved)
            QFile::remove(old);
        // The entries are copied out before the run is moved into FClaimed, which leaves it empty.
        offered += run.Entries;
        FClaimed.push_back(std::move(run));
    }
    return offered;
}

QString TRecoveryStore::Adopt(const TRecoveryEntry &entry)
{
    const QFileInfo fi(entry.Copy);
    // Already in the recovery folder. FFolder was cleaned in the constructor, so the cleaned path
    // can be compared as text.
    if (QDir::cleanPath(fi.absolutePath()) == FFolder)
        return entry.Copy;
    QString target;
    for (int n = 1;; ++n) {
        // Takes the first free number: two copies of one run become the run id with -1.tsv and
        // -2.tsv. RunId must be set before, as ClaimOrphans does.
        target = FFolder + QLatin1Char('/') + entry.RunId + QLatin1Char('-') + QString::number(n) + ".tsv";
        if (!QFileInfo::exists(target))
            break;
    }
    // A copy that cannot be moved is offered where it is.
    if (!QFile::copy(entry.Copy, target))
        return entry.Copy;
    return target;
}

void TRecoveryStore::WriteBack(TClaimed &run)
{
    // A run without entries needs no journal. The lock is not touched here; the callers hold it
    // and decide when to give it up.
    if (run.Entries.isEmpty()) {
        QFile::remove(JournalOf(run.RunId));
        return;
    }
    WriteFileAtomic(JournalOf(run.RunId), JournalText(run.RunId, run.Entries));
}

bool TRecoveryStore::ReadCopy(const TRecoveryEntry &entry, QString *text, QString *error)
{
    // False for a missing file and for a folder alike; the message tells the two apart. On failure
    // text is left unchanged.
    if (!QFileInfo(entry.Copy).isFile()) {
        if (error)
            *error = QFileInfo::exists(entry.Copy) ? tl("not a file") : tl("file not found");
        return false;
    }
    QByteArray data;
    if (!ReadWholeFile(entry.Copy, &data, error))
        return false;
    TTextFileFormat info;
    // Decoded by the encoding of the copy, which is recorded apart from that of the document and
    // may differ from it.
    const QByteArray utf8 = DecodeTextFileAs(std::move(data), entry.CopyEncoding, &info);
    *text = QString::fromUtf8(utf8);
    return true;
}

void TRecoveryStore::Forget(const TRecoveryEntry &entry)
{
    for (TClaimed &run : FClaimed) {
        if (run.RunId != entry.RunId)
            continue;
        const qsizetype before = run.Entries.size();
        // Matched by run and by the copy's path, so the caller must pass the entry as ClaimOrphans
        // returned it, with the adopted path.
        run.Entries.removeIf([&](const TRecoveryEntry &e) { return e.Copy == entry.Copy; });
        if (run.Entries.size() != before) {
            // The journal is rewritten before the copy is deleted, so stopping in between leaves a
            // file no journal names, not an entry without its file. A run whose last entry goes
            // keeps its lock until Release.
            WriteBack(run);
            QFile::remove(entry.Copy);
        }
    }
}

void TRecoveryStore::Release()
{
    for (TClaimed &run : FClaimed) {
        // Entries not forgotten stay in the journal and are offered again by a later scan. Writing
        // comes before unlocking, since afterwards another program may claim the run.
        WriteBack(run);
        run.Lock->unlock();
    }
    FClaimed.clear();
}
