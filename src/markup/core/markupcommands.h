#pragma once
// The fixed-text markup commands of the document window as data: tag pairs
// (paragraphs, headings, font styles, lists, document structure), single
// pieces (line breaks, fixed spaces) and the comment command. One row per
// command carries everything its action needs; the menus and tool pages are
// lists of action names. The UI side (markup/ui/markupactions.h) turns the
// rows into QActions.
//
// Texts are kept untranslated (translate Caption and Hint with tl()); Key is
// in QKeySequence's portable notation ("Ctrl+Shift+P"), empty for none.
#include "markup/core/tagpair.h"

#include <QString>
#include <QStringView>
#include <span>

enum TMarkupCommandKind : quint8 {
    mcTagPair, // InsertTagPair(Open, Close, Inline)
    mcInsert, // InsertAtCursor(Open, 0), then a line break when LineBreak
    mcComment, // the comment command (asks for the text when nothing is selected)
};

struct TMarkupCommand {
    const char *Name; // action name, "ActionBold"
    const char *Caption;
    const char *Hint;
    const char *Key;
    int Tag; // command number of the keyboard layout
    const char *Category; // keyboard-layout category
    TMarkupCommandKind Kind;
    const char *Open;
    const char *Close;
    bool Inline;
    bool LineBreak;
};

// Every fixed-text command, in keyboard-layout order within each category.
std::span<const TMarkupCommand> TagPairCommands();
// The row of an action name; nullptr when there is none.
const TMarkupCommand *FindMarkupCommand(QStringView name);

// The edit a command makes on ctx. For mcComment, commentText is the text
// asked for when nothing is selected.
TTextEdit MarkupCommandEdit(const TMarkupCommand &cmd, const TEditContext &ctx,
                            const QString &commentText = QString());

// ---- menus and tool pages -------------------------------------------------------

// A submenu of "&Insert" and of the context menu "Insert &code", and the tool
// page showing the same commands. Items are action names; "-" separates.
struct TMarkupGroup {
    const char *Key; // object-name suffix: "Global", "Font", "Lists"
    const char *MenuCaption; // "&Global"
    const char *ToolPage; // "Global", "Fonts", "Lists"
    std::span<const char *const> Items;
};

std::span<const TMarkupGroup> MarkupGroups();
inline constexpr const char *MarkupInsertMenuCaption = "&Insert";
inline constexpr const char *MarkupCodeMenuCaption = "Insert &code";
