#include "transfer/core/publish.h"

#include "app/core/paths.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "search/core/textfilter.h"
#include "template/core/processtemplate.h"
#include "transfer/core/copythread.h"
#include "transfer/core/transferlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {
// Runs a run's copies one after another on one thread of its own: starting
// a thread for each file costs more than uploading a small page.
class TCopyLane {
public:
    ~TCopyLane()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join(); // a copy still running ends within the client's time-outs
    }
    void Start(TCopyThread *job)
    {
        if (!FThread.joinable())
            FThread = std::thread([this] { loop(); });
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FJob = job;
            FBusy = true;
        }
        FWake.notify_all();
    }
    // True when the copy ended; ms < 0: without limit.
    bool Wait(int ms)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        if (ms < 0) {
            FWake.wait(lock, [this] { return !FBusy; });
            return true;
        }
        return FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !FBusy; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FQuit || FJob; });
            if (!FJob)
                return;
            TCopyThread *job = FJob;
            FJob = nullptr;
            lock.unlock();
            job->Execute();
            lock.lock();
            FBusy = false;
            FWake.notify_all();
        }
    }

    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    TCopyThread *FJob = nullptr;
    bool FBusy = false;
    bool FQuit = false;
};


constexpr int kBufSize = 262144;
// Times a refused password is asked for again in one run.
constexpr int kMaxPasswordRetries = 3;
// Prefix of the temporary name an atomic upload goes to.
const QString kPartPrefix = QStringLiteral(".mlpart-");

QString joinPath(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.endsWith(QLatin1Char('/')) ? a + b : a + QLatin1Char('/') + b;
}

QString lastPart(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString applyCase(const QString &s, TTextChange mode)
{
    return mode == tcLower ? s.toLower() : mode == tcUpper ? s.toUpper() : s;
}

qint64 wholeSeconds(const QDateTime &t)
{
    return (t.toMSecsSinceEpoch() + 500) / 1000;
}

bool hasWildcard(const QString &mask)
{
    for (QChar c : mask)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            return true;
    return false;
}

// File-name masks as the folder walks take them: "*.*" is every file, also
// one without an extension; several masks may be given with "|" or ";".
bool matchesNameMask(const QString &name, const QString &mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    static const QRegularExpression sep(QStringLiteral("[|;]"));
    const QStringList pieces = mask.split(sep, Qt::SkipEmptyParts);
    for (QString p : pieces) {
        p = p.trimmed();
        if (p.isEmpty())
            continue;
        if (p == QLatin1String("*.*") || p == QLatin1String("*"))
            return true;
        if (!hasWildcard(p)) {
            if (name == p)
                return true;
            continue;
        }
        if (MatchesMask(name, p))
            return true;
        if (p.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) && MatchesMask(name, p.chopped(2)))
            return true;
    }
    return false;
}

QString canonicalOrClean(const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

bool isInside(const QString &inner, const QString &outer)
{
    return paths::IsSameOrSubFolder(inner, outer, Qt::CaseSensitive);
}

} // namespace

QString PlannedReasonText(TPlannedAction::Reason r)
{
    switch (r) {
    case TPlannedAction::prNew: return QStringLiteral("new");
    case TPlannedAction::prNewer: return QStringLiteral("newer");
    case TPlannedAction::prOverwrite: return QStringLiteral("overwrite");
    case TPlannedAction::prOrphan: return QStringLiteral("not in project");
    case TPlannedAction::prTree: return QStringLiteral("delete all");
    case TPlannedAction::prSizeDiffers: return QStringLiteral("size differs");
    }
    return QString();
}

// ====================================================================== Impl

struct TPublisher::Impl {
    TPublisher *q;
    TProjectInfo &project;
    TExtFtp &ftp;
    TPublishObserver &obs;
    TPublishLogSettings logSettings;

    std::unique_ptr<TTransferLog> log;
    TTextFilter filter{false, true};
    bool dryRun = false;
    bool atomic = false;
    bool verify = false;
    bool exactName = false;     // the mask is one file's name, not a pattern
    int transferTimeoutMs = 60000;
    std::vector<TPlannedAction> plan;
    bool fileFailed = false;    // a copy or upload failed
    bool remoteTrouble = false; // a listing or the connection failed
    QString remotePrefix;       // path below the remote root of the current walk (plan paths)
    int virtualDepth = 0;       // dry run: levels of remote folders that do not exist yet

    TPublishProgress prog;
    QElapsedTimer clock;
    qint64 copiedBytes = 0;
    QElapsedTimer lastPump;

    std::mutex protoMutex;
    std::vector<std::pair<TFtpLogKind, QString>> protoQueue;
    std::unique_ptr<TCopyThread> lingering; // a worker that did not end after Cancel
    TCopyLane lane;                         // declared after lingering: joined before it goes

    Impl(TPublisher *p, TProjectInfo &pr, TExtFtp &f, TPublishObserver &o, const TPublishLogSettings &l)
        : q(p), project(pr), ftp(f), obs(o), logSettings(l)
    {
    }

    bool stopped() const { return q->FStopped.load(); }

    // ---- log
    void line(int indent, const QString &text) { log->WriteLine(indent, text); }
    void error(int indent, const QString &text) { log->WriteError(indent, text); }
    void directory(int indent, const QString &folder) { log->WriteDirectory(indent, true, folder); }

    // ---- events
    void drainProtocol()
    {
        std::vector<std::pair<TFtpLogKind, QString>> lines;
        {
            std::lock_guard<std::mutex> lock(protoMutex);
            lines.swap(protoQueue);
        }
        for (const auto &l : lines)
            obs.ProtocolLine(l.first, l.second);
    }
    void pump()
    {
        drainProtocol();
        obs.ProcessEvents();
    }
    void progress()
    {
        const qint64 ms = clock.elapsed();
        prog.bytesPerSecond = ms > 0 ? double(copiedBytes + prog.fileDone) * 1000.0 / double(ms) : 0;
        obs.Progress(prog);
    }
    void fileHandled(qint64 size)
    {
        ++prog.filesDone;
        prog.bytesDone += size;
        prog.fileDone = 0;
        prog.fileSize = 0;
        progress();
        pump();
    }

    // Counts the files a walk will look at, for the totals of the progress.
    void scan(const QString &srcRoot, const QString &sub, const QString &mask, bool recurse, bool useTypes)
    {
        const QDir dir(joinPath(srcRoot, sub));
        if (recurse)
            for (const QString &d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
                scan(srcRoot, joinPath(sub, d), mask, recurse, useTypes);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (!acceptFile(fi.fileName(), mask, useTypes))
                continue;
            ++prog.filesTotal;
            prog.bytesTotal += fi.size();
        }
    }

    bool acceptFile(const QString &name, const QString &mask, bool useTypes) const
    {
        if (name.startsWith(QLatin1Char('~')))
            return false;
        if (exactName ? name != mask : !matchesNameMask(name, mask))
            return false;
        return !useTypes || filter.MatchesFileName(name);
    }

