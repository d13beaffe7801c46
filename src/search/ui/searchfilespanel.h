#pragma once
// The side tab "Search in files" and its results page above the documents.
// The search itself runs in the search engine on a worker thread; this tab
// collects the settings, hands the open documents over as texts, shows
// progress, asks before replacements and fills the results tree.
#include "document/core/doctypes.h"
#include "search/core/filesearch.h"

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidgetItem;
class THistoryCombo;
class TResultTree;
class TFileReplaceDialog;

// What the tab needs of the main window.
class TSearchHost {
public:
    virtual ~TSearchHost() = default;
    struct TOpenDocument {
        QString FileName;
        TTextStatus Status = tsNew;
        bool Modified = false;
        QString Text; // the editor's text, when asked for
    };
    // In window order; the texts only with withText (they may be large).
    virtual QList<TOpenDocument> OpenDocuments(bool withText = false) const = 0;
    // The active document's file name; empty when none is active.
    virtual QString ActiveFileName() const = 0;
    virtual bool HasProjects() const = 0;
    virtual QString ProjectTextTypes() const = 0; // empty without an active project
    virtual QString HtmPath() const = 0;          // with a trailing "/"
    // The active project's name and folder (with a trailing "/"); empty
    // without an active project.
    virtual QString ProjectName() const = 0;
    virtual QString ProjectFolder() const = 0;
    // False when a document could not be saved or the user declined.
    virtual bool SaveAll() = 0;
    // What a file of ASCII bytes only without a charset header is written
    // in when a replacement needs more: the active project's encoding,
    // UTF-8 without a project.
    virtual TSynEncoding AsciiEncoding() const = 0;
    // Opens the file (or activates its window) and selects the range.
    virtual bool OpenFileAt(const QString &fileName, const TTextBlockPos &pos) = 0;
    // Files were rewritten: their unmodified documents reload, the active
    // one checks its file.
    virtual void FilesRewritten(const QStringList &files) = 0;
    // The folder question; empty when cancelled.
    virtual QString AskFolder(const QString &title, const QString &start, const QString &root) = 0;
};

class TSearchResultsPage : public QWidget {
    Q_OBJECT
public:
    explicit TSearchResultsPage(QWidget *parent = nullptr);
    TResultTree *tvSearchresults = nullptr;
    QToolButton *btnOpenTree = nullptr, *btnCloseTree = nullptr, *btnOpen = nullptr;
};

class TSearchFilesPanel : public QWidget {
    Q_OBJECT
public:
    TSearchFilesPanel(TSearchHost *host, TSearchResultsPage *results, QWidget *parent = nullptr);
    ~TSearchFilesPanel() override;

    // The four history boxes and the replace switch from the settings file.
    void LoadFromIni(const QString &iniName);
    bool SaveToIni() const;

    // The tab was shown: the folder box gets the project's folder, the
    // scope is brought up to date, the text boxes show their last entries.
    void TabShown();
    void UpdateSearchScope();
    void btnStartSearchClick();
    void btnOpenClick();
    void Cancel();
    bool IsRunning() const;
    // Blocks until the run is over (tests).
    void WaitForRun();

    THistoryCombo *hcSearch = nullptr, *hcReplace = nullptr, *hcSearchDir = nullptr, *hcSearchTypes = nullptr;
    QCheckBox *cbReplace = nullptr, *cbCase = nullptr, *cbWord = nullptr, *cbConfirm = nullptr;
    QRadioButton *rbSearchOpen = nullptr, *rbSearchProject = nullptr, *rbSearchFolder = nullptr;
    QToolButton *btnSearchDir = nullptr;
    QCheckBox *cbSearchSubDir = nullptr;
    QPushButton *btnStartSearch = nullptr, *btnCancelSearch = nullptr;
    QProgressBar *pbSearch = nullptr;
    QLabel *lblSearchStatus = nullptr;
    TSearchResultsPage *Results = nullptr;

signals:
    void RunFinished();

private:
    void ScopeClicked();
    void ReplaceClicked();
    void ChooseFolder();
    QString ActiveExtension() const;
    void RunDone();

    TSearchHost *Host;
    std::unique_ptr<TFileSearchJob> FJob;
    TFileReplaceDialog *FReplaceDialog = nullptr;
    QPoint FDialogPos;
    QString FLastFile;          // the file of the last tree node added
    QTreeWidgetItem *FLastNode = nullptr;
    QStringList FMessages;
    bool FReplaceRun = false;
    bool FRunActive = false; // from the start of a run until its results are shown
    QString FIniName;
};
