/*
 * Keeps the folder dialog's recent folders and layout between sessions and works out where its
 * tree should go, leaving the widgets to the caller. Folders enter FDirList through SetDirList or
 * AddHistory, which refuse blanks, let no two entries be equal under sameFolder and hold the list
 * to kMaxHistory. Loading and saving pass that list through a temporary THistoryList. The target
 * and move functions are static: they return a value for the caller to apply and do not touch the
 * history.
 */
#include "app/core/shelldir.h"

#include "app/core/folderops.h"
#include "app/core/historylist.h"
#include "app/core/unicodeinifile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>

using namespace folderops;

namespace {

// Folder names compare exactly (this file system tells case apart); only a
// trailing delimiter makes no difference.
bool sameFolder(const QString &a, const QString &b)
{
    return WithoutTrailingDelimiter(a.trimmed()) == WithoutTrailingDelimiter(b.trimmed());
}

} // namespace

void TShellDirState::SetDirList(const QStringList &list)
{
    FDirList.clear();
    for (const QString &s : list) {
        if (s.trimmed().isEmpty())
            continue;
        // The first spelling wins and the order stays: "/a/", "/b", "/a" becomes "/a/", "/b".
        if (std::any_of(FDirList.cbegin(), FDirList.cend(), [&](const QString &d) { return sameFolder(d, s); }))
            continue;
        FDirList.append(s);
        // Checked after appending, so blanks and repeats use up no place.
        if (FDirList.size() == kMaxHistory)
            break;
    }
}

void TShellDirState::AddHistory(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // Removing first turns a repeat into a move: adding "/b/" to "/a", "/b" gives "/b/", "/a".
    RemoveHistory(text);
    FDirList.prepend(text);
    while (FDirList.size() > kMaxHistory)
        FDirList.removeLast();
}

void TShellDirState::RemoveHistory(const QString &folder)
{
    FDirList.removeIf([&](const QString &d) { return sameFolder(d, folder); });
}

bool TShellDirState::LoadFromIni(const QString &iniName, const QString &section)
{
    if (iniName.isEmpty() || section.isEmpty() || !QFileInfo::exists(iniName))
        return false;
    TMemIniFile ini(iniName);
    THistoryList stored(kMaxHistory);
    stored.LoadFromIni(ini, section);
    // Goes through SetDirList because the file may hold entries that sameFolder treats as one.
    SetDirList(stored.Items());
    // A missing Top or Fileview resets the field to 0 or false; the other layout keys fall back to
    // the field's current value.
    Top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
    Left = ini.ReadInteger(section, QStringLiteral("Left"), Left);
    Height = ini.ReadInteger(section, QStringLiteral("Height"), Height);
    DirWidth = ini.ReadInteger(section, QStringLiteral("DirWidth"), DirWidth);
    FileWidth = ini.ReadInteger(section, QStringLiteral("FileWidth"), FileWidth);
    FileView = ini.ReadBool(section, QStringLiteral("Fileview"), false);
    return true;
}

bool TShellDirState::SaveToIni(const QString &iniName, const QString &section)
{
    FLastError.clear();
    if (iniName.isEmpty() || section.isEmpty())
        return true;
    TMemIniFile ini(iniName);
    // The list is kept here (folder names compare exactly); THistoryList
    // only lends its stored form.
    THistoryList stored(kMaxHistory);
    stored.SetItems(FDirList);
    // The list goes in first because this call erases the section; layout values written before it
    // would be lost.
    stored.SaveToIni(ini, section, true);
    ini.WriteInteger(section, QStringLiteral("Top"), Top);
    ini.WriteInteger(section, QStringLiteral("Left"), Left);
    ini.WriteInteger(section, QStringLiteral("Height"), Height);
    ini.WriteInteger(section, QStringLiteral("DirWidth"), DirWidth);
    ini.WriteInteger(section, QStringLiteral("FileWidth"), FileWidth);
    ini.WriteBool(section, QStringLiteral("Fileview"), FileView);
    if (ini.UpdateFile())
        return true;
    FLastError = ini.LastError();
    return false;
}

QString TShellDirState::DesktopFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return IsExistingFolder(d) ? CleanFolder(d) : CleanFolder(QDir::homePath());
}

