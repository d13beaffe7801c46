#pragma once
// Spelling in the main window: the program's one checker (SynEditSpellCheck),
// the dictionaries found at start, each HTML and text document's underlining,
// its context-menu corrections and "add to dictionary", the find-next-
// misspelling command, and the dictionary of the active document's language.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

class THauptForm;
class TMDIForm;
class TStartScreen;
class TSynEditSpellCheck;
class TDrawAutoSpellCheckPlugin;

class TSpellController : public QObject {
    Q_OBJECT
public:
    explicit TSpellController(THauptForm *host);
    ~TSpellController() override;

    TSynEditSpellCheck &SynEditSpellCheck() const { return *FChecker; }

    // Start-up: finds the dictionaries (the start screen names each
    // language), and offers their languages in the menus.
    void LoadDictionaries(TStartScreen *screen);
    // The folders searched for dictionaries, in order; tests replace the
    // program's own and the system's (empty: those).
    static void SetDictionaryFolders(const QStringList &folders);

    TDrawAutoSpellCheckPlugin *Plugin(const TMDIForm *doc) const;
    // The checker speaks the document's language (when it is the active
    // one and has a language menu); marks are redrawn after a change.
    // Without wait, false while that dictionary is still being read in the
    // background for the start.
    bool SelectFor(TMDIForm *doc, bool wait = true);
    // After the window shows: the active document's dictionary (or the
    // program's language) is read in the background.
    void PreloadForStart();

private:
    void AddDocumentCommands(TMDIForm *doc);
    void PrepareMenu(TMDIForm *doc);
    void ReplaceWord(TMDIForm *doc, const QString &replacement);
    void ActionAddDictExecute(TMDIForm *doc);
    void ActionMisspellExecute(TMDIForm *doc);
    void SaveUserWords();
    void Preloaded();

    THauptForm *Host;
    std::unique_ptr<TSynEditSpellCheck> FChecker;
    QHash<const TMDIForm *, QString> FRemembered; // the context menu's word for ActionAddDict
    QSet<QString> FReported;                      // user dictionaries whose failed write was shown
    int FRequested = -1;                          // the language last asked of the checker
    bool FStarting = true;                        // the window has not shown yet
    QSet<const TMDIForm *> FStartDocs;            // painted without waiting for the start's dictionary
};