    // The file that goes out for a found file: a template is expanded first
    // (in a dry run the page beside it stands in). Empty: skip it.
    QString sourceFor(const QFileInfo &fi)
    {
        if (!IsTemplateName(fi.fileName()))
            return fi.absoluteFilePath();
        const QString html = paths::ChangeFileExt(fi.absoluteFilePath(), QStringLiteral(".html"));
        if (dryRun)
            return html;
        return ProcessTemplate(fi.absoluteFilePath(), true, [this](const TTemplateReport &r) {
            if (r.kind == TTemplateReportKind::trStatus)
                obs.SetAction(r.text);
            else
                obs.SetStatus(r.text);
            line(8, r.text);
            pump();
        });
    }

    void planned(TPlannedAction::Kind kind, TPlannedAction::Reason reason, const QString &path, qint64 size)
    {
        TPlannedAction a;
        a.kind = kind;
        a.reason = reason;
        a.path = path;
        a.size = size;
        plan.push_back(a);
        obs.Planned(a);
        if (kind == TPlannedAction::paCopy)
            line(8, tl("Would copy: ") + lastPart(path) + QStringLiteral(" (") + PlannedReasonText(reason) + QLatin1Char(')'));
        else
            line(8, tl("Would delete: ") + lastPart(path));
    }

    // Runs one worker to its end. Waits in 10 ms steps; after Cancel the
    // worker gets a bounded time to stop, then it is reported and left to
    // finish on its own (the engine stays busy until it has).
    int runWorker(std::unique_ptr<TCopyThread> &t, qint64 graceMs)
    {
        lane.Start(t.get());
        bool cancelSent = false;
        QElapsedTimer sinceCancel;
        while (!t->Done()) {
            if (stopped() && !cancelSent) {
                t->CancelThread();
                cancelSent = true;
                sinceCancel.start();
            }
            if (cancelSent && sinceCancel.elapsed() > graceMs) {
                error(8, tl("The copy does not end after Cancel"));
                obs.SetError(tl("The copy does not end after Cancel"));
                lingering = std::move(t);
                return 128;
            }
            lane.Wait(10);
            prog.fileDone = qMax<qint64>(0, t->Count());
            if (t->Action() == acCopy || t->Action() == acFtpWrite)
                prog.fileSize = t->StageSize();
            if (lastPump.elapsed() >= 10) {
                progress();
                pump();
                lastPump.restart();
            }
        }
        lane.Wait(-1);
        const int code = t->ErrorCode();
        if (code == 0)
            copiedBytes += t->StageSize();
        if (!t->SysErrorMsg().isEmpty() && code != 0)
            error(8, t->SysErrorMsg());
        return code;
    }

    // ================================================================ local

