/*
 * Holds the main window's commands as a table and turns its rows into QAction objects. Create
 * walks the rows in order, translates their texts and enters each action both in a hash by name
 * and in a list that keeps the row order. Other code finds a command by its name, so that name is
 * the link between a row and the code that connects to it.
 */
#include "app/shell/mainactions.h"

#include "app/core/translation.h"
#include "app/ui/icons.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QStyle>

const QList<TActionDef> &MainActionDefs()
{
    // The list is built on the first call and shared afterwards, so the returned reference stays
    // valid. A row is filled by position: name, caption, hint, category, tag, keys, icon. TL_NOOP
    // stands around the texts that Create later passes to tl(). An unused hint or key field must
    // be "" and not null, because Create reads its first character to see whether it is empty.
    static const QList<TActionDef> defs = {
        // File commands
        {"ActionNewHtml", TL_NOOP("&Html document"), TL_NOOP("New HTML document"), "File", 1001, "", "text-html"},
        {"ActionNewCss", TL_NOOP("&Central style sheets"), TL_NOOP("New style sheet"), "File", 1002, "", "text-css"},
        {"ActionNewJs", TL_NOOP("&Javascript"), TL_NOOP("New Javascript file"), "File", 1003, "", "text-x-javascript"},
        {"ActionNewText", TL_NOOP("&Text document"), TL_NOOP("New text document"), "File", 1004, "", "text-x-generic"},
        {"ActionOpen", TL_NOOP("&Open .."), TL_NOOP("Open file"), "File", 1005, "", "document-open"},
        {"ActionClose", TL_NOOP("&Close"), TL_NOOP("Close file"), "File", 1006, "", "window-close"},
        {"ActionTemplate", TL_NOOP("Save as &template"), TL_NOOP("Use current document as template"), "File", 1007, "", "document-save-as-template"},
        {"ActionSave", TL_NOOP("&Save"), TL_NOOP("Save file"), "File", 1008, "F2;Ctrl+S", "document-save"},
        {"ActionSaveAs", TL_NOOP("Save &as .."), TL_NOOP("Save file under a new name"), "File", 1009, "", "document-save-as"},
        {"ActionSaveAll", TL_NOOP("Save &all"), TL_NOOP("Save all changed files"), "File", 1010, "", "document-save"},
        {"ActionExit", TL_NOOP("&Quit"), TL_NOOP("Quit program"), "File", 1011, "", "application-exit"},
        {"ActionNewPhp", TL_NOOP("P&hp file"), TL_NOOP("New PHP file"), "File", 1012, "", "application-x-php"},
        {"ActionNewPerl", TL_NOOP("&Perl script"), TL_NOOP("New Perl script"), "File", 1013, "", "application-x-perl"},
        {"ActionNewVbs", TL_NOOP("&Visual Basic script"), TL_NOOP("New Visual Basic script"), "File", 1014, "", "text-x-script"},
        {"ActionSaveHtml", TL_NOOP("Save as &HTML"), TL_NOOP("Save HTT template as HTML"), "File", 1015, "", "text-html"},
        {"ActionCloseall", TL_NOOP("&Close all"), TL_NOOP("Close all files"), "File", 0, "", ""},
        {"ActionSelectDoc", TL_NOOP("Select &Document"), TL_NOOP("Select document"), "File", 0, "", "view-list"},
        // Help, preview and transfer
        {"ActionShowHelp", TL_NOOP("&Help"), TL_NOOP("Show help"), "Actions", 2001, "F1", "help-contents"},
        {"ActionPreview", TL_NOOP("Pre&view"), TL_NOOP("Internal preview"), "Actions", 2002, "F12", "document-print-preview"},
        {"ActionTransfer", TL_NOOP("&Transfer files .."), TL_NOOP("Transfer files"), "Actions", 2003, "F9", "network-transmit"},
        {"ActionShowRef", TL_NOOP("Html &reference"), TL_NOOP("HTML reference"), "Actions", 2004, "F11", "help-browser"},
        {"ActionExtPreview", TL_NOOP("&ext. preview"), TL_NOOP("Preview using external browser"), "Actions", 2005, "F10", "web-browser"},
        {"ActionShowLog", TL_NOOP("&Show log file"), TL_NOOP("Show log file"), "Actions", 0, "", "text-x-generic"},
        {"ActionShowMacros", TL_NOOP("&Text macros"), TL_NOOP("Show text macros"), "Actions", 0, "Ctrl+F10", ""},
        // Printing
        {"ActionPrint", TL_NOOP("&Print .."), TL_NOOP("Print"), "Printer", 2501, "", "document-print"},
        {"ActionPrintSetup", TL_NOOP("&Selection .."), TL_NOOP("Select printer"), "Printer", 2502, "", ""},
        {"ActionPrintLayout", TL_NOOP("&Page settings .."), TL_NOOP("Page settings"), "Printer", 2503, "", ""},
        // Projects
        {"ActionProjectClose", TL_NOOP("&Close project"), TL_NOOP("Close project"), "Project", 3001, "", ""},
        {"ActionProjectEdit", TL_NOOP("&Edit project"), TL_NOOP("Edit project"), "Project", 3002, "", "document-properties"},
        {"ActionProjectNew", TL_NOOP("&New project"), TL_NOOP("New project"), "Project", 3003, "", ""},
        {"ActionProjectLoad", TL_NOOP("&Load project .."), TL_NOOP("Load project"), "Project", 3004, "", ""},
        {"ActionProjectSaveAs", TL_NOOP("Save project &as .."), TL_NOOP("Save project as"), "Project", 3005, "", ""},
        {"ActionClearServer", TL_NOOP("&Delete remote directory"), TL_NOOP("Delete remote directory"), "Project", 3006, "", ""},
        {"ActionProjectManager", TL_NOOP("&Project order .."), "", "Project", 3007, "", ""},
        {"ActionCheckLinks", TL_NOOP("Check &links"), TL_NOOP("Check the links of the site"), "Project", 0, "Shift+F9", ""},
        // Text macros
        {"ActionMacroNew", TL_NOOP("&New text macro"), TL_NOOP("New text macro from the selection"), "Macros", 3010, "Ctrl+Alt+M", "list-add"},
        {"ActionMacroDelete", TL_NOOP("&Delete text macro"), TL_NOOP("Delete text macro"), "Macros", 3011, "", "list-remove"},
        {"ActionMacroInsert", TL_NOOP("&Insert text macro"), TL_NOOP("Insert text macro"), "Macros", 3012, "Ctrl+Shift+M", "edit-paste"},
        {"ActionMacroUp", TL_NOOP("Move text macro &up"), TL_NOOP("Move text macro up"), "Macros", 3013, "", "go-up"},
        {"ActionMacroDown", TL_NOOP("Move text macro &down"), TL_NOOP("Move text macro down"), "Macros", 3014, "", "go-down"},
        {"ActionMacroRename", TL_NOOP("&Rename text macro"), TL_NOOP("Rename text macro"), "Macros", 3015, "", "insert-text"},
        {"ActionMacroReplace", TL_NOOP("&Replace text macro with selection"), TL_NOOP("Replace text macro with selection"), "Macros", 3016, "", "edit-find-replace"},
        {"ActionMacroEdit", TL_NOOP("&Edit text macro"), TL_NOOP("Edit text macro"), "Macros", 3017, "", "document-edit"},
    };
    return defs;
}

