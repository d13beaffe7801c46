#pragma once
// The command catalogue: every command the user can reach by keyboard, by
// number, with a category and a display name for the keyboard dialog and
// its overview. Numbers up to 1001 are the editor's own commands, higher
// ones the tags of the windows' actions.
#include "document/core/editorcommands.h"

#include <QKeyCombination>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// One editor command: its number in the layout file, the editor adapter's
// command and its (untranslated) name.
struct TEditorCommandInfo {
    int Number;
    TEditorCommand Command;
    const char *Name;
};

// The editor's commands in catalogue order.
const QList<TEditorCommandInfo> &EditorCommandTable();
// The adapter's command of a layout number, and back; nullopt / 0 for
// numbers and commands the table does not list.
std::optional<TEditorCommand> EditorCommandOfNumber(int number);
int NumberOfEditorCommand(TEditorCommand command);

// True for the numbers a layout file may hold: the editor's commands and
// the number ranges of both windows' commands, also those of commands this
// build may not have (a file from another version keeps them).
bool IsKnownCommandNumber(int number);

// A window's command as the catalogue and the default layout see it.
struct TCommandDef {
    int Tag = 0;
    QString Category; // untranslated
    QString Hint;     // the display name
    QKeyCombination Key; // declared key; QKeyCombination() for none
};

// The name a window's command has in the catalogue: its hint, or, for a
// command without one, its caption without "&". The five body colours and
// the project manager stay without name (and so out of the dialog).
QString CatalogueName(int tag, const QString &hint, const QString &caption);

struct TCategoryItem {
    QString FCategory;
    int FCount = 0;
    QList<QPair<int, QString>> FCommands; // value, name

    void AddCommand(int value, const QString &name);
    bool IsCommand(int value) const;
    void SetCommand(const QList<QPair<int, QString>> &commands);
};

class TTesselCommands {
public:
    // The catalogue with the category "Editor" and its commands (names
    // translated).
    static TTesselCommands WithEditorCommands();

    // Appends to the category of that name, creating it at the end.
    void AddCommand(const QString &category, const QString &name, int value);
    // The commands of a window: those with a tag above 1001 enter under
    // their category with their hint as name.
    void AddCommands(const QList<TCommandDef> &commands);
    bool IsCommand(int value) const;
    // The name of the first category that knows the command, empty when
    // none does or the name is empty.
    QString CommandName(int value) const;
    // The category of that first match (untranslated), empty when unknown.
    QString CategoryOf(int value) const;

    int Count() const { return int(FItems.size()); }
    const TCategoryItem &Item(int index) const { return FItems[index]; }
    QStringList Categories() const;

private:
    QList<TCategoryItem> FItems;
};

// The category's text to show (the catalogue keeps the untranslated name).
QString CategoryCaption(const QString &category);
