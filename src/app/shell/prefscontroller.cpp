/*
 * Lets the user change the editor look of the active document's type in a dialog, then saves that
 * type's highlighter file and applies the settings to the open documents.
 */
#include "app/shell/prefscontroller.h"

#include "app/core/programsettings.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/messagebox.h"
#include "document/ui/highlighter.h"
#include "document/ui/htmloptionsdialog.h"

#include <QAction>

TPrefsController::TPrefsController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("PrefsController"));
    if (auto *view = Host->findChild<QAction *>(QStringLiteral("itmView")))
        connect(view, &QAction::triggered, this, &TPrefsController::ItmViewExecute);
}

THtmlOptionsDialog *TPrefsController::Dialog()
{
    if (!FDialog)
        FDialog = new THtmlOptionsDialog(Host);
    return FDialog;
}

void TPrefsController::ItmViewExecute()
{
    TDocumentManager *docs = Host->Documents();
    TMDIForm *w = docs->ActiveDocument();
    // The type indexes Settings().Types below, so ftNone and anything after it stops here.
    if (!w || w->FileType >= ftNone)
        return;
    const TFileTypes type = w->FileType;
    THighlighter *hl = docs->TypeHighlighter(type);
    // A reference, not a copy: the dialog is handed the live settings entry, and nothing is
    // written back afterwards.
    TEditorTypeSettings &props = Host->Settings().Types[type];
    if (!Dialog()->Execute(hl, props, type))
        return;
    // A failed save is reported, yet the new look is still applied below.
    if (hl) {
        const QString file = docs->HighlighterFileName(type);
        QString error;
        if (!hl->SaveToFile(file, &error))
            ShowError(IniWriteErrorText(file));
    }
    docs->ApplyTypeSettingsToAll(type);
    Host->ApplyFileTypes();
}
