/*
 * Opens the log in a text viewer when the ActionShowLog command is triggered, or shows an error
 * when the log file does not exist.
 */
#include "app/shell/logcontroller.h"

#include "app/core/translation.h"
#include "app/shell/hauptform.h"
#include "app/ui/messagebox.h"
#include "app/ui/showtextdialog.h"

#include <QAction>
#include <QFileInfo>

TLogController::TLogController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("LogController"));
    QAction *show = Host->Actions["ActionShowLog"];
    connect(show, &QAction::triggered, this, &TLogController::ActionShowLogExecute);
    show->setEnabled(true);
}

TShowTextDialog *TLogController::Viewer()
{
    // Host is passed as the parent, so it owns the dialog and nothing here deletes it.
    if (!FViewer)
        FViewer = new TShowTextDialog(Host);
    return FViewer;
}

void TLogController::ActionShowLogExecute()
{
    // The path is read on each call, so a log first written while the program runs is found the
    // next time.
    const QString log = Host->Paths.LogName;
    if (!QFileInfo::exists(log)) {
        ShowError(tl("Log file not found!"));
        return;
    }
    // Every section of the log starts with the program's internal name.
    Viewer()->Execute(Host->windowTitle(), log, tl("Previous section"), tl("Next section"), QStringLiteral("Tessel"),
                      tl("Previous error"), tl("Next error"), QStringLiteral("*** "), QStringLiteral("*.log"),
                      Host->pos() + QPoint(20, 20), 0, stModal, sbErase | sbPrint | sbSearch | sbSection | sbError, 0);
}
