/*
 * Runs single-file uploads one after another on a worker thread and reports each result back on
 * the owner's thread. Enqueue puts a job in the shared State and starts Loop on first use; Loop
 * takes jobs from the front, Run sends each through a TPublisher, and the result returns as a
 * queued call to Deliver, which updates the pending list and emits Finished. State::Mutex guards
 * what both threads touch, while Undelivered and Pending belong to the owner's thread alone. The
 * worker holds its own reference to State, so it can outlive the uploader.
 */
#include "transfer/core/saveupload.h"

#include "app/core/translation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// A background run has nobody to ask: every question is answered "no", the
// lines are kept for the result.
class TQuietObserver : public TPublishObserver {
public:
    QStringList Lines;
    QString LastError;
    void LogLine(int indent, const QString &text) override
    {
        // The indent becomes that many leading spaces; the error test looks at the unindented
        // text. "*** no route" at indent 2 is kept as "  *** no route" and gives LastError "no
        // route"; a later error line replaces it.
        Lines << QString(indent, QLatin1Char(' ')) + text;
        if (text.startsWith(QLatin1String("*** ")))
            LastError = text.mid(4);
    }
};

struct TJob {
    TProjectInfo Project;
    QString File;
    TPublishLogSettings Log;
    QString SshDir;
};

} // namespace

struct TSaveUploader::State {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<TJob> Queue;
    QString Running;             // the file being sent
    TPublisher *Current = nullptr;
    bool Quit = false;
    bool ThreadDone = false;
    TSaveUploader *Owner = nullptr;
    std::thread Thread;
    // Owner's thread only.
    int Undelivered = 0;
    // Keyed by project file name; a project whose list runs empty is erased by ClearPending.
    QMap<QString, QStringList> Pending;

    static TSaveUploadResult Run(const std::shared_ptr<State> &s, TJob &job)
    {
        TSaveUploadResult r;
        r.File = job.File;
        r.ProjFileName = job.Project.ProjFileName;
        TExtFtp ftp;
        TQuietObserver obs;
        TPublisher publisher(job.Project, ftp, obs, job.Log);
        publisher.SetSshDir(job.SshDir);
        {
            // Testing Quit and publishing the pointer under one lock leaves no gap: the destructor
            // either finds Current and cancels it, or has set Quit before this test.
            std::lock_guard<std::mutex> lock(s->Mutex);
            if (s->Quit) {
                r.Message = tl("Canceled by user!");
                return r;
            }
            s->Current = &publisher;
        }
        TPublishOptions options;
        // Overwrite: a second save within the FTP time rule's 5 s goes too.
        options.TransferChoice = tsCurrentFile | tcOverwrite;
        options.CurrentFile = job.File;
        options.Atomic = job.Project.AtomicUpload;
        const TPublishResult res = publisher.Transfer(options);
        {
            // Must happen before publisher goes out of scope, or the destructor could call Cancel
            // on a dead object.
            std::lock_guard<std::mutex> lock(s->Mutex);
            s->Current = nullptr;
        }
        // A run that ends without error but copied nothing counts as failed, so the file stays
        // pending.
        r.Ok = res.ok() && res.NCop > 0;
        r.Lines = obs.Lines;
        r.Message = res.Message.isEmpty() ? obs.LastError : res.Message;
        r.Message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        if (!r.Ok && r.Message.isEmpty())
            r.Message = res.Stopped ? tl("Canceled by user!") : tl("Error during file transfer!");
        return r;
    }

    static void Loop(std::shared_ptr<State> s)
    {
        std::unique_lock<std::mutex> lock(s->Mutex);
        for (;;) {
            s->Wake.wait(lock, [&] { return s->Quit || !s->Queue.empty(); });
            if (s->Quit)
                break;
            TJob job = std::move(s->Queue.front());
            s->Queue.pop_front();
            s->Running = job.File;
            // Owner is read under the lock, and the destructor clears it under the same lock, so
            // the object exists while the call is posted.
            if (s->Owner)
                QMetaObject::invokeMethod(s->Owner, [o = s->Owner, f = job.File] { emit o->Started(f); },
                                          Qt::QueuedConnection);
            // The transfer runs unlocked, so Enqueue and the destructor need not wait for it.
            lock.unlock();
            const TSaveUploadResult r = Run(s, job);
            lock.lock();
            s->Running.clear();
            if (s->Owner)
                QMetaObject::invokeMethod(s->Owner, [o = s->Owner, r] { o->Deliver(r); }, Qt::QueuedConnection);
        }
        s->ThreadDone = true;
        s->Wake.notify_all();
    }
};

TSaveUploader::TSaveUploader(QObject *parent) : QObject(parent), d(std::make_shared<State>())
{
    qRegisterMetaType<TSaveUploadResult>();
    d->Owner = this;
}

TSaveUploader::~TSaveUploader()
{
    std::unique_lock<std::mutex> lock(d->Mutex);
    d->Owner = nullptr;
    d->Quit = true;
    d->Queue.clear();
    if (d->Current)
        d->Current->Cancel();
    d->Wake.notify_all();
    if (!d->Thread.joinable())
        return;
    // A run stops at its next block or when its connection is broken off;
    // one that does not (a hung name lookup) is left to end on its own,
    // holding only the shared state.
    const bool ended = d->Wake.wait_for(lock, std::chrono::seconds(10), [&] { return d->ThreadDone; });
    lock.unlock();
    if (ended)
        d->Thread.join();
    else
        d->Thread.detach();
}

void TSaveUploader::Enqueue(const TProjectInfo &project, const QString &file, const TPublishLogSettings &log,
                            const QString &sshDir)
{
    std::lock_guard<std::mutex> lock(d->Mutex);
    // Only waiting jobs are compared. The running one has left the queue, so a file saved again
    // during its upload is queued once more.
    for (const TJob &j : d->Queue)
        if (j.File == file && j.Project.ProjFileName == project.ProjFileName)
            return; // it goes as saved last, whenever its turn comes
    d->Queue.push_back(TJob{project, file, log, sshDir});
    ++d->Undelivered;
    if (!d->Thread.joinable())
        d->Thread = std::thread(&State::Loop, d);
    d->Wake.notify_all();
}

// Stays true until Deliver has run, not just until the worker is done.
bool TSaveUploader::Busy() const { return d->Undelivered > 0; }

bool TSaveUploader::WaitIdle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Deliver arrives as an event of this thread, so the loop must process events; a plain sleep
    // would never see the count fall.
    while (Busy()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

QStringList TSaveUploader::Pending(const QString &projFileName) const { return d->Pending.value(projFileName); }

void TSaveUploader::MarkPending(const QString &projFileName, const QString &file)
{
    QStringList &list = d->Pending[projFileName];
    if (!list.contains(file))
        list << file;
}

void TSaveUploader::ClearPending(const QString &projFileName, const QStringList &files)
{
    auto it = d->Pending.find(projFileName);
    if (it == d->Pending.end())
        return;
    for (const QString &f : files)
        it->removeAll(f);
    if (it->isEmpty())
        d->Pending.erase(it);
}

void TSaveUploader::Deliver(const TSaveUploadResult &r)
{
    // The count and the pending list are settled before Finished is emitted, so its receivers see
    // the new state.
    --d->Undelivered;
    if (r.Ok)
        ClearPending(r.ProjFileName, {r.File});
    else
        MarkPending(r.ProjFileName, r.File);
    emit Finished(r);
}
