#pragma once
// THauptForm: the main window. It owns the program-wide state (paths,
// settings, projects, documents) and composes the per-subsystem controllers;
// the work itself lives in those controllers and in the UI-free cores.
#include "app/core/idlist.h"
#include "app/core/paths.h"
#include "app/shell/mainactions.h"

#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QComboBox;
class QTreeView;
class QFileSystemModel;
class QActionGroup;
class TStartScreen;
class TStatusPanel;

struct TCommandLine;

class TDocumentManager;
class TProjectController;

class THauptForm : public QMainWindow {
    Q_OBJECT
    friend class TDocumentManager;

public:
    // Creation: reads the command line and the settings file (FormCreate).
    explicit THauptForm(const QStringList &arguments, QWidget *parent = nullptr);
    ~THauptForm() override;

    // Start-up after every window exists; false: end without showing.
    bool Init();
    // Shows the window at its remembered bounds (once, after Init).
    void ShowRestored();
    // A later start of the program handed these files over: they open (the
    // missing ones are skipped, as on the command line) and the window comes
    // forward. Before the window is shown they wait for it.
    void OpenFromOtherStart(const QStringList &files);

    TProgramPaths Paths;
    QString ProgVersName, ProgVers, ProgVersDate;
    QStringList ComLineFiles; // a list: file names may hold ","
    int ProjectIndex = -1;
    bool LoadingProj = false;
    int DictLangId = 0;
    TIdList IdList;

    TActionRegistry Actions;
    TDocumentManager *Documents() const { return m_docs; }
    TProjectController *Projects() const { return m_projects; }
    class TSearchController *Search() const { return m_search; }
    class TMacroController *Macros() const { return m_macros; }
    class TKeyboardController *Keyboard() const { return m_keys; }
    class TSpellController *Spell() const { return m_spell; }
    class TRecoveryController *Recovery() const { return m_recovery; }

    // The folder question of start-up and "&Root directory ..". Tests and
    // the folder dialog replace it; returns an empty text when cancelled.
    using TFolderAsk = std::function<QString(const QString &title, const QString &start)>;
    static void SetFolderAsk(TFolderAsk ask);
    // Asks that question; root is the folder the dialog's home button goes
    // to (start when empty). Empty when cancelled.
    static QString AskFolder(const QString &title, const QString &start, const QString &root = QString(),
                             bool fileView = false);

    // Starts our own binary again after this process has ended; replaceable
    // for tests. Returns false with the system's error text when it cannot.
    using TRestarter = std::function<bool(QString *error)>;
    static void SetRestarter(TRestarter restarter);

    // The spelling languages (name, language id) of the loaded
    // dictionaries; "&Dictionary language" offers them after "&None".
    QList<QPair<QString, int>> DictLangList;
    void RebuildDictionaryMenu();

    // The questions behind "HTML &Reference": kind 1 and 2 ask for a file
    // (title, start file, filter), kind 3 for an address (title, preset,
    // empty filter). Empty when cancelled. Tests replace them.
    using TReferenceAsk = std::function<QString(int kind, const QString &title, const QString &start,
                                                const QString &filter)>;
    static void SetReferenceAsk(TReferenceAsk ask);

    QMenu *WindowMenu() const { return m_menuWindow; }
    QTabBar *TabStrip() const;
    QStackedWidget *DocumentArea() const { return m_docArea; }
    void MergeDocumentMenus(const QList<QMenu *> &menus);
    QList<QMenu *> MenuBarMenus() const;

