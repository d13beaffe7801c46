#include "app/core/atomicfile.h"

#include <QFileInfo>

static QString resolveTarget(const QString &fileName)
{
    const QFileInfo fi(fileName);
    return fi.isSymLink() ? fi.symLinkTarget() : fileName;
}

TAtomicFile::TAtomicFile(const QString &fileName)
    : FTarget(resolveTarget(fileName)), FFile(FTarget)
{
}

TAtomicFile::~TAtomicFile()
{
    if (!FDone)
        FFile.cancelWriting();
}

bool TAtomicFile::Open()
{
    if (FTarget.isEmpty() || !FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        FError = FFile.errorString();
        FFailed = true;
        return false;
    }
    const QFileInfo old(FTarget);
    if (old.exists())
        FFile.setPermissions(old.permissions());
    return true;
}

bool TAtomicFile::Write(QByteArrayView bytes)
{
    if (FFailed)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = FFile.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            FError = FFile.errorString();
            FFailed = true;
            return false;
        }
        done += n;
    }
    return true;
}

bool TAtomicFile::Commit()
{
    if (FFailed) {
        Cancel();
        return false;
    }
    FDone = true;
    if (!FFile.commit()) {
        FError = FFile.errorString();
        return false;
    }
    return true;
}

void TAtomicFile::Cancel()
{
    FDone = true;
    FFile.cancelWriting();
}

bool WriteFileAtomic(const QString &fileName, QByteArrayView bytes, QString *error)
{
    TAtomicFile f(fileName);
    const bool ok = f.Open() && f.Write(bytes) && f.Commit();
    if (!ok && error)
        *error = f.ErrorString();
    return ok;
}
