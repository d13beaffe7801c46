#pragma once
// The markup commands that ask before they build something: tables, frame
// sets, forms, links, images, anchors, mail links, dates, file data and
// scripts. One row per command says which dialog it opens (titles, labels,
// start values) and the format its answer fills; TMarkupActions
// (markup/ui/markupactions.h) runs the rows, the routines below compute the
// texts and edits on plain text so tests can check them headless.
//
// Texts are kept untranslated (translate Caption, Hint, Title, Label1,
// Label2 and the filter descriptions with tl()).
#include "markup/core/tagpair.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <span>

enum TInsertCommandKind : quint8 {
    ikNewTable, // rows and columns, then the table template
    ikSkeleton, // one text field; SkeletonEdit(Format filled, Close)
    ikInputLine, // one text field; Format filled replaces the selection, then a line break
    ikTwoFields, // two text fields; Format filled with both (Offset as in InsertAtCursor)
    ikOneField, // one text field; InsertAtCursor(Format filled, Offset)
    ikTextArea, // rows and columns; InsertCssProperty(Format filled), then a line break
    ikFrameRef, // link dialog with a second field (Label2); Format filled with link and name
    ikFilePair, // link dialog's file form; InsertTagPair(Format filled, Close, block)
    ikFileInsert, // link dialog's file form; InsertAtCursor(Format filled, 0)
    ikInputText, // one-line text dialog; InsertAtCursor(Format filled, 0)
    ikLink, // the link dialog
    ikImage, // the image dialog
    ikTarget, // named anchor: text dialog with the anchor history, inline pair
    ikGoto, // link to an anchor of the document
    ikMailto, // mail link, plain
    ikMailtoCode, // mail link hidden in a script
    ikLines, // InsertLines(Format split at "\n", Offset lines, column Column)
    ikDate, // the date dialog
    ikMonth, // the month's name
    ikYear, // the year
    ikFileSize, // the file size dialog
    ikHash, // a hash of a file (Format: the algorithm's name)
    ikJsText, // the clipboard as a script string
    ikFixed, // InsertAtCursor(Format, Offset)
};

struct TInsertCommand {
    const char *Name; // action name
    const char *Caption;
    const char *Hint;
    const char *Key; // QKeySequence's portable notation, empty: none
    int Tag; // command number of the keyboard layout
    const char *Category; // keyboard-layout category
    TInsertCommandKind Kind;
    const char *Title; // dialog title
    const char *Label1; // first field's label
    const char *Label2; // second field's label (or the link dialog's hint)
    const char *Start1; // first field's start text (numbers: decimal)
    const char *Start2;
    const char *Format; // "%s" (or two of them, or "%d"s) for the answers
    const char *Close; // closing text of a skeleton or pair
    int Offset; // caret offset (ikLines: line offset)
    int Column; // ikLines: caret column, 0 for one tab width + 1
    const char *Filter; // file filter "Desc|*.a|Desc|*.*"
    bool CssOnly = false; // in CSS documents: insert CssText with CssOffset instead
    const char *CssText = "";
};

std::span<const TInsertCommand> InsertCommands();
const TInsertCommand *FindInsertCommand(QStringView name);

// ---- texts and edits -------------------------------------------------------------

// A value for an attribute in double quotes: "&" (unless it starts a
// character reference), "\"" and "<" written as references, so no answer
// can end the attribute or the tag early.
QString EscapeAttr(const QString &value);
// The value as the page means it: the references EscapeAttr writes (and
// "&gt;", "&#39;") turned back into their characters, in one pass.
QString UnescapeAttr(const QString &value);
// Format with its "%s" filled in order (each value escaped for an attribute
// when escape is set).
QString FillFormatN(const char *format, const QStringList &values, bool escape = true);

// The opening text, an empty line and the closing text lined up with the
// caret's column; the caret on the empty line one tab width further in. The
// empty line holds the blanks up to the caret, so the caret can stand there.
TTextEdit SkeletonEdit(const TEditContext &ctx, const QString &open, const QString &close);

// The table template of rows x columns, each line ending in CR LF.
QString NewTableText(int rows, int columns, int tabWidth);
// The template replaces the selection; the caret goes into the first cell.
TTextEdit NewTableEdit(const TEditContext &ctx, int rows, int columns);

// ---- links, images and mail ------------------------------------------------------

// Whether a link names something remote (its scheme, compared ignoring case).
bool IsRemoteLink(const QString &link);
// The value of the attribute name in an attribute text (ignoring case, at
// attribute boundaries, quoted or not), unescaped; empty if none.
QString AttrValue(const QString &attrs, const QString &name);
// " title=\"...\"" and " target=\"...\"" for the link dialog's answers
// (each only when not empty).
QString LinkAttrText(const QString &title, const QString &target);
// The link element: the caret behind it, or between the tags for an empty text.
TTextEdit LinkEdit(const TEditContext &ctx, const QString &link, const QString &attrs, const QString &text);

// The target values of the link dialog's list, "<none>" first.
QStringList LinkTargetValues(); // "", "_blank", "_self", "_parent", "_top"

struct TImageAttrs {
    QString Alt, Title, Width, Height, Align; // Align empty: none
    int Border = 0; // -1: none
    int HSpace = 0, VSpace = 0;
    QString UseMap, OnClick; // written again when given
};
TImageAttrs ParseImageAttrs(const QString &attrs);
QString ImageAttrText(const TImageAttrs &a);
// The attributes of an image tag that the image dialog edits, src included.
QStringList ImageDialogAttrNames();

// The mail address coded with key (128..255): "key:n:n:...".
QString MailCode(const QString &address, int key);
// The decoded text; nothing when text holds no ":" or the key's low byte is 0.
std::optional<QString> DecodeMailCode(QString text);
// The mail link edits of the plain command.
TTextEdit MailtoEdit(const TEditContext &ctx, const QString &address);
// The coded mail script (the selection is the link text).
TTextEdit MailtoCodeEdit(const TEditContext &ctx, const QString &address, int key);
// The lines of the decoding function.
QStringList MailDecodeLines();

// ---- dates, sizes, hashes, script strings -----------------------------------------

// The date formats of the date dialog, in their order.
QStringList DateFormats();
// A date in format index (0..6), month names in the given locale.
QString FormatDate(const QDate &date, int index, const QLocale &locale);

// The size text to select around the caret's line position (0-based index
// of the caret in line): from the next "B" back over blanks, ",", ".",
// digits and "BGKMik"; nothing unless that run has 4 to 11 characters.
std::optional<std::pair<int, int>> SizeTextRange(const QString &line, int caretIndex);

// "MD5", "SHA1" or "SHA256" of data in lower-case hex; empty for others.
QString HashHex(const QString &algorithm, const QByteArray &data);

// The image element for a link and an attribute text.
QString ImageTagText(const QString &image, const QString &attrs);
// The hash of a file's bytes (HashHex); empty when it cannot be read.
QString HashFileHex(const QString &algorithm, const QString &fileName);

// The clipboard text as a script string argument, broken into continued
// lines at the right edge.
QString JsArgumentText(const QString &clip, int rightEdge);
