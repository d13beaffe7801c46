/*
 * Turns calls on bare names into SFTP requests on full paths: path() joins a name to FCwd and the
 * client does the work. Start() comes first, once the client is connected, because it fills
 * FLogin, the base for relative targets in EnterPath(). EnterPath(), EnterFolder() and
 * LeaveFolder() then move FCwd, and later calls work below it. TakeError() prefers a text kept in
 * FError to the client's own error.
 */
#include "transfer/core/sftpremotefolder.h"

namespace {
using remotepath::childPath;
using remotepath::parentPath;
// A name must stay one level below FCwd: a slash would reach deeper, and ".." would lead out of
// the folder.
bool validName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}
} // namespace

bool TSftpRemoteFolder::Start()
{
    FAborted = false;
    FLogin = FClient.RealPath(QString());
    FCwd = FLogin;
    return !FLogin.isEmpty() || failed(FClient.Error());
}

void TSftpRemoteFolder::Abort()
{
    // Set first, so IsConnected() is already false while the client is still being broken off.
    // Only Start() clears it.
    FAborted = true;
    FClient.Cancel();
    FClient.Abort();
}

QString TSftpRemoteFolder::TakeError()
{
    // Only FError is cleared, so a second call falls back to the client's last error.
    QString e = FError.isEmpty() ? FClient.Error() : FError;
    FError.clear();
    return e;
}

bool TSftpRemoteFolder::failed(const QString &text)
{
    FError = text;
    return false;
}

QString TSftpRemoteFolder::path(const QString &name) const
{
    return childPath(FCwd, name);
}

// Walks from the root and sets FCwd only at the end, so a failure leaves the current folder as it
// was, though folders already made remain. With FLogin "/home/u", the target "www/../site" checks
// "/home/u/www", steps back to "/home/u" and ends in "/home/u/site".
bool TSftpRemoteFolder::EnterPath(const QString &target, bool create)
{
    QString p = target.trimmed();
    if (p.isEmpty())
        p = FLogin;
    else if (!p.startsWith(QLatin1Char('/')))
        p = childPath(FLogin, p);
    // The levels one by one: each must be a folder, missing ones are made.
    QString at = QStringLiteral("/");
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            at = parentPath(at);
            continue;
        }
        const QString next = childPath(at, part);
        TSftpEntry e;
        if (FClient.Stat(next, e)) {
            if (e.type == TSftpEntry::Link) {
                // The destination itself may sit behind a link the user
                // chose; the server tells where it leads.
                const QString real = FClient.RealPath(next);
                if (real.isEmpty() || !FClient.Stat(real, e) || e.type != TSftpEntry::Directory)
                    return failed(QStringLiteral("Not a folder: ") + next);
                // Going on from the real path makes a later ".." lead to the parent of the link's
                // destination, not of the link.
                at = real;
                continue;
            }
            if (e.type != TSftpEntry::Directory)
                return failed(QStringLiteral("Not a folder: ") + next);
        } else if (!FClient.Connected()) {
            // Stat() also fails when the connection is lost; that must not be taken for a missing
            // folder and lead to MakeDir().
            return failed(FClient.Error());
        } else if (!create || !FClient.MakeDir(next)) {
            // Still at the root, the first level could not be entered, so the text names the login
            // folder to show which paths the server offers.
            if (at == QLatin1String("/"))
                return failed(QStringLiteral("The folder %1 does not exist on the server and cannot be made there; "
                                             "the login folder is %2 (a server that jails its users shows only "
                                             "what lies below its own root)").arg(p, FLogin));
            return failed(FClient.Error());
        }
        at = next;
    }
    FCwd = at;
    return true;
}

bool TSftpRemoteFolder::EnterFolder(const QString &name, int depth)
{
    if (depth > MaxFolderDepth)
        return failed(QStringLiteral("Folders nested too deep: ") + path(name));
    if (!validName(name))
        return failed(QStringLiteral("Not a folder name: ") + name);
    const QString next = path(name);
    TSftpEntry e;
    if (!FClient.Stat(next, e))
        return failed(FClient.Error());
    // Stat() does not follow links, so a link to a folder arrives here as Link and is refused,
    // unlike in EnterPath().
    if (e.type != TSftpEntry::Directory)
        return failed(QStringLiteral("Not a folder (a link is never followed): ") + next);
    FCwd = next;
    return true;
}

bool TSftpRemoteFolder::LeaveFolder()
{
    // Works on the path text alone, so FCwd moves up even when the connection is gone; the result
    // tells the caller about that.
    FCwd = parentPath(FCwd);
    return IsConnected();
}

bool TSftpRemoteFolder::ListFolder(TRemoteListing &entries)
{
    entries.clear();
    std::vector<TSftpEntry> list;
    if (!FClient.List(FCwd, list))
        return failed(FClient.Error());
    for (const TSftpEntry &s : list) {
        TRemoteEntry e;
        e.name = s.name;
        e.isDir = s.type == TSftpEntry::Directory;
        e.isLink = s.type == TSftpEntry::Link;
        // -1 marks a size that has no meaning, as for folders and links; 0 remains a truly empty
        // file.
        e.size = s.type == TSftpEntry::File ? s.size : -1;
        e.modified = s.modified;
        e.exactTime = s.modified.isValid();
        entries.push_back(e);
    }
    return true;
}

bool TSftpRemoteFolder::MakeFolder(const QString &name)
{
    return validName(name) && FClient.MakeDir(path(name));
}

bool TSftpRemoteFolder::RemoveFolder(const QString &name)
{
    return validName(name) && FClient.RemoveDir(path(name));
}

int TSftpRemoteFolder::Upload(QIODevice &source, const QString &name, const TRemoteProgress &progress)
{
    // The client's cancel flag stays set until it is reset, so one left from an earlier transfer
    // must be cleared here.
    FClient.ResetCancel();
    return FClient.Upload(source, path(name), progress);
}

int TSftpRemoteFolder::Download(const QString &name, QIODevice &dest, const TRemoteProgress &progress)
{
    FClient.ResetCancel();
    return FClient.Download(path(name), dest, progress);
}

qint64 TSftpRemoteFolder::FileSize(const QString &name)
{
    TSftpEntry e;
    // -1 stands for a missing entry as well as for one that is not a plain file.
    return FClient.Stat(path(name), e) && e.type == TSftpEntry::File ? e.size : -1;
}

bool TSftpRemoteFolder::RenameOver(const QString &from, const QString &to)
{
    // Overwriting is asked for because a plain SFTP rename refuses an existing target.
    return FClient.Rename(path(from), path(to), true);
}

bool TSftpRemoteFolder::RemoveFile(const QString &name)
{
    return FClient.Remove(path(name));
}

bool TSftpRemoteFolder::SetFileTime(const QString &name, const QDateTime &utc)
{
    return FClient.SetModified(path(name), utc);
}

QString TSftpRemoteFolder::MapLocalName(const QString &localName) const
{
    return CaseMode == tcLower ? localName.toLower() : CaseMode == tcUpper ? localName.toUpper() : localName;
}
