#include "app/core/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

// Short writes go on where they stopped; false on the first failed one.
static bool writeAll(QFileDevice &f, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

static TAtomicWriteHook gWriteHook = nullptr;

void SetAtomicWriteHook(TAtomicWriteHook hook) { gWriteHook = hook; }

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
    if (!writeAll(FFile, bytes)) {
        FError = FFile.errorString();
        FFailed = true;
        return false;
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
    if (gWriteHook)
        gWriteHook(FTarget);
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

bool WriteScratchFile(const QString &fileName, QByteArrayView bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A name nobody else uses, made exclusively (an existing file or link of
    // that name is never opened).
    QFile temp;
    for (int attempt = 0;; ++attempt) {
        temp.setFileName(fileName + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36));
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (attempt == 8 || !QFileInfo(temp.fileName()).exists())
            return fail(temp.errorString());
    }
    const auto drop = [&temp, &fail](const QString &why) {
        temp.close();
        temp.remove();
        return fail(why);
    };
    if (!writeAll(temp, bytes))
        return drop(temp.errorString());
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return drop(temp.errorString());
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.fileName().toStdU16String()),
                            std::filesystem::path(fileName.toStdU16String()), ec);
    if (ec)
        return drop(QString::fromLocal8Bit(ec.message()));
    return true;
}
