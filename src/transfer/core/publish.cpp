#include "transfer/core/publish.h"

#include "app/core/paths.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "search/core/textfilter.h"
#include "template/core/processtemplate.h"
#include "app/core/cp1252.h"
#include "transfer/core/copythread.h"
#include "transfer/core/sftpremotefolder.h"
#include "transfer/core/transferlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
    // Lets the thread end once the running copy is done, without waiting.
    void Quit()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FQuit = true;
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

using remotepath::childPath;
using remotepath::parentPath;
using remotepath::samePath;

// ".git", ".svn", ".htaccess": never the project's pages, never published,
// never removed by a synchronisation.
bool isHiddenName(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

// The program's own working files beside the pages: the old page the
// template expansion keeps ("x.html.bak") and the editor's safety copies
// ("x.html.tsv").
bool isWorkingFile(const QString &name)
{
    if (name.endsWith(QLatin1String(".html.bak"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".htm.bak"), Qt::CaseInsensitive))
        return true;
    return name.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive) && name.chopped(4).contains(QLatin1Char('.'));
}

// The project's text and binary types as one comma list.
QString projectTypeList(const TProjectInfo &p)
{
    if (p.BinTypes.isEmpty())
        return p.TextTypes;
    return p.TextTypes.isEmpty() ? p.BinTypes : p.TextTypes + QLatin1Char(',') + p.BinTypes;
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
    // SFTP projects: the run's own client, behind the same remote folder.
    std::unique_ptr<TSftpClient> sftp;
    std::unique_ptr<TSftpRemoteFolder> sftpFolder;
    TRemoteFolder &remote;      // the same client, as the walks see it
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
    QString remoteDir;          // the remote folder the walk is in, as the server confirmed it
    int walkDepth = 0;          // levels the walk entered below the destination
    bool placeLost = false;     // the walk no longer knows where it is on the server
    bool folderFailed = false;  // a remote folder could not be made or entered
    // Whether the server sets a file's time when asked (found out once a run).
    enum class RemoteTimes { Unknown, Taken, Refused };
    RemoteTimes remoteTimes = RemoteTimes::Unknown;
    QString sshDir;             // known_hosts and default keys (empty: ~/.ssh)
    bool previewing = false;    // listing the deletions before asking: nothing is logged
    bool restrictDeletes = false; // only what the user saw in the list may go
    QSet<QString> allowedDeletes;

    TPublishProgress prog;
    QElapsedTimer clock;
    qint64 copiedBytes = 0;
    QElapsedTimer lastPump;

    // The client's protocol lines, queued by whatever thread it runs on.
    // Shared with the client's log hook, so that a worker left running after
    // the publisher went away still has somewhere to write.
    struct ProtoQueue {
        std::mutex mutex;
        std::vector<std::pair<TFtpLogKind, QString>> lines;
    };
    std::shared_ptr<ProtoQueue> proto = std::make_shared<ProtoQueue>();
    std::unique_ptr<TCopyThread> lingering; // a worker that did not end after Cancel
    std::unique_ptr<TCopyLane> lane = std::make_unique<TCopyLane>();
    // A connection attempt still running after Cancel (its thread owns it).
    std::shared_ptr<std::atomic<bool>> connecting;

    Impl(TPublisher *p, TProjectInfo &pr, TExtFtp &f, TPublishObserver &o, const TPublishLogSettings &l)
        : q(p), project(pr), ftp(f),
          sftp(pr.TransferMode == tmFtp && pr.Protocol == tpSftp ? std::make_unique<TSftpClient>() : nullptr),
          sftpFolder(sftp ? std::make_unique<TSftpRemoteFolder>(*sftp) : nullptr),
          remote(sftpFolder ? static_cast<TRemoteFolder &>(*sftpFolder) : static_cast<TRemoteFolder &>(f)), obs(o),
          logSettings(l)
    {
    }

    bool stopped() const { return q->FStopped.load(); }

    // ---- log (quiet while the deletions are listed before the question)
    void line(int indent, const QString &text)
    {
        if (!previewing)
            log->WriteLine(indent, text);
    }
    void error(int indent, const QString &text)
    {
        if (!previewing)
            log->WriteError(indent, text);
    }
    void directory(int indent, const QString &folder)
    {
        if (!previewing)
            log->WriteDirectory(indent, true, folder);
    }
    // A message that ends the run goes to the log too, on one line.
    void runMessage(TPublishResult &r, TPublishMessageKind kind, const QString &text)
    {
        r.Message = text;
        QString one = text;
        one.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        error(2, one.simplified());
        obs.Message(kind, text);
    }

    // ---- events
    void drainProtocol()
    {
        std::vector<std::pair<TFtpLogKind, QString>> lines;
        {
            std::lock_guard<std::mutex> lock(proto->mutex);
            lines.swap(proto->lines);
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
            for (const QString &d : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
                scan(srcRoot, joinPath(sub, d), mask, recurse, useTypes);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (!acceptFile(fi.fileName(), mask, useTypes) || fi.isSymLink())
                continue;
            ++prog.filesTotal;
            prog.bytesTotal += fi.size();
        }
    }

    bool acceptFile(const QString &name, const QString &mask, bool useTypes) const
    {
        if (name.startsWith(QLatin1Char('~')) || isHiddenName(name) || isWorkingFile(name))
            return false;
        if (exactName ? name != mask : !matchesNameMask(name, mask))
            return false;
        return !useTypes || filter.MatchesFileName(name);
    }

    // The sub-folders a walk enters: not hidden ones, and never a link
    // (logged: its target lies elsewhere).
    QStringList localFolders(const QDir &dir, const QString &sub)
    {
        QStringList out;
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
            if (isHiddenName(fi.fileName()))
                continue;
            if (fi.isSymLink()) {
                line(6, tl("Symbolic link not followed: ") + joinPath(sub, fi.fileName()));
                continue;
            }
            out << fi.fileName();
        }
        return out;
    }
    bool skippedLink(const QFileInfo &fi, const QString &sub)
    {
        if (!fi.isSymLink())
            return false;
        line(8, tl("Symbolic link not followed: ") + joinPath(sub, fi.fileName()));
        return true;
    }
    // A template that did not expand: its page is not published, and the
    // run does not end as a success.
    void templateFailed(const QString &rel)
    {
        error(8, tl("Error expanding template: ") + rel);
        fileFailed = true;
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
        if (previewing)
            return;
        obs.Planned(a);
        if (kind == TPlannedAction::paCopy)
            line(8, tl("Would copy: ") + lastPart(path) + QStringLiteral(" (") + PlannedReasonText(reason) + QLatin1Char(')'));
        else if (kind == TPlannedAction::paDeleteDir)
            line(6, tl("Would delete directory: ") + path);
        else
            line(8, tl("Would delete: ") + lastPart(path));
    }

    // Runs one worker to its end. Waits in 10 ms steps; after Cancel the
    // worker gets a bounded time to stop, then it is reported and left to
    // finish on its own (the engine stays busy until it has).
    int runWorker(std::unique_ptr<TCopyThread> &t, qint64 graceMs, bool remoteCopy = false)
    {
        lane->Start(t.get());
        bool cancelSent = false, aborted = false;
        QElapsedTimer sinceCancel;
        while (!t->Done()) {
            if (stopped() && !cancelSent) {
                t->CancelThread();
                cancelSent = true;
                sinceCancel.start();
            }
            // A transfer that does not see the cancel at its next block is
            // waiting on the server: the connection is broken off.
            if (remoteCopy && cancelSent && !aborted && sinceCancel.elapsed() > 2000) {
                remote.Abort();
                aborted = true;
            }
            if (cancelSent && sinceCancel.elapsed() > graceMs) {
                error(8, tl("The copy does not end after Cancel"));
                obs.SetError(tl("The copy does not end after Cancel"));
                lingering = std::move(t);
                return 128;
            }
            lane->Wait(10);
            prog.fileDone = qMax<qint64>(0, t->Count());
            if (t->Action() == acCopy || t->Action() == acFtpWrite)
                prog.fileSize = t->StageSize();
            if (lastPump.elapsed() >= 10) {
                progress();
                pump();
                lastPump.restart();
            }
        }
        lane->Wait(1000); // the copy is done; the lane only marks itself free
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
            for (const QString &d : localFolders(src, sub)) {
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
            if (!acceptFile(fi.fileName(), mask, useTypes) || skippedLink(fi, sub))
                continue;
            const QString source = sourceFor(fi);
            if (source.isEmpty()) {
                templateFailed(joinPath(sub, fi.fileName()));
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

    // Does the source folder hold the file the destination's `name` came
    // from? A template is the source of its page.
    static bool hasLocalSource(const QDir &src, const QString &name, TTextChange caseMode)
    {
        if (!findByMappedName(src, QDir::Files, name, caseMode).isEmpty())
            return true;
        const QFileInfo fi(name);
        if (fi.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0)
            return false;
        const QString base = fi.completeBaseName();
        for (const QString &n : src.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (IsTemplateName(n) && applyCase(QFileInfo(n).completeBaseName(), caseMode) == base)
                return true;
        return false;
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
            for (const QString &d : dest.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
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
            if (name.startsWith(QLatin1Char('~')) || isHiddenName(name))
                continue;
            if (!matchesNameMask(name, mask) || (useTypes && !filter.MatchesFileName(name)))
                continue;
            if (hasSource && hasLocalSource(src, name, caseMode))
                continue;
            const QString rel = joinPath(destSub, name);
            if (dryRun) {
                planned(TPlannedAction::paDelete, TPlannedAction::prOrphan, rel, fi.size());
                continue;
            }
            if (!deletionConfirmed(TPlannedAction::paDelete, rel))
                continue;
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
                if (!deletionConfirmed(TPlannedAction::paDelete, rel))
                    continue;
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
        if (stopped())
            return;
        if (dryRun) {
            if (!path.isEmpty())
                planned(TPlannedAction::paDeleteDir, TPlannedAction::prTree, path, 0);
            return;
        }
        if (!path.isEmpty() && !deletionConfirmed(TPlannedAction::paDeleteDir, path))
            return;
        if (QDir().rmdir(folder))
            line(6, tl("Directory deleted: ") + path);
        else {
            error(6, tl("Error deleting: ") + path);
            fileFailed = true;
        }
    }

    // ================================================================ remote
    //
    // The remote walks go through TRemoteFolder only. remoteDir is where the
    // walk stands, as the server last confirmed it; a walk that loses track
    // of it stops before anything lands in, or goes from, the wrong folder.

    void losePlace(const QString &why)
    {
        if (!placeLost)
            error(6, why);
        placeLost = true;
        remoteTrouble = true;
        fileFailed = true;
    }

    // After the client made a new connection (inside a listing, an upload,
    // a deletion) the server's folder must be the one the walk is in.
    bool confirmPlace()
    {
        if (placeLost)
            return false;
        if (virtualDepth > 0 || remote.TakeReconnects() == 0)
            return true;
        const QString now = remote.ServerFolder();
        if (!now.isEmpty() && samePath(now, remoteDir))
            return true;
        // No answer: the link went again. The client's next reconnection
        // goes back into its own folder by full path or fails, so that
        // folder must be the walk's.
        if (now.isEmpty() && samePath(remote.KnownFolder(), remoteDir))
            return true;
        losePlace(tl("After reconnecting, the server is in another directory: ") + now + QStringLiteral(" <> ") + remoteDir);
        return false;
    }

    void logRemoteError(int indent)
    {
        const QString why = remote.TakeError();
        if (!why.isEmpty())
            error(indent, why);
    }

    static const TRemoteEntry *findEntry(const TRemoteListing &list, const QString &name)
    {
        for (const TRemoteEntry &e : list)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    // Enters the sub-folder `name` (the server's spelling; rel names it in
    // the log) of the current remote folder. `listed`: its entry in the
    // current folder's listing, none when it is missing. With create a
    // missing folder is made (a dry run enters it "virtually"). 1: entered,
    // 0: virtual, -1: failed (logged).
    // The status window names a folder whose files cannot go out, as it
    // names a file that failed.
    void showFolderError(const QString &rel)
    {
        if (!previewing && !dryRun)
            obs.SetError(tl("Error: ") + rel);
    }

    int enterRemote(const QString &rel, const QString &name, bool create, const TRemoteEntry *listed)
    {
        if (virtualDepth > 0) {
            ++virtualDepth;
            return 0;
        }
        if (placeLost)
            return -1;
        if (listed && !listed->isDir) {
            error(6, tl("Cannot create remote directory: ") + rel);
            error(6, tl("A file of that name is in the way"));
            showFolderError(rel);
            return -1;
        }
        if (!listed) {
            if (!create) {
                error(6, tl("Directory not found: ") + rel);
                return -1;
            }
            if (dryRun) {
                ++virtualDepth;
                return 0;
            }
            if (!remote.MakeFolder(name)) {
                error(6, tl("Cannot create remote directory: ") + rel);
                logRemoteError(6);
                showFolderError(rel);
                confirmPlace();
                return -1;
            }
        }
        const QString expected = childPath(remoteDir, name);
        if (!remote.EnterFolder(name, walkDepth + 1)) {
            error(6, tl("Directory not entered: ") + rel);
            logRemoteError(6);
            showFolderError(rel);
            // The guarded entry stays in (or returns to) the parent.
            if (!remote.IsConnected() || !samePath(remote.KnownFolder(), remoteDir))
                losePlace(tl("Lost the remote directory: ") + remoteDir);
            else
                remote.TakeReconnects();
            return -1;
        }
        if (!samePath(remote.KnownFolder(), expected)) {
            losePlace(tl("Lost the remote directory: ") + expected);
            return -1;
        }
        remote.TakeReconnects();
        ++walkDepth;
        remoteDir = remote.KnownFolder();
        return 1;
    }

    bool leaveRemote(int entered)
    {
        if (entered == 0) {
            --virtualDepth;
            return true;
        }
        if (entered != 1)
            return true;
        --walkDepth;
        if (placeLost)
            return false;
        if (!remote.IsConnected()) {
            // The failure that ended the link is already reported; going up
            // would only start another round of reconnecting.
            placeLost = true;
            remoteTrouble = true;
            return false;
        }
        const QString parent = parentPath(remoteDir);
        if (!remote.LeaveFolder() || !samePath(remote.KnownFolder(), parent)) {
            logRemoteError(6);
            losePlace(tl("Lost the remote directory: ") + parent);
            return false;
        }
        remote.TakeReconnects();
        remoteDir = remote.KnownFolder();
        return true;
    }

    // The entries of the current remote folder (none in a virtual one).
    bool listRemote(TRemoteListing &entries)
    {
        entries.clear();
        if (virtualDepth > 0)
            return true;
        if (placeLost)
            return false;
        const bool ok = remote.ListFolder(entries);
        if (!confirmPlace())
            return false;
        if (!ok) {
            remoteTrouble = true;
            logRemoteError(6);
        }
        return ok;
    }

    // Removes what a failed upload may have left, so that no shortened file
    // passes for current on the next run. name, tempName: the server's spelling.
    void cleanUpPartial(const QString &name, const QString &tempName, bool renamed)
    {
        if (renamed)
            return;
        // The transfer already tried to reconnect and found no server: a
        // clean-up would reconnect again, round after round, which keeps a
        // dead or silent link from ending the run for minutes. The next run
        // sends the file again (its size gives it away).
        if (!remote.IsConnected()) {
            error(8, tl("Partly uploaded file left on the server: ") + (tempName.isEmpty() ? name : tempName));
            return;
        }
        if (!confirmPlace())
            return;
        if (!tempName.isEmpty()) {
            // The old file of the real name was never touched.
            if (!remote.RemoveFile(tempName))
                logRemoteError(8);
            return;
        }
        if (remote.RemoveFile(name))
            return;
        // Where deleting is refused, the epoch makes the next run send it again.
        if (!remote.SetFileTime(name, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)))
            error(8, tl("Partly uploaded file left on the server: ") + name);
    }

    // The remote time an uploaded file gets: its local time, a time in the
    // future taken as now.
    static QDateTime uploadTime(const QString &source)
    {
        QDateTime t = QFileInfo(source).lastModified();
        if (!t.isValid())
            t = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        const QDateTime now = QDateTime::currentDateTime();
        if (t > now.addDays(1))
            t = now;
        return t.toUTC();
    }

    // 0: no remote time, 1: remote more than 5 s older, 2: equal, 3: remote newer.
    int compareRemote(const TRemoteEntry &e, const QDateTime &local, QDateTime &t)
    {
        if (virtualDepth > 0)
            return 0;
        t = remote.FileTime(e);
        if (!t.isValid())
            return 0;
        const qint64 diffMs = t.toMSecsSinceEpoch() - local.toMSecsSinceEpoch();
        // SFTP times are set exactly (SETSTAT, whole seconds); FTP servers
        // keep their own clock and rounding.
        const qint64 slack = sftp ? 1000 : 5000;
        return diffMs < -slack ? 1 : diffMs > slack ? 3 : 2;
    }

    // Gives an uploaded file its local time. A server that refuses is told
    // once a run and not asked again: the next run goes by size and the
    // time the server gave the copy.
    bool setRemoteTime(const QString &name, const QString &source)
    {
        if (remote.SetFileTime(name, uploadTime(source))) {
            remoteTimes = RemoteTimes::Taken;
            return true;
        }
        remoteTimes = RemoteTimes::Refused;
        error(8, tl("The server does not take the files' times: ") + remote.TakeError());
        return false;
    }

    // A remote time within the slack of the local one is the local time an
    // earlier run set, or, on a server that does not set times, the moment
    // the copy was made: then a page edited a few seconds after it went up
    // (to the same size) is newer to the second. Which of the two is found
    // out by setting this file's time to the one an upload gives it; a dry
    // run changes nothing and does not ask.
    bool changedSinceUpload(const QString &name, const QString &source, const QDateTime &local,
                            const QDateTime &remoteTime)
    {
        if (remoteTimes == RemoteTimes::Unknown && !dryRun)
            setRemoteTime(name, source);
        return remoteTimes == RemoteTimes::Refused && local.toSecsSinceEpoch() > remoteTime.toSecsSinceEpoch();
    }

    // parentList: the listing of the current remote folder when the caller
    // has it (needed to enter sub).
    bool upload(const QString &srcRoot, const QString &sub, const QString &mask, bool recurse, bool useTypes,
                bool overwrite, int &NCop, const TRemoteListing *parentList = nullptr)
    {
        if (placeLost)
            return false;
        if (!dryRun && !remote.IsConnected()) {
            remoteTrouble = true;
            return false;
        }
        int entered = -2;
        if (!sub.isEmpty()) {
            TRemoteListing own;
            if (!parentList && virtualDepth == 0) {
                if (!listRemote(own)) {
                    fileFailed = true;
                    return false;
                }
                parentList = &own;
            }
            const QString name = remote.MapLocalName(lastPart(sub));
            entered = enterRemote(sub, name, true, parentList ? findEntry(*parentList, name) : nullptr);
            if (entered < 0) {
                // The folder's files are missing on the server: the run fails,
                // the other folders still go out.
                fileFailed = true;
                folderFailed = true;
                if (placeLost || !remote.IsConnected()) {
                    remoteTrouble = true;
                    return false;
                }
                return true;
            }
            if (stopped()) {
                leaveRemote(entered);
                return true;
            }
        }
        const QString srcFolder = joinPath(srcRoot, sub);
        const QDir src(srcFolder);
        const QString prefix = joinPath(remotePrefix, sub);
        TRemoteListing here;
        if (!listRemote(here)) {
            fileFailed = true;
            if (entered >= 0)
                leaveRemote(entered);
            return false;
        }
        QHash<QString, int> index;
        for (int i = 0; i < int(here.size()); ++i)
            index.insert(here[size_t(i)].name, i);
        bool result = true;
        if (recurse) {
            for (const QString &d : localFolders(src, sub)) {
                if (!upload(srcRoot, joinPath(sub, d), mask, recurse, useTypes, overwrite, NCop, &here)) {
                    result = false; // the connection or a file failed: every level returns
                    break;
                }
                if (stopped())
                    break;
            }
            if (result) {
                obs.SetDirectory(sub);
                directory(6, sub);
            }
        }
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (stopped() || !result)
                break;
            if (!acceptFile(fi.fileName(), mask, useTypes) || skippedLink(fi, sub))
                continue;
            const QString source = sourceFor(fi);
            if (source.isEmpty()) {
                templateFailed(joinPath(sub, fi.fileName()));
                fileHandled(fi.size());
                continue;
            }
            const QString localName = QFileInfo(source).fileName();
            const QString name = remote.MapLocalName(localName);
            const QString relName = joinPath(sub, localName);
            const qint64 size = QFileInfo(source).size();
            const auto at = index.constFind(name);
            const TRemoteEntry *entry = at == index.cend() ? nullptr : &here[size_t(*at)];
            bool send = overwrite;
            TPlannedAction::Reason reason = entry ? TPlannedAction::prOverwrite : TPlannedAction::prNew;
            if (!send) {
                if (!entry) {
                    send = true;
                } else {
                    QDateTime remoteTime;
                    const int c = compareRemote(*entry, fi.lastModified(), remoteTime);
                    if (c == 0 || c == 1) {
                        send = true;
                        reason = TPlannedAction::prNewer;
                    } else if (entry->size >= 0 && entry->size != size) {
                        // A file cut short by a lost connection carries a new
                        // time; its size gives it away. So does a file whose
                        // time the server would not set.
                        send = true;
                        reason = TPlannedAction::prSizeDiffers;
                    } else if (c == 2 && changedSinceUpload(name, source, fi.lastModified(), remoteTime)) {
                        send = true;
                        reason = TPlannedAction::prNewer;
                    }
                }
            }
            if (!send) {
                fileHandled(size);
                continue;
            }
            if (dryRun) {
                planned(TPlannedAction::paCopy, reason, joinPath(prefix, name), size);
                fileHandled(size);
                continue;
            }
            if (!confirmPlace()) {
                result = false;
                break;
            }
            obs.SetPosition(0);
            obs.SetStatus(relName);
            prog.currentFile = relName;
            const QString tempName = atomic ? kPartPrefix + name : QString();
            std::unique_ptr<TCopyThread> t =
                std::make_unique<TWriteFtpThread>(remote, source, remoteDir, name, verify, kBufSize, tempName);
            const int code = runWorker(t, qint64(transferTimeoutMs) + 5000, true);
            if (!t) {
                // The worker still owns the client: touch nothing more.
                obs.SetError(tl("Error: ") + relName);
                error(8, tl("Error copying: ") + localName);
                fileFailed = true;
                remoteTrouble = true;
                return false;
            }
            if (code == 0 && !confirmPlace())
                result = false;
            if (code == 0 && result) {
                if (remoteTimes != RemoteTimes::Refused)
                    setRemoteTime(name, source);
                ++NCop;
                line(8, tl("File copied: ") + localName + QStringLiteral(" - ") + TTransferLog::FormatLogTime(fi.lastModified()));
            } else if (code != 0) {
                obs.SetError(tl("Error: ") + relName);
                error(8, tl("Error copying: ") + localName);
                logRemoteError(8);
                cleanUpPartial(name, tempName, static_cast<TWriteFtpThread *>(t.get())->Renamed());
                fileFailed = true;
                result = false;
                if (!remote.IsConnected())
                    remoteTrouble = true;
            }
            fileHandled(size);
        }
        if (entered >= 0 && !leaveRemote(entered))
            result = false;
        return result;
    }

    // Names of a local folder's files as the server spells them; a template
    // stands for the page it makes.
    QSet<QString> sourceNames(const QString &folder) const
    {
        QSet<QString> set;
        for (const QString &n : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            set.insert(remote.MapLocalName(n));
            if (IsTemplateName(n))
                set.insert(remote.MapLocalName(paths::ChangeFileExt(n, QStringLiteral(".html"))));
        }
        return set;
    }

    // hasSource: the remote folder has a local counterpart (srcSub).
    // remoteSub: the path of server names below the walk's start; listed:
    // the entry of its last part in the parent's listing.
    void syncRemote(const QString &srcRoot, const QString &srcSub, const QString &remoteSub, bool hasSource,
                    const QString &mask, bool recurse, bool useTypes, int &NDel, const TRemoteEntry *listed = nullptr)
    {
        if (placeLost)
            return;
        if (!dryRun && !remote.IsConnected()) {
            remoteTrouble = true;
            return;
        }
        int entered = -2;
        if (!remoteSub.isEmpty()) {
            TRemoteListing own;
            if (!listed && virtualDepth == 0) {
                if (!listRemote(own))
                    return;
                listed = findEntry(own, lastPart(remoteSub));
            }
            entered = enterRemote(remoteSub, lastPart(remoteSub), false, listed);
            if (entered < 0) {
                if (placeLost || !remote.IsConnected())
                    remoteTrouble = true;
                return;
            }
            if (stopped()) {
                leaveRemote(entered);
                return;
            }
        }
        const QString srcFolder = joinPath(srcRoot, srcSub);
        TRemoteListing here;
        if (!listRemote(here)) {
            fileFailed = true;
            if (entered >= 0)
                leaveRemote(entered);
            return;
        }
        if (recurse && virtualDepth == 0) {
            const QStringList localDirs = hasSource ? localFolders(QDir(srcFolder), QString()) : QStringList();
            // Folders of the listing with their local counterparts; hidden
            // folders are not the project's, a link is never entered.
            std::vector<std::pair<const TRemoteEntry *, QString>> folders;
            for (const TRemoteEntry &e : here) {
                if (!e.isDir || e.isLink || isHiddenName(e.name))
                    continue;
                QString found;
                for (const QString &n : localDirs)
                    if (remote.MapLocalName(n) == e.name) {
                        found = n;
                        break;
                    }
                folders.emplace_back(&e, found);
            }
            // A folder the project does not have loses its files; a link
            // there goes itself, and nothing behind it. Links go first: a
            // folder that a link beside it named too is walked only once
            // it is the only name of itself.
            QSet<QString> gone;
            for (const auto &[e, found] : folders) {
                if (stopped() || placeLost)
                    break;
                if (found.isEmpty() && removedAsLink(e->name, joinPath(remotePrefix, joinPath(remoteSub, e->name)), NDel))
                    gone.insert(e->name);
            }
            for (const auto &[e, found] : folders) {
                if (stopped() || placeLost)
                    break;
                if (gone.contains(e->name))
                    continue;
                syncRemote(srcRoot, joinPath(srcSub, found), joinPath(remoteSub, e->name), !found.isEmpty(), mask, recurse,
                           useTypes, NDel, e);
                if (placeLost || (remoteTrouble && !remote.IsConnected()))
                    break;
            }
        }
        obs.SetDirectory(remoteSub);
        directory(6, remoteSub);
        // Compared as the upload names them, so a site published in lower
        // case is not taken for files without a source.
        const QSet<QString> local = hasSource ? sourceNames(srcFolder) : QSet<QString>();
        for (const TRemoteEntry &e : here) {
            if (stopped() || placeLost)
                break;
            if (e.isDir && !e.isLink)
                continue;
            const QString &name = e.name;
            if (name.startsWith(QLatin1Char('~')) || isHiddenName(name))
                continue;
            if (!matchesNameMask(name, mask) || (useTypes && !filter.MatchesFileName(name)))
                continue;
            if (local.contains(name))
                continue;
            const QString rel = joinPath(remoteSub, name);
            const QString planPath = joinPath(remotePrefix, rel);
            if (dryRun) {
                planned(TPlannedAction::paDelete, TPlannedAction::prOrphan, planPath, e.size);
                continue;
            }
            if (!deletionConfirmed(TPlannedAction::paDelete, planPath) || !confirmPlace())
                continue;
            obs.SetPosition(0);
            if (remote.RemoveFile(name)) {
                ++NDel;
                line(8, tl("File deleted: ") + name);
                obs.SetStatus(rel);
            } else {
                obs.SetError(tl("Error: ") + rel);
                error(8, tl("Error deleting: ") + name);
                logRemoteError(8);
                fileFailed = true;
                if (!remote.IsConnected()) {
                    remoteTrouble = true;
                    break;
                }
            }
            pump();
        }
        if (entered >= 0)
            leaveRemote(entered);
    }

    // Some servers list a link to a folder as a folder and report the
    // link's own path once inside (proftpd with "ShowSymlinks off"), so not
    // even the guarded entry can tell it from a folder of the tree. Deleting
    // the entry as a file tells: that removes a link itself and is refused
    // for every real folder. True: it was a link and is gone.
    bool removedAsLink(const QString &name, const QString &path, int &NDel)
    {
        if (dryRun || placeLost || !confirmPlace())
            return false;
        if (restrictDeletes) {
            // Only where the user agreed to lose what lies below it.
            const QString below = path + QLatin1Char('/');
            bool agreed = allowedDeletes.contains(deletionKey(TPlannedAction::paDeleteDir, path));
            for (auto it = allowedDeletes.cbegin(); !agreed && it != allowedDeletes.cend(); ++it)
                agreed = it->section(QLatin1Char(':'), 1).startsWith(below);
            if (!agreed)
                return false;
        }
        if (!remote.RemoveFile(name)) {
            remote.TakeError(); // a real folder, as expected
            return false;
        }
        ++NDel;
        line(8, tl("File deleted: ") + name);
        return true;
    }

    // name: the server's name of the folder below the current one (empty:
    // the current one); path: below the root of the deletion.
    bool deleteRemote(const QString &name, const QString &path, int &NDel)
    {
        if (placeLost)
            return false;
        if (!remote.IsConnected()) {
            remoteTrouble = true;
            return false;
        }
        int entered = -2;
        auto fail = [&]() {
            if (entered >= 0)
                leaveRemote(entered);
            const QString where = project.Host + QLatin1Char(':') + QString::number(project.Port) + QLatin1Char('/') + path;
            const QString text = FormatS(tl("Error deleting on: \r\n%s"), {where});
            if (!previewing)
                obs.Message(TPublishMessageKind::Error, text);
            error(6, tl("Error deleting: ") + path);
            fileFailed = true;
            if (!remote.IsConnected())
                remoteTrouble = true;
            return false;
        };
        if (!name.isEmpty()) {
            if (removedAsLink(name, path, NDel))
                return true;
            TRemoteEntry folder;
            folder.name = name;
            folder.isDir = true;
            entered = enterRemote(path, name, false, &folder);
            if (entered < 0) {
                if (placeLost || !remote.IsConnected())
                    return fail();
                // A folder the guarded entry refused (a link the server shows
                // as a folder): only the link goes; what it points to stays.
                if (dryRun) {
                    planned(TPlannedAction::paDelete, TPlannedAction::prTree, path, 0);
                    return true;
                }
                if (!deletionConfirmed(TPlannedAction::paDelete, path))
                    return true;
                if (remote.RemoveFile(name)) {
                    ++NDel;
                    line(8, tl("File deleted: ") + name);
                    return true;
                }
                // Left where it is; the folders beside it still go.
                error(8, tl("Error deleting: ") + name);
                logRemoteError(8);
                fileFailed = true;
                return remote.IsConnected() || fail();
            }
        }
        obs.SetDirectory(path);
        directory(6, path);
        TRemoteListing entries;
        if (!listRemote(entries))
            return fail();
        for (const TRemoteEntry &e : entries) {
            if (stopped())
                break;
            if (e.isDir && !e.isLink)
                continue;
            const QString rel = joinPath(path, e.name);
            if (dryRun) {
                planned(TPlannedAction::paDelete, TPlannedAction::prTree, rel, e.size);
                continue;
            }
            if (!deletionConfirmed(TPlannedAction::paDelete, rel))
                continue;
            if (!confirmPlace())
                return fail();
            obs.SetPosition(0);
            // A listed link is deleted as a link; nothing behind it is touched.
            if (remote.RemoveFile(e.name)) {
                ++NDel;
                line(8, tl("File deleted: ") + e.name);
                obs.SetStatus(rel);
            } else {
                error(8, tl("Error deleting: ") + e.name);
                logRemoteError(8);
                obs.SetStatus(tl("Error: ") + rel);
                fileFailed = true;
                if (!remote.IsConnected())
                    return fail();
            }
            pump();
        }
        bool ok = true;
        for (const TRemoteEntry &e : entries) {
            if (!ok || stopped())
                break;
            if (e.isDir && !e.isLink)
                ok = deleteRemote(e.name, joinPath(path, e.name), NDel);
        }
        if (entered >= 0 && !leaveRemote(entered))
            ok = false;
        if (stopped())
            return ok;
        if (!ok) {
            if (!name.isEmpty())
                error(6, tl("Error deleting: ") + path);
            return false;
        }
        if (name.isEmpty())
            return true;
        if (dryRun) {
            planned(TPlannedAction::paDeleteDir, TPlannedAction::prTree, path, 0);
            return true;
        }
        if (!deletionConfirmed(TPlannedAction::paDeleteDir, path))
            return true;
        if (remote.RemoveFolder(name)) {
            line(6, tl("Directory deleted: ") + path);
            return true;
        }
        error(6, tl("Error deleting: ") + path);
        logRemoteError(6);
        fileFailed = true;
        if (!remote.IsConnected())
            remoteTrouble = true;
        return false;
    }

    // Enters, making them when missing, the folders of rel (local names)
    // below the current remote folder; `levels` collects what leaveRemotePath
    // undoes. False: failed (logged).
    bool enterRemotePath(const QString &rel, std::vector<int> &levels)
    {
        QString done;
        for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            done = joinPath(done, part);
            TRemoteListing here;
            if (virtualDepth == 0 && !listRemote(here))
                return false;
            const QString name = remote.MapLocalName(part);
            const int e = enterRemote(done, name, true, virtualDepth > 0 ? nullptr : findEntry(here, name));
            if (e < 0)
                return false;
            levels.push_back(e);
        }
        return true;
    }
    bool leaveRemotePath(std::vector<int> &levels)
    {
        bool ok = true;
        while (!levels.empty()) {
            ok = leaveRemote(levels.back()) && ok;
            levels.pop_back();
        }
        return ok;
    }
    // A walk started from outside a run begins where the client is.
    void beginWalk()
    {
        remoteDir = remote.KnownFolder();
        walkDepth = 0;
        placeLost = false;
    }

    // ================================================================ runs

    void beginRun(const QString &title, bool translateTitle)
    {
        plan.clear();
        fileFailed = false;
        remoteTrouble = false;
        virtualDepth = 0;
        remotePrefix.clear();
        remoteDir.clear();
        walkDepth = 0;
        placeLost = false;
        folderFailed = false;
        remoteTimes = RemoteTimes::Unknown;
        previewing = false;
        restrictDeletes = false;
        allowedDeletes.clear();
        ftp.ClearCancel();
        if (sftp)
            sftp->ResetCancel();
        prog = TPublishProgress();
        copiedBytes = 0;
        clock.start();
        lastPump.start();
        log = std::make_unique<TTransferLog>(logSettings.LogName, logSettings.UseLog && !dryRun, logSettings.ProgramVersion);
        log->SetSink([this](int indent, const QString &text) { obs.LogLine(indent, text); });
        log->Open(true);
        log->WriteHeader(translateTitle ? tl(title) : title);
        ftp.OnLog = [queue = proto](TFtpLogKind kind, const QString &text) {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->lines.emplace_back(kind, text);
        };
        if (sftp)
            sftp->OnLog = ftp.OnLog;
    }
    void endRun()
    {
        drainProtocol();
        log->Close();
        log.reset();
        if (!lingering && !connectionLingers())
            ftp.OnLog = nullptr;
    }
    bool connectionLingers() const { return connecting && !connecting->load(); }

    // Was this deletion in the list the user confirmed? Anything that
    // appeared on the server since stays, and the log says so.
    bool deletionConfirmed(TPlannedAction::Kind kind, const QString &path)
    {
        if (!restrictDeletes || allowedDeletes.contains(deletionKey(kind, path)))
            return true;
        line(8, tl("Not in the confirmed list, left: ") + path);
        return false;
    }
    static QString deletionKey(TPlannedAction::Kind kind, const QString &path)
    {
        return QString::number(int(kind)) + QLatin1Char(':') + path;
    }

    void applyFilter()
    {
        filter.SetMode(fmInclude);
        filter.SetTypeList(projectTypeList(project));
    }

    // Connects with the project's settings; false when the run ends here.
    bool connect(TPublishResult &r, bool useProxy)
    {
        if (sftp)
            return connectSftp(r);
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
                if (!connectionLingers())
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

    // ---- SFTP: the connection on a helper thread; its questions (host
    // key, pass phrase, password) come back to this thread, which asks the
    // observer while it keeps the window live.
    bool connectSftp(TPublishResult &r)
    {
        TSftpSettings &s = sftp->settings();
        s.host = project.Host;
        s.port = quint16(project.Port);
        s.user = project.Username;
        s.keyFile = project.KeyFile;
        s.sshDir = sshDir;
        s.password = project.Password.isEmpty() ? QByteArray() : cp1252::decode(project.Password).toUtf8();
        s.timeoutMs = qMax(5000, transferTimeoutMs / 2);
        sftpFolder->CaseMode = project.CaseMode;
        obs.ShowWindow(tl("SFTP: ") + project.Host, tl("Trying to connect"), project.RemotePath);
        line(2, tl("SFTP: ") + project.Host + QStringLiteral(" ==> ") + project.RemotePath);
        pump();

        std::mutex m;
        std::condition_variable cv;
        std::function<void()> question;
        bool answered = false;
        // Runs fn on the engine's thread and waits for it.
        auto ask = [&](std::function<void()> fn) {
            std::unique_lock<std::mutex> lock(m);
            question = std::move(fn);
            answered = false;
            cv.wait(lock, [&] { return answered; });
        };
        QByteArray typed; // the password as the project keeps it (code page 1252)
        sftp->OnUnknownHost = [&](const TSftpHostKey &key) {
            bool yes = false;
            ask([&] { yes = obs.ConfirmHostKey(key); });
            return yes;
        };
        QByteArray givenPhrase; // the last pass phrase handed to the client
        sftp->OnPassphrase = [&](const QString &file, int attempt, QByteArray &phrase) {
            // The phrase typed earlier in the session first; asked only when
            // there is none or it no longer fits.
            if (attempt == 1 && !project.KeyPassphrase.isEmpty()) {
                phrase = givenPhrase = project.KeyPassphrase;
                return true;
            }
            bool ok = false;
            ask([&] {
                const QString text = FormatS(attempt > 1 ? tl("Wrong pass phrase. The key file:\r\n  %s\r\nis locked with a pass phrase:")
                                                          : tl("The key file:\r\n  %s\r\nis locked with a pass phrase:"), {file});
                QByteArray p;
                ok = obs.AskPassword(tl("SFTP connection"), text, p);
                phrase = cp1252::decode(p).toUtf8();
                p.fill('\0');
            });
            givenPhrase = phrase;
            return ok && !phrase.isEmpty();
        };
        sftp->OnPassword = [&](int attempt, QByteArray &pw) {
            bool ok = false;
            ask([&] {
                const QString text = attempt > 1 || !project.Password.isEmpty()
                                         ? tl("The server refused the password.") + QStringLiteral("\r\n\r\n") + serverPrompt()
                                         : serverPrompt();
                ok = obs.AskPassword(tl("SFTP connection"), text, typed);
                pw = cp1252::decode(typed).toUtf8();
            });
            return ok && !pw.isEmpty();
        };

        std::atomic<bool> done{false};
        bool connected = false;
        std::thread worker([&] {
            connected = sftp->Connect() && sftpFolder->Start();
            done = true;
            std::lock_guard<std::mutex> lock(m);
            cv.notify_all();
        });
        bool aborted = false;
        while (!done.load()) {
            std::function<void()> q;
            {
                std::lock_guard<std::mutex> lock(m);
                q.swap(question);
            }
            if (q) {
                q();
                std::lock_guard<std::mutex> lock(m);
                answered = true;
                cv.notify_all();
            }
            if (stopped() && !aborted) {
                sftp->Abort();
                aborted = true;
            }
            QThread::msleep(10);
            pump();
        }
        worker.join();
        sftp->OnUnknownHost = nullptr;
        sftp->OnPassphrase = nullptr;
        sftp->OnPassword = nullptr;
        pump();
        if (stopped()) {
            sftp->Disconnect();
            r.Stopped = true;
            obs.HideWindow();
            return false;
        }
        if (!connected) {
            r.Failed = r.ConnectionFailed = true;
            const QString why = sftp->Error();
            sftp->Disconnect();
            obs.HideWindow();
            r.Message = FormatS(tl("Connection to SFTP server:\r\n%s failed!"), {project.Host});
            if (!why.isEmpty()) {
                error(2, why);
                r.Message += QStringLiteral("\r\n") + why;
            }
            obs.Message(TPublishMessageKind::Error, r.Message);
            return false;
        }
        if (!typed.isEmpty())
            project.Password = typed;
        // Logged in with a pass phrase given: it stays for the session.
        const QString how = sftp->AuthMethodUsed();
        if (!givenPhrase.isEmpty() && how.startsWith(QLatin1String("publickey ")) && how != QLatin1String("publickey (agent)"))
            project.KeyPassphrase = givenPhrase;
        return true;
    }

    // Ends the run's connection, whichever protocol it speaks.
    void disconnect()
    {
        if (sftp)
            sftp->Disconnect();
        else
            ftp.Disconnect();
    }

    // One connection attempt (the component's connect and login), run by a
    // helper thread so that the window stays live. Cancel breaks the
    // connection off; an attempt that still does not end (a name lookup)
    // is left to finish on its own thread, the publisher busy until it has.
    bool connectOnce()
    {
        auto outcome = std::make_shared<std::atomic<bool>>(false);
        connecting = std::make_shared<std::atomic<bool>>(false);
        TExtFtp *client = &ftp;
        std::thread worker([client, outcome, done = connecting] {
            outcome->store(client->DoConnect(1, true));
            done->store(true);
        });
        bool aborted = false;
        QElapsedTimer sinceAbort;
        while (!connecting->load()) {
            if (stopped() && !aborted) {
                remote.Abort();
                aborted = true;
                sinceAbort.start();
            }
            if (aborted && sinceAbort.elapsed() > 3000) {
                worker.detach();
                return false;
            }
            QThread::msleep(10);
            pump();
        }
        worker.join();
        connecting.reset();
        pump();
        return outcome->load();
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
        bool ok = remote.EnterPath(project.RemotePath, !dryRun);
        if (!ok && dryRun && remote.IsConnected()) {
            virtualDepth = 1;
            ok = true;
        }
        if (!ok) {
            logRemoteError(2);
            r.Failed = true;
            obs.HideWindow();
            runMessage(r, TPublishMessageKind::Error, what);
            return false;
        }
        remote.TakeReconnects();
        remoteDir = remote.KnownFolder();
        walkDepth = 0;
        return true;
    }

    // False (with the message) when the direct destination must not be used.
    bool usableDestination(TPublishResult &r, const QString &projPath)
    {
        const QString why = CheckDirectDestination(project.RemotePath, projPath);
        if (why.isEmpty())
            return true;
        r.Failed = true;
        runMessage(r, TPublishMessageKind::Error,
                   FormatS(tl("Destination folder:\r\n%s\r\ncannot be used: %s"), {project.RemotePath, why}));
        return false;
    }

    // Before anything is removed the user sees what would go: dryDelete
    // walks the deletion as a dry run, quietly. Only what was listed and
    // confirmed may go then. alwaysAsk: also an empty list is shown (the
    // deletion of the whole copy); a synchronisation that deletes nothing
    // does not ask. False: the run ends (declined, r.Failed when the list
    // could not be made).
    bool confirmDeletions(TPublishResult &r, bool alwaysAsk, const std::function<void()> &dryDelete)
    {
        restrictDeletes = false;
        allowedDeletes.clear();
        if (!obs.PreviewDeletions() || dryRun)
            return true;
        const bool failedBefore = fileFailed, troubleBefore = remoteTrouble;
        const int depthBefore = virtualDepth;
        dryRun = true;
        previewing = true;
        dryDelete();
        previewing = false;
        dryRun = false;
        virtualDepth = depthBefore;
        std::vector<TPlannedAction> dels;
        dels.swap(plan);
        if (stopped())
            return false;
        if (placeLost || (fileFailed && !failedBefore) || (remoteTrouble && !troubleBefore)) {
            r.Failed = true;
            obs.HideWindow();
            runMessage(r, TPublishMessageKind::Error,
                       tl("The files to delete could not be listed; nothing was deleted."));
            return false;
        }
        if ((!dels.empty() || alwaysAsk) && !obs.ConfirmDeletions(dels))
            return false;
        for (const TPlannedAction &a : dels)
            allowedDeletes.insert(deletionKey(a.kind, a.path));
        restrictDeletes = true;
        return true;
    }

    // The end of a run that was not broken off: the plan of a dry run, else
    // the result box and the log's summary.
    void finish(TPublishResult &r, int NDel, int NCop)
    {
        if (dryRun) {
            r.Plan = plan;
            line(4, tl("Dry run: nothing was changed"));
        } else {
            // The result box waits for the user: what the server said last
            // is on screen before it.
            drainProtocol();
            obs.CloseWindow(NDel, NCop, r.Stopped);
            log->WriteSummary(4, NDel, NCop);
        }
    }

    bool confirmServerRoot(TPublishResult &r, bool deleting)
    {
        const QString p = project.RemotePath.trimmed();
        const bool slash = !p.isEmpty() && QDir::cleanPath(p) == QLatin1String("/");
        // An empty path or "." is the login folder, which is the root of a
        // chrooted account; so is any path that leads back to it.
        const bool login = p.isEmpty() || QDir::cleanPath(p) == QLatin1String(".")
                           || (virtualDepth == 0 && !remoteDir.isEmpty()
                               && (remoteDir == QLatin1String("/") || samePath(remoteDir, remote.LoginFolder())));
        if (!slash && !login)
            return true;
        QString q;
        if (slash || remoteDir == QLatin1String("/"))
            q = deleting
                    ? FormatS(tl("The remote directory is the server's root \"/\".\r\nDelete all files on %s?"), {project.Host})
                    : FormatS(tl("The remote directory is the server's root \"/\".\r\nDelete files there that are not in the project on %s?"), {project.Host});
        else
            q = deleting
                    ? FormatS(tl("The remote directory is the login directory \"%s\", the root of the account.\r\nDelete all files on %s?"),
                              {remoteDir, project.Host})
                    : FormatS(tl("The remote directory is the login directory \"%s\", the root of the account.\r\nDelete files there that are not in the project on %s?"),
                              {remoteDir, project.Host});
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
    if (!d->lingering || d->lingering->Done()) {
        if (d->lingering)
            d->lane->Wait(1000);
        return;
    }
    // A copy that did not end after Cancel: the connection is broken off,
    // and if even that does not end it soon, the copy is left to finish on
    // its own thread (its object and lane stay with it) rather than the
    // window waiting for a hung server or share.
    d->remote.Abort();
    if (d->lane->Wait(5000))
        return;
    d->lane->Quit();
    (void)d->lane.release();
    (void)d->lingering.release();
}

void TPublisher::SetSshDir(const QString &dir)
{
    d->sshDir = dir;
}

void TPublisher::Cancel()
{
    FStopped = true;
}

bool TPublisher::Busy() const
{
    if (FBusy.load() || d->connectionLingers())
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
        d->lane->Wait(1000); // it has ended; let it leave the lane before it goes
        d->lingering.reset();
    }
    d->connecting.reset();
    FStopped = false;
    d->dryRun = ADryRun;
    return std::optional<RunClaim>(std::in_place, FBusy);
}

QString TPublisher::ProjectTypeMasks(const TProjectInfo &p)
{
    return projectTypeList(p).replace(QLatin1Char(','), QLatin1Char('|'));
}

bool TPublisher::IsPublishedFile(const TProjectInfo &p, const QString &file)
{
    const QFileInfo fi(file);
    const QString name = fi.fileName();
    if (!isInside(fi.absolutePath(), paths::IncludeTrailingDelimiter(p.ProjPath)) || name.startsWith(QLatin1Char('~'))
        || isHiddenName(name) || isWorkingFile(name))
        return false;
    const QString types = projectTypeList(p);
    TTextFilter filter{false, true};
    filter.SetMode(fmInclude);
    filter.SetTypeList(types);
    return filter.MatchesFileName(name);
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
    d->beginWalk();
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
    d->beginWalk();
    d->syncRemote(ASourceRoot, ASubDir, d->remote.MapLocalName(ASubDir), true, AMask, ARecurse, AUseTypes, NDel);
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
    d->beginWalk();
    const bool r = d->deleteRemote(d->remote.MapLocalName(AName), AName, NDel);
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

    // The one file asked for must be there and be a page the project publishes.
    if (sel == tsCurrentFile) {
        const QFileInfo cf(options.CurrentFile);
        QString why;
        if (!cf.isFile())
            why = FormatS(tl("File not found:\r\n%s"), {options.CurrentFile});
        else if (!d->acceptFile(cf.fileName(), cf.fileName(), true))
            why = FormatS(tl("File:\r\n%s\r\nis not of a type the project publishes"), {options.CurrentFile});
        if (!why.isEmpty()) {
            r.Failed = true;
            d->runMessage(r, TPublishMessageKind::Warning, why);
            d->endRun();
            return r;
        }
    }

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

    // Files sent singly: the pending ones first, then the changed ones not
    // among them.
    const QStringList pending = options.PendingFiles;
    QStringList changed;
    if (sel == tsChangedFiles)
        for (const QString &f : options.ChangedFiles)
            if (!pending.contains(f))
                changed << f;
    auto relativeFolder = [&](const QFileInfo &fi) {
        QString rel = p.MakeRelative(paths::IncludeTrailingDelimiter(fi.absolutePath()));
        while (rel.endsWith(QLatin1Char('/')))
            rel.chop(1);
        return rel;
    };

    // Totals of the progress.
    for (const QString &f : pending + changed) {
        ++d->prog.filesTotal;
        d->prog.bytesTotal += QFileInfo(f).size();
    }
    if (sel == tsAllFiles)
        d->scan(projPath, QString(), QStringLiteral("*.*"), subDirs, true);
    else if (sel == tsChangedFiles) {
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
                if (!d->confirmDeletions(r, false, [&] {
                        int n = 0;
                        d->syncLocal(srcRoot, dest, sub, applyCase(sub, p.CaseMode), true, m, rec, types, p.CaseMode, n);
                    })) {
                    if (!r.Failed)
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
        // Single files, each copied whole.
        auto copyFiles = [&](const QStringList &files) {
            d->obs.StartCopy();
            d->line(4, tl("Copy files"));
            const bool exact = d->exactName;
            d->exactName = true;
            for (const QString &f : files) {
                if (Stopped())
                    break;
                const QFileInfo fi(f);
                if (!isInside(fi.absolutePath(), projPath))
                    continue;
                const QString rel = relativeFolder(fi);
                d->directory(6, rel);
                d->copyLocal(projPath, dest, rel, fi.fileName(), false, false, true, p.CaseMode, NCop);
            }
            d->exactName = exact;
        };
        if (!pending.isEmpty())
            copyFiles(pending);
        if (Stopped()) {
        } else if (sel == tsAllFiles) {
            syncThenCopy(projPath, QString(), QStringLiteral("*.*"), subDirs, true);
        } else if (sel == tsChangedFiles) {
            copyFiles(changed);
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
        d->disconnect();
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
            if (!d->confirmDeletions(r, false, [&] {
                    int n = 0;
                    d->syncRemote(srcRoot, QString(), QString(), true, m, rec, types, n);
                })) {
                if (!r.Failed)
                    FStopped = true;
                return;
            }
            d->syncRemote(srcRoot, QString(), QString(), true, m, rec, types, NDel);
        }
        if (!Stopped() && !r.Failed && !d->placeLost && !(d->remoteTrouble && !d->remote.IsConnected())) {
            d->obs.StartCopy();
            d->line(4, tl("Copy files"));
            if (!d->upload(srcRoot, QString(), m, rec, types, overwrite, NCop))
                NDel = -1;
        }
    };
    bool closed = false;
    // Single files, each uploaded whole into its folder; false when the run
    // ended early (the window is closed and the message shown).
    auto sendFiles = [&](const QStringList &files) {
        d->obs.StartCopy();
        d->line(4, tl("Copy files"));
        const bool exact = d->exactName;
        d->exactName = true;
        bool early = false;
        for (const QString &f : files) {
            const QFileInfo fi(f);
            if (!isInside(fi.absolutePath(), projPath))
                continue;
            const QString rel = relativeFolder(fi);
            std::vector<int> levels;
            if (!d->enterRemotePath(rel, levels) || Stopped()) {
                d->leaveRemotePath(levels);
                early = true;
                break;
            }
            d->obs.SetDirectory(rel);
            d->directory(6, rel);
            d->remotePrefix = rel;
            const bool ok = d->upload(fi.absolutePath(), QString(), fi.fileName(), false, false, true, NCop);
            d->remotePrefix.clear();
            const bool up = d->leaveRemotePath(levels);
            if (!ok || !up) {
                early = true;
                break;
            }
        }
        d->exactName = exact;
        if (early && !d->dryRun) {
            d->obs.HideWindow();
            r.Failed = true;
            d->runMessage(r, TPublishMessageKind::Error, tl("Error writing to FTP server!"));
            closed = true;
            return false;
        }
        return true;
    };
    if (!pending.isEmpty() && !sendFiles(pending)) {
    } else if (sel == tsAllFiles) {
        syncThenUpload(projPath, QStringLiteral("*.*"), subDirs, true);
    } else if (sel == tsChangedFiles) {
        sendFiles(changed);
    } else if (!refuseOutside()) {
        std::vector<int> levels;
        if (!d->enterRemotePath(relFolder, levels)) {
            d->leaveRemotePath(levels);
            d->obs.HideWindow();
            r.Failed = true;
            d->runMessage(r, TPublishMessageKind::Error, FormatS(tl("Cannot create remote directory:\r\n%s!"), {relFolder}));
            closed = true;
        } else {
            d->obs.SetDirectory(relFolder);
            d->remotePrefix = relFolder;
            syncThenUpload(srcFolder, mask, recurse, useTypes);
            d->remotePrefix.clear();
            d->leaveRemotePath(levels);
        }
    } else {
        closed = true;
    }
    // A run that lost its connection did not do its work, whatever the counters say.
    if (d->remoteTrouble && !d->lingering && !d->remote.IsConnected())
        NDel = -1;
    // A folder that could not be made, or a walk that lost its place on the
    // server, left part of the site unsent.
    if (d->lingering || d->folderFailed || d->placeLost)
        NDel = -1;
    r.NDel = NDel;
    r.NCop = NCop;
    r.Stopped = r.Stopped || Stopped();
    r.Failed = r.Failed || NDel < 0 || d->fileFailed;
    if (!closed)
        d->finish(r, NDel, NCop);
    if (!d->lingering)
        d->disconnect();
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
        if (!d->confirmDeletions(r, true, [&] {
                int n = 0;
                d->deleteLocal(dest, QString(), n, true);
            })) {
            if (r.Failed) {
                d->endRun();
                return r;
            }
            FStopped = true;
        }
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
    if (!d->remote.EnterPath(p.RemotePath, !d->dryRun)) {
        d->logRemoteError(2);
        r.Failed = r.ConnectionFailed = true;
        d->obs.HideWindow();
        d->runMessage(r, TPublishMessageKind::Error,
                      FormatS(d->sftp ? tl("Connection to SFTP server:\r\n%s failed!") : tl("Connection to FTP server:\r\n%s failed!"),
                              {p.Host}));
        d->disconnect();
        d->endRun();
        return r;
    }
    d->beginWalk();
    if (!d->confirmServerRoot(r, true)) {
        d->obs.HideWindow();
        d->disconnect();
        d->endRun();
        return r;
    }
    d->obs.StartDelete();
    bool ok = true;
    if (!d->confirmDeletions(r, true, [&] {
            int n = 0;
            d->deleteRemote(QString(), QString(), n);
        })) {
        if (r.Failed) {
            d->disconnect();
            d->endRun();
            return r;
        }
        FStopped = true;
    }
    if (!Stopped())
        ok = d->deleteRemote(QString(), QString(), NDel);
    if (!ok || d->placeLost || (d->remoteTrouble && !d->remote.IsConnected()))
        NDel = -1;
    r.NDel = NDel;
    r.Stopped = Stopped();
    r.Failed = !ok || NDel < 0 || d->fileFailed;
    d->finish(r, NDel, 0);
    d->disconnect();
    d->endRun();
    return r;
}
