#pragma once
// Types shared by everything that handles documents. Header-only on purpose:
// the application layer below the document library may include it without
// linking against document_core.
#include "app/core/translation.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

// The type of a document; HTT templates are ftHtml documents.
enum TFileTypes : quint8 { ftHtml, ftCss, ftJs, ftPhp, ftVbs, ftPerl, ftText, ftNone };

// How a document is written. "ANSI" is always code page 1252.
enum TSynEncoding : quint8 { seUTF8 = 0, seUTF16LE = 1, seUTF16BE = 2, seAnsi = 3 };

enum TTextStatus : quint8 { tsNew, tsOld, tsChange, tsReadOnly, tsClose };

// The line break a file used; it is written back with the same one.
enum TLineBreak : quint8 { lbCRLF, lbLF, lbCR, lbLS /* U+2028 */ };

// A text position: Char then Line, both counted from 1; Char counts UTF-16
// code units of the line (the units of QString).
struct TBufferCoord {
    int Char = 1;
    int Line = 1;
    friend bool operator==(const TBufferCoord &, const TBufferCoord &) = default;
    friend bool operator<(const TBufferCoord &a, const TBufferCoord &b)
    {
        return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
    }
};

// Row of the constant table of file types (ftHtml .. ftText).
struct TFileType {
    const char *Section;
    const char *Desc; // translate with tl() before showing it
    const char *Types;
    const char *FileFilter;
    const char *DefExt;
};

inline constexpr std::array<TFileType, 7> FileTypeTable = {{
    {"HTML", TL_NOOP("HTML document"), "html,htm,htt", "*.html;*.htm;*.htt", "html"},
    {"CSS", TL_NOOP("Central style sheet"), "css", "*.css", "css"},
    {"JS", TL_NOOP("Javascript"), "js", "*.js", "js"},
    {"PHP", TL_NOOP("PHP file"), "php", "*.php", "php"},
    {"VBS", TL_NOOP("Visual Basic script"), "vbs", "*.vbs", "vbs"},
    {"PL", TL_NOOP("Perl script"), "pl", "*.pl", "pl"},
    {"Text", TL_NOOP("Text document"), "txt", "*.txt", "txt"},
}};

// The charset name written into, and recognised in, an HTML header.
inline constexpr std::array<const char *, 4> CharsetNames = {"UTF-8", "UTF-16", "UTF-16", "ISO-8859-1"};

// Names in the status bar.
inline constexpr std::array<const char *, 4> EncodingNames = {"UTF-8", "UTF-16LE", "UTF-16BE", "ANSI Latin 1"};

// The type whose extension list holds ext (without its dot, compared exactly
// after lower-casing ext); typeLists[i] is the comma-separated list of type i.
inline TFileTypes FileTypeOfExt(QString ext, const QStringList &typeLists, TFileTypes def = ftText)
{
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    ext = ext.toLower();
    for (int t = 0; t < typeLists.size() && t < int(ftNone); ++t)
        if (typeLists[t].split(QLatin1Char(',')).contains(ext))
            return TFileTypes(t);
    return def;
}

// The default extension lists, in type order.
inline QStringList DefaultTypeLists()
{
    QStringList l;
    for (const TFileType &t : FileTypeTable)
        l << QString::fromLatin1(t.Types);
    return l;
}
