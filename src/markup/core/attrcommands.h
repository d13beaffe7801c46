#pragma once
// The attribute and CSS commands of the document window as data: one table
// for the HTML attribute family (alignments, list types, spans, sizes, body
// colours ...) and one for the CSS property family. A row says what the
// command asks for (nothing, a number, a colour, an item of a list, a file)
// and how the answer is written; TMarkupActions (markup/ui/markupactions.h)
// runs the rows, the routines below compute the edits on plain text.
//
// Texts are kept untranslated (translate Caption, Hint, Prompt, PromptTail
// and the filter descriptions with tl()).
#include "markup/core/attrvalue.h"
#include "markup/core/colorvalue.h"
#include "markup/core/tagpair.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

enum TAttrCommandKind : quint8 {
    akFixed, // InsertAtCursor(Text, Offset)
    akProperty, // InsertCssProperty(Text)
    akNumber, // InsertNumberAttr(Prompt + PromptTail, Text, NumType, Start)
    akColor, // colour dialog titled Prompt + PromptTail (empty: the caption
             // without "&"), start colour Start; Text filled with the hex digits
    akList, // value list dialog (Prompt + PromptTail, Items); Text filled with the item
    akFile, // file dialog titled Prompt, filter Items, in the document's folder;
            // Text filled with the relative link
    akBlockPair, // InsertTagPair(Text, Close, block)
    akWordColor, // the colour of the word at the caret, replaced
    akBgPosition, // background position: a list item or two numbers
    akStyleBlock, // the style block for the page head
};

struct TAttrCommand {
    const char *Name; // "ActionAlignRight"
    const char *Caption;
    const char *Hint;
    int Tag; // command number of the keyboard layout; 0: none
    const char *Category; // keyboard-layout category
    TAttrCommandKind Kind;
    const char *Text; // fixed text, or a format with one "%s"
    int Offset; // akFixed: caret offset
    bool Css; // akColor/akFile/akList: through InsertCssProperty (line break in CSS documents)
    const char *Prompt; // dialog label or title
    const char *PromptTail; // appended to the translated Prompt, translated on its own
    const char *Items; // akList: comma text; akFile: filter "Desc|*.ext|Desc|*.*"
    const char *Start; // akNumber: start value; akColor: start colour RRGGBB
    TAttrType NumType;
    const char *Close; // akBlockPair
};

// The HTML attribute commands.
std::span<const TAttrCommand> AttributeCommands();
// The CSS property commands.
std::span<const TAttrCommand> CssCommands();
// The row of an action name in either table; nullptr when there is none.
const TAttrCommand *FindAttrCommand(QStringView name);

// ---- routines on plain text -------------------------------------------------------

// The one "%s" of format replaced by value.
QString FillFormat(const char *format, const QString &value);

// InsertNumberAttr's edit for the dialog's value: the caret between the
// quotes when the value is empty. In CSS documents a line break follows;
// not for an empty value, where it would split the text the user is about
// to complete.
TTextEdit NumberAttrEdit(const TEditContext &ctx, const char *format, const QString &value);
// InsertCssProperty's edit: the text, then in CSS documents a line break.
TTextEdit CssPropertyEdit(const TEditContext &ctx, const QString &text);
// The word from..to (from == to: none; then at the caret) replaced by text.
TTextEdit ReplaceRangeEdit(const TEditContext &ctx, const TBufferCoord &from, const TBufferCoord &to,
                           const QString &text);
// The style block for the page head, the caret on its empty middle line.
TTextEdit StyleBlockEdit(const TEditContext &ctx);
// "background-position:Hpx Vpx;".
QString BackgroundPositionText(int horizontal, int vertical);

// Items of a comma text: entries separated by "," (blanks around them
// dropped), an entry in double quotes may hold commas and blanks.
QStringList SplitCommaText(const QString &text);

// The link a chosen file becomes: as chosen when it contains "://", else
// relative to basePath (a folder; empty: the file as chosen), and always
// with "/" between folders.
QString RelativeLink(const QString &file, const QString &basePath);
// A "Desc|*.a;*.b|Desc|*.*" filter in Qt's form ("Desc (*.a *.b);;..."),
// each description through translate; extensions match in either case.
QString QtFileFilter(const QString &filter, QString (*translate)(const QString &) = nullptr);
// The entry (from 0) of a "Desc|masks|..." filter whose masks hold "*.ext",
// compared without case; -1 when none does.
int FilterEntryOf(const QString &filter, const QString &ext);

// The step of an up/down field that adapts to its value: mode 1 steps 1,
// 5, 50, 500, 5000 (below 10, 100, 1000, 10000, above); mode 2 steps 1, 8,
// 64, 512, 4096 (below 8, 64, 512, 4096, above); other modes: fixedStep.
int AdaptiveStep(int mode, int value, int fixedStep = 1);
