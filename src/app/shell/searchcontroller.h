#pragma once
// Search in the main window: the find-and-replace dialog shared by all
// documents with each document's search commands, the side tabs "Search in
// files" and "Local anchors", and the results pane above the documents.
#include "document/core/editsearch.h"

#include <QObject>
#include <QPointer>
#include <QString>

class THauptForm;
class TMDIForm;
class TFindReplDialog;

class TSearchController : public QObject {
    Q_OBJECT
public:
    explicit TSearchController(THauptForm *host);
    ~TSearchController() override;

    TFindReplDialog *FindDialog() const { return FDialog; }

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

    THauptForm *Host;
    TFindReplDialog *FDialog = nullptr;
    QPointer<TMDIForm> FTarget;  // the document the dialog's events go to
    bool FPrompted = false;      // a confirmation was asked in this call
    bool FSkipped = false;       // ... and answered "No"
};
