/*
 * Deletes, creates and lists folders, moves entries to the trash, and turns the mount table into a
 * list of volumes. CleanFolder is the base of the path functions: IsInside, ParentFolder and
 * ComponentsBelow compare its results as text, without resolving links. For volumes,
 * SystemMountTable reads the mounts, VolumesFromMounts filters and names them, and
 * WithFileSystemRoot puts "/" first. Deleting a tree goes on after a failure and reports through
 * counts.
 */
#include "app/core/folderops.h"

#include "app/core/sizetext.h"
#include "app/core/translation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/statvfs.h>
#endif

namespace folderops {

namespace {

bool lessByName(const QString &a, const QString &b)
{
    // Names that differ only in case are ordered by the exact comparison, so "A" comes before "a"
    // whatever order the folder lists them in.
    const int ci = a.compare(b, Qt::CaseInsensitive);
    return ci != 0 ? ci < 0 : a < b;
}

void makeWritable(const QString &path, bool isFolder)
{
    QFile::Permissions p = QFile::permissions(path);
    // Rights are only added for the owner, never taken away, and the file is not touched when it
    // has them already.
    QFile::Permissions want = p | QFile::WriteOwner | QFile::ReadOwner;
    if (isFolder)
        want |= QFile::ExeOwner;
    if (p != want)
        QFile::setPermissions(path, want);
}

// Removes one directory entry that is not a real folder (file, link, fifo).
bool removeEntry(const QString &path)
{
    if (QFile::remove(path))
        return true;
    const QFileInfo fi(path);
    // Setting permissions on a link would change its target, so a link gets no second try.
    if (!fi.isSymLink()) {
        makeWritable(path, false);
        return QFile::remove(path);
    }
    return false;
}

void deleteTree(const QString &folder, TDeleteCounts &counts)
{
    // The folder itself must be writable and searchable for its entries to go.
    makeWritable(folder, true);
    QDir dir(folder);
    // System brings in broken links and special files; left unlisted, they would make rmdir fail.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    // Subfolders first: real folders only, a link to a folder is an entry.
    const QFileInfoList entries = dir.entryInfoList(all, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (fi.isDir() && !fi.isSymLink())
            deleteTree(fi.absoluteFilePath(), counts);
    bool filesGone = true;
    for (const QFileInfo &fi : entries) {
        if (fi.isDir() && !fi.isSymLink())
            continue;
        if (removeEntry(fi.absoluteFilePath())) {
            ++counts.Files;
        } else {
            ++counts.Failures;
            filesGone = false;
        }
    }
    // An entry that stays already counts as the failure, so the folder adds none of its own.
    // Folders above do: if "x" in "a/b" cannot go, "x" counts one, "b" returns here, and "a"
    // counts a second when its rmdir fails.
    if (!filesGone)
        return;
    if (dir.rmdir(folder))
        ++counts.Folders;
    else
        ++counts.Failures;
}

// Compared as whole names; a mount of one of these types is left out of the volumes unless it is
// "/".
const char *const kPseudoTypes[] = {
    "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "securityfs", "pstore",
    "bpf", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs",
    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "ramfs", "squashfs", "selinuxfs",
    "fuse.portal", "fuse.lxcfs", "overlay.internal", "nfsd", "devfs", "none"};

// A type in this list does not hide a volume, it only marks it as a network one.
const char *const kNetworkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs",
                                     "9p", "fuse.sshfs", "fuse.gvfsd-fuse", "fuse.rclone",
                                     "davfs", "fuse.davfs2", "glusterfs", "ceph"};

} // namespace

void DeleteFolderTree(const QString &folder, TDeleteCounts &counts)
{
    // "link/" would name the link's target, so the delimiter goes first.
    const QString path = WithoutTrailingDelimiter(folder);
    const QFileInfo fi(path);
    if (fi.isSymLink()) {
        // The link is what the user picked; its target is not ours to empty.
        if (QFile::remove(path))
            ++counts.Files;
        else
            ++counts.Failures;
        return;
    }
    // A plain file or a missing path is left alone and counts as one failure.
    if (!fi.isDir()) {
        ++counts.Failures;
        return;
    }
    deleteTree(fi.absoluteFilePath(), counts);
}

bool MoveToTrash(const QString &path, QString *pathInTrash)
{
    const QString p = WithoutTrailingDelimiter(path);
    // exists() follows links, so a link without a target needs the second test to be accepted.
    if (!QFileInfo(p).exists() && !QFileInfo(p).isSymLink())
        return false;
    // The trash is made below the data folder, which must exist: without it
    // the move has been seen to land in "files/" below the current folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    QString where;
    bool ok = QFile::moveToTrash(p, &where);
    if (ok && QFileInfo(where).isRelative()) {
        // Not in a trash at all: put it back and report the failure.
        const QString stray = QFileInfo(where).absoluteFilePath();
        QFile::rename(stray, p);
        // The trash keeps its record in "info" beside "files": for "/w/files/a.txt" the path
        // cleans to "/w/info/a.txt.trashinfo".
        const QString info = QFileInfo(stray).absolutePath() + QStringLiteral("/../info/") +
                             QFileInfo(stray).fileName() + QStringLiteral(".trashinfo");
        QFile::remove(QDir::cleanPath(info));
        ok = false;
        where.clear();
    }
    if (pathInTrash)
        *pathInTrash = where;
    return ok;
}

TCreateResult CreateSubFolder(const QString &parent, const QString &name)
{
    TCreateResult r;
    const QString n = name.trimmed();
    if (n.isEmpty() || parent.isEmpty())
        return r;
    r.Path = CleanFolder(WithTrailingDelimiter(parent) + n);
    // mkpath also makes missing parents and succeeds when the folder is already there, so Ok does
    // not mean it is new. A name such as "a/b" makes both levels.
    r.Ok = QDir().mkpath(r.Path);
    return r;
}

QStringList SubFolderNames(const QString &folder, bool hidden)
{
    QDir::Filters f = QDir::Dirs | QDir::NoDotAndDotDot;
    if (hidden)
        f |= QDir::Hidden | QDir::System;
    QStringList names = QDir(folder).entryList(f, QDir::Unsorted);
    std::sort(names.begin(), names.end(), lessByName);
    return names;
}

bool HasSubFolders(const QString &folder, bool hidden)
{
    QDir::Filters f = QDir::Dirs | QDir::NoDotAndDotDot;
    if (hidden)
        f |= QDir::Hidden | QDir::System;
    // The iterator can stop at the first match, so a large folder need not be listed and sorted.
    QDirIterator it(folder, f);
    return it.hasNext();
}

QFileInfoList FolderFiles(const QString &folder, bool hidden)
{
    QDir::Filters f = QDir::Files;
    // With hidden entries, System also lets in broken links and special files.
    if (hidden)
        f |= QDir::Hidden | QDir::System;
    QFileInfoList files = QDir(folder).entryInfoList(f, QDir::Unsorted);
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return lessByName(a.fileName(), b.fileName()); });
    return files;
}

