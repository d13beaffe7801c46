#pragma once
// The keyboard layout of the main window: the command catalogue of both
// windows, the key-stroke list ActKeyStrokes read from the layout file at
// start and written at the end when it changed, "&Edit layout ..." and
// "&Default layout ...". The list reaches the main window's actions and
// every document window (its actions and its editor) at once.
#include "keyboard/core/keystrokes.h"

#include <QObject>

class THauptForm;
class TKeyboardDialog;

class TKeyboardController : public QObject {
    Q_OBJECT
public:
    explicit TKeyboardController(THauptForm *host);
    ~TKeyboardController() override;

    // Start-up: the catalogue, then the layout file (or the defaults), then
    // the keys to the actions and documents. A file that is refused is
    // named in a message and left as it is.
    void Load();
    // Shutdown: writes the layout file when the list differs from it; a
    // refused file is replaced only when the user changed the layout.
    void Save();
    // "&Edit layout ...": the dialog on the list; OK applies it everywhere.
    void EditLayout();
    // "&Default layout ...": with a document open, asks and then gives
    // every command its default key again.
    void ResetLayout();

    const TKeyStrokeList &ActKeyStrokes() const { return FKeys; }
    const TTesselCommands &Commands() const { return FCommands; }
    QString KeyFileName() const;
    TKeyboardDialog *Dialog() const { return FDialog; }
    TKeyboardKind Kind() const { return FKind; }

private:
    // The main window's commands with the keys they were declared with.
    QList<TCommandDef> MainCommandDefs() const;
    void Complete(TKeyStrokeList &keys) const;
    void Apply();

    THauptForm *Host;
    TTesselCommands FCommands;
    QList<TCommandDef> FMainDefs, FDocDefs;
    TKeyStrokeList FKeys;
    TKeyboardKind FKind = kbUS;
    bool FLoaded = false;
    bool FFileRefused = false;
    bool FUserChanged = false;
    TKeyboardDialog *FDialog = nullptr; // owned by the main window
};
