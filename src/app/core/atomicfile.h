#pragma once
// Atomic replacement of a user's file: everything goes to a temporary file
// in the same folder, which is renamed over the old one only after every
// byte was written and flushed. A failure leaves the old file as it was.
//
// QSaveFile opened buffered flushes only in commit() and, on Qt 6.4, does not
// notice a short final flush (disk full, size limit) - it would put a
// truncated file in place of the old one. This class writes unbuffered and
// checks every count. A symbolic link is written through to its target, so
// the link stays a link; an existing file keeps its permissions, owner and
// group (where the system lets us set them) and its extended attributes
// (access control lists among them).
#include <QByteArray>
#include <QSaveFile>
#include <QString>

class TAtomicFile {
public:
    explicit TAtomicFile(const QString &fileName);
    ~TAtomicFile(); // cancels when not committed

    bool Open();
    // false on any short or failed write; later writes then do nothing.
    bool Write(QByteArrayView bytes);
    bool Commit();
    void Cancel();
    // The system's reason for the first failure.
    QString ErrorString() const { return FError; }
    QString TargetName() const { return FTarget; }

private:
    void KeepOwnershipAndAttributes();
    QString FTarget;
    QSaveFile FFile;
    QString FError;
    bool FFailed = false;
    bool FDone = false;
};

// For the crash tests: called by every atomic write once its last byte is
// written, just before the file is put in place (the tests' writer kills
// itself there). Null: nothing is called.
using TAtomicWriteHook = void (*)(const QString &target);
void SetAtomicWriteHook(TAtomicWriteHook hook);

// Whole-file shorthand; false with *error set when the file could not be written.
bool WriteFileAtomic(const QString &fileName, QByteArrayView bytes, QString *error = nullptr);

// For a file the program writes again whenever it needs it (a preview page):
// replaced in one step through a temporary file beside it, so a reader
// never sees half of it, but not forced to the disk first - after a crash
// it is simply written again, and waiting for the disk is most of the time
// such a write takes. A symbolic link of that name is replaced, not written
// through. False with *error set when it could not be written; the old file
// then stays.
bool WriteScratchFile(const QString &fileName, QByteArrayView bytes, QString *error = nullptr);
