/*
 * Puts a file's new content into a temporary file and renames that over the target, so a failure
 * before the rename leaves the old file alone. The class is driven in the order Open, Write as
 * often as needed, Commit. FFailed turns later writes and the commit into refusals, and FDone
 * tells the destructor that the temporary file is already dealt with. WriteFileAtomic runs the
 * whole sequence; WriteScratchFile does its own rename without QSaveFile. Both count their bytes
 * through writeAll.
 */
#include "app/core/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

// Short writes go on where they stopped; false on the first failed one.
static bool writeAll(QFileDevice &f, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = f.write(bytes.data() + done, bytes.size() - done);
        // Zero counts as a failure too: a device that accepts nothing would keep the loop going
        // forever.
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
    // A link whose target is missing still counts as a link, so the file it points to is the one
    // written.
    return fi.isSymLink() ? fi.symLinkTarget() : fileName;
}

// FFile is built from FTarget, so FTarget must stay declared before it in the class.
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
    if (old.exists()) {
        FFile.setPermissions(old.permissions());
        KeepOwnershipAndAttributes();
    }
    return true;
}

// The new file takes the old one's place: its owner and group (as far as we
// may set them) and its extended attributes, among them the access lists,
// go with it, not only its mode. Failures leave the new file as made.
void TAtomicFile::KeepOwnershipAndAttributes()
{
#ifdef Q_OS_LINUX
    const int fd = FFile.handle();
    const QByteArray path = QFile::encodeName(FTarget);
    struct stat st;
    if (fd < 0 || ::stat(path.constData(), &st) != 0)
        return;
    // Changing the owner usually needs privileges, while the group alone may still be allowed; an
    // owner of -1 means "leave as it is".
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    // With no buffer the call only reports how many bytes the list of names takes.
    const ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, Qt::Uninitialized);
    const ssize_t got = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    if (got <= 0)
        return;
    // The list may have shrunk since it was measured. If it grew, the second call fails and no
    // attributes are copied.
    names.truncate(got);
    // Each name ends with a NUL, so the split yields an empty last part, which is skipped.
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t len = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (len < 0)
            continue;
        QByteArray value(len, Qt::Uninitialized);
        const ssize_t n = ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        if (n >= 0)
            (void)::fsetxattr(fd, name.constData(), value.constData(), size_t(n), 0);
    }
#endif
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
    // Set before the outcome is known: commit() disposes of the temporary file either way, so the
    // destructor must not cancel again.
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
    // The chain stops at the first step that fails, and the destructor then drops whatever was
    // opened.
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
        // Only a name that is already taken is worth another try, up to nine in all; a missing
        // folder, for example, fails at once.
        if (attempt == 8 || !QFileInfo(temp.fileName()).exists())
            return fail(temp.errorString());
    }
    // The reason arrives as a copy made before the call, so close() and remove() cannot overwrite
    // it.
    const auto drop = [&temp, &fail](const QString &why) {
        temp.close();
        temp.remove();
        return fail(why);
    };
    if (!writeAll(temp, bytes))
        return drop(temp.errorString());
    // Closing can report an error of its own, so it is checked before the rename.
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return drop(temp.errorString());
    std::error_code ec;
    // This rename replaces an existing file, which QFile::rename refuses to do.
    std::filesystem::rename(std::filesystem::path(temp.fileName().toStdU16String()),
                            std::filesystem::path(fileName.toStdU16String()), ec);
    if (ec)
        return drop(QString::fromLocal8Bit(ec.message()));
    return true;
}
