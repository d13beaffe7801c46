/*
 * Gives each supported file type a Scintilla lexer and a table of named token classes that group
 * the lexer's style numbers. Create picks the type; the constructor makes the lexer, takes each
 * class's starting look from its first style and pushes everything into the lexer. FAttrs (looks)
 * and FStyles (style numbers) run in parallel, so one index must mean the same class in both.
 * Later edits, copies and loaded files change FAttrs by class name, are written to the lexer by
 * ApplyAttribute, and end in Changed; SetDefaults repaints without that signal.
 */
#include "document/ui/highlighter.h"

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerperl.h>

namespace {

// Pure PHP files: Scintilla's HTML lexer started in PHP mode.
class TPhpLexer : public QsciLexerHTML {
public:
    using QsciLexerHTML::QsciLexerHTML;
    const char *language() const override { return "PHP"; }
    // Selects the Scintilla lexer by name; the style numbers and colours still come from
    // QsciLexerHTML, as both modes share one numbering.
    const char *lexer() const override { return "phpscript"; }
};

// Scintilla's "vbscript" lexer has no QScintilla class of its own.
class TVbsLexer : public QsciLexer {
public:
    using QsciLexer::QsciLexer;
    const char *language() const override { return "VBScript"; }
    const char *lexer() const override { return "vbscript"; }
    bool caseSensitive() const override { return false; }
    // QScintilla takes an empty description to mean that the style is unused, so the calls with
    // style -1 in ApplyAll skip it. Styles 11 and 12 have none here and get their look only
    // through their class, "Reserved word".
    QString description(int style) const override
    {
        switch (style) {
        case 0: return QStringLiteral("Default");
        case 1: return QStringLiteral("Comment");
        case 2: return QStringLiteral("Number");
        case 3: return QStringLiteral("Keyword");
        case 4: return QStringLiteral("String");
        case 5: return QStringLiteral("Preprocessor");
        case 6: return QStringLiteral("Operator");
        case 7: return QStringLiteral("Identifier");
        case 8: return QStringLiteral("Date");
        case 9: return QStringLiteral("Unclosed string");
        case 10: return QStringLiteral("Keyword 2");
        case 13: return QStringLiteral("Constant");
        case 15: return QStringLiteral("Label");
        case 16: return QStringLiteral("Error");
        case 17: return QStringLiteral("Hex number");
        }
        return QString();
    }
    // The constructor reads this for the first style of a class only. Style 3 leads "Reserved
    // word", so that class starts with 0x00, 0x00, 0x7f, stored by toBgr as 0x7F0000.
    QColor defaultColor(int style) const override
    {
        switch (style) {
        case 1: return QColor(0x00, 0x7f, 0x00);
        case 2: case 17: return QColor(0x00, 0x7f, 0x7f);
        case 3: case 10: return QColor(0x00, 0x00, 0x7f);
        case 4: case 9: return QColor(0x7f, 0x00, 0x7f);
        case 16: return QColor(0xff, 0x00, 0x00);
        }
        return QsciLexer::defaultColor(style);
    }
    QFont defaultFont(int style) const override
    {
        QFont f = QsciLexer::defaultFont(style);
        if (style == 3 || style == 10)
            f.setBold(true);
        return f;
    }
    // The words must stay in lower case, because the lexer lowers a word before looking it up. The
    // literals are joined as they stand, so each piece needs its trailing space: without it "end"
    // and "eqv" would become "endeqv".
    const char *keywords(int set) const override
    {
        if (set == 1)
            return "and as byref byval call case class const dim do each else elseif empty end "
                   "eqv erase error exit explicit false for function get goto if imp in is let "
                   "like loop me mod new next not nothing null on option or preserve private "
                   "property public randomize redim rem resume select set step stop sub then to "
                   "true until wend while with xor";
        return nullptr;
    }
};

// The order of Styles matters: the first entry supplies the default colour and font for the whole
// class. With an empty list the class is still listed by name but paints nothing.
struct TClassDef {
    const char *Name;
    QList<int> Styles;
};

// Row order becomes the index order of FAttrs and FStyles. A style should stand in one row only:
// with two, ApplyAll would leave it with the look of the later row while AttributeOfStyle named
// the earlier one.
QList<TClassDef> classesOf(TFileTypes type)
{
    QList<int> script;
    switch (type) {
    case ftHtml:
        // Gathers 14 to 18 and 40 to 127, 93 styles in all, so embedded code of whatever language
        // gets one look. The PHP table splits 118 to 127 of the same numbering into classes of
        // their own.
        for (int s = 14; s <= 18; ++s)
            script << s;
        for (int s = 40; s <= 127; ++s)
            script << s;
        return {{"Text", {0}},
                {"Comment", {9, 20, 29}},
                {"Tag", {1, 11, 12, 13}},
                {"Attribute", {3, 4}},
                {"Value", {5, 6, 7, 19}},
                {"Symbol", {8}},
                {"Entity", {10}},
                {"Unknown tag", {2}},
                {"Space", {}},
                {"Script", script}};
    case ftCss:
        return {{"Comment", {9}},
                {"Property", {6, 15, 17, 19}},
                {"Color", {}},
                {"Number", {}},
                {"At-rule", {12, 22}},
                {"Selector", {1, 2, 3, 4, 10, 18, 20, 21}},
                {"Attribute", {16}},
                {"Space", {}},
                {"String", {13, 14}},
                {"Symbol", {5}},
                {"Text", {0}},
                {"Value", {8, 23}},
                {"Important", {11}},
                {"Undefined", {7}}};
    case ftJs:
        return {{"Comment", {1, 2, 3, 15, 17, 18}},
                {"Identifier", {11}},
                {"Reserved word", {5}},
                {"Event", {16}},
                {"Number", {4}},
                {"Space", {0}},
                {"String", {6, 7, 12, 13, 14, 20}},
                {"Symbol", {10}},
                {"Undefined", {19}}};
    case ftPhp:
        return {{"Comment", {124, 125}},
                {"Identifier", {118}},
                {"Reserved word", {121}},
                {"Number", {122}},
                {"Space", {}},
                {"String", {119, 120, 126}},
                {"Symbol", {127}},
                {"Variable", {123}},
                {"Undefined", {18, 0}}};
    case ftVbs:
        return {{"Comment", {1}},
                {"Identifier", {7}},
                {"Reserved word", {3, 10, 11, 12}},
                {"Number", {2, 8, 17, 18}},
                {"Space", {0}},
                {"String", {4, 9}},
                {"Symbol", {6}},
                {"Undefined", {5, 13, 15, 16}}};
    case ftPerl:
        return {{"Comment", {2, 3, 31}},
                {"Identifier", {11}},
                {"Reserved word", {5}},
                {"Number", {4}},
                {"Operator", {10}},
                {"Pragma", {21}},
                {"Space", {0}},
                {"String", {6, 7, 17, 18, 20, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 41, 42, 43, 44, 54, 55, 57, 61, 62, 64, 65, 66}},
                {"Symbol", {15}},
                {"Variable", {12, 13, 14}},
                {"Invalid", {1}}};
    default:
        return {};
    }
}

// Red goes into the lowest byte and alpha is dropped: 0xff, 0x00, 0x00 gives 0x0000FF.
quint32 toBgr(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// Ignores the bits above 23, so clNone has to be tested before the call or it would turn into an
// ordinary colour.
QColor fromBgr(quint32 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

std::unique_ptr<THighlighter> THighlighter::Create(TFileTypes type, QObject *parent)
{
    // Relies on the enum order: types with a highlighter come before ftText.
    if (type >= ftText)
        return nullptr;
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<THighlighter>(new THighlighter(type, parent));
}

THighlighter::THighlighter(TFileTypes type, QObject *parent) : QObject(parent), FType(type)
{
    switch (type) {
    // The loop leaves out 0xD7 and 0xF7, the multiplication and division signs, which keeps 62
    // letters of the range.
    case ftHtml:
        FLexer = std::make_unique<QsciLexerHTML>();
        // Letters with accents belong to words (Scintilla counts every
        // non-ASCII character of UTF-8 text as a word character anyway).
        for (char16_t c = 0xC0; c <= 0xFF; ++c)
            if (c != 0xD7 && c != 0xF7)
                FWordChars += QChar(c);
        break;
    case ftCss:
        FLexer = std::make_unique<QsciLexerCSS>();
        break;
    case ftJs:
        FLexer = std::make_unique<QsciLexerJavaScript>();
        break;
    case ftPhp:
        FLexer = std::make_unique<TPhpLexer>();
        break;
    case ftVbs:
        FLexer = std::make_unique<TVbsLexer>();
        break;
    case ftPerl:
        FLexer = std::make_unique<QsciLexerPerl>();
        break;
    default:
        break;
    }
    // Both lists grow together, also for a class without styles, which keeps their indices
    // aligned.
    for (const TClassDef &d : classesOf(type)) {
        TTokenAttribute a;
        a.Name = QString::fromLatin1(d.Name);
        if (!d.Styles.isEmpty() && FLexer) {
            const int s = d.Styles.front();
            a.Foreground = toBgr(FLexer->defaultColor(s));
            const QFont f = FLexer->defaultFont(s);
            a.Style = (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0);
        }
        FAttrs << a;
        FStyles << TClassStyles{d.Styles};
    }
    // Until SetDefaults is called this applies a default-constructed font, black text and white
    // paper.
    ApplyAll();
}

// Defined here because deleting the lexer needs the complete QsciLexer type, which the header only
// declares.
THighlighter::~THighlighter() = default;

QString THighlighter::LanguageName() const
{
    return FLexer ? QString::fromLatin1(FLexer->language()) : QString();
}

int THighlighter::IndexOfAttribute(const QString &name) const
{
    for (int i = 0; i < FAttrs.size(); ++i)
        if (FAttrs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TTokenAttribute THighlighter::Attribute(const QString &name) const
{
    const int i = IndexOfAttribute(name);
    return i < 0 ? TTokenAttribute() : FAttrs[i];
}

// An unknown name is ignored without a signal; classes are never added. The stored spelling of the
// name stays, since matching ignores case.
void THighlighter::SetAttribute(const TTokenAttribute &attr)
{
    const int i = IndexOfAttribute(attr.Name);
    if (i < 0)
        return;
    FAttrs[i].Foreground = attr.Foreground;
    FAttrs[i].Background = attr.Background;
    FAttrs[i].Style = attr.Style;
    ApplyAttribute(i);
    emit Changed();
}

// Copies all values first, then repaints and signals once instead of once per class. Classes
// missing from attrs keep their look, unknown names are skipped, and the last of two equal names
// wins.
void THighlighter::SetAttributes(const TTokenAttributes &attrs)
{
    for (const TTokenAttribute &a : attrs) {
        const int i = IndexOfAttribute(a.Name);
        if (i >= 0) {
            FAttrs[i].Foreground = a.Foreground;
            FAttrs[i].Background = a.Background;
            FAttrs[i].Style = a.Style;
        }
    }
    ApplyAll();
    emit Changed();
}

// Matching goes by name, so from a highlighter of another type only the classes with a shared
// name, such as "Comment", would be taken over.
void THighlighter::Assign(const THighlighter &other)
{
    SetAttributes(other.Attributes());
}

// The answer depends on the file type: style 125 is "Comment" for PHP but "Script" for HTML.
QString THighlighter::AttributeOfStyle(int style) const
{
    for (int i = 0; i < FStyles.size(); ++i)
        if (FStyles[i].Styles.contains(style))
            return FAttrs[i].Name;
    return QString();
}

void THighlighter::SetDefaults(const QFont &font, const QColor &foreground, const QColor &background)
{
    FFont = font;
    FFore = foreground;
    FBack = background;
    ApplyAll();
}

void THighlighter::ApplyAll()
{
    if (!FLexer)
        return;
    FLexer->setDefaultFont(FFont);
    FLexer->setDefaultPaper(FBack);
    // The calls with -1 cover all described styles and so must come before the classes; afterwards
    // they would wipe out each class's font and paper. Text colour is not reset, so a style in no
    // class keeps the lexer's own.
    FLexer->setFont(FFont, -1);
    FLexer->setPaper(FBack, -1);
    for (int i = 0; i < FAttrs.size(); ++i)
        ApplyAttribute(i);
}

void THighlighter::ApplyAttribute(int index)
{
    if (!FLexer)
        return;
    const TTokenAttribute &a = FAttrs[index];
    // Size and family come from the default font, but all four style flags are set from the class.
    // A bold default font therefore does not make a class without fsBold bold.
    QFont f = FFont;
    f.setBold(a.Style & fsBold);
    f.setItalic(a.Style & fsItalic);
    f.setUnderline(a.Style & fsUnderline);
    f.setStrikeOut(a.Style & fsStrikeOut);
    for (int s : FStyles[index].Styles) {
        FLexer->setColor(a.Foreground == clNone ? FFore : fromBgr(a.Foreground), s);
        FLexer->setPaper(a.Background == clNone ? FBack : fromBgr(a.Background), s);
        FLexer->setFont(f, s);
    }
}

bool THighlighter::SaveToFile(const QString &fileName, QString *error) const
{
    return SaveTokenAttributes(fileName, FAttrs, error);
}

bool THighlighter::LoadFromFile(const QString &fileName)
{
    // Loads into a copy, so a failed load leaves the current classes untouched and sends no
    // Changed.
    TTokenAttributes attrs = FAttrs;
    if (!LoadTokenAttributes(fileName, attrs))
        return false;
    SetAttributes(attrs);
    return true;
}