// Adds to what the registry already holds, so it can be called for several tables. Names have to
// be unique across them: with a repeated name the hash would find only the later action, while
// all() would return both.
void TActionRegistry::Create(QObject *owner, const QList<TActionDef> &defs)
{
    for (const TActionDef &d : defs) {
        // The owner is the parent and deletes the action; the registry holds plain pointers, which
        // are not to be used once the owner is gone. The caption is translated here once, so an
        // action keeps the language it was created in.
        auto *a = new QAction(tl(d.caption), owner);
        a->setObjectName(QString::fromLatin1(d.name));
        // Without a hint, as for ActionProjectManager, Qt derives the tool tip from the caption
        // and the status tip stays empty.
        if (*d.hint) {
            a->setToolTip(tl(d.hint));
            a->setStatusTip(tl(d.hint));
        }
        // The tag can be read in two ways, through data() and as the property "tag"; for
        // ActionMacroNew both give 3010.
        a->setData(d.tag);
        a->setProperty("tag", d.tag);
        a->setProperty("category", QString::fromLatin1(d.category));
        // Splitting an empty string would yield one empty entry, so rows without keys skip this
        // step.
        if (*d.keys) {
            QList<QKeySequence> keys;
            // "F2;Ctrl+S" gives two shortcuts, and Qt treats the first, F2, as the primary one.
            // PortableText reads the key names in the same form whatever the user's language is.
            for (const QString &k : QString::fromLatin1(d.keys).split(QLatin1Char(';')))
                keys << QKeySequence(k, QKeySequence::PortableText);
            a->setShortcuts(keys);
        }
        a->setIcon(ThemeIcon(d.icon));
        // Menus show the text alone; tool buttons that use the action still show its icon.
        a->setIconVisibleInMenu(false);
        m_byName.insert(a->objectName(), a);
        m_order << a;
    }
}

QAction *TActionRegistry::get(const QString &name) const
{
    // The match is exact, including case. Controllers use the result without testing it, so a
    // row's name may only change together with the places that look it up.
    return m_byName.value(name, nullptr);
}
