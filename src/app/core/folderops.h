#pragma once
// File-system work behind the folder dialog: listing folders and files,
// creating and deleting folders, the volumes the tree offers as roots and
// the free-space line. No widgets here, so the tests drive it headless.
#include <QFileInfoList>
#include <QList>
#include <QString>
#include <QStringList>

namespace folderops {

// Counters of a tree deletion, in the order the message reports them.
struct TDeleteCounts {
    int Folders = 0;
    int Files = 0;
    int Failures = 0;
};

// Deletes folder with everything below it, counting as it goes. Symbolic
// links are removed as links and never followed, so a link inside the tree
// cannot make the deletion reach files outside it; a link given as folder
// is itself removed. Read-only entries are made writable first. A folder
// that still holds something it could not delete stays in place.
void DeleteFolderTree(const QString &folder, TDeleteCounts &counts);

// Moves the folder (or link) to the desktop trash; true on success.
bool MoveToTrash(const QString &path, QString *pathInTrash = nullptr);

// Outcome of creating a subfolder.
struct TCreateResult {
    bool Ok = false;
    QString Path; // the folder asked for, cleaned
};
// Creates parent + "/" + name with all missing parents. An empty or blank
// name creates nothing and fails.
TCreateResult CreateSubFolder(const QString &parent, const QString &name);

// Subfolders of folder, sorted by name (case-sensitive first letter order as
// a user expects: ignoring case, then exactly). Links to folders count as
// folders. Hidden entries (dot names) only when hidden is set.
QStringList SubFolderNames(const QString &folder, bool hidden);
// Whether folder has at least one subfolder under the same rule.
bool HasSubFolders(const QString &folder, bool hidden);
// Files of folder sorted by name; with zipAsFiles zip archives are listed
// like any other file (Linux never browses into them anyway).
QFileInfoList FolderFiles(const QString &folder, bool hidden);

// Mounted volumes that hold user files, pseudo file systems left out.
struct TVolume {
    QString RootPath;
    QString DisplayName;
    QByteArray FileSystemType;
    bool Network = false;
};
// One line of the system's mount table.
struct TMountEntry {
    QString RootPath;
    QByteArray FileSystemType;
    QString Name;
};
QList<TMountEntry> SystemMountTable();
// The volumes the tree offers for these mounts: pseudo file systems and
// system mount points left out, one entry per root, sorted by root.
QList<TVolume> VolumesFromMounts(const QList<TMountEntry> &mounts);
// The list with the file-system root first. A chroot or sandbox whose
// mount table does not list "/" still has a file system to browse.
QList<TVolume> WithFileSystemRoot(QList<TVolume> volumes);
// The volumes of this machine, the file-system root always among them.
QList<TVolume> MountedVolumes();
// Kernel and runtime file systems that never hold user files.
bool IsPseudoFileSystem(const QByteArray &type);
bool IsNetworkFileSystem(const QByteArray &type);
// Mount points below these system folders are no volumes a user browses.
bool IsSystemMountPoint(const QString &rootPath);
// Whether path lies on a network file system.
bool IsOnNetworkVolume(const QString &path);

// Bytes free for the user and in all on the volume of folder, asked of the
// file system itself (not looked up in the mount table, which may not list
// the folder's volume); false when the system cannot tell.
bool VolumeSpace(const QString &folder, qint64 &available, qint64 &total);
// "<free> free of <total>" in units of 1024 for the volume of folder; empty
// when the system cannot tell. decimalSeparator null: the locale's.
QString FreeSpaceText(const QString &folder, QChar decimalSeparator = QChar());

// Path helpers. Paths are absolute and use "/", backslashes of stored
// Windows-style names are read as delimiters.
QString CleanFolder(const QString &path);
QString WithTrailingDelimiter(const QString &path);
QString WithoutTrailingDelimiter(const QString &path);
QString ParentFolder(const QString &path); // empty for "/"
bool IsExistingFolder(const QString &path);
// Whether path is folder or lies below it, comparing whole components.
bool IsInside(const QString &path, const QString &folder);
// The components leading from folder down to path ("a", "b" for /x/a/b
// below /x); empty when path is folder or not inside it.
QStringList ComponentsBelow(const QString &folder, const QString &path);

} // namespace folderops
