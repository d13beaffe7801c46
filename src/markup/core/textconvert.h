#pragma once
// The text conversions of the "&Convert" menu on plain text: letter case of
// tag names and attributes, characters to named references and back,
// reflowing a block at the right margin and turning a page into plain text.
#include "markup/core/htmlchars.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// Element and attribute names in upper or lower case; attribute values,
// text, comments, declarations, server code ("<?...?>", "<%...%>") and the
// content of script and style elements stay byte for byte.
QString TagCaseText(const QString &text, bool upper);

// Characters 160..255 that the ISO group names, written as their names.
QString CharsToEntities(const QString &text, const THtmlCharTable &table);
// "&name;" (at most 8 letters) of the ISO group back to its character.
QString EntitiesToChars(const QString &text, const THtmlCharTable &table);
// The word an entity conversion takes around the caret (0-based index into
// line): back to a ">" or white space, on to a "<" or white space.
std::pair<int, int> EntityWordRange(const QString &line, int caretIndex);

struct TWrapRequest {
    QString Text; // the selected text
    int StartColumn = 1; // column of the text's first character
    int Indent = 2; // blanks in front of every further line
    int RightEdge = 80;
    bool IndentFirst = false; // the result starts with the indent blanks
};
// The text reflowed: breaks at blanks (dropped) or behind a ">" followed
// by a letter, digit or "_", never inside tags or quotes; a word longer than
// a line is cut at the edge. Lines are joined by CR LF and the indent.
QString WrapText(const TWrapRequest &request);

struct TRemoveTagsOptions {
    bool Wrap = true;
    bool UseParagraph = true;
    bool UseNewline = true;
    bool UseHeadLine = true;
    bool UseListLine = true;
    bool UseTableData = false;
    bool ExtraLine = true;
    int LineLength = 80; // 20..250
};
// The text outside tags ("<" followed by a letter, "/", "!" or "?"; any
// other "<" is text), script, style and server code left out, paragraphs kept as the options say, references
// resolved through every group of the table; CR LF after every line.
// Empty when no text is left.
QString RemoveTagsText(const QString &html, const TRemoveTagsOptions &options, const THtmlCharTable &table);

// ---- the commands ------------------------------------------------------------------

enum TConvertKind : quint8 {
    cvUpperTags, cvLowerTags, cvToHtml, cvToIso, cvWordToIso, cvWrap, cvRemoveTags, cvDecode
};
struct TConvertCommand {
    const char *Name;
    const char *Caption;
    const char *Hint;
    int Tag;
    TConvertKind Kind;
};
// The commands of the "&Convert" menu beside the case of the selection.
std::span<const TConvertCommand> ConvertCommands();
const TConvertCommand *FindConvertCommand(QStringView name);
// The menu's items: action names and "-".
std::span<const char *const> ConvertMenuItems();
inline constexpr const char *ConvertMenuCaption = "&Convert";