bool IsPseudoFileSystem(const QByteArray &type)
{
    for (const char *t : kPseudoTypes)
        if (type == t)
            return true;
    return false;
}

bool IsNetworkFileSystem(const QByteArray &type)
{
    for (const char *t : kNetworkTypes)
        if (type == t)
            return true;
    return false;
}

bool IsSystemMountPoint(const QString &rootPath)
{
    if (rootPath == QLatin1String("/"))
        return false;
    // Removable drives are mounted here, so this must be tested before "/run" in the list below
    // rules them out.
    if (IsInside(rootPath, QStringLiteral("/run/media")))
        return false;
    static const char *const systemRoots[] = {"/proc", "/sys", "/dev", "/run", "/snap", "/boot",
                                              "/var/lib", "/var/snap", "/etc", "/usr"};
    // IsInside compares whole components: "/boot/efi" belongs to the system, "/bootdisk" does not.
    for (const char *s : systemRoots)
        if (IsInside(rootPath, QString::fromLatin1(s)))
            return true;
    return false;
}

QList<TMountEntry> SystemMountTable()
{
    QList<TMountEntry> mounts;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : volumes) {
        if (!v.isValid() || !v.isReady())
            continue;
        mounts.append({v.rootPath(), v.fileSystemType(), v.name()});
    }
    return mounts;
}

QList<TVolume> VolumesFromMounts(const QList<TMountEntry> &mounts)
{
    QList<TVolume> result;
    for (const TMountEntry &m : mounts) {
        // Cleaned first, so that the tests for "/" and for duplicates can compare plain text.
        const QString root = CleanFolder(m.RootPath);
        if (root.isEmpty())
            continue;
        // The root stays whatever its type, even one from the pseudo list.
        if (root != QLatin1String("/") && (IsPseudoFileSystem(m.FileSystemType) || IsSystemMountPoint(root)))
            continue;
        // The first accepted entry for a mount point wins. Entries dropped above do not count, so
        // a real volume mounted at the same place still gets in.
        if (std::any_of(result.cbegin(), result.cend(), [&](const TVolume &t) { return t.RootPath == root; }))
            continue;
        TVolume t;
        t.RootPath = root;
        t.FileSystemType = m.FileSystemType;
        t.Network = IsNetworkFileSystem(m.FileSystemType);
        if (root == QLatin1String("/"))
            t.DisplayName = tld("dialogs", "File system");
        else if (!m.Name.isEmpty())
            t.DisplayName = m.Name;
        else
            t.DisplayName = QFileInfo(root).fileName();
        result.append(t);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const TVolume &a, const TVolume &b) { return lessByName(a.RootPath, b.RootPath); });
    return WithFileSystemRoot(result);
}

