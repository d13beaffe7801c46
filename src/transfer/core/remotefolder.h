#pragma once
// TRemoteFolder: what the publishing engine needs of a remote destination,
// whatever protocol reaches it (FTP, SFTP). The engine walks the remote tree
// only through this interface, so every walk gets the same guards: a
// sub-folder is entered only by EnterFolder, which refuses links, confirms
// the server's current folder after the change and caps the depth.
//
// Names are the server's own: a name from ListFolder is passed back as
// listed, never mapped again. Paths are absolute, "/"-separated, as the
// server reports them. All calls come from one thread at a time (the engine's
// or its copy worker's), except CancelTransfer and Abort.
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <functional>
#include <vector>

struct TRemoteEntry {
    QString name;          // as the server listed it
    bool isDir = false;    // a folder (a link the server shows as a folder is one too)
    bool isLink = false;   // listed as a symbolic link: never entered, deleted as itself
    qint64 size = -1;      // -1: not listed
    QDateTime modified;    // UTC; invalid when the listing has no usable time
    bool exactTime = false; // the time is exact to the second (not a LIST "Mon dd hh:mm")
};
using TRemoteListing = std::vector<TRemoteEntry>;

// Remote paths as every walk builds them: absolute, "/"-separated.
namespace remotepath {
inline QString childPath(const QString &parent, const QString &name)
{
    return (parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/')) + name;
}
inline QString parentPath(const QString &path)
{
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}
// Servers on case-blind file systems may report a folder in another case.
inline bool samePath(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace remotepath

// Bytes done and the total of one transfer.
using TRemoteProgress = std::function<void(qint64 done, qint64 total)>;

class TRemoteFolder {
public:
    virtual ~TRemoteFolder() = default;

    // Sub-folder levels a guarded walk enters below its starting folder.
    static constexpr int MaxFolderDepth = 64;

    // ---- connection
    virtual bool IsConnected() const = 0;
    // Any thread: ends the connection now; a command or transfer in progress
    // fails at once instead of waiting for its time-out.
    virtual void Abort() = 0;
    // Reconnections made since the counter was last read (reading resets
    // it). After one the current folder must be confirmed before the next
    // change is made.
    virtual int TakeReconnects() = 0;
    // The reason of the last failure, in the server's words where it gave
    // some (reading clears it).
    virtual QString TakeError() = 0;

    // ---- folders
    // The folder the login started in.
    virtual QString LoginFolder() const = 0;
    // The current folder as the server reports it now (PWD); empty on failure.
    virtual QString ServerFolder() = 0;
    // The current folder as last confirmed by the server.
    virtual QString KnownFolder() const = 0;
    // Goes to an absolute path or one relative to the login folder; with
    // create, missing levels are made. The root of a run; never a listed name.
    virtual bool EnterPath(const QString &path, bool create) = 0;
    // The one guarded tree entry: enters the sub-folder `name` of the
    // current folder (depth: levels below the walk's start, 1 for its first
    // sub-folder). Fails, staying where it was, when depth passes
    // MaxFolderDepth or the server then reports a folder other than
    // KnownFolder() + "/" + name (a link, a mapped name).
    virtual bool EnterFolder(const QString &name, int depth) = 0;
    // Back to the parent, confirmed by the server; a lost connection is
    // made again into the parent's absolute path.
    virtual bool LeaveFolder() = 0;
    // Lists the current folder (without "." and "..").
    virtual bool ListFolder(TRemoteListing &entries) = 0;
    // Makes the sub-folder `name` of the current folder (not entering it).
    virtual bool MakeFolder(const QString &name) = 0;
    // Removes the empty sub-folder `name`.
    virtual bool RemoveFolder(const QString &name) = 0;

    // ---- files (in the current folder)
    // Sends `source` from its current position under `name`, replacing a
    // file of that name. Returns 0 or a TFtpResult code (128: cancelled).
    virtual int Upload(QIODevice &source, const QString &name, const TRemoteProgress &progress) = 0;
    // Reads `name` into `dest` (from its start). 0 or a TFtpResult code.
    virtual int Download(const QString &name, QIODevice &dest, const TRemoteProgress &progress) = 0;
    // Any thread: stops a running Upload or Download at its next block.
    virtual void CancelTransfer() = 0;
    // Size of a file; -1 when the server does not tell.
    virtual qint64 FileSize(const QString &name) = 0;
    // The file's time (UTC), exact to the second where the server can say.
    virtual QDateTime FileTime(const TRemoteEntry &entry) = 0;
    // Renames `from` to `to`, replacing an existing `to` in one step.
    // False when the server refused or the outcome is unknown; a server
    // that cannot replace keeps its old `to`.
    virtual bool RenameOver(const QString &from, const QString &to) = 0;
    // Deletes a file (a link as itself).
    virtual bool RemoveFile(const QString &name) = 0;
    // Sets a file's modification time (UTC).
    virtual bool SetFileTime(const QString &name, const QDateTime &utc) = 0;

    // The project's name mapping of local names for this server (case,
    // replaced characters). Applied to local names only.
    virtual QString MapLocalName(const QString &localName) const = 0;
};
