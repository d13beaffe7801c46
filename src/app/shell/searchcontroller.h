#pragma once
// Search in the main window: the find-and-replace dialog shared by all
// documents with each document's search commands, the side tabs "Search in
// files" and "Local anchors", and the results pane above the documents.
#include "document/core/editsearch.h"
#include "search/ui/searchfilespanel.h"

#include <QObject>
#include <QPointer>
#include <QString>

class THauptForm;
class TMDIForm;
class TFindReplDialog;
class TAnchorPanel;

class TSearchController : public QObject, public TSearchHost {
    Q_OBJECT
public:
    explicit TSearchController(THauptForm *host);
    ~TSearchController() override;

    TFindReplDialog *FindDialog() const { return FDialog; }
    TSearchFilesPanel *FilesPanel() const { return FFiles; }
    TSearchResultsPage *ResultsPage() const { return FResults; }
    TAnchorPanel *AnchorPanel() const { return FAnchors; }

    // TSearchHost
    QList<TOpenDocument> OpenDocuments(bool withText) const override;
    QString ActiveFileName() const override;
    bool HasProjects() const override;
    QString ProjectTextTypes() const override;
    QString HtmPath() const override;
    QString ProjectName() const override;
    QString ProjectFolder() const override;
    bool SaveAll() override;
    TSynEncoding AsciiEncoding() const override;
    bool OpenFileAt(const QString &fileName, const TTextBlockPos &pos) override;
    void FilesRewritten(const QStringList &files) override;
    QString AskFolder(const QString &title, const QString &start, const QString &root) override;

    // How a document command searches: with the dialog's options as they
    // are, or forward / backward from the selection (F3, Shift+F3).
    enum TFindMode { fmDialog, fmNext, fmPrevious };
    void FindNextText(TMDIForm *doc, TFindMode mode);
    void ReplaceNextText(TMDIForm *doc, TFindMode mode);
    // ActionFind / ActionReplace of a document.
    void OpenDialog(TMDIForm *doc, bool replace);

private:
    void AddDocumentCommands(TMDIForm *doc);
    void DocumentActivated(TMDIForm *doc);
    void UpdateFindCommands(TMDIForm *doc);
    TSynReplaceAction TextBufferReplaceText(TMDIForm *doc, const QString &search, const QString &replace,
                                            int line, int column);
    void NotFound();
    void SaveSettings();
    void CreateTabs();
    void SideTabChanged();
    void ShowResultsPane(bool on);
    void ScopeMayHaveChanged();

    THauptForm *Host;
    TFindReplDialog *FDialog = nullptr;
    TSearchFilesPanel *FFiles = nullptr;
    TSearchResultsPage *FResults = nullptr;
    TAnchorPanel *FAnchors = nullptr;
    bool FResultsShown = false;
    QPointer<TMDIForm> FTarget;  // the document the dialog's events go to
    bool FPrompted = false;      // a confirmation was asked in this call
    bool FSkipped = false;       // ... and answered "No"
};
