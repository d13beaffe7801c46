#pragma once
// "&Show log file": the transfer log in the text viewer, with deletion,
// printing, search and the jumps between the runs' sections and errors.
#include <QObject>

class THauptForm;
class TShowTextDialog;

class TLogController : public QObject {
    Q_OBJECT
public:
    explicit TLogController(THauptForm *host);
    void ActionShowLogExecute();
    // The viewer, created once and kept hidden between uses.
    TShowTextDialog *Viewer();

private:
    THauptForm *Host;
    TShowTextDialog *FViewer = nullptr;
};
