#include "transfer/core/copythread.h"

#include "app/core/atomicfile.h"
#include "transfer/core/remotefolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// The destination takes the source's time without opening it for writing
// (a copied read-only file stays read-only).
bool setFileTime(const QString &name, const QDateTime &t)
{
#ifdef Q_OS_UNIX
    const qint64 ms = t.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = long(ms % 1000) * 1000000L;
    times[1] = times[0];
    return utimensat(AT_FDCWD, QFile::encodeName(name).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
#else
    QFile f(name);
    return f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
           && f.setFileTime(t, QFileDevice::FileModificationTime);
#endif
}

} // namespace

// ---------------------------------------------------------------- TCopyThread

TCopyThread::TCopyThread(const QString &ASourceName, const QString &ADestName, int ABufSize)
    : SourceName(ASourceName), DestName(ADestName), FBufSize(qMax(4096, ABufSize))
{
    TempDir = QDir::tempPath() + QLatin1Char('/');
}

TCopyThread::~TCopyThread()
{
    // The owner waits for Done() (bounded) before it frees the thread; a
    // thread still running here would crash the program, so wait for it.
    wait();
}

void TCopyThread::CancelThread()
{
    FUserBreak = true;
}

void TCopyThread::ReportProgress(TFileAction action, qint64 count)
{
    FAction = int(action);
    if (count < 0) {
        FStageSize = -count;
        FCount = 0;
    } else {
        FCount = count;
    }
}

void TCopyThread::FinishThread(int code)
{
    if (code != 0)
        FError = code | FErrFlag;
    FDone = true;
}

void TCopyThread::run()
{
    QFile source(SourceName);
    if (!source.exists() || !source.open(QIODevice::ReadOnly)) {
        FinishThread(258);
        return;
    }
    if (DestName.isEmpty()) {
        FinishThread(257);
        return;
    }
    const QDateTime sourceTime = QFileInfo(SourceName).lastModified();
    // A failed or cancelled copy must not leave a shortened file that a
    // later run takes for current: the data goes to a temporary file that
    // replaces the destination only when complete.
    TAtomicFile dest(DestName);
    if (!dest.Open()) {
        SetSysError(QStringLiteral("System error: %1").arg(dest.ErrorString()));
        FinishThread(281);
        return;
    }
    ReportProgress(acCopy, -source.size());
    QByteArray buf(FBufSize, Qt::Uninitialized);
    qint64 done = 0;
    int result = 0;
    for (;;) {
        if (FUserBreak) {
            result = 128;
            break;
        }
        const qint64 n = source.read(buf.data(), buf.size());
        if (n < 0) {
            SetSysError(QStringLiteral("System error: %1").arg(source.errorString()));
            result = 260;
            break;
        }
        if (n == 0)
            break;
        if (!dest.Write(QByteArrayView(buf.constData(), n))) {
            SetSysError(QStringLiteral("System error: %1").arg(dest.ErrorString()));
            result = 281;
            break;
        }
        done += n;
        ReportProgress(acCopy, done);
    }
    if (result == 0 && done != source.size()) {
        SetSysError(QStringLiteral("System error: the source changed while it was copied"));
        result = 260;
    }
    if (result == 0 && !dest.Commit()) {
        SetSysError(QStringLiteral("System error: %1").arg(dest.ErrorString()));
        result = 281;
    }
    if (result != 0)
        dest.Cancel();
    else if (CopyTimeStamp)
        setFileTime(DestName, sourceTime);
    FinishThread(result);
}

// ---------------------------------------------------------------- TWriteFtpThread

TWriteFtpThread::TWriteFtpThread(TRemoteFolder &AFtp, const QString &ASourceName, const QString &ADestDir,
                                 const QString &ADestName, bool AVerify, int ABufSize, const QString &ATempName)
    : TCopyThread(ASourceName, ADestName, ABufSize), FFtp(AFtp), FDestDir(ADestDir), FTempName(ATempName),
      FVerify(AVerify)
{
}

TWriteFtpThread::~TWriteFtpThread()
{
    wait();
}

void TWriteFtpThread::CancelThread()
{
    FUserBreak = true;
    // Stops the data connection at its next block; the waiting side bounds
    // how long it waits for the thread to see it.
    FFtp.CancelTransfer();
}

int TWriteFtpThread::compare(QIODevice &source, QIODevice &copy)
{
    ReportProgress(acVerify, -source.size());
    if (source.size() != copy.size())
        return 277;
    source.seek(0);
    copy.seek(0);
    QByteArray a(FBufSize, Qt::Uninitialized), b(FBufSize, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (FUserBreak)
            return 128;
        const qint64 n = source.read(a.data(), a.size());
        if (n < 0) {
            SetSysError(QStringLiteral("System error: %1").arg(source.errorString()));
            return 260;
        }
        if (n == 0)
            return 0;
        if (copy.read(b.data(), n) != n)
            return 772;
        if (memcmp(a.constData(), b.constData(), size_t(n)) != 0)
            return 286;
        done += n;
        ReportProgress(acVerify, done);
    }
}

void TWriteFtpThread::run()
{
    if (!QFileInfo::exists(SourceName)) {
        FinishThread(258);
        return;
    }
    if (DestName.isEmpty()) {
        FinishThread(257);
        return;
    }
    QFile source(SourceName);
    if (!source.open(QIODevice::ReadOnly)) {
        FinishThread(258);
        return;
    }
    const qint64 size = source.size();
    ReportProgress(acFtpWrite, -size);
    const TRemoteProgress progress = [this](qint64 done, qint64) {
        ReportProgress(Action() == acFtpRead ? acFtpRead : acFtpWrite, done);
    };
    int result = FUserBreak ? 128 : FFtp.Upload(source, UploadName(), progress);
    FFileSize = size;
    if (FUserBreak) {
        // The server may still be writing the end of the file.
        QThread::msleep(200);
        result = 128;
    }
    if (result == 0 && FVerify) {
        ReportProgress(acVerify, -size);
        std::unique_ptr<QIODevice> copy;
        if (size > 52428800) {
            auto *f = new QTemporaryFile(QDir(TempDir).filePath(QStringLiteral("compare.XXXXXX.tmp")));
            f->open();
            copy.reset(f);
        } else {
            auto *b = new QBuffer;
            b->open(QIODevice::ReadWrite);
            copy.reset(b);
        }
        ReportProgress(acFtpRead, -size);
        result = FFtp.Download(UploadName(), *copy, progress);
        if (result == 0)
            result = compare(source, *copy);
    }
    if (result == 0 && !FTempName.isEmpty()) {
        // A visitor gets either the old page or the whole new one.
        // The old file is never deleted to make room: a server that
        // refuses the rename keeps serving it.
        const qint64 remote = FFtp.FileSize(FTempName);
        if (remote >= 0 && remote != size)
            result = 277;
        else if (!FFtp.RenameOver(FTempName, DestName))
            result = 281;
        if (result == 0)
            FRenamed = true;
    }
    source.close();
    FinishThread(result);
}
