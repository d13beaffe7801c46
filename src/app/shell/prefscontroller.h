#pragma once
// "&View .." of "P&references" > "&Editor": the editor look of the active
// document's type, applied at once to every open document of that type,
// kept in the type's settings section (written at shutdown) and its
// highlighter file (written now).
#include <QObject>

class THauptForm;
class THtmlOptionsDialog;

class TPrefsController : public QObject {
    Q_OBJECT
public:
    explicit TPrefsController(THauptForm *host);
    void ItmViewExecute();
    THtmlOptionsDialog *Dialog();

private:
    THauptForm *Host;
    THtmlOptionsDialog *FDialog = nullptr;
};