QList<TVolume> WithFileSystemRoot(QList<TVolume> volumes)
{
    const auto isRoot = [](const TVolume &v) { return v.RootPath == QLatin1String("/"); };
    const auto at = std::find_if(volumes.begin(), volumes.end(), isRoot);
    TVolume root;
    if (at != volumes.end()) {
        // Copied before the erase, which removes the element and makes the iterator invalid.
        root = *at;
        volumes.erase(at);
    } else {
        // A mount table without "/" still yields an entry for it, with no file system type set.
        root.RootPath = QStringLiteral("/");
        root.DisplayName = tld("dialogs", "File system");
    }
    volumes.prepend(root);
    return volumes;
}

QList<TVolume> MountedVolumes() { return VolumesFromMounts(SystemMountTable()); }

bool IsOnNetworkVolume(const QString &path)
{
    // The path may lie anywhere on the volume; when no volume is found for it the answer is false.
    const QStorageInfo info(path);
    return info.isValid() && IsNetworkFileSystem(info.fileSystemType());
}

bool VolumeSpace(const QString &folder, qint64 &available, qint64 &total)
{
    // Set before any check, so after an early return both read -1, not what the caller had in
    // them.
    available = total = -1;
    if (!IsExistingFolder(folder))
        return false;
#ifdef Q_OS_UNIX
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(CleanFolder(folder)).constData(), &st) != 0)
        return false;
    // The block counts are in units of f_frsize; where that is reported as 0, the block size
    // stands in.
    const qint64 unit = st.f_frsize ? qint64(st.f_frsize) : qint64(st.f_bsize);
    // f_bavail leaves out blocks reserved for the superuser. With 1000 blocks of 4096 bytes the
    // result is 4096000.
    available = qint64(st.f_bavail) * unit;
    total = qint64(st.f_blocks) * unit;
#else
    const QStorageInfo info(CleanFolder(folder));
    if (!info.isValid() || !info.isReady())
        return false;
    available = info.bytesAvailable();
    total = info.bytesTotal();
#endif
    // A total of 0 means there is no size to show, while a full volume with 0 available still
    // succeeds.
    return total > 0 && available >= 0;
}

QString FreeSpaceText(const QString &folder, QChar decimalSeparator)
{
    qint64 available = 0;
    qint64 total = 0;
    if (!VolumeSpace(folder, available, total))
        return QString();
    return SizeText(available, 1024, decimalSeparator) + tld("dialogs", " free of ") +
           SizeText(total, 1024, decimalSeparator);
}

QString CleanFolder(const QString &path)
{
    QString p = path.trimmed();
    if (p.isEmpty())
        return p;
    // Only "~" and "~/..." mean the home folder; "~name" is taken as an ordinary relative name.
    if (p.startsWith(QLatin1Char('~')) && (p.size() == 1 || p[1] == QLatin1Char('/')))
        p = QDir::homePath() + p.mid(1);
    // Relative paths are taken from the current folder, so the same text can give another result
    // after that changes.
    if (QDir::isRelativePath(p))
        return QDir::cleanPath(QDir::current().absoluteFilePath(p));
    return QDir::cleanPath(p);
}

QString WithTrailingDelimiter(const QString &path)
{
    // An empty path becomes "/", so callers that may have one must test for it first.
    if (path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString WithoutTrailingDelimiter(const QString &path)
{
    QString p = path;
    // Stops at one character, so "/" survives, while "/a//" becomes "/a".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString ParentFolder(const QString &path)
{
    const QString p = CleanFolder(path);
    if (p.isEmpty() || p == QLatin1String("/"))
        return QString();
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 means a child of the root: "/home" gives "/", and "/home/x" gives
    // "/home".
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

bool IsExistingFolder(const QString &path)
{
    // isDir() follows links, so a link to a folder counts as a folder.
    return !path.trimmed().isEmpty() && QFileInfo(CleanFolder(path)).isDir();
}

bool IsInside(const QString &path, const QString &folder)
{
    const QString p = CleanFolder(path);
    const QString f = CleanFolder(folder);
    if (p.isEmpty() || f.isEmpty())
        return false;
    if (p == f || f == QLatin1String("/"))
        return true;
    // With the slash added, "/home/ab" is not taken to be inside "/home/a".
    return p.startsWith(f + QLatin1Char('/'));
}

QStringList ComponentsBelow(const QString &folder, const QString &path)
{
    const QString p = CleanFolder(path);
    const QString f = CleanFolder(folder);
    // The folder itself and a path outside it both give an empty list; a caller that must tell
    // them apart asks IsInside.
    if (!IsInside(p, f) || p == f)
        return {};
    // The root already ends in its slash, so one character goes; below "/usr", five go, and
    // "/usr/lib/x" leaves "lib/x", split into "lib" and "x".
    const QString rest = f == QLatin1String("/") ? p.mid(1) : p.mid(f.size() + 1);
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace folderops
