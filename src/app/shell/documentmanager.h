#pragma once
// The set of open documents: ids in used order, one tab per document, the
// open/save/close questions, the status bar and the autosave copies. The
// main window hosts it; document windows call back through TDocumentOwner.
#include "document/ui/mdiform.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class THauptForm;

struct TTabInfo {
    QString Filename;
    TFileTypes FileType = ftText;
};

struct TDocProps {
    int Char = 1, Line = 1;
    int LangId = 0;
    int DateFormat = 0;
};

class TDocumentManager : public QObject, public TDocumentOwner {
    Q_OBJECT
public:
    explicit TDocumentManager(THauptForm *host);
    ~TDocumentManager() override;

    // The save-as question; tests and the headless companion replace it.
    // Gets the window, the dialog title, the start file and the filter;
    // returns the chosen name, empty when cancelled.
    using TSaveNameAsk = std::function<QString(TMDIForm *, const QString &title, const QString &start,
                                               const QString &filter)>;
    static void SetSaveNameAsk(TSaveNameAsk ask);
    using TOpenNameAsk = std::function<QString(const QString &title, const QString &start, const QString &filter)>;
    static void SetOpenNameAsk(TOpenNameAsk ask);

    TMDIForm *NewWindow(TFileTypes type);
    TMDIForm *NewDocument(TFileTypes type, bool inCurrentFolder);
    // A new document for a restored text: named as new documents are, in
    // folder (empty: the current folder), without asking anything.
    TMDIForm *NewPlainDocument(TFileTypes type, const QString &folder);
    bool OpenDocumentFile(const QString &name);
    bool LoadDocument(const QString &name, const TDocProps &props);
    int FindDocument(const QString &name) const;
    void ActivateDocument(int index);
    void CloseActive();
    void CloseAll();
    // False when the user chose Cancel, or when answering "Yes" a document
    // could not be saved (write failed, name question cancelled): then
    // nothing was closed.
    bool CloseAllDocuments(bool withCancel);
    // False when a document is still modified afterwards.
    bool SaveAll();
    void AutoSave();
    void OpenDialog();
    // "Select &Document": the documents in a popup list, sorted by name.
    void SelectDocumentList(const QPoint &at);
    QStringList DocumentListNames() const; // the lines of that list, sorted
    // "Save as &template": the active document as "~template.html" in a
    // folder the user picks; true when the template was written.
    bool SaveAsTemplate();
    void ResetNewNr() { NewNr = 0; }
    // The active document's decimal-comma mode, or the "DecimalComma"
    // setting when no document is open.
    bool GetCurrentDecMode() const;
    // The highlighter of each file type, its classes read from the type's
    // highlighter file; new documents copy it. nullptr for text.
    void LoadHighlighters();
    THighlighter *TypeHighlighter(TFileTypes type) const;
    // "<settings name>-<type section>.hlt" beside the settings file.
    QString HighlighterFileName(TFileTypes type) const;
    // The type's settings and highlighter given again to its open documents.
    void ApplyTypeSettingsToAll(TFileTypes type);
    // The program became active again / lost the focus to another program.
    void ApplicationActivate();
    void ApplicationDeactivate();

    // The key-stroke table every document's editor gets (the keyboard
    // layout): set, it reaches every open document and later ones.
    const TEditorKeyStrokes &KeyStrokes() const { return FKeyStrokes; }
    void SetKeyStrokes(const TEditorKeyStrokes &keys);
    // A document window with every command a new one gets, registered
    // nowhere (no id, no tab): the keyboard layout reads its commands.
    std::unique_ptr<TMDIForm> CreateCommandWindow();

    int Count() const { return FWindows.size(); }
    TMDIForm *Window(int index) const; // by tab index
    TMDIForm *ActiveDocument() const;
    TMDIForm *WindowOfId(int id) const;
    QList<TMDIForm *> Windows() const { return FWindows; }
    int NewNr = 0;

    // TDocumentOwner
    int GetId() override;
    void ShowStatus(bool updateTabs) override;
    void CloseMDI(int index, int docId, const QString &fileName, TTextStatus status) override;
    bool SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm) override;
    void PreviousMDI(int id) override;
    void NextMDI(int id) override;
    QString HtmPath() const override;
    QString ProgVers() const override;
    void ShowFolder(const QString &folder) override;
    bool DynTB() const override;
    void SetDynTB(bool on) override;
    QString LanguageTag(int langId) const override;
    QList<QPair<QString, int>> DictLangList() const override;

signals:
    void ActiveDocumentChanged(TMDIForm *doc);
    // A document window was made; other parts add their commands to it.
    void WindowCreated(TMDIForm *doc);
    // A document window went; what it left behind can go too.
    void DocumentClosed(int docId);
    // The autosave is about to write the safety copies of changed documents.
    void WritingSafetyCopies();
    // A document was written to its file (any save command, also on close).
    void DocumentSaved(TMDIForm *doc);

protected:
    // The mouse's back and forward buttons switch documents in used order.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InsertTab(TMDIForm *w, const QString &caption, const TTabInfo &info);
    void RenumberWindows();
    void TabChanged(int index);
    void BringToFront(TMDIForm *w);
    // The folder tree moves to the document's file (or folder).
    void FollowInBrowser(TMDIForm *w);
    QString LanguageName(int langId) const;
    void UpdateCommandStates();
    QString InfoText(const TMDIForm *w) const;
    void ApplyTypeSettings(TMDIForm *w);
    void AddMarkupCommands(TMDIForm *w);
    // The plain text of a page as a new text document beside it.
    void OpenTagFreeText(TMDIForm *source, const QString &text);
    QString TypeFilter(TFileTypes type) const;
    QString AllFilter() const;

    THauptForm *Host;
    QList<TMDIForm *> FWindows;
    TEditorKeyStrokes FKeyStrokes;
    QPointer<TMDIForm> FActive;
    bool FClosingAll = false;
    std::array<std::unique_ptr<THighlighter>, ftText> FHighlighters;
};
