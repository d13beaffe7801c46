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

// Items of menus and tool pages: an action name, "-" for a separator, or ">"
// followed by the key of a TMarkupSubMenu (a submenu, on a tool page a
// button with that drop-down menu). Names without an action are skipped, so
// a list may name commands another part adds later.

// A submenu of "&Insert" (and, when InCodeMenu, of the context menu
// "Insert &code").
struct TMarkupGroup {
    const char *Key; // object-name suffix: "Global", "Font", "Lists"
    const char *MenuCaption; // "&Global"
    std::span<const char *const> Items;
    bool InCodeMenu;
};

// A drop-down menu named by ">Key" items.
struct TMarkupSubMenu {
    const char *Key; // "BodyColors"
    const char *Caption; // "Body colors"
    std::span<const char *const> Items;
    const char *ClickAction = nullptr; // on a tool page: the button's own click runs it
};

// The commands of one page of the document window's tool pages.
struct TMarkupToolPage {
    const char *Page; // "Global", "Fonts", "Lists", "Tables", "Frames", "Forms", "Attributes", "Styles", "Other"
    std::span<const char *const> Items;
};

std::span<const TMarkupGroup> MarkupGroups();
std::span<const TMarkupToolPage> MarkupToolPages();
const TMarkupSubMenu *FindMarkupSubMenu(QStringView key);
inline constexpr const char *MarkupInsertMenuCaption = "&Insert";
inline constexpr const char *MarkupCodeMenuCaption = "Insert &code";
