// The folder dialog's logic without widgets: deleting and trashing folder
// trees, new folders, volumes, the recent-folder list and its stored form,
// and where the tree goes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/core/folderops.h"
#include "app/core/shelldir.h"
#include "app/core/unicodeinifile.h"
#include "common/testutil.h"

using namespace folderops;

namespace {

// Builds small folder trees below a temporary folder; tests name their paths relative to it.
class FolderTree : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on paths of a
    // folder that was never created.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QString path(const QString &rel) const { return tmp.filePath(rel); }
    void file(const QString &rel, const QByteArray &bytes = "x")
    {
        // Creates the parent folders first, so a test can name a deep file without preparing the
        // path.
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        ASSERT_TRUE(testutil::writeFile(path(rel), bytes));
    }
    void dir(const QString &rel) { ASSERT_TRUE(QDir().mkpath(path(rel))); }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(FolderTree, DeletesWholeTreeCountingFoldersAndFiles)
{
    file("site/index.html");
    file("site/.hidden");
    file("site/css/a.css");
    file("site/css/b.css");
    dir("site/empty");
    TDeleteCounts c;
    DeleteFolderTree(path("site"), c);
    // The chosen folder counts too: site, css and empty make 3. The hidden file is among the 4
    // files.
    EXPECT_EQ(c.Folders, 3);
    EXPECT_EQ(c.Files, 4);
    EXPECT_EQ(c.Failures, 0);
    EXPECT_FALSE(QFileInfo::exists(path("site")));
}

TEST_F(FolderTree, ReadOnlyFileAndFolderAreDeleted)
{
    file("ro/locked.txt");
    dir("ro/sub");
    file("ro/sub/inner.txt");
    QFile::setPermissions(path("ro/locked.txt"), QFile::ReadOwner);
    QFile::setPermissions(path("ro/sub/inner.txt"), QFile::ReadOwner);
    // Set last, because nothing could be created in the folder afterwards. For an ordinary user, a
    // folder without write permission also refuses to give up its entries, so the deletion has to
    // restore that permission before it can remove inner.txt.
    QFile::setPermissions(path("ro/sub"), QFile::ReadOwner | QFile::ExeOwner);
    TDeleteCounts c;
    DeleteFolderTree(path("ro"), c);
    EXPECT_EQ(c.Folders, 2);
    EXPECT_EQ(c.Files, 2);
    EXPECT_EQ(c.Failures, 0);
    EXPECT_FALSE(QFileInfo::exists(path("ro")));
}

TEST_F(FolderTree, SymbolicLinksAreRemovedNotFollowed)
{
    file("outside/keep.txt");
    file("outside/deeper/keep2.txt");
    file("site/page.html");
    // The first argument is the target, the second the name of the link.
    ASSERT_TRUE(QFile::link(path("outside"), path("site/link-to-dir")));
    ASSERT_TRUE(QFile::link(path("outside/keep.txt"), path("site/link-to-file")));
    // An existence check follows links and reports this one as missing. If it were skipped for
    // that reason, site would not be empty and could not be removed.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("site/broken-link")));
    TDeleteCounts c;
    DeleteFolderTree(path("site"), c);
    EXPECT_EQ(c.Failures, 0);
    // The link to a folder is counted as a file, so site remains the only folder.
    EXPECT_EQ(c.Folders, 1);
    EXPECT_EQ(c.Files, 4); // the page and three links
    EXPECT_FALSE(QFileInfo::exists(path("site")));
    EXPECT_TRUE(QFileInfo::exists(path("outside/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("outside/deeper/keep2.txt")));
}

TEST_F(FolderTree, ALinkChosenAsTheFolderIsItselfRemoved)
{
    file("real/data.txt");
    ASSERT_TRUE(QFile::link(path("real"), path("alias")));
    TDeleteCounts c;
    // With a trailing slash the system resolves the link and shows the folder behind it. The
    // delimiter has to be dropped before the path is tested for being a link, or the contents of
    // real would be deleted.
    DeleteFolderTree(path("alias") + "/", c);
    EXPECT_EQ(c.Failures, 0);
    // isSymLink looks at the link itself, while exists looks at its target, so both are needed to
    // show that the link is gone.
    EXPECT_FALSE(QFileInfo(path("alias")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("alias")));
    EXPECT_TRUE(QFileInfo::exists(path("real/data.txt")));
}

TEST_F(FolderTree, MoveToTrashTakesTheFolderAway)
{
    // The trash lies below the home folder: point it into the temporary one.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", tmp.path().toUtf8());
    // Test mode makes QStandardPaths answer with separate test locations instead of the user's
    // own.
    QStandardPaths::setTestModeEnabled(true);
    file("work/site/index.html");
    QString inTrash;
    // The result is kept and asserted only after the environment is restored, since a failing
    // assertion would leave the test at once.
    const bool ok = MoveToTrash(path("work/site"), &inTrash);
    qputenv("HOME", oldHome);
    QStandardPaths::setTestModeEnabled(false);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(path("work/site")));
    // The path handed back is the folder's new place, which follows the changed HOME.
    EXPECT_TRUE(inTrash.startsWith(tmp.path())) << inTrash.toStdString();
    EXPECT_TRUE(QFileInfo::exists(inTrash + "/index.html"));
    // The second parameter may be left out, and a folder that does not exist gives false.
    EXPECT_FALSE(MoveToTrash(path("work/missing")));
}

TEST_F(FolderTree, NewFolderNaming)
{
    dir("base");
    file("base/taken");
    // The cases run in order on the same base folder, so the second "new" meets the folder made by
    // the first.
    struct Case {
        const char *name;
        bool ok;
        const char *created; // below base
    } cases[] = {
        {"new", true, "new"},
        {"  spaced  ", true, "spaced"},
        {"a/b/c", true, "a/b/c"},     // missing parents too
        {"new", true, "new"},         // already there: still the folder to go to
        {"", false, nullptr},
        {"   ", false, nullptr},
        {"taken", false, "taken"},    // a file of that name
        {"x/../y", true, "y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TCreateResult r = CreateSubFolder(path("base"), QString::fromUtf8(c.name));
        EXPECT_EQ(r.Ok, c.ok);
        // A null entry means that no path is checked. For "taken" the path is still filled in
        // although the call fails, which lets a caller name it in a message.
        if (c.created) {
            EXPECT_EQ(r.Path, path("base/") + c.created);
            // Success and the presence of a folder go together: "taken" exists but is a file.
            EXPECT_EQ(QFileInfo(r.Path).isDir(), c.ok);
        }
    }
}

TEST_F(FolderTree, ListingsAreSortedAndHideDotEntries)
{
    dir("l/beta");
    dir("l/Alpha");
    dir("l/.git");
    file("l/b.txt");
    file("l/A.html");
    file("l/.env");
    // A link that leads to a folder is listed among the subfolders.
    ASSERT_TRUE(QFile::link(path("l/beta"), path("l/gamma")));
    EXPECT_EQ(SubFolderNames(path("l"), false), (QStringList{"Alpha", "beta", "gamma"}));
    // The flag adds the entries that start with a dot.
    EXPECT_EQ(SubFolderNames(path("l"), true), (QStringList{".git", "Alpha", "beta", "gamma"}));
    QStringList files;
    for (const QFileInfo &fi : FolderFiles(path("l"), false))
        files << fi.fileName();
    EXPECT_EQ(files, (QStringList{"A.html", "b.txt"}));
    EXPECT_TRUE(HasSubFolders(path("l"), false));
    EXPECT_FALSE(HasSubFolders(path("l/beta"), true));
}

TEST(FolderPaths, ComponentsAndInclusion)
{
    // A folder counts as inside itself, and a trailing delimiter makes no difference.
    EXPECT_TRUE(IsInside("/a/b", "/a/b"));
    EXPECT_TRUE(IsInside("/a/b/c", "/a/b/"));
    EXPECT_FALSE(IsInside("/a/bc", "/a/b")); // whole components only
    // The root already ends in its delimiter, so adding another one before comparing would find
    // nothing below it.
    EXPECT_TRUE(IsInside("/x", "/"));
    EXPECT_EQ(ComponentsBelow("/a", "/a/b/c/"), (QStringList{"b", "c"}));
    EXPECT_EQ(ComponentsBelow("/", "/usr/lib"), (QStringList{"usr", "lib"}));
    // The result is also empty when the path lies above the base instead of below it.
    EXPECT_TRUE(ComponentsBelow("/a/b", "/a").isEmpty());
    EXPECT_EQ(ParentFolder("/a/b/"), "/a");
    EXPECT_EQ(ParentFolder("/a"), "/");
    // The root has no parent; the null string tells a caller that climbs upwards to stop.
    EXPECT_EQ(ParentFolder("/"), QString());
    EXPECT_EQ(WithTrailingDelimiter("/a"), "/a/");
    // The root must not turn into "//".
    EXPECT_EQ(WithTrailingDelimiter("/"), "/");
    EXPECT_EQ(WithoutTrailingDelimiter("/a//"), "/a");
    EXPECT_EQ(CleanFolder("/a/./b/../c"), "/a/c");
    // A backslash is part of a name here, not a delimiter.
    EXPECT_EQ(CleanFolder("/a/b\\c"), "/a/b\\c");
}

TEST(Volumes, RootFirstAndNoPseudoFileSystems)
{
    // A mount table as a sandbox shows it: no line for "/", pseudo file
    // systems, system mount points, a volume mounted twice.
    const QList<TMountEntry> mounts = {
        {"/proc", "proc", ""},           {"/work", "ext4", ""},
        {"/sys", "sysfs", ""},           {"/run/user/0", "tmpfs", ""},
        {"/media/usb", "vfat", "STICK"}, {"/mnt/share", "nfs4", ""},
        {"/usr/local", "ext4", ""},      {"/work/", "ext4", ""},
        {"/dev/shm", "tmpfs", ""},
    };
    QList<TVolume> volumes = VolumesFromMounts(mounts);
    QStringList roots;
    for (const TVolume &v : volumes)
        roots << v.RootPath;
    // Of the nine lines, /proc, /sys, /run/user/0 and /dev/shm drop out as pseudo file systems and
    // /usr/local as a system mount point. The two spellings of /work become one entry, and "/" is
    // added in front.
    EXPECT_EQ(roots, (QStringList{"/", "/media/usb", "/mnt/share", "/work"}));
    ASSERT_EQ(volumes.size(), 4);
    EXPECT_EQ(volumes[0].DisplayName, "File system");
    EXPECT_FALSE(volumes[0].Network);
    // A volume label is used as the name when there is one; without it the last part of the mount
    // path serves, as with "work" below.
    EXPECT_EQ(volumes[1].DisplayName, "STICK");
    EXPECT_TRUE(volumes[2].Network);
    EXPECT_EQ(volumes[3].DisplayName, "work");

    // With its own line the root keeps what the table says, and comes first.
    volumes = VolumesFromMounts({{"/data", "xfs", ""}, {"/", "btrfs", ""}, {"/", "ext4", ""}});
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[0].RootPath, "/");
    // Of two lines for "/", the first one counts.
    EXPECT_EQ(volumes[0].FileSystemType, "btrfs");
    EXPECT_EQ(volumes[0].DisplayName, "File system");
    EXPECT_EQ(WithFileSystemRoot({}).size(), 1);

    // Whatever this machine mounts, the file system comes first.
    const QList<TVolume> here = MountedVolumes();
    // Checked as an assertion because front() on an empty list is undefined.
    ASSERT_FALSE(here.isEmpty());
    EXPECT_EQ(here.front().RootPath, "/");
    for (const char *t : {"proc", "sysfs", "tmpfs", "cgroup2", "devpts", "squashfs"})
        EXPECT_TRUE(IsPseudoFileSystem(t)) << t;
    // An overlay must not count as pseudo: in a container it is commonly the root file system
    // itself.
    for (const char *t : {"ext4", "btrfs", "xfs", "vfat", "nfs4", "cifs", "overlay"})
        EXPECT_FALSE(IsPseudoFileSystem(t)) << t;
    for (const char *t : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"})
        EXPECT_TRUE(IsNetworkFileSystem(t)) << t;
    EXPECT_FALSE(IsNetworkFileSystem("ext4"));
    // Paths below a system mount point are covered as well, not only the mount point itself.
    EXPECT_TRUE(IsSystemMountPoint("/proc/sys/fs/binfmt_misc"));
    EXPECT_TRUE(IsSystemMountPoint("/run/user/1000"));
    // Removable media are often mounted below /run/media, so this branch is an exception to the
    // rest of /run.
    EXPECT_FALSE(IsSystemMountPoint("/run/media/anna/USB"));
    EXPECT_FALSE(IsSystemMountPoint("/media/usb"));
    EXPECT_FALSE(IsSystemMountPoint("/home"));
}

TEST(FreeSpace, TextForAFolderAndEmptyForNone)
{
    QTemporaryDir tmp;
    const QString text = FreeSpaceText(tmp.path(), QChar('.'));
    EXPECT_TRUE(text.contains(" free of ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("iB") || text.endsWith(" B")) << text.toStdString();
    // A missing folder and an empty path both give the null string, so a caller can show the
    // result without checking first.
    EXPECT_EQ(FreeSpaceText(tmp.filePath("missing")), QString());
    EXPECT_EQ(FreeSpaceText(QString()), QString());
    qint64 available = 0;
    qint64 total = 0;
    ASSERT_TRUE(VolumeSpace(tmp.path(), available, total));
    EXPECT_GT(total, 0);
    EXPECT_GE(available, 0);
    EXPECT_LE(available, total);
    // Asking about a missing folder is reported as a failure through the result.
    EXPECT_FALSE(VolumeSpace(tmp.filePath("missing"), available, total));
}

TEST(RecentFolders, MostRecentFirstOneEntryPerFolder)
{
    TShellDirState s;
    s.AddHistory("/srv/web/site");
    s.AddHistory("/srv/other");
    s.AddHistory("/srv/web/site/"); // same folder: moves up with the new spelling
    // The trailing slash does not make a second entry. The old one goes, and the new spelling is
    // put in front.
    EXPECT_EQ(s.DirList(), (QStringList{"/srv/web/site/", "/srv/other"}));
    // Paths are compared with regard to case, so Web and web are two folders.
    s.AddHistory("/srv/Web/site"); // another folder on this file system
    EXPECT_EQ(s.DirList().size(), 3);
    // Empty and blank names are ignored without a message.
    s.AddHistory("");
    s.AddHistory("  ");
    EXPECT_EQ(s.DirList().size(), 3);
    // Removal ignores the trailing delimiter just as adding does.
    s.RemoveHistory("/srv/other/");
    EXPECT_EQ(s.DirList(), (QStringList{"/srv/Web/site", "/srv/web/site/"}));
}

TEST(RecentFolders, FifteenAtMostTheOldestGoes)
{
    TShellDirState s;
    for (int i = 0; i < 15; ++i)
        s.AddHistory(QStringLiteral("/d%1").arg(i));
    // The list must be exactly full here, or the next call would not show that something is pushed
    // out.
    ASSERT_EQ(s.DirList().size(), 15);
    s.AddHistory("/new");
    EXPECT_EQ(s.DirList().size(), 15);
    EXPECT_EQ(s.DirList().front(), "/new");
    // /d0 was added first and is the one to go, so /d1 becomes the oldest entry.
    EXPECT_EQ(s.DirList().back(), "/d1");
    EXPECT_FALSE(s.DirList().contains("/d0"));
}

TEST(RecentFolders, StoredInTheSettingsSection)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("tessel.ini");
    TShellDirState fresh;
    // A missing file gives false, which a first start has to expect.
    EXPECT_FALSE(fresh.LoadFromIni(ini, "RecentFolders")); // no file yet
    {
        TMemIniFile f(ini);
        // An entry from a longer list. Saving two folders must remove it, or it would reappear at
        // the next load.
        f.WriteString("RecentFolders", "History14", "/stale");
        f.WriteString("Other", "Keep", "1");
        ASSERT_TRUE(f.UpdateFile());
    }
    TShellDirState s;
    s.AddHistory("/b");
    s.AddHistory("/a");
    s.Top = 120;
    s.Left = 40;
    s.Height = 500;
    s.DirWidth = 280;
    s.FileWidth = 330;
    s.FileView = true;
    ASSERT_TRUE(s.SaveToIni(ini, "RecentFolders"));

    // Opened after saving, because a TMemIniFile holds the contents it read and would not see
    // later changes.
    TMemIniFile f(ini);
    // The absence of History14 shows that old entries are cleared. The last key is spelled
    // Fileview, unlike the field FileView.
    EXPECT_EQ(f.ReadSection("RecentFolders"),
              (QStringList{"History0", "History1", "Top", "Left", "Height", "DirWidth", "FileWidth", "Fileview"}));
    EXPECT_EQ(f.ReadString("RecentFolders", "History0", ""), "/a");
    EXPECT_EQ(f.ReadString("Other", "Keep", ""), "1");

    TShellDirState back;
    ASSERT_TRUE(back.LoadFromIni(ini, "RecentFolders"));
    EXPECT_EQ(back.DirList(), (QStringList{"/a", "/b"}));
    EXPECT_EQ(back.Top, 120);
    EXPECT_EQ(back.Left, 40);
    EXPECT_EQ(back.Height, 500);
    EXPECT_EQ(back.DirWidth, 280);
    EXPECT_EQ(back.FileWidth, 330);
    EXPECT_TRUE(back.FileView);
}

TEST(RecentFolders, UnwritableFileReportsAndKeepsTheOld)
{
    QTemporaryDir tmp;
    // The parent folder does not exist, so the file cannot be created.
    const QString ini = tmp.filePath("missing-folder/tessel.ini");
    TShellDirState s;
    s.AddHistory("/a");
    EXPECT_FALSE(s.SaveToIni(ini, "RecentFolders"));
    EXPECT_TRUE(s.LastError().contains("tessel.ini")) << s.LastError().toStdString();
}

TEST(ShellTarget, WhereTheTreeGoes)
{
    QTemporaryDir tmp;
    // The temporary path is normalised first, as the expected folders are compared as plain
    // strings.
    const QString here = QDir::cleanPath(tmp.path());
    const QString missing = tmp.filePath("missing");
    struct Case {
        QString folder, defaultDir;
        TShellRoot root;
        QString selected;
    } cases[] = {
        {"", "", TShellRoot::srDesktop, ""},
        {"", here, TShellRoot::srComputer, here},
        {here + "/", "", TShellRoot::srComputer, here},
        {missing, here, TShellRoot::srComputer, TShellDirState::DocumentsFolder()},
        {"", missing, TShellRoot::srComputer, TShellDirState::DocumentsFolder()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.folder + " | " + c.defaultDir).toStdString());
        const TShellTarget t = TShellDirState::ResolveTarget(c.folder, c.defaultDir);
        EXPECT_EQ(t.Root, c.root);
        EXPECT_EQ(t.Folder, c.selected);
    }
}

TEST(ShellTarget, OneFolderUp)
{
    // From the top of a folder tree to the whole computer, at its parent.
    TShellMove m = TShellDirState::UpFrom(TShellRoot::srDesktop, "/home/u/Desktop", "/home/u/Desktop");
    // The parent lies outside the tree that starts at the desktop folder, so it can only be
    // selected after the root has changed.
    EXPECT_TRUE(m.ChangeRoot);
    EXPECT_EQ(m.Root, TShellRoot::srComputer);
    EXPECT_EQ(m.Select, "/home/u");
    // Inside the documents tree: also to the computer, at the parent.
    m = TShellDirState::UpFrom(TShellRoot::srDocuments, "/home/u/Documents", "/home/u/Documents/web");
    EXPECT_TRUE(m.ChangeRoot);
    EXPECT_EQ(m.Root, TShellRoot::srComputer);
    EXPECT_EQ(m.Select, "/home/u/Documents");
    // Elsewhere: the parent, the root staying.
    m = TShellDirState::UpFrom(TShellRoot::srComputer, "", "/srv/web/site");
    EXPECT_FALSE(m.ChangeRoot);
    EXPECT_EQ(m.Select, "/srv/web");
    m = TShellDirState::UpFrom(TShellRoot::srComputer, "", "/");
    // There is nothing above "/", so nothing is selected and the root stays.
    EXPECT_EQ(m.Select, QString());
    m = TShellDirState::UpFrom(TShellRoot::srComputer, "", "");
    EXPECT_FALSE(m.ChangeRoot);
    EXPECT_EQ(m.Select, QString());
    // The desktop itself selected: up is the computer.
    m = TShellDirState::UpFrom(TShellRoot::srDesktop, "", "");
    // With no paths given, only the root changes.
    EXPECT_TRUE(m.ChangeRoot);
    EXPECT_EQ(m.Root, TShellRoot::srComputer);
}

TEST(ShellTarget, DefaultFolderAndResult)
{
    QTemporaryDir tmp;
    const QString here = QDir::cleanPath(tmp.path());
    TShellMove m = TShellDirState::GoDefault(TShellRoot::srDesktop, here);
    EXPECT_EQ(m.Root, TShellRoot::srComputer);
    // An empty root folder leaves the whole computer in the tree, with the default folder merely
    // selected in it.
    EXPECT_EQ(m.RootFolder, QString());
    EXPECT_EQ(m.Select, here);
    m = TShellDirState::GoDefault(TShellRoot::srComputer, "/");
    EXPECT_EQ(m.RootFolder, "/"); // a volume's top: the tree starts there
    m = TShellDirState::GoDefault(TShellRoot::srNetwork, here);
    // The network root is kept, unlike the desktop above, and the tree then starts at the folder
    // itself.
    EXPECT_EQ(m.Root, TShellRoot::srNetwork);
    EXPECT_EQ(m.RootFolder, here);

    // The result ends in exactly one delimiter, whether or not the input had one, so callers can
    // append a file name directly.
    EXPECT_EQ(TShellDirState::ResultFolder("/srv/web"), "/srv/web/");
    EXPECT_EQ(TShellDirState::ResultFolder("/srv/web/"), "/srv/web/");
    EXPECT_EQ(TShellDirState::ResultFolder("/"), "/");
}