QString TShellDirState::DocumentsFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (IsExistingFolder(d))
        return CleanFolder(d);
    if (IsExistingFolder(QDir::homePath()))
        return CleanFolder(QDir::homePath());
    return CleanFolder(QDir::currentPath());
}

TShellTarget TShellDirState::ResolveTarget(const QString &folder, const QString &defaultDir)
{
    TShellTarget t;
    QString f = folder.trimmed();
    if (f.isEmpty())
        f = defaultDir.trimmed();
    if (f.isEmpty()) {
        t.Root = TShellRoot::srDesktop;
        return t;
    }
    if (!IsExistingFolder(f)) {
        t.Root = TShellRoot::srComputer;
        // The documents folder is selected within the computer tree; the srDocuments root is not
        // used here.
        t.Folder = DocumentsFolder();
        return t;
    }
    t.Folder = CleanFolder(f);
    t.Root = IsOnNetworkVolume(t.Folder) ? TShellRoot::srNetwork : TShellRoot::srComputer;
    return t;
}

TShellMove TShellDirState::UpFrom(TShellRoot root, const QString &rootFolder, const QString &selected)
{
    TShellMove m;
    m.Root = root;
    m.RootFolder = rootFolder;
    const QString sel = selected.isEmpty() ? QString() : CleanFolder(selected);
    // Without a root folder only an empty selection is the top. With one, the root folder itself
    // counts too: root folder and selection "/home/u/docs" lead to the unrooted computer tree with
    // "/home/u" selected.
    const bool atTop = rootFolder.isEmpty() ? sel.isEmpty() : (sel.isEmpty() || sel == CleanFolder(rootFolder));
    if (atTop) {
        // Up from the top of the tree leaves it for the whole computer.
        m.Root = TShellRoot::srComputer;
        m.RootFolder.clear();
        // False only for a computer tree without a root folder, where nothing lies above.
        m.ChangeRoot = root != TShellRoot::srComputer || !rootFolder.isEmpty();
        m.Select = rootFolder.isEmpty() ? QString() : ParentFolder(rootFolder);
        return m;
    }
    // Any step up below the top also leaves the documents tree: from "/home/u/docs/a" the computer
    // tree opens with "/home/u/docs" selected.
    if (root == TShellRoot::srDocuments) {
        m.Root = TShellRoot::srComputer;
        m.RootFolder.clear();
        m.ChangeRoot = true;
        m.Select = ParentFolder(sel);
        return m;
    }
    const QString parent = ParentFolder(sel);
    if (parent.isEmpty())
        return m; // the top of the file system: nothing above
    // A parent outside the root folder is refused; Select stays empty, so the selection is kept.
    if (!rootFolder.isEmpty() && !IsInside(parent, rootFolder))
        return m;
    m.Select = parent;
    return m;
}

TShellMove TShellDirState::GoDefault(TShellRoot root, const QString &defaultDir)
{
    TShellMove m;
    const QString dir = CleanFolder(defaultDir);
    // "/" is a volume's top even where the mount table does not list it.
    const QStorageInfo volume(dir);
    // The volume is the one containing dir, so the paths match only if dir is its mount point.
    // With a volume mounted at "/mnt/data", that folder becomes root and selection, while
    // "/mnt/data/web" is just selected in the computer tree.
    const bool volumeRoot =
        dir == QLatin1String("/") || (volume.isValid() && CleanFolder(volume.rootPath()) == dir);
    m.ChangeRoot = true;
    if (root == TShellRoot::srNetwork || volumeRoot) {
        m.Root = root == TShellRoot::srNetwork ? TShellRoot::srNetwork : TShellRoot::srComputer;
        m.RootFolder = dir;
        m.Select = dir;
        return m;
    }
    m.Root = TShellRoot::srComputer;
    m.Select = dir;
    return m;
}

QString TShellDirState::ResultFolder(const QString &boxText)
{
    const QString t = boxText.trimmed();
    // Blank text stays empty, so the caller can tell "no folder" from "/".
    if (t.isEmpty())
        return t;
    return WithTrailingDelimiter(CleanFolder(t));
}
