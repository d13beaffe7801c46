#pragma once
// The one folder dialog of the program: a folder tree with selectable roots,
// an optional file pane, the directory box with the recent folders, and
// commands to create and delete folders. Decisions live in TShellDirState
// and folderops; this class only wires widgets to them.
#include <QDialog>
#include <QString>
#include <functional>

#include "app/core/folderops.h"
#include "app/core/shelldir.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

enum class TDeleteChoice { dcCancel, dcDefinitely, dcRecycleBin };

class TShellDirDialog : public QDialog {
    Q_OBJECT
public:
    explicit TShellDirDialog(QWidget *parent = nullptr);
    ~TShellDirDialog() override;

    void LoadFromIni(const QString &IniName, const QString &Section);
    // Dir is the start folder and, on OK, the chosen one with a trailing "/".
    bool Execute(const QString &ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                 const QString &HomeDir, QString &Dir);

    QString FDefaultDir;
    QString FIniName;
    QString FIniSection;
    TShellDirState &State() { return FState; }

    // The two questions the commands ask; tests answer them without windows.
    std::function<bool(const QString &title, QString &name)> AskFolderName;
    std::function<TDeleteChoice(const QString &path)> AskDelete;
    // The volumes "Computer" and "Network" list (the machine's mount table
    // unless a test hands in its own). The file-system root is offered
    // whether or not the list names it.
    std::function<QList<folderops::TVolume>()> ListVolumes;

    // Commands, also reachable from buttons, keys and the tree's menu.
    void GoToFolder(const QString &folder);
    void SetRoot(TShellRoot root, const QString &rootFolder = QString());
    bool SelectFolderInTree(const QString &folder);
    void GoUp();
    void GoDefault();
    void CreateNewFolder();
    void DeleteFolder();
    void RefreshTree();
    void SetFileView(bool show);

    // What the widgets show (for the tests and the caller).
    QString SelectedFolder() const; // empty for a virtual item
    QString DirectoryText() const;
    void SetDirectoryText(const QString &text); // as if typed
    TShellRoot Root() const { return FRoot; }
    bool OkEnabled() const;
    QString VolumeHint() const;
    QStringList FileNames() const;
    bool FilePaneVisible() const;

    QTreeWidget *ShellTreeView = nullptr;
    QTreeWidget *ShellListView = nullptr;
    QComboBox *cbxSelectedDir = nullptr;
    QCheckBox *cbxFiles = nullptr;
    QToolButton *spbDesktop = nullptr;
    QToolButton *spbMyFiles = nullptr;
    QToolButton *spbComputer = nullptr;
    QToolButton *spbNetwork = nullptr;
    QToolButton *spbHome = nullptr;
    QToolButton *spbUp = nullptr;
    QToolButton *spbNew = nullptr;
    QLabel *laVolHint = nullptr;
    QPushButton *btbOK = nullptr;
    QPushButton *btbCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    QTreeWidgetItem *AddFolderItem(QTreeWidgetItem *parent, const QString &path, const QString &label);
    void Populate(QTreeWidgetItem *item);
    QTreeWidgetItem *FindChildFor(QTreeWidgetItem *item, const QString &folder) const;
    void TreeSelectionChanged();
    void DirectoryEdited(const QString &text);
    void UpdateOk();
    void UpdateVolumeHint();
    void FillFileList();
    void SetFileColumnWidths();
    void UpdateRootButtons();
    void ShowHistory();
    void SaveState();
    void RefreshAt(QTreeWidgetItem *item);

    TShellDirState FState;
    TShellRoot FRoot = TShellRoot::srComputer;
    QString FRootFolder;
    bool FHidden = false;
    bool FFileViewAllowed = false;
    bool FTyping = false;
    bool FPlaced = false;
    QSplitter *FSplitter = nullptr;
    QWidget *FFilePane = nullptr;
    QMenu *FTreeMenu = nullptr;
};

// Where the dialog keeps its state; called once at start-up.
void InitFolderDialog(const QString &IniName, const QString &Section);
// The folder dialog every command uses. Creates it on first use.
bool SelectFolder(const QString &ATitle, bool Hidden, bool FileView, const QString &HomeDir, QString &Dir);
// The shared dialog (created on first use).
TShellDirDialog *FolderDialog();
