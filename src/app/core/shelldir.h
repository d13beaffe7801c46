#pragma once
// State and decisions of the shared folder dialog, apart from its widgets:
// the recent folders, the remembered window layout, where the tree is rooted
// for a folder, the steps of "One folder up" and "Go to default folder".
#include <QString>
#include <QStringList>

// The roots the tree offers. On this platform "Computer" is the file system
// with the mounted volumes, "Network" the volumes of network file systems.
enum class TShellRoot { srDesktop, srDocuments, srComputer, srNetwork };

// Where the tree goes for a start folder or a typed one.
struct TShellTarget {
    TShellRoot Root = TShellRoot::srComputer;
    QString Folder; // empty: nothing selected
};

// What "One folder up" and "Go to default folder" lead to.
struct TShellMove {
    TShellRoot Root = TShellRoot::srComputer;
    QString RootFolder; // for a tree rooted at a folder (documents, re-rooted); empty: a place above folders
    QString Select;     // folder to select; empty keeps the selection
    bool ChangeRoot = false;
};

class TShellDirState {
public:
    static constexpr int kMaxHistory = 15;

    // Remembered layout; -1 means "keep the dialog's current value".
    int Top = 0;
    int Left = -1;
    int Height = -1;
    int DirWidth = -1;
    int FileWidth = -1;
    bool FileView = false;

    const QStringList &DirList() const { return FDirList; }
    void SetDirList(const QStringList &list);
    // Empty text is ignored; an equal folder (same path, a trailing "/"
    // aside) moves to the top with the new spelling; the oldest entry goes
    // when the list is full.
    void AddHistory(const QString &text);
    void RemoveHistory(const QString &folder);

    // Reads "History"0..14, "Top", "Left", "Height", "DirWidth",
    // "FileWidth", "Fileview" when the file exists and the section is named.
    bool LoadFromIni(const QString &iniName, const QString &section);
    // Erases the section and writes it again; false (with the message in
    // LastError) when the file could not be written.
    bool SaveToIni(const QString &iniName, const QString &section);
    QString LastError() const { return FLastError; }

    // The folders behind the desktop and documents roots (home when the
    // system names none).
    static QString DesktopFolder();
    static QString DocumentsFolder();

    // Where to go for folder T: empty T falls back to defaultDir; still empty
    // roots the tree at the desktop with nothing selected; a missing folder
    // becomes the documents folder; a folder on a network volume roots the
    // tree at the network, any other at the computer.
    static TShellTarget ResolveTarget(const QString &folder, const QString &defaultDir);

    // "One folder up" from the selected folder of a tree with the given root.
    static TShellMove UpFrom(TShellRoot root, const QString &rootFolder, const QString &selected);
    // "Go to default folder" (the caller has checked that it exists).
    static TShellMove GoDefault(TShellRoot root, const QString &defaultDir);

    // The text OK hands back: the box's folder with one trailing delimiter.
    static QString ResultFolder(const QString &boxText);

private:
    QStringList FDirList;
    QString FLastError;
};