    bool copyLocal(const QString &srcRoot, const QString &destRoot, const QString &sub, const QString &mask,
                   bool recurse, bool useTypes, bool overwrite, TTextChange caseMode, int &NCop)
    {
        const QString destSub = applyCase(sub, caseMode);
        const QString destFolder = joinPath(destRoot, destSub);
        bool created = false;
        if (!dryRun) {
            created = !QFileInfo::exists(destFolder);
            if (!QDir().mkpath(destFolder) || !isInside(canonicalOrClean(destFolder), canonicalOrClean(destRoot))) {
                error(6, tl("Error creating directory: ") + sub);
                fileFailed = true;
                return false;
            }
        }
        const QString srcFolder = joinPath(srcRoot, sub);
        const QDir src(srcFolder);
        bool result = true;
        if (recurse) {
            for (const QString &d : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
                if (!copyLocal(srcRoot, destRoot, joinPath(sub, d), mask, recurse, useTypes, overwrite, caseMode, NCop))
                    return false;
                if (stopped())
                    return result;
            }
            obs.SetDirectory(sub);
            directory(6, sub);
        }
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (stopped() || !result)
                break;
            if (!acceptFile(fi.fileName(), mask, useTypes))
                continue;
            const QString source = sourceFor(fi);
            if (source.isEmpty()) {
                fileHandled(fi.size());
                continue;
            }
            const QString name = QFileInfo(source).fileName();
            const QString relName = joinPath(sub, name);
            const QString dest = joinPath(destFolder, applyCase(name, caseMode));
            const QFileInfo dfi(dest);
            const bool exists = dfi.exists() || dfi.isSymLink();
            bool copy = overwrite || !exists;
            TPlannedAction::Reason reason = !exists ? TPlannedAction::prNew : TPlannedAction::prOverwrite;
            if (!copy && wholeSeconds(dfi.lastModified().toUTC()) + 2 < wholeSeconds(fi.lastModified().toUTC())) {
                copy = true;
                reason = TPlannedAction::prNewer;
            }
            const qint64 size = QFileInfo(source).size();
            if (!copy) {
                fileHandled(size);
                continue;
            }
            if (dryRun) {
                planned(TPlannedAction::paCopy, reason, joinPath(destSub, applyCase(name, caseMode)), size);
                fileHandled(size);
                continue;
            }
            obs.SetPosition(0);
            obs.SetStatus(relName);
            prog.currentFile = relName;
            int code;
            if (dfi.isSymLink()) {
                // Writing through a link could land outside the destination.
                code = 257;
                error(8, tl("Destination is a symbolic link: ") + relName);
            } else {
                std::unique_ptr<TCopyThread> t = std::make_unique<TCopyThread>(source, dest, kBufSize);
                code = runWorker(t, 30000);
            }
            if (code == 0) {
                ++NCop;
                line(8, tl("File copied: ") + name + QStringLiteral(" - ") + TTransferLog::FormatLogTime(fi.lastModified()));
            } else {
                obs.SetError(tl("Error: ") + relName);
                error(8, tl("Error copying: ") + name);
                fileFailed = true;
                result = false;
            }
            fileHandled(size);
        }
        if (created) {
            // A folder made here that received nothing disappears again.
            QDir().rmdir(destFolder);
        }
        return result;
    }

    // Existence of a source name as the destination spells it.
    static QString findByMappedName(const QDir &dir, QDir::Filters kind, const QString &mapped, TTextChange caseMode)
    {
        if (caseMode == tcNone)
            return QFileInfo(dir.filePath(mapped)).exists() || QFileInfo(dir.filePath(mapped)).isSymLink() ? mapped : QString();
        for (const QString &n : dir.entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (applyCase(n, caseMode) == mapped)
                return n;
        return QString();
    }

    // hasSource: the destination folder has a source folder (srcSub).
    void syncLocal(const QString &srcRoot, const QString &destRoot, const QString &srcSub, const QString &destSub,
                   bool hasSource, const QString &mask, bool recurse, bool useTypes, TTextChange caseMode, int &NDel)
    {
        const QString destFolder = joinPath(destRoot, destSub);
        if (!QFileInfo(destFolder).isDir() || QFileInfo(destFolder).isSymLink()) {
            error(6, tl("Directory not found: ") + destSub);
            return;
        }
        const QDir dest(destFolder);
        const QString srcFolder = joinPath(srcRoot, srcSub);
        const QDir src(srcFolder);
        if (recurse) {
            for (const QString &d : dest.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
                if (stopped())
                    return;
                // A destination folder without a source counterpart: its
                // files have no counterpart either.
                const QString found = hasSource ? findByMappedName(src, QDir::Dirs, d, caseMode) : QString();
                syncLocal(srcRoot, destRoot, joinPath(srcSub, found), joinPath(destSub, d), !found.isEmpty(), mask,
                          recurse, useTypes, caseMode, NDel);
            }
            obs.SetDirectory(destSub);
            directory(6, destSub);
        }
        for (const QFileInfo &fi : dest.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (stopped())
                return;
            const QString name = fi.fileName();
            if (name.startsWith(QLatin1Char('~')))
                continue;
            if (!matchesNameMask(name, mask) || (useTypes && !filter.MatchesFileName(name)))
                continue;
            if (hasSource && !findByMappedName(src, QDir::Files, name, caseMode).isEmpty())
                continue;
            const QString rel = joinPath(destSub, name);
            if (dryRun) {
                planned(TPlannedAction::paDelete, TPlannedAction::prOrphan, rel, fi.size());
                continue;
            }
            // QFile::remove takes a link itself, never its target.
            if (QFile::remove(fi.absoluteFilePath())) {
                ++NDel;
                line(8, tl("File deleted: ") + name);
                obs.SetPosition(0);
                obs.SetStatus(rel);
            } else {
                obs.SetPosition(0);
                obs.SetError(tl("Error: ") + rel);
                error(8, tl("Error deleting: ") + name);
                fileFailed = true;
            }
            pump();
        }
    }

    void deleteLocal(const QString &root, const QString &path, int &NDel, bool files)
    {
        const QString folder = path.isEmpty() ? root : joinPath(root, path);
        const QFileInfo info(folder);
        if (!info.isDir()) {
            error(6, tl("Directory not found: ") + path);
            return;
        }
        const QDir dir(folder);
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &e : entries) {
            if (stopped())
                break;
            if (e.isDir() && !e.isSymLink())
                deleteLocal(root, joinPath(path, e.fileName()), NDel, files);
            obs.SetDirectory(path);
            directory(6, path);
        }
        if (files && !stopped()) {
            for (const QFileInfo &e : entries) {
                if (stopped())
                    break;
                if (e.isDir() && !e.isSymLink())
                    continue;
                const QString rel = joinPath(path, e.fileName());
                if (dryRun) {
                    planned(TPlannedAction::paDelete, TPlannedAction::prTree, rel, e.size());
                    continue;
                }
                obs.SetPosition(0);
                if (QFile::remove(e.absoluteFilePath())) {
                    ++NDel;
                    line(8, tl("File deleted: ") + e.fileName());
                    obs.SetStatus(rel);
                } else {
                    error(8, tl("Error deleting: ") + e.fileName());
                    obs.SetStatus(tl("Error: ") + rel);
                    fileFailed = true;
                }
                pump();
            }
        }
        if (dryRun || stopped())
            return;
        if (QDir().rmdir(folder))
            line(6, tl("Directory deleted: ") + path);
        else {
            error(6, tl("Error deleting: ") + path);
            fileFailed = true;
        }
    }

    // ================================================================ remote

    // Enters the remote sub-folder `name` below the current one; in a dry
    // run a missing folder is entered "virtually". 1: entered, 0: virtual,
    // -1: failed.
    int enterRemote(const QString &name, bool create)
    {
        if (dryRun) {
            if (virtualDepth > 0) {
                ++virtualDepth;
                return 0;
            }
            const QString keep = ftp.IndyError();
            if (ftp.ChangeToDir(name))
                return 1;
            if (!ftp.Connected())
                return -1;
            Q_UNUSED(keep);
            ++virtualDepth;
            return 0;
        }
        if (create) {
            if (!ftp.ForceDir(name))
                return -1;
            // A relative one-level ForceDir counts one level; leaving goes up one.
            ftp.DCount = 0;
            return 1;
        }
        return ftp.ChangeToDir(name) ? 1 : -1;
    }
    void leaveRemote(int entered)
    {
        if (entered == 0)
            --virtualDepth;
        else if (entered == 1 && !ftp.ChangeOneDirUp())
            remoteTrouble = true;
    }

    // The files of the current remote folder, also as the client's own list
    // (its time-stamp checks read that one).
    bool listRemote(TFileList &files)
    {
        files.Clear();
        if (virtualDepth > 0)
            return true;
        ftp.InvalidateListing();
        if (ftp.GetFileList()) {
            files = ftp.FileList();
            return true;
        }
        remoteTrouble = true;
        return false;
    }

    // Removes what a failed upload may have left, so that no shortened file
    // passes for current on the next run.
    void cleanUpPartial(const QString &name, const QString &tempName, bool renamed)
    {
        if (renamed)
            return;
        // The transfer already tried to reconnect and found no server: a
        // clean-up would reconnect again, round after round, which keeps a
        // dead or silent link from ending the run for minutes. The next run
        // sends the file again (its size gives it away).
        if (!ftp.Connected()) {
            error(8, tl("Partly uploaded file left on the server: ") + (tempName.isEmpty() ? name : tempName));
            return;
        }
        if (!tempName.isEmpty()) {
            if (!ftp.DeleteFile(tempName, true))
                error(8, ftp.IndyError());
            return;
        }
        if (ftp.DeleteFile(name, true))
            return;
        // Where deleting is refused, the epoch makes the next run send it again.
        if (!ftp.SetTimeStamp(name, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC), true))
            error(8, tl("Partly uploaded file left on the server: ") + name);
    }

    bool upload(const QString &srcRoot, const QString &sub, const QString &mask, bool recurse, bool useTypes,
                bool overwrite, int &NCop)
    {
        if (!dryRun && !ftp.Connected()) {
            remoteTrouble = true;
            return false;
        }
        int entered = -2;
        if (!sub.isEmpty()) {
            entered = enterRemote(lastPart(sub), true);
            if (entered < 0 || stopped()) {
                error(6, tl("Error creating directory: ") + sub);
                if (!ftp.Connected()) {
                    remoteTrouble = true;
                    return false;
                }
                if (entered >= 0)
                    leaveRemote(entered);
                return true;
            }
        }
        const QString srcFolder = joinPath(srcRoot, sub);
        const QDir src(srcFolder);
        const QString prefix = joinPath(remotePrefix, sub);
        if (recurse) {
            for (const QString &d : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
                if (!upload(srcRoot, joinPath(sub, d), mask, recurse, useTypes, overwrite, NCop))
                    return false; // the connection or a file failed: every level returns
                if (stopped())
                    break;
            }
            obs.SetDirectory(sub);
            directory(6, sub);
        }
        TFileList remote;
        if (!listRemote(remote) && !ftp.Connected()) {
            error(6, ftp.IndyError());
            return false;
        }
        bool result = true;
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (stopped() || !result)
                break;
            if (!acceptFile(fi.fileName(), mask, useTypes))
                continue;
            const QString source = sourceFor(fi);
            if (source.isEmpty()) {
                fileHandled(fi.size());
                continue;
            }
            const QString name = QFileInfo(source).fileName();
            const QString relName = joinPath(sub, name);
            const qint64 size = QFileInfo(source).size();
            const bool exists = remote.IndexOf(ftp.ModifyName(name)) >= 0;
            bool send = overwrite;
            TPlannedAction::Reason reason = exists ? TPlannedAction::prOverwrite : TPlannedAction::prNew;
            if (!send) {
                if (!exists) {
                    send = true;
                } else {
                    QDateTime remoteTime;
                    const int c = virtualDepth > 0 ? 0
                                                   : ftp.CheckTimeStamp(name, fi.lastModified(), 5, remoteTime, false);
                    if (c == 0 || c == 1) {
                        send = true;
                        reason = TPlannedAction::prNewer;
                    } else if (ftp.GetSize(remote, name) != size) {
                        // A file cut short by a lost connection carries a new
                        // time; its size gives it away.
                        send = true;
                        reason = TPlannedAction::prSizeDiffers;
                    }
                }
            }
            if (!send) {
                fileHandled(size);
                continue;
            }
            if (dryRun) {
                planned(TPlannedAction::paCopy, reason, joinPath(prefix, ftp.ModifyName(name)), size);
                fileHandled(size);
                continue;
            }
            obs.SetPosition(0);
            obs.SetStatus(relName);
            prog.currentFile = relName;
            const QString tempName = atomic ? kPartPrefix + name : QString();
            std::unique_ptr<TCopyThread> t =
                std::make_unique<TWriteFtpThread>(ftp, source, ftp.CurrentDir(), name, verify, kBufSize, tempName);
            const int code = runWorker(t, qint64(transferTimeoutMs) + 5000);
            if (!t) {
                // The worker still owns the client: touch nothing more.
                obs.SetError(tl("Error: ") + relName);
                error(8, tl("Error copying: ") + name);
                fileFailed = true;
                remoteTrouble = true;
                return false;
            }
            if (code == 0) {
                ftp.SetTimeStampFromFile(source, name, true);
                ++NCop;
                line(8, tl("File copied: ") + name + QStringLiteral(" - ") + TTransferLog::FormatLogTime(fi.lastModified()));
            } else {
                obs.SetError(tl("Error: ") + relName);
                error(8, tl("Error copying: ") + name);
                const QString why = ftp.IndyError();
                if (!why.isEmpty())
                    error(8, why);
                cleanUpPartial(name, tempName, static_cast<TWriteFtpThread *>(t.get())->Renamed());
                fileFailed = true;
                result = false;
                if (!ftp.Connected())
                    remoteTrouble = true;
            }
            fileHandled(size);
        }
        if (entered >= 0)
            leaveRemote(entered);
        return result;
    }

    // Local names of a folder as the server spells them.
    QSet<QString> mappedNames(const QString &folder, QDir::Filters kind) const
    {
        QSet<QString> set;
        for (const QString &n : QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            set.insert(ftp.ModifyName(n));
        return set;
    }

    // hasSource: the remote folder has a local counterpart (srcSub).
    void syncRemote(const QString &srcRoot, const QString &srcSub, const QString &remoteSub, bool hasSource,
                    const QString &mask, bool recurse, bool useTypes, int &NDel)
    {
        if (!dryRun && !ftp.Connected()) {
            remoteTrouble = true;
            return;
        }
        int entered = -2;
        if (!remoteSub.isEmpty()) {
            entered = enterRemote(lastPart(remoteSub), false);
            if (entered < 0 || stopped()) {
                error(6, tl("Error creating directory: ") + remoteSub);
                if (!ftp.Connected())
                    remoteTrouble = true;
                if (entered >= 0)
                    leaveRemote(entered);
                return;
            }
        }
        const QString srcFolder = joinPath(srcRoot, srcSub);
        // One listing serves the files and the sub-folders.
        TFileList remote;
        const bool listed = listRemote(remote);
        if (recurse && virtualDepth == 0) {
            TDirectoryList dirs;
            if (!listed || !ftp.GetDirList(dirs)) {
                remoteTrouble = true;
            } else {
                const QDir src(srcFolder);
                for (int i = 0; i < dirs.Count() && !stopped(); ++i) {
                    const QString d = dirs.Name(i);
                    QString found;
                    if (hasSource)
                        for (const QString &n : src.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
                            if (ftp.ModifyName(n) == ftp.ModifyName(d)) {
                                found = n;
                                break;
                            }
                    syncRemote(srcRoot, joinPath(srcSub, found), joinPath(remoteSub, d), !found.isEmpty(), mask, recurse,
                               useTypes, NDel);
                    if (remoteTrouble && !ftp.Connected())
                        return;
                }
            }
        }
        obs.SetDirectory(remoteSub);
        directory(6, remoteSub);
        // Compared as the upload names them, so a site published in lower
        // case is not taken for files without a source.
        const QSet<QString> local = hasSource ? mappedNames(srcFolder, QDir::Files) : QSet<QString>();
        for (int i = 0; i < remote.Count() && !stopped(); ++i) {
            const QString name = remote.Name(i);
            if (name.startsWith(QLatin1Char('~')))
                continue;
            if (!matchesNameMask(name, mask) || (useTypes && !filter.MatchesFileName(name)))
                continue;
            if (local.contains(ftp.ModifyName(name)) || local.contains(name))
                continue;
            const QString rel = joinPath(remoteSub, name);
            if (dryRun) {
                planned(TPlannedAction::paDelete, TPlannedAction::prOrphan, joinPath(remotePrefix, rel), remote.Info(i).FSize);
                continue;
            }
            obs.SetPosition(0);
            if (ftp.DeleteFile(name, false)) {
                ++NDel;
                line(8, tl("File deleted: ") + name);
                obs.SetStatus(rel);
            } else {
                obs.SetError(tl("Error: ") + rel);
                error(8, tl("Error deleting: ") + name);
                fileFailed = true;
                if (!ftp.Connected()) {
                    remoteTrouble = true;
                    break;
                }
            }
            pump();
        }
        if (entered >= 0)
            leaveRemote(entered);
    }

    bool deleteRemote(const QString &name, const QString &path, int &NDel)
    {
        if (!ftp.Connected()) {
            remoteTrouble = true;
            return false;
        }
        int entered = -2;
        auto fail = [&]() {
            if (entered >= 0)
                leaveRemote(entered);
            const QString where = ftp.settings().host + QLatin1Char(':') + QString::number(ftp.settings().port) +
                                  QLatin1Char('/') + path;
            obs.Message(TPublishMessageKind::Error, FormatS(tl("Error deleting on: \r\n%s"), {where}));
            error(6, tl("Error deleting: ") + path);
            if (!ftp.Connected())
                remoteTrouble = true;
            return false;
        };
        if (!name.isEmpty()) {
            entered = enterRemote(name, false);
            if (entered < 0)
                return fail();
        }
        obs.SetDirectory(path);
        directory(6, path);
        TFileList files;
        if (!listRemote(files))
            return fail();
        for (int i = 0; i < files.Count(); ++i) {
            if (stopped())
                break;
            const QString rel = joinPath(path, files.Name(i));
            if (dryRun) {
                planned(TPlannedAction::paDelete, TPlannedAction::prTree, rel, files.Info(i).FSize);
                continue;
            }
            obs.SetPosition(0);
            // A listed link is deleted as a link; nothing behind it is touched.
            if (ftp.DeleteFile(files.Name(i), false)) {
                ++NDel;
                line(8, tl("File deleted: ") + files.Name(i));
                obs.SetStatus(rel);
            } else {
                error(8, tl("Error deleting: ") + files.Name(i));
                obs.SetStatus(tl("Error: ") + rel);
                fileFailed = true;
                if (!ftp.Connected())
                    return fail();
            }
            pump();
        }
        // Deleting files leaves the folders of the listing as they were.
        TDirectoryList dirs;
        if (virtualDepth == 0 && !ftp.GetDirList(dirs))
            return fail();
        bool ok = true;
        for (int i = 0; i < dirs.Count() && ok && !stopped(); ++i)
            ok = deleteRemote(dirs.Name(i), joinPath(path, dirs.Name(i)), NDel);
        if (entered >= 0)
            leaveRemote(entered);
        if (stopped())
            return ok;
        if (!ok) {
            if (!name.isEmpty())
                error(6, tl("Error deleting: ") + path);
            return false;
        }
        if (name.isEmpty() || dryRun)
            return true;
        if (ftp.DeleteDir(name)) {
            line(6, tl("Directory deleted: ") + path);
            return true;
        }
        error(6, tl("Error deleting: ") + path);
        if (!ftp.Connected())
            remoteTrouble = true;
        return false;
    }

    // ================================================================ runs

    void beginRun(const QString &title, bool translateTitle)
    {
        plan.clear();
        fileFailed = false;
        remoteTrouble = false;
        virtualDepth = 0;
        remotePrefix.clear();
        prog = TPublishProgress();
        copiedBytes = 0;
        clock.start();
        lastPump.start();
        log = std::make_unique<TTransferLog>(logSettings.LogName, logSettings.UseLog && !dryRun, logSettings.ProgramVersion);
        log->SetSink([this](int indent, const QString &text) { obs.LogLine(indent, text); });
        log->Open(true);
        log->WriteHeader(translateTitle ? tl(title) : title);
        ftp.OnLog = [this](TFtpLogKind kind, const QString &text) {
            std::lock_guard<std::mutex> lock(protoMutex);
            protoQueue.emplace_back(kind, text);
        };
    }
    void endRun()
    {
        drainProtocol();
        log->Close();
        log.reset();
        if (!lingering)
            ftp.OnLog = nullptr;
    }

    void applyFilter()
    {
        QString types = project.TextTypes;
        if (!project.BinTypes.isEmpty())
            types = types.isEmpty() ? project.BinTypes : types + QLatin1Char(',') + project.BinTypes;
        filter.SetMode(fmInclude);
        filter.SetTypeList(types);
    }

    // Connects with the project's settings; false when the run ends here.
    bool connect(TPublishResult &r, bool useProxy)
    {
        ftp.SetSecureTransfer(project.SecureMode);
        TFtpClientSettings &s = ftp.settings();
        s.host = project.Host;
        s.port = quint16(project.Port);
        s.user = project.Username;
        s.passive = project.Passive;
        s.transferTimeoutMs = transferTimeoutMs;
        ftp.CaseMode = project.CaseMode;
        if (project.Password.isEmpty()) {
            QByteArray pw;
            if (!obs.AskPassword(tl("FTP connection"), serverPrompt(), pw)) {
                r.Failed = true;
                r.Message = tl("No password");
                return false;
            }
            project.Password = pw;
        }
        if (useProxy && project.ProxyPar.Mode != fpcmNone) {
            s.proxy = project.ProxyPar;
            if (s.proxy.Password.isEmpty()) {
                const QString text =
                    FormatS(tl("The connection to proxy server:\r\n  %s:%u\r\nfor user: \"%s\" requires a password!")
                                .replace(QStringLiteral("%u"), QString::number(project.ProxyPar.Port)),
                            {project.ProxyPar.Server, project.ProxyPar.Username});
                QByteArray pw;
                if (!obs.AskPassword(tl("FTP connection"), text, pw)) {
                    r.Failed = true;
                    r.Message = tl("No password");
                    return false;
                }
                project.ProxyPar.Password = pw;
                s.proxy.Password = pw;
            }
        } else {
            s.proxy.Mode = fpcmNone;
        }
        obs.ShowWindow(tl("FTP: ") + project.Host, tl("Trying to connect"), project.RemotePath);
        line(2, tl("FTP: ") + project.Host + QStringLiteral(" ==> ") + project.RemotePath);
        pump();

        // A refused password is asked for again (a typing error must not
        // stay in the project for the rest of the session); Cancel keeps
        // the password the project had and ends the run as a failed
        // connection.
        const QByteArray before = project.Password;
        const bool direct = s.proxy.Mode == fpcmNone;
        bool connected = false;
        for (int refused = 0;; ++refused) {
            s.password = project.Password;
            connected = connectOnce();
            if (stopped()) {
                ftp.Disconnect();
                r.Stopped = true;
                obs.HideWindow();
                return false;
            }
            if (connected || !direct || !ftp.loginRefused() || refused >= kMaxPasswordRetries)
                break;
            const QString reply = ftp.lastReply().summary();
            error(2, ftp.IndyError());
            ftp.Disconnect();
            const QString text = FormatS(tl("The server refused the password:\r\n%s"), {reply}) + QStringLiteral("\r\n\r\n")
                                 + serverPrompt();
            QByteArray pw;
            if (!obs.AskPassword(tl("FTP connection"), text, pw)) {
                project.Password = before;
                break;
            }
            project.Password = pw;
            obs.SetAction(tl("Trying to connect"));
            pump();
        }
        if (!connected) {
            r.Failed = r.ConnectionFailed = true;
            const QString why = ftp.IndyError();
            obs.HideWindow();
            r.Message = FormatS(tl("Connection to FTP server:\r\n%s failed!"), {project.Host});
            if (!why.isEmpty())
                error(2, why);
            obs.Message(TPublishMessageKind::Error, r.Message);
            return false;
        }
        return true;
    }

    // One connection attempt (the component's connect and login), run by a
    // helper thread so that the window stays live; Cancel ends the wait
    // once the attempt is over (it is bounded by the client's time-outs).
    bool connectOnce()
    {
        std::atomic<bool> done{false};
        bool connected = false;
        std::thread worker([&] {
            connected = ftp.DoConnect(1, true);
            done = true;
        });
        while (!done.load()) {
            QThread::msleep(10);
            pump();
        }
        worker.join();
        pump();
        return connected;
    }

    QString serverPrompt() const
    {
        return FormatS(tl("The connection to server:\r\n  %s:%u\r\nfor user: \"%s\" requires a password!")
                           .replace(QStringLiteral("%u"), QString::number(project.Port)),
                       {project.Host, project.Username});
    }

    // The remote destination folder; in a dry run a missing one is not made.
    bool enterRemoteRoot(TPublishResult &r, const QString &what)
    {
        bool ok;
        if (dryRun) {
            ok = project.RemotePath.isEmpty() || ftp.ChangeToDir(project.RemotePath);
            if (!ok && ftp.Connected()) {
                virtualDepth = 1;
                ok = true;
            }
        } else {
            ok = ftp.ForceDir(project.RemotePath);
        }
        if (!ok) {
            r.Failed = true;
            obs.HideWindow();
            r.Message = what;
            obs.Message(TPublishMessageKind::Error, r.Message);
        }
        return ok;
    }

    // False (with the message) when the direct destination must not be used.
    bool usableDestination(TPublishResult &r, const QString &projPath)
    {
        const QString why = CheckDirectDestination(project.RemotePath, projPath);
        if (why.isEmpty())
            return true;
        r.Failed = true;
        r.Message = FormatS(tl("Destination folder:\r\n%s\r\ncannot be used: %s"), {project.RemotePath, why});
        obs.Message(TPublishMessageKind::Error, r.Message);
        return false;
    }

    // Before files are removed the user sees what would go: dryDelete walks
    // the deletion as a dry run. False when the user declined.
    bool confirmDeletions(const std::function<void()> &dryDelete)
    {
        if (!obs.PreviewDeletions() || dryRun)
            return true;
        dryRun = true;
        dryDelete();
        dryRun = false;
        std::vector<TPlannedAction> dels;
        dels.swap(plan);
        return dels.empty() || obs.ConfirmDeletions(dels);
    }

    // The end of a run that was not broken off: the plan of a dry run, else
    // the result box and the log's summary.
    void finish(TPublishResult &r, int NDel, int NCop)
    {
        if (dryRun) {
            r.Plan = plan;
            line(4, tl("Dry run: nothing was changed"));
        } else {
            obs.CloseWindow(NDel, NCop, r.Stopped);
            log->WriteSummary(4, NDel, NCop);
        }
    }

    bool confirmServerRoot(TPublishResult &r, bool deleting)
    {
        const QString p = project.RemotePath.trimmed();
        if (p.isEmpty() || QDir::cleanPath(p) != QLatin1String("/"))
            return true;
        const QString q = deleting
                              ? FormatS(tl("The remote directory is the server's root \"/\".\r\nDelete all files on %s?"), {project.Host})
                              : FormatS(tl("The remote directory is the server's root \"/\".\r\nDelete files there that are not in the project on %s?"), {project.Host});
        if (obs.Confirm(q))
            return true;
        r.Stopped = true;
        return false;
    }
};

// ====================================================================== TPublisher

TPublisher::TPublisher(TProjectInfo &project, TExtFtp &ftp, TPublishObserver &observer, const TPublishLogSettings &log)
    : d(new Impl(this, project, ftp, observer, log))
{
}

TPublisher::~TPublisher()
{
    if (d->lingering) {
        // Bounded by the client's time-outs; the copy must not outlive its
        // object.
        d->lane.Wait(-1);
        d->ftp.OnLog = nullptr;
    }
}

void TPublisher::Cancel()
{
    FStopped = true;
}

bool TPublisher::Busy() const
{
    if (FBusy.load())
        return true;
    return d->lingering && !d->lingering->Done();
}

struct TPublisher::RunClaim {
    std::atomic<bool> &flag;
    explicit RunClaim(std::atomic<bool> &f) : flag(f) { flag = true; }
    RunClaim(const RunClaim &) = delete;
    RunClaim &operator=(const RunClaim &) = delete;
    ~RunClaim() { flag = false; }
};

std::optional<TPublisher::RunClaim> TPublisher::ClaimRun(TPublishResult &r, bool ADryRun)
{
    if (d->project.TransferMode == tmOff)
        return std::nullopt;
    if (Busy()) {
        r.Failed = true;
        r.Message = tl("A transfer is still running.");
        d->obs.Message(TPublishMessageKind::Warning, r.Message);
        return std::nullopt;
    }
    if (d->lingering) {
        d->lane.Wait(-1); // it has ended; let it leave the lane before it goes
        d->lingering.reset();
    }
    FStopped = false;
    d->dryRun = ADryRun;
    return std::optional<RunClaim>(std::in_place, FBusy);
}

QString TPublisher::ProjectTypeMasks(const TProjectInfo &p)
{
    QString types = p.TextTypes;
    if (!p.BinTypes.isEmpty())
        types = types.isEmpty() ? p.BinTypes : types + QLatin1Char(',') + p.BinTypes;
    return types.replace(QLatin1Char(','), QLatin1Char('|'));
}

QString TPublisher::CheckDirectDestination(const QString &ADest, const QString &AProjPath)
{
    const QString dest = ADest.trimmed();
    if (dest.isEmpty())
        return tl("No destination folder is set.");
    if (QDir::isRelativePath(dest))
        return tl("The destination folder is not a full path.");
    const QString d = canonicalOrClean(dest);
    if (d == QLatin1String("/") || QDir(d).isRoot())
        return tl("The destination folder is the root of the file system.");
    const QString home = canonicalOrClean(QDir::homePath());
    if (d == home)
        return tl("The destination folder is the home folder.");
    if (!AProjPath.isEmpty()) {
        const QString proj = canonicalOrClean(AProjPath);
        if (isInside(d, proj))
            return tl("The destination folder is the project folder or lies inside it.");
        if (isInside(proj, d))
            return tl("The destination folder contains the project folder.");
    }
    return QString();
}

bool TPublisher::CopyLocalFiles(const QString &ASourceRoot, const QString &ADestRoot, const QString &ASubDir,
                                const QString &AMask, bool ARecurse, bool AUseTypes, bool AOverwrite,
                                TTextChange ACaseMode, int &NCop)
{
    const bool ownLog = !d->log;
    if (ownLog) {
        d->log = std::make_unique<TTransferLog>(QString(), false, d->logSettings.ProgramVersion);
        d->log->SetSink([this](int indent, const QString &text) { d->obs.LogLine(indent, text); });
        d->applyFilter();
    }
    const bool r = d->copyLocal(ASourceRoot, ADestRoot, ASubDir, AMask, ARecurse, AUseTypes, AOverwrite, ACaseMode, NCop);
    if (ownLog)
        d->log.reset();
    return r;
}

void TPublisher::SyncLocalFiles(const QString &ASourceRoot, const QString &ADestRoot, const QString &ASubDir,
                                const QString &AMask, bool ARecurse, bool AUseTypes, TTextChange ACaseMode, int &NDel)
{
    const bool ownLog = !d->log;
    if (ownLog) {
        d->log = std::make_unique<TTransferLog>(QString(), false, d->logSettings.ProgramVersion);
        d->log->SetSink([this](int indent, const QString &text) { d->obs.LogLine(indent, text); });
        d->applyFilter();
    }
    // The source folder as it is spelt; the destination as the copy spells it.
    d->syncLocal(ASourceRoot, ADestRoot, ASubDir, applyCase(ASubDir, ACaseMode), true, AMask, ARecurse, AUseTypes, ACaseMode, NDel);
    if (ownLog)
        d->log.reset();
}

bool TPublisher::UploadFiles(const QString &ASourceRoot, const QString &ASubDir, const QString &AMask, bool ARecurse,
                             bool AUseTypes, bool AOverwrite, int &NCop)
{
    const bool ownLog = !d->log;
    if (ownLog) {
        d->log = std::make_unique<TTransferLog>(QString(), false, d->logSettings.ProgramVersion);
        d->log->SetSink([this](int indent, const QString &text) { d->obs.LogLine(indent, text); });
        d->applyFilter();
    }
    const bool r = d->upload(ASourceRoot, ASubDir, AMask, ARecurse, AUseTypes, AOverwrite, NCop);
    if (ownLog)
        d->log.reset();
    return r;
}

void TPublisher::SyncRemoteFiles(const QString &ASourceRoot, const QString &ASubDir, const QString &AMask,
                                 bool ARecurse, bool AUseTypes, int &NDel)
{
    const bool ownLog = !d->log;
    if (ownLog) {
        d->log = std::make_unique<TTransferLog>(QString(), false, d->logSettings.ProgramVersion);
        d->log->SetSink([this](int indent, const QString &text) { d->obs.LogLine(indent, text); });
        d->applyFilter();
    }
    d->syncRemote(ASourceRoot, ASubDir, ASubDir, true, AMask, ARecurse, AUseTypes, NDel);
    if (ownLog)
        d->log.reset();
}

void TPublisher::DeleteLocalTree(const QString &ARoot, const QString &APath, int &NDel, bool ADeleteFiles)
{
    const bool ownLog = !d->log;
    if (ownLog) {
        d->log = std::make_unique<TTransferLog>(QString(), false, d->logSettings.ProgramVersion);
        d->log->SetSink([this](int indent, const QString &text) { d->obs.LogLine(indent, text); });
    }
    d->deleteLocal(ARoot, APath, NDel, ADeleteFiles);
    if (ownLog)
        d->log.reset();
}

bool TPublisher::DeleteRemoteTree(const QString &AName, int &NDel)
{
    const bool ownLog = !d->log;
    if (ownLog) {
        d->log = std::make_unique<TTransferLog>(QString(), false, d->logSettings.ProgramVersion);
        d->log->SetSink([this](int indent, const QString &text) { d->obs.LogLine(indent, text); });
    }
    const bool r = d->deleteRemote(AName, AName, NDel);
    if (ownLog)
        d->log.reset();
    return r;
}

// ---------------------------------------------------------------- Transfer

TPublishResult TPublisher::Transfer(const TPublishOptions &options)
{
    TPublishResult r;
    TProjectInfo &p = d->project;
    const auto claim = ClaimRun(r, options.DryRun);
    if (!claim)
        return r;
    d->atomic = options.Atomic;
    d->verify = options.Verify;
    d->transferTimeoutMs = options.TransferTimeoutMs > 0 ? options.TransferTimeoutMs : 60000;

    const int sel = options.TransferChoice & tcSelectionMask;
    const bool subDirs = options.TransferChoice & tcSubDirs;
    const bool overwrite = options.TransferChoice & tcOverwrite;
    const bool sync = (options.TransferChoice & tcSync) && sel != tsCurrentFile && sel != tsChangedFiles;
    const QString projPath = paths::IncludeTrailingDelimiter(p.ProjPath);

    // The files of selections 0, 1 and 3.
    QString srcFolder, mask, relFolder;
    bool useTypes = false, recurse = false;
    d->exactName = false;
    if (sel == tsCurrentFile || sel == tsCurrentDir || sel == tsFolder) {
        if (sel != tsFolder && options.CurrentFile.isEmpty())
            return r; // nothing to transfer without a current document
        srcFolder = sel == tsFolder ? options.Directory : QFileInfo(options.CurrentFile).absolutePath();
        srcFolder = QDir::cleanPath(srcFolder);
        if (sel != tsFolder && !isInside(srcFolder, projPath)) {
            r.Failed = true;
            r.Message = FormatS(tl("File:\r\n%s\r\nis not part of project"), {options.CurrentFile});
            d->obs.Message(TPublishMessageKind::Warning, r.Message);
            return r;
        }
        mask = sel == tsCurrentFile ? QFileInfo(options.CurrentFile).fileName()
               : sel == tsCurrentDir ? QStringLiteral("*.*")
                                     : (options.Filter.isEmpty() ? QStringLiteral("*.*") : options.Filter);
        d->exactName = sel == tsCurrentFile;
        useTypes = sel != tsFolder;
        recurse = sel == tsFolder && subDirs;
    }

    d->beginRun(QStringLiteral("Transfer files to server"), true);
    d->applyFilter();

    auto refuseOutside = [&]() {
        if (sel == tsCurrentFile || sel == tsCurrentDir || sel == tsFolder) {
            if (!isInside(srcFolder, projPath) || !QFileInfo(srcFolder).isDir()) {
                d->obs.HideWindow();
                r.Failed = true;
                r.Message = FormatS(tl("File: %s\r\nnot found in project directory!"), {srcFolder});
                d->obs.Message(TPublishMessageKind::Warning, r.Message);
                return true;
            }
            relFolder = p.MakeRelative(paths::IncludeTrailingDelimiter(srcFolder));
            while (relFolder.endsWith(QLatin1Char('/')))
                relFolder.chop(1);
        }
        return false;
    };

    // Totals of the progress.
    if (sel == tsAllFiles)
        d->scan(projPath, QString(), QStringLiteral("*.*"), subDirs, true);
    else if (sel == tsChangedFiles) {
        for (const QString &f : options.ChangedFiles) {
            const QFileInfo fi(f);
            ++d->prog.filesTotal;
            d->prog.bytesTotal += fi.size();
        }
    } else if (!srcFolder.isEmpty())
        d->scan(srcFolder, QString(), mask, recurse, useTypes);

    int NDel = 0, NCop = 0;

    if (p.TransferMode == tmDirect) {
        const QString dest = p.RemotePath;
        if (!d->usableDestination(r, projPath)) {
            d->endRun();
            return r;
        }
        d->obs.ShowWindow(tl("Direct destination"), QString(), dest);
        d->line(2, tl("Direct destination") + QStringLiteral(" ==> ") + dest);
        auto syncThenCopy = [&](const QString &srcRoot, const QString &sub, const QString &m, bool rec, bool types) {
            if (sync) {
                d->obs.StartSync();
                d->line(4, tl("Synchronize files"));
                if (!d->confirmDeletions([&] {
                        int n = 0;
                        d->syncLocal(srcRoot, dest, sub, applyCase(sub, p.CaseMode), true, m, rec, types, p.CaseMode, n);
                    })) {
                    FStopped = true;
                    return;
                }
                d->syncLocal(srcRoot, dest, sub, applyCase(sub, p.CaseMode), true, m, rec, types, p.CaseMode, NDel);
            }
            if (!Stopped()) {
                d->obs.StartCopy();
                d->line(4, tl("Copy files"));
                d->copyLocal(srcRoot, dest, sub, m, rec, types, overwrite, p.CaseMode, NCop);
            }
        };
        if (sel == tsAllFiles) {
            syncThenCopy(projPath, QString(), QStringLiteral("*.*"), subDirs, true);
        } else if (sel == tsChangedFiles) {
            d->obs.StartCopy();
            d->line(4, tl("Copy files"));
            d->exactName = true;
            for (const QString &f : options.ChangedFiles) {
                if (Stopped())
                    break;
                const QFileInfo fi(f);
                if (!isInside(fi.absolutePath(), projPath))
                    continue;
                QString rel = p.MakeRelative(paths::IncludeTrailingDelimiter(fi.absolutePath()));
                while (rel.endsWith(QLatin1Char('/')))
                    rel.chop(1);
                d->directory(6, rel);
                d->copyLocal(projPath, dest, rel, fi.fileName(), false, false, true, p.CaseMode, NCop);
            }
        } else if (!refuseOutside()) {
            d->obs.SetDirectory(relFolder);
            syncThenCopy(projPath, relFolder, mask, recurse, useTypes);
        } else {
            d->endRun();
            return r;
        }
        r.NDel = NDel;
        r.NCop = NCop;
        r.Stopped = Stopped();
        r.Failed = r.Failed || d->fileFailed;
        d->finish(r, NDel, NCop);
        d->endRun();
        return r;
    }

    // ---- FTP
    if (!d->connect(r, true)) {
        d->endRun();
        return r;
    }
    if (!d->enterRemoteRoot(r, FormatS(tl("Cannot create remote directory:\r\n%s!"), {p.RemotePath}))) {
        d->ftp.Disconnect();
        d->endRun();
        return r;
    }
    d->pump();
    auto syncThenUpload = [&](const QString &srcRoot, const QString &m, bool rec, bool types) {
        if (sync) {
            if (!d->confirmServerRoot(r, false)) {
                FStopped = true;
                return;
            }
            d->obs.StartSync();
            d->line(4, tl("Synchronize files"));
            if (!d->confirmDeletions([&] {
                    int n = 0;
                    d->syncRemote(srcRoot, QString(), QString(), true, m, rec, types, n);
                })) {
                FStopped = true;
                return;
            }
            d->syncRemote(srcRoot, QString(), QString(), true, m, rec, types, NDel);
        }
        if (!Stopped() && !(d->remoteTrouble && !d->ftp.Connected())) {
            d->obs.StartCopy();
            d->line(4, tl("Copy files"));
            if (!d->upload(srcRoot, QString(), m, rec, types, overwrite, NCop))
                NDel = -1;
        }
    };
    bool closed = false;
    if (sel == tsAllFiles) {
        syncThenUpload(projPath, QStringLiteral("*.*"), subDirs, true);
    } else if (sel == tsChangedFiles) {
        d->obs.StartCopy();
        d->line(4, tl("Copy files"));
        d->exactName = true;
        bool early = false;
        for (const QString &f : options.ChangedFiles) {
            const QFileInfo fi(f);
            if (!isInside(fi.absolutePath(), projPath))
                continue;
            QString rel = p.MakeRelative(paths::IncludeTrailingDelimiter(fi.absolutePath()));
            while (rel.endsWith(QLatin1Char('/')))
                rel.chop(1);
            const int entered = rel.isEmpty() ? -2 : (d->dryRun ? d->enterRemote(rel, false) : (d->ftp.ForceDir(rel) ? 1 : -1));
            const int levels = d->ftp.DCount;
            if (entered == -1 || Stopped()) {
                early = true;
                break;
            }
            d->obs.SetDirectory(rel);
            d->directory(6, rel);
            d->remotePrefix = rel;
            const bool ok = d->upload(fi.absolutePath(), QString(), fi.fileName(), false, false, true, NCop);
            d->remotePrefix.clear();
            bool up = true;
            if (entered == 0)
                d->virtualDepth = 0;
            else if (entered == 1) {
                if (d->dryRun)
                    for (int i = 0; i < rel.count(QLatin1Char('/')) + 1; ++i)
                        up = d->ftp.ChangeOneDirUp() && up;
                else {
                    d->ftp.DCount = levels;
                    up = d->ftp.ForceDirUp();
                }
            }
            if (!ok || !up) {
                early = true;
                break;
            }
        }
        if (early && !d->dryRun) {
            d->obs.HideWindow();
            r.Failed = true;
            r.Message = tl("Error writing to FTP server!");
            d->obs.Message(TPublishMessageKind::Error, r.Message);
            closed = true;
        }
    } else if (!refuseOutside()) {
        const int entered = relFolder.isEmpty() ? -2
                            : d->dryRun        ? d->enterRemote(relFolder, false)
                                               : (d->ftp.ForceDir(relFolder) ? 1 : -1);
        if (entered == -1) {
            d->obs.HideWindow();
            r.Failed = true;
            r.Message = FormatS(tl("Cannot create remote directory:\r\n%s!"), {relFolder});
            d->obs.Message(TPublishMessageKind::Error, r.Message);
            closed = true;
        } else {
            d->obs.SetDirectory(relFolder);
            d->remotePrefix = relFolder;
            syncThenUpload(srcFolder, mask, recurse, useTypes);
            d->remotePrefix.clear();
        }
    } else {
        closed = true;
    }
    // A run that lost its connection did not do its work, whatever the counters say.
    if (d->remoteTrouble && !d->lingering && !d->ftp.Connected())
        NDel = -1;
    if (d->lingering)
        NDel = -1;
    r.NDel = NDel;
    r.NCop = NCop;
    r.Stopped = r.Stopped || Stopped();
    r.Failed = r.Failed || NDel < 0 || d->fileFailed;
    if (!closed)
        d->finish(r, NDel, NCop);
    if (!d->lingering)
        d->ftp.Disconnect();
    d->endRun();
    return r;
}

// ---------------------------------------------------------------- DeleteServer

TPublishResult TPublisher::DeleteServer(const TDeleteOptions &options)
{
    TPublishResult r;
    TProjectInfo &p = d->project;
    const auto claim = ClaimRun(r, options.DryRun);
    if (!claim)
        return r;
    // Its title is never translated: the log viewer looks for it.
    d->beginRun(QStringLiteral("Delete files on server"), false);
    int NDel = 0;
    if (p.TransferMode == tmDirect) {
        const QString dest = p.RemotePath;
        if (!d->usableDestination(r, paths::IncludeTrailingDelimiter(p.ProjPath))) {
            d->endRun();
            return r;
        }
        d->obs.ShowWindow(tl("Direct destination"), QString(), dest);
        d->line(2, tl("Direct destination") + QStringLiteral(" ==> ") + dest);
        d->obs.StartDelete();
        if (!d->confirmDeletions([&] {
                int n = 0;
                d->deleteLocal(dest, QString(), n, true);
            }))
            FStopped = true;
        if (!Stopped())
            d->deleteLocal(dest, QString(), NDel, true);
        r.NDel = NDel;
        r.Stopped = Stopped();
        r.Failed = d->fileFailed;
        d->finish(r, NDel, 0);
        d->endRun();
        return r;
    }

    // The proxy of the project is used as for a transfer: without it a site
    // behind one could be published but not deleted.
    if (!d->connect(r, true)) {
        d->endRun();
        return r;
    }
    bool inRoot = d->dryRun ? (p.RemotePath.isEmpty() || d->ftp.ChangeToDir(p.RemotePath)) : d->ftp.ForceDir(p.RemotePath);
    if (!inRoot) {
        r.Failed = r.ConnectionFailed = true;
        d->obs.HideWindow();
        r.Message = FormatS(tl("Connection to FTP server:\r\n%s failed!"), {p.Host});
        d->obs.Message(TPublishMessageKind::Error, r.Message);
        d->ftp.Disconnect();
        d->endRun();
        return r;
    }
    if (!d->confirmServerRoot(r, true)) {
        d->obs.HideWindow();
        d->ftp.Disconnect();
        d->endRun();
        return r;
    }
    d->obs.StartDelete();
    bool ok = true;
    if (!d->confirmDeletions([&] {
            int n = 0;
            d->deleteRemote(QString(), QString(), n);
        }))
        FStopped = true;
    if (!Stopped())
        ok = d->deleteRemote(QString(), QString(), NDel);
    if (!ok || (d->remoteTrouble && !d->ftp.Connected()))
        NDel = -1;
    r.NDel = NDel;
    r.Stopped = Stopped();
    r.Failed = !ok || NDel < 0 || d->fileFailed;
    d->finish(r, NDel, 0);
    d->ftp.Disconnect();
    d->endRun();
    return r;
}