    bool SelectRootFolder();
    // Moves the folder tree and the file list to a folder (empty: the
    // computer itself, above the root).
    void ShowFolder(const QString &folder);
    // The folder the tree shows, with a trailing "/" (empty: the computer).
    QString BrowserFolder() const;
    // Moves the tree to the file's folder (unless it shows it already) and
    // selects the file in the list.
    void ShowFileInBrowser(const QString &fileName);
    // The file browser's commands, as its buttons and menus run them.
    void BrowserGoUp();
    void BrowserGotoProject();
    void BrowserNewSubdirectory();
    void BrowserDeleteFile();
    void BrowserUpdateView();
    void BrowserOpenFile(); // "Open file" button, "&Edit" and double click
    // The entry selected in the file list (full path), empty when none.
    QString BrowserSelection() const;
    // The current project's name ("Project: " + it titles the browser's
    // questions); empty without a project.
    QString ProjectName() const;
    void ApplyFileTypes();
    class TProgramSettings &Settings();
    void SetAutoSaveMinutes(int minutes);
    void UpdateRecentMenu();
    QRect NormalBounds() const { return m_normalBounds; }
    bool GetCurrentDecMode() const;
    // Offsets of the document area from the window's position: added to it
    // and to a point in a document's editor they give that point's
    // approximate place on the screen.
    int GetClientTop() const;
    int GetClientLeft() const;
    class TStartScreen *StartScreen() const { return m_startScreen; }

signals:
    void AutoSaveTick();
    void RecentFileChosen(const QString &fileName);
    void WriteProjectFiles(); // while the settings are written: changed project files
    void Closing();           // shutdown, before the settings are written
    // Shutdown, the settings written: owners of further sections of the same
    // file add theirs now. A failed main write has been reported once and
    // nobody tries again.
    void SettingsSaved();

public:
    void LanguageItemClick(const QString &code);
    bool SettingsWritten() const { return m_settingsWritten; }
    // The screen's title of the window carries a " *" while the active
    // document has unsaved changes, as other editors show it; the caption
    // (windowTitle(), used by dialogs and messages) stays as it is.
    void ShowModifiedMark(bool modified);
    bool ModifiedMarkShown() const { return m_titleMark; }

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void ApplyTitleMark();
    bool m_titleMark = false;
    void CreateLayout();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void ConnectActions();
    void ReadCommandLine(const QStringList &arguments);
    void OpenHandedOver();
    void ReadSettings();
    bool WriteSettings();
    void RecordNormalBounds();
    void PlaceFrame(QPoint framePos, int triesLeft);
    void ShowStatus(bool updateTabs = false);
    void ShowAbout();
    void AskAutoSave();
    void ToggleMacroPane();
    void SideSplitterMoved();
    void CreateFileBrowserButtons(QWidget *page, class QBoxLayout *layout);
    void ConnectFileBrowser();
    void CompleteMenus();
    void DisableUnbuiltCommands();
    // "&Dictionary language", "HTML &Reference", "Pre&view" and "File
    // &transfer log" of "P&references": checked by the settings, storing
    // the choice (hauptform_prefs.cpp).
    void ConnectPreferenceMenus();
    void ShowPreferenceChecks();
    void ChooseReference(QAction *item);
    void FillWindowMenu();
    void UpdatePathLabel();

    // layout
    QWidget *PanelSpace = nullptr;
    QWidget *pnlButtons = nullptr;
    QToolBar *tbFiles = nullptr;
    QToolBar *tbTools = nullptr;
    QWidget *pnlMTool = nullptr;
    QToolButton *btnMacros = nullptr;
    QWidget *m_docToolSlot = nullptr;
    QSplitter *Splitter2 = nullptr; // side panel | document side
    QTabWidget *pcLeft = nullptr;
    QComboBox *cbProjects = nullptr;
    QToolButton *btnEditProject = nullptr;
    QTreeView *m_folderTree = nullptr;
    QTreeView *m_fileList = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    class TFileListFilter *m_fileProxy = nullptr;
    QLabel *m_pathLabel = nullptr;
    std::unique_ptr<class TFileBrowser> m_browser;
    QMenu *m_folderMenu = nullptr, *m_fileMenu = nullptr;
    QSplitter *m_navSplit = nullptr;
    QSplitter *m_editSplit = nullptr; // fold-out pane over the document area
    QStackedWidget *pcTop = nullptr;
    QStackedWidget *m_docArea = nullptr;
    class TTabStrip *TCFiles = nullptr;
    QList<QLabel *> m_panels;
    TStatusPanel *m_infoPanel = nullptr;
    TStartScreen *m_startScreen = nullptr;

    // menus
    QMenu *m_menuFile = nullptr, *m_menuProject = nullptr, *m_menuPrefs = nullptr;
    QMenu *m_menuWindow = nullptr, *m_menuInfo = nullptr;
    QMenu *m_menuNew = nullptr, *m_menuLanguage = nullptr, *m_menuDict = nullptr;
    QMenu *m_menuOpenRecent = nullptr;
    QList<QMenu *> m_docMenus;
    QAction *m_itmRootDir = nullptr, *m_itmAutoSave = nullptr, *m_itmView = nullptr;
    QAction *m_itmRecover = nullptr; // "Recover unsaved work …"
    QAction *m_itmLogActive = nullptr, *m_itmLogOff = nullptr;
    QAction *m_itmAbout = nullptr;
    QActionGroup *m_langGroup = nullptr;
    QActionGroup *m_dictGroup = nullptr, *m_refGroup = nullptr, *m_browserGroup = nullptr;

    struct Private;
    std::unique_ptr<Private> d;
    bool m_settingsWritten = false;
    bool m_initDone = false;
    QRect m_normalBounds;
    TDocumentManager *m_docs = nullptr;
    TProjectController *m_projects = nullptr;
    class TSearchController *m_search = nullptr;
    class TMacroController *m_macros = nullptr;
    class TKeyboardController *m_keys = nullptr;
    class TSpellController *m_spell = nullptr;
    class TRecoveryController *m_recovery = nullptr;
    int m_macHeight = 200;
};
