#pragma once
// What a new, unnamed document starts with: the skeleton of its type, the
// template page an HTML document is built from, and the caret line that a
// saved template carries. Kept free of widgets so the choices can be tested
// without a window; TMDIForm::InitNewText applies them to the editor.
#include "document/core/doctypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

inline constexpr const char *TemplateFileName = "~template.html";
inline constexpr const char *DefaultPageName = "default.html";

// The lines of a new document of a type without a template (the caret goes
// to line 2, column 1); empty for types that start empty (ftJs, ftText) and
// for ftHtml, which starts from a template page.
QStringList NewTextSkeleton(TFileTypes type, TSynEncoding encoding);
inline constexpr TBufferCoord SkeletonCaret{1, 2};

// A caret line is exactly "$line,column" (blanks allowed around the
// numbers). A template's text may well hold other lines that begin with "$"
// (a PHP or shell snippet), and those must stay. Numbers below 1 count as 1.
std::optional<TBufferCoord> ParseCaretLine(const QString &line);

// Every "%s" (in either case) replaced by the charset name of the encoding.
QString ReplaceCharsetPlaceholder(const QString &line, TSynEncoding encoding);

// A caret position made to fit the lines (line 1.., column 1..length+1).
TBufferCoord ClampCaret(const TBufferCoord &pos, const QStringList &lines);

// Where an HTML document's first text comes from.
struct TTemplateChoice {
    QString File;                // the page to load; empty: an empty document
    bool ProgramDefault = false; // File is the program's default page
    QString Notice;              // the information to show first; empty: none
};

// Asks for the template's folder: title, start folder, root folder; returns
// false when cancelled, else the chosen folder in `folder`.
using TTemplateFolderAsk =
    std::function<bool(const QString &title, const QString &start, const QString &root, QString &folder)>;

// dir: the folder the new document belongs to (empty when the main window
// makes one on its own); htmPath: the project folder; progPath: the folder
// of the program. Only existing files are chosen.
TTemplateChoice ChooseHtmlTemplate(const QString &dir, const QString &htmPath, const QString &progPath,
                                   const TTemplateFolderAsk &ask);

// True for a Windows network path ("\\server\share") or its "//" spelling,
// where looking for folders could stall on a slow share.
bool IsNetworkPath(const QString &dir);
