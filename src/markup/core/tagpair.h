#pragma once
// The insertion routines every markup command shares, computed on plain text.
//
// A command never edits the buffer piece by piece: it looks at a snapshot of
// the caret's surroundings (TEditContext) and returns one replacement
// (TTextEdit): a range, the text that replaces it and the selection after.
// The editor applies that in one step (one undo step, one repaint); tests
// apply it to a string with ApplyEdit and get the same answer.
//
// Conventions: positions are TBufferCoord (Char, Line from 1, Char in UTF-16
// units); inserted texts use CR LF; indentation is blanks only, one level
// being TabWidth.
//
//   TEditContext ctx = EditContextOf(state, env);      // or of an editor
//   TTextEdit e = TagPairEdit(ctx, "<b>", "</b>", true);
//   ApplyEdit(state, e);
#include "document/core/doctypes.h"

#include <QString>
#include <QStringList>

// How the document is edited: what the routines need beside the text.
struct TEditEnv {
    TFileTypes FileType = ftHtml;
    int TabWidth = 2;
    bool AutoIndent = true;
};

// A snapshot around the selection.
struct TEditContext {
    TBufferCoord SelBegin; // == SelEnd when nothing is selected
    TBufferCoord SelEnd;
    TBufferCoord Caret;
    QString SelText; // CR LF breaks
    QString BeginLineText; // line of SelBegin
    QString EndLineText; // line of SelEnd
    QString CaretLineText;
    TEditEnv Env;
    bool HasSelection() const { return !(SelBegin == SelEnd); }
};

// One replacement: [From, To) becomes NewText; afterwards SelBegin..SelEnd
// is selected with the caret at SelEnd (equal: just the caret). When
// LineBreakAfter is set the editor's own line-break command (Enter, with its
// auto-indent) follows the replacement.
struct TTextEdit {
    TBufferCoord From;
    TBufferCoord To;
    QString NewText;
    TBufferCoord SelBegin;
    TBufferCoord SelEnd;
    bool LineBreakAfter = false;
};

// A document held as a string (for headless use and tests): Text joins the
// lines with CR LF; Anchor..Caret is the selection (Anchor == Caret: none).
struct TTextState {
    QString Text;
    TBufferCoord Anchor;
    TBufferCoord Caret;
};

// ---- the routines -----------------------------------------------------------

// Position behind `text` inserted at `from`.
TBufferCoord AdvancePos(const TBufferCoord &from, const QString &text);

// Blanks and tabs at the start of `line`.
int LeadingWhiteCount(const QString &line);

// "%indent%" and "%tab%" (any letter case) replaced: %indent% is the caret
// line's leading white space count in blanks when auto-indent is on and that
// count is not 0, else one tab width; %tab% is one tab width.
QString ExpandIndent(const TEditContext &ctx, const QString &text);

// Replaces the selection (or inserts at the caret) by `text`; the caret goes
// behind it and then `offset` columns to the right (negative: left), staying
// within its line.
TTextEdit InsertAtCursorEdit(const TEditContext &ctx, const QString &text, int offset);

// Wraps the selection in open/close, or inserts the pair at the caret. In a
// CSS document an opening tag becomes a rule head ("b {", "div:? {") and the
// pair a block. A block whose start is preceded by other text on its line
// starts on a line of its own; a selection is then enclosed exactly once
// (the line is broken in front of it).
TTextEdit TagPairEdit(const TEditContext &ctx, QString open, QString close, bool isInline);

// The CSS form of a tag pair: false when the pair stays as it is.
bool CssRuleOfTag(const QString &open, int tabWidth, QString *ruleOpen, QString *ruleClose);

// Each line expanded and followed by CR LF, replacing the selection; the
// caret then goes to (column, insertion line + lineOffset).
TTextEdit InsertLinesEdit(const TEditContext &ctx, const QStringList &lines, int lineOffset, int column);

// The comment command. Selection: an inline pair ("<!-- ", "-->" in HTML,
// "/* ", " */" elsewhere). No selection: the comment built from `text`,
// the caret behind the text.
TTextEdit CommentEdit(const TEditContext &ctx, const QString &text);

// ---- plain-text side ----------------------------------------------------------

TEditContext EditContextOf(const TTextState &state, const TEditEnv &env);
// Applies an edit; LineBreakAfter is emulated (CR LF plus, with auto-indent,
// the leading white space of the caret's line).
void ApplyEdit(TTextState &state, const TTextEdit &edit, const TEditEnv &env);
// Character index of pos in a CR LF text (clamped to the text).
qsizetype IndexOfPos(const QString &text, const TBufferCoord &pos);
