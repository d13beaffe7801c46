/*
 * Holds the table of insert commands for HTML and builds the texts and edits such commands put
 * into a document. The edit builders take an editor context and return the range to replace, the
 * new text and the caret, without touching the document themselves. Values meant for an attribute
 * pass through EscapeAttr when the attribute is written; attribute texts that are already built
 * start with a blank and are joined on unescaped. Parsing goes the other way, from raw values
 * through UnescapeAttr to plain ones. The rest formats dates, hashes, encoded mail addresses and
 * script strings, and recognises size texts in a line.
 */
#include "markup/core/insertcommands.h"

#include "markup/core/htmlscan.h"

#include "app/core/translation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <optional>

namespace {

// Covers the members up to the filter and leaves those behind it at their defaults; rows that set
// the later ones spell out TInsertCommand instead.
#define ROW(name, caption, hint, key, tag, cat, kind, title, l1, l2, s1, s2, format, close, offset, column, filter) \
    TInsertCommand{name, caption, hint, key, tag, cat, kind, title, l1, l2, s1, s2, format, close, offset, column, filter}
// Short form for commands that ask for a single value: no key, no second label, no preset answers,
// no caret offset and no file filter.
#define ASK1(name, caption, hint, tag, cat, kind, title, label, format, close) \
    ROW(name, caption, hint, "", tag, cat, kind, title, label, "", "", "", format, close, 0, 0, "")

// Only the words are marked for translation. The patterns and bars between them are joined on as
// plain literals, so a translation cannot damage them.
#define HTML_FILTER TL_NOOP("HTML document") "|*.htm;*.html|" TL_NOOP("all") "|*.*"

// The captions, hints and labels are stored untranslated, only marked by TL_NOOP. A negative
// offset counts back from the end of the inserted text: -9 in the list item row is the length of
// the option end tag, and -4 in the JavaScript link row puts the caret before the opening bracket,
// where the function's name goes.
const std::array kCommands = {
    // Global 4401.. (Ctrl+L stays with the list item, whose key the
    // default layout lets win.)
    TInsertCommand{"ActionLink", TL_NOOP("&Link"), TL_NOOP("Html link"), "", 4403, "Global", ikLink,
                   TL_NOOP("Insert reference"), "", "", "", "", "", "", 0, 0, "", true, "a {}"},
    TInsertCommand{"ActionMailto", TL_NOOP("&uncoded mail address"), TL_NOOP("Insert uncoded mailto link"), "", 4405,
                   "Global", ikMailto, "", "", "", "", "", "", "", 0, 0, ""},
    TInsertCommand{"ActionImage", TL_NOOP("Insert &image"), "", "Ctrl+Alt+I", 4406, "Global", ikImage,
                   TL_NOOP("Insert image"), "", "", "", "", "", "", 0, 0, "", true, "img {}"},
    TInsertCommand{"ActionTarget", TL_NOOP("&Anchor"), TL_NOOP("Local anchor"), "Ctrl+Shift+T", 4407, "Global",
                   ikTarget, TL_NOOP("New anchor"), TL_NOOP("Name:"), "", "", "", "<a name=\"%s\">", "</a>", 0, 0, "",
                   true, "a {}"},
    TInsertCommand{"ActionGoto", TL_NOOP("&Goto"), TL_NOOP("Goto anchor"), "Ctrl+Shift+G", 4408, "Global", ikGoto,
                   TL_NOOP("Goto anchor"), TL_NOOP("Name:"), "", "", "", "<a href=\"#%s\">", "</a>", 0, 0, "", true,
                   "a {}"},
    TInsertCommand{"ActionMailtoCode", TL_NOOP("&Encoded mail address"), TL_NOOP("Insert encoded mail address"), "",
                   4416, "Global", ikMailtoCode, "", "", "", "", "", "", "", 0, 0, ""},
    // Forms 4301..
    ASK1("ActionForm", TL_NOOP("&Form"), TL_NOOP("Define form"), 4301, "Forms", ikSkeleton, TL_NOOP("Form"),
         TL_NOOP("Action:"), "<form action=\"%s\">", "</form>"),
    ASK1("ActionInputText", TL_NOOP("Text &field"), "", 4302, "Forms", ikInputLine, TL_NOOP("Text input"),
         TL_NOOP("Variable:"), "<input type=\"text\" name=\"%s\">", ""),
    ASK1("ActionSelect", TL_NOOP("&Selection list"), "", 4303, "Forms", ikSkeleton, TL_NOOP("Selection list"),
         TL_NOOP("Name:"), "<select name=\"%s\" size=\"3\">", "</select>"),
    ROW("ActionInputRadio", TL_NOOP("&Radio buttons"), "", "", 4304, "Forms", ikTwoFields, TL_NOOP("Radio button"),
        TL_NOOP("Group:"), TL_NOOP("Value:"), "", "", "<input type=\"radio\" name=\"%s\" value=\"%s\">", "", 0, 0, ""),
    ROW("ActionInputCheck", TL_NOOP("&Checkbox"), "", "", 4305, "Forms", ikTwoFields, TL_NOOP("Checkbox"),
        TL_NOOP("Group:"), TL_NOOP("Value:"), "", "", "<input type=\"checkbox\" name=\"%s\" value=\"%s\">", "", 0, 0,
        ""),
    ROW("ActionInputButton", TL_NOOP("&Button"), "", "", 4306, "Forms", ikTwoFields, TL_NOOP("Button"),
        TL_NOOP("Name:"), TL_NOOP("Value:"), "", "", "<input type=\"button\" name=\"%s\" value=\"%s\">", "", 0, 0, ""),
    ROW("ActionSelectOpt", TL_NOOP("&List item"), "", "", 4307, "Forms", ikOneField, TL_NOOP("List item"),
        TL_NOOP("Value:"), "", "", "", "<option label=\"%s\"></option>", "", -9, 0, ""),
    ASK1("ActionSelectGroup", TL_NOOP("&Group"), "", 4308, "Forms", ikSkeleton, TL_NOOP("Sub group"),
         TL_NOOP("Description:"), "<optgroup label=\"%s\">", "</optgroup>"),
    ASK1("ActionFormValue", TL_NOOP("&Default value"), "", 4311, "Forms", ikInputText, TL_NOOP("Text input"),
         TL_NOOP("Default value:"), " value=\"%s\"", ""),
    ASK1("ActionInputPwd", TL_NOOP("&Password input"), "", 4312, "Forms", ikInputLine, TL_NOOP("Text input"),
         TL_NOOP("Variable:"), "<input type=\"password\" name=\"%s\">", ""),
    ROW("ActionTextArea", TL_NOOP("Input &area"), TL_NOOP("Input area for multiline text"), "", 4313, "Forms",
        ikTextArea, TL_NOOP("Text area"), TL_NOOP("Lines:"), TL_NOOP("Columns:"), "2", "20",
        "<textarea name=\"user_eingabe\" rows=\"%s\" cols=\"%s\"></textarea>", "", 0, 0, ""),
    // Frames 4601..
    ROW("ActionFrameCols", TL_NOOP("&Vertical frameset"), "", "", 4601, "Frames", ikSkeleton, TL_NOOP("Vertical frame"),
        TL_NOOP("Width:"), "", "100,*", "", "<frameset cols=\"%s\">", "</frameset>", 0, 0, ""),
    ROW("ActionFrameRows", TL_NOOP("&Horizontal frameset"), "", "", 4602, "Frames", ikSkeleton,
        TL_NOOP("Horizontal frame"), TL_NOOP("Height:"), "", "100,*", "", "<frameset rows=\"%s\">", "</frameset>", 0,
        0, ""),
    ROW("ActionFrameRef", TL_NOOP("&Frame contents"), TL_NOOP("Document in subframe"), "", 4603, "Frames", ikFrameRef,
        TL_NOOP("Frame contents"), "", TL_NOOP("Name:"), "", "", "<frame src=\"%s\" name=\"%s\">", "", 0, 0,
        HTML_FILTER),
    ROW("ActionIFrames", TL_NOOP("&Embedded frame"), TL_NOOP("Insert embedded frame"), "", 4609, "Frames", ikFilePair,
        TL_NOOP("Frame contents"), "", "", "", "", "<iframe src=\"%s\">", "</iframe>", 0, 0, HTML_FILTER),
    // Other 4801..
    ROW("ActionFileSize", TL_NOOP("File &size"), TL_NOOP("Insert file size as number"), "", 4801, "Other", ikFileSize,
        TL_NOOP("Select file"), "", "", "", "", "", "", 0, 0, TL_NOOP("all") "|*.*"),
    ROW("ActionDate", TL_NOOP("Full &Date"), "", "Ctrl+Alt+D", 4802, "Other", ikDate, "", "", "", "", "", "", "", 0, 0,
        ""),
    ROW("ActionJSBody", TL_NOOP("Javascript &structure"), "", "", 4803, "Other", ikLines, "", "", "", "", "",
        "%indent%<script language=\"JavaScript\" type=\"text/javascript\">\n%indent%%tab%<!--\n%tab%\n"
        "%indent%%tab%//-->\n%indent%</script>",
        "", 2, 0, ""),
    ROW("ActionJSLink", TL_NOOP("JavaScript &link"), TL_NOOP("Call Javascript function in link"), "", 4804, "Other",
        ikFixed, "", "", "", "", "", "javascript:('')", "", -4, 0, ""),
    ROW("ActionJSInclude", TL_NOOP("External &Javascript"), "", "", 4805, "Other", ikFileInsert,
        TL_NOOP("Include Javascript"), "", "", "", "", "<script language=\"JavaScript\" src=\"%s\"></script>\r\n", "",
        0, 0, TL_NOOP("Javascript") "|*.js|" TL_NOOP("all") "|*.*"),
    ROW("ActionJsText", TL_NOOP("&Text as JS argument"), "", "", 4806, "Other", ikJsText, "", "", "", "", "", "", "",
        0, 0, ""),
    ROW("ActionJsDecode", TL_NOOP("&Decode mail address"), TL_NOOP("Javascript: Decode mail address"), "", 4807,
        "Other", ikLines, "", "", "", "", "", "", "", 6, 1, ""),
    ROW("ActionHashMD5", TL_NOOP("&MD5 hash value"), "", "", 4808, "Other", ikHash, TL_NOOP("Select file"), "", "", "",
        "", "MD5", "", 0, 0, TL_NOOP("all") "|*.*"),
    ROW("ActionHashSHA1", TL_NOOP("SHA&1 hash value"), "", "", 4809, "Other", ikHash, TL_NOOP("Select file"), "", "",
        "", "", "SHA1", "", 0, 0, TL_NOOP("all") "|*.*"),
    ROW("ActionHashSHA256", TL_NOOP("SHA&256 hash value"), "", "", 4810, "Other", ikHash, TL_NOOP("Select file"), "",
        "", "", "", "SHA256", "", 0, 0, TL_NOOP("all") "|*.*"),
    ROW("ActionMonth", TL_NOOP("&Month"), "", "Ctrl+Alt+O", 4811, "Other", ikMonth, "", "", "", "", "", "", "", 0, 0,
        ""),
    ROW("ActionYear", TL_NOOP("&Year"), "", "Ctrl+Alt+Y", 4812, "Other", ikYear, "", "", "", "", "", "", "", 0, 0, ""),
    // Tables 4901..
    ROW("ActionNewTable", TL_NOOP("&Template"), TL_NOOP("Insert new table template"), "", 4901, "Tables", ikNewTable,
        TL_NOOP("Table"), TL_NOOP("Number of rows:"), TL_NOOP("Number of columns:"), "2", "2", "", "", 0, 0, ""),
};

#undef ROW
#undef ASK1

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// The view covers a constant array that lives as long as the program, so callers may keep it or
// pointers into it.
std::span<const TInsertCommand> InsertCommands()
{
    return kCommands;
}

// Names are compared exactly, including case. The result points into the table, is not owned by
// the caller and is null for an unknown name.
const TInsertCommand *FindInsertCommand(QStringView name)
{
    for (const TInsertCommand &c : kCommands)
        if (name == QLatin1String(c.Name))
            return &c;
    return nullptr;
}

// Makes a value fit between double quotes. The character ">" is left alone because it does no harm
// inside quotes. Escaping a result again changes nothing, since the references written here are
// recognised as such on the second pass.
QString EscapeAttr(const QString &value)
{
    static const QRegularExpression reference(QStringLiteral("^&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A bare "&", as in "a&b", is escaped, while one that begins a complete reference is kept.
        // Only 12 characters are looked at, "&" and ";" included, so a name of more than 10
        // characters does not count as a reference.
        if (c == u'&') {
            // A reference the user typed is already what the page must hold.
            if (reference.match(QStringView(value).mid(i, 12)).hasMatch())
                out += c;
            else
                out += QLatin1String("&amp;");
        } else if (c == u'"') {
            out += QLatin1String("&quot;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else {
            out += c;
        }
    }
    return out;
}

// Only the five references listed are resolved, ignoring case; others stay as written. The text is
// read once from left to right and the output is not read again, so an escaped "&" followed by
// "lt;" yields those characters and not "<".
QString UnescapeAttr(const QString &value)
{
    static const std::pair<QLatin1String, QChar> kRefs[] = {{QLatin1String("&amp;"), u'&'},
                                                           {QLatin1String("&quot;"), u'"'},
                                                           {QLatin1String("&lt;"), u'<'},
                                                           {QLatin1String("&gt;"), u'>'},
                                                           {QLatin1String("&#39;"), u'\''}};
    if (!value.contains(u'&'))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        bool replaced = false;
        if (value[i] == u'&')
            for (const auto &[ref, c] : kRefs)
                if (QStringView(value).mid(i).startsWith(ref, Qt::CaseInsensitive)) {
                    out += c;
                    // The loop adds the last step itself, hence one less than the reference's
                    // length.
                    i += ref.size() - 1;
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += value[i];
    }
    return out;
}

// Fills the "%s" places in order. Values beyond the last place are dropped, and places without a
// value stay in the text.
QString FillFormatN(const char *format, const QStringList &values, bool escape)
{
    QString s = QString::fromUtf8(format);
    qsizetype from = 0;
    for (const QString &v : values) {
        const qsizetype at = s.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        const QString text = escape ? EscapeAttr(v) : v;
        s.replace(at, 2, text);
        // The search goes on behind the inserted value, so a "%s" typed by the user is not taken
        // for the next place.
        from = at + text.size();
    }
    return s;
}

// Replaces the selection by an opening and a closing tag with an indented empty line between them.
// Columns count from 1: with the caret in column 5 and a tab width of 2, the middle line has 6
// blanks, the closing tag 4, and the caret lands in column 7 of the middle line.
TTextEdit SkeletonEdit(const TEditContext &ctx, const QString &open, const QString &close)
{
    const int column = ctx.Caret.Char;
    const int tab = ctx.Env.TabWidth;
    TTextEdit e;
    e.From = ctx.SelBegin;
    e.To = ctx.SelEnd;
    e.NewText = open + kCrLf + QString(column - 1 + tab, u' ') + kCrLf + QString(column - 1, u' ') + close;
    e.SelBegin = e.SelEnd = TBufferCoord{column + tab, ctx.SelBegin.Line + 1};
    return e;
}

// The lines are indented from column 1, wherever the caret stands. The text ends with a line
// break, unlike that of SkeletonEdit.
QString NewTableText(int rows, int columns, int tabWidth)
{
    const QString one(tabWidth, u' ');
    const QString two(2 * tabWidth, u' ');
    QString s = QStringLiteral("<table>") + kCrLf;
    for (int r = 0; r < rows; ++r) {
        s += one + QStringLiteral("<tr>") + kCrLf;
        for (int c = 0; c < columns; ++c)
            s += two + QStringLiteral("<td></td>") + kCrLf;
        s += one + QStringLiteral("</tr>") + kCrLf;
    }
    s += QStringLiteral("</table>") + kCrLf;
    return s;
}

TTextEdit NewTableEdit(const TEditContext &ctx, int rows, int columns)
{
    TTextEdit e;
    e.From = ctx.SelBegin;
    e.To = ctx.SelEnd;
    e.NewText = NewTableText(rows, columns, ctx.Env.TabWidth);
    // The first cell is two lines below the start, behind two indents and the four characters of
    // its start tag: with a tab width of 2 that is column 9. This presumes at least one row and
    // one column.
    e.SelBegin = e.SelEnd = TBufferCoord{2 * ctx.Env.TabWidth + 5, ctx.SelBegin.Line + 2};
    return e;
}

// ---- links, images and mail -------------------------------------------------------

bool IsRemoteLink(const QString &link)
{
    // The secure web scheme is as remote as the plain one.
    for (const char *scheme : {"http://", "https://", "ftp://", "mailto:", "news:", "ldap:", "telnet://"})
        if (link.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    // Everything else, such as a relative path or "#top", counts as local.
    return false;
}

// Gives the value as meant, not as written. A missing attribute stays a null string, because
// UnescapeAttr hands back a text without "&" unchanged.
QString AttrValue(const QString &attrs, const QString &name)
{
    return UnescapeAttr(RawAttrValue(attrs, name));
}

// Each attribute brings its own blank in front, so the result fits LinkEdit's attrs directly.
// Empty values are left out altogether.
QString LinkAttrText(const QString &title, const QString &target)
{
    QString s;
    if (!title.isEmpty())
        s += QStringLiteral(" title=\"") + EscapeAttr(title) + u'"';
    if (!target.isEmpty())
        s += QStringLiteral(" target=\"") + EscapeAttr(target) + u'"';
    return s;
}

// Only the link is escaped here; attrs and text go in as they are and must already be valid
// markup. Without a text the caret moves back 4, the length of the end tag, to stand between the
// tags; otherwise it stays behind the link.
TTextEdit LinkEdit(const TEditContext &ctx, const QString &link, const QString &attrs, const QString &text)
{
    const QString s = QStringLiteral("<a href=\"") + EscapeAttr(link) + u'"' + attrs + u'>' + text + QStringLiteral("</a>");
    return InsertAtCursorEdit(ctx, s, text.isEmpty() ? -4 : 0);
}

// The empty first entry stands for no target, for which LinkAttrText writes no attribute.
QStringList LinkTargetValues()
{
    return {QString(), QStringLiteral("_blank"), QStringLiteral("_self"), QStringLiteral("_parent"),
            QStringLiteral("_top")};
}

// Width, height and the other text members stay strings, so a value such as "50%" survives. A
// missing attribute and an empty one are treated alike.
TImageAttrs ParseImageAttrs(const QString &attrs)
{
    TImageAttrs a;
    a.Alt = AttrValue(attrs, QStringLiteral("alt"));
    a.Title = AttrValue(attrs, QStringLiteral("title"));
    a.Width = AttrValue(attrs, QStringLiteral("width"));
    a.Height = AttrValue(attrs, QStringLiteral("height"));
    a.Align = AttrValue(attrs, QStringLiteral("align"));
    const QString border = AttrValue(attrs, QStringLiteral("border"));
    // A border of 0 is a real setting, so -1 marks the missing one. The spacings below need no
    // such mark, as ImageAttrText does not write a 0 for them. Text that is no number, such as
    // "2px", reads as 0.
    a.Border = border.isEmpty() ? -1 : border.toInt();
    a.HSpace = AttrValue(attrs, QStringLiteral("hspace")).toInt();
    a.VSpace = AttrValue(attrs, QStringLiteral("vspace")).toInt();
    a.UseMap = AttrValue(attrs, QStringLiteral("usemap"));
    a.OnClick = AttrValue(attrs, QStringLiteral("onclick"));
    return a;
}

// The reverse of ParseImageAttrs, in a fixed order. Here a border of 0 is written and one of -1 is
// not, while the spacings appear only above 0.
QString ImageAttrText(const TImageAttrs &a)
{
    QString s;
    const auto add = [&s](const char *name, const QString &value) {
        s += u' ' + QLatin1String(name) + QStringLiteral("=\"") + EscapeAttr(value) + u'"';
    };
    if (!a.Alt.isEmpty())
        add("alt", a.Alt);
    if (!a.Title.isEmpty())
        add("title", a.Title);
    if (!a.Width.isEmpty())
        add("width", a.Width);
    if (!a.Height.isEmpty())
        add("height", a.Height);
    if (!a.Align.isEmpty())
        add("align", a.Align);
    if (a.Border >= 0)
        add("border", QString::number(a.Border));
    if (a.HSpace > 0)
        add("hspace", QString::number(a.HSpace));
    if (a.VSpace > 0)
        add("vspace", QString::number(a.VSpace));
    if (!a.UseMap.isEmpty())
        add("usemap", a.UseMap);
    if (!a.OnClick.isEmpty())
        add("onclick", a.OnClick);
    return s;
}

// These are src and the names ImageAttrText writes. An attribute added there belongs here as well,
// and in ParseImageAttrs.
QStringList ImageDialogAttrNames()
{
    return {QStringLiteral("src"),    QStringLiteral("alt"),    QStringLiteral("title"),  QStringLiteral("width"),
            QStringLiteral("height"), QStringLiteral("align"),  QStringLiteral("border"), QStringLiteral("hspace"),
            QStringLiteral("vspace"), QStringLiteral("usemap"), QStringLiteral("onclick")};
}

// Writes the key and then each UTF-16 unit combined with it by exclusive or: key 5 and "a@" give
// "5:100:69", since 97 ^ 5 is 100 and 64 ^ 5 is 69. Applying the same key again restores the
// units, which is how DecodeMailCode and the script in MailDecodeLines read it.
QString MailCode(const QString &address, int key)
{
    QString s = QString::number(key);
    for (QChar c : address)
        s += u':' + QString::number(c.unicode() ^ key);
    return s;
}

// Takes the text with or without one single quote at either end, as copied from a script.
// "5:100:69" gives "a@" again; parts that are not numbers are skipped.
std::optional<QString> DecodeMailCode(QString text)
{
    if (!text.contains(u':'))
        return std::nullopt;
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    if (text.endsWith(u'\''))
        text.chop(1);
    const QStringList parts = text.split(u':');
    const int key = parts.first().trimmed().toInt();
    if ((key & 0xFF) == 0)
        return std::nullopt;
    QString out;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        bool ok = false;
        const int n = parts[i].trimmed().toInt(&ok);
        if (ok)
            out += QChar(char16_t((n ^ key) & 0xFFFF));
    }
    return out;
}

TTextEdit MailtoEdit(const TEditContext &ctx, const QString &address)
{
    const QString text = ctx.SelText;
    if (!address.isEmpty()) {
        const QString s = QStringLiteral("<a href=\"mailto:") + EscapeAttr(address) + QStringLiteral("\">") + text
                          + QStringLiteral("</a>");
        return InsertAtCursorEdit(ctx, s, text.isEmpty() ? -4 : 0);
    }
    const QString s = QStringLiteral("<a href=\"mailto:\">") + text + QStringLiteral("</a>");
    // Without an address the caret goes behind "mailto:", where the address is to be typed. The 6
    // covers the quote and bracket closing the start tag and the four characters of the end tag;
    // with the link text "Me" the offset is -8.
    return InsertAtCursorEdit(ctx, s, -int(text.size()) - 6);
}

// The inserted script calls MailEncode, which the page must define, for instance with the lines of
// MailDecodeLines. Link text and address code are its two arguments, each on a line of its own.
TTextEdit MailtoCodeEdit(const TEditContext &ctx, const QString &address, int key)
{
    const QString head = ExpandIndent(
        ctx, QStringLiteral("<script language=\"JavaScript\" type=\"text/javascript\">\r\n%indent%%tab%MailEncode('"));
    QString tail = ExpandIndent(ctx, QStringLiteral("',\r\n%indent%%tab%'%s');\r\n%indent%</script>\r\n"));
    // The code goes into the tail before the selected text is joined on, so a "%s" in the
    // selection is not replaced.
    tail.replace(QLatin1String("%s"), MailCode(address, key));
    // The link text stands in a script string: a quote or a line break in
    // it would end the string, an end tag the script.
    QString text = ctx.SelText;
    // Backslashes come first; otherwise the ones added for quotes and line breaks would be doubled
    // themselves.
    text.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    text.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
    text.replace(QLatin1String("</"), QLatin1String("<\\/"));
    TTextEdit e = InsertAtCursorEdit(ctx, head + text + tail, 0);
    // The tail has three line breaks, so the first argument's line is three above the end of the
    // insertion. The distance from the last line feed in head gives a column counted from 1: with
    // 4 blanks before the call, 16 characters follow the line feed and the column is 17.
    if (ctx.SelText.isEmpty()) {
        // On the first argument, between its quotes, where the link text goes.
        e.SelEnd = TBufferCoord{int(head.size() - head.lastIndexOf(u'\n')), e.SelEnd.Line - 3};
        e.SelBegin = e.SelEnd;
    }
    return e;
}

// The script is the counterpart of MailCode: it splits at the colons, takes element 0 as the key
// and decodes from element 1 on. The function's name and the order of its arguments must match the
// call MailtoCodeEdit writes, and a change to the code's form must be made in DecodeMailCode too.
QStringList MailDecodeLines()
{
    return {QStringLiteral("%indent%// Decodes the mail addresses written by MailEncode"),
            QStringLiteral("%indent%// Encode mail address"),
            QStringLiteral("%indent%%tab%function MailEncode (Name,Text) {"),
            QStringLiteral("%indent%%tab%  var ac=Text.split(\":\"); var s=\"\";"),
            QStringLiteral("%indent%%tab%for(i=1;i<ac.length;++i){s+=String.fromCharCode(Number(ac[i])^(Number(ac[0])));}"),
            QStringLiteral("%indent%%tab%document.write('<a href=\"mailto:'+s+'\">'+Name+'</a>');}")};
}

// ---- dates, sizes, hashes, script strings --------------------------------------------

QStringList DateFormats()
{
    // The position in this list is the index FormatDate expects, so a new format goes into both at
    // the same place.
    return {QStringLiteral("yyyy-mm-dd"), QStringLiteral("d.m.yyyy"), QStringLiteral("d.m.yy"),
            QStringLiteral("dd.mm.yyyy"), QStringLiteral("d. mmm yyyy"), QStringLiteral("d. mmmm yyyy"),
            QStringLiteral("mm\"/\"dd\"/\"yyyy")};
}

// Index 0 and any index outside 1 to 6 give the year-first form. For 5 March 2024, index 1 gives
// "5.3.2024", 2 gives "5.3.24" and 6 gives "03/05/2024". Only the month names of 4 and 5 depend on
// the locale.
QString FormatDate(const QDate &date, int index, const QLocale &locale)
{
    const QString d = QString::number(date.day());
    const QString dd = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString m = QString::number(date.month());
    const QString mm = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString yyyy = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    const QString yy = yyyy.right(2);
    switch (index) {
    case 1: return d + u'.' + m + u'.' + yyyy;
    case 2: return d + u'.' + m + u'.' + yy;
    case 3: return dd + u'.' + mm + u'.' + yyyy;
    case 4: return d + QStringLiteral(". ") + locale.monthName(date.month(), QLocale::ShortFormat) + u' ' + yyyy;
    case 5: return d + QStringLiteral(". ") + locale.monthName(date.month(), QLocale::LongFormat) + u' ' + yyyy;
    case 6: return mm + u'/' + dd + u'/' + yyyy;
    default: return yyyy + u'-' + mm + u'-' + dd;
    }
}

std::optional<std::pair<int, int>> SizeTextRange(const QString &line, int caretIndex)
{
    const qsizetype b = line.indexOf(u'B', std::max(0, caretIndex));
    if (b < 0)
        return std::nullopt;
    static const QString set = QStringLiteral(" ,.0123456789BGKMik");
    qsizetype start = b;
    while (start > 0 && set.contains(line[start - 1]))
        --start;
    // Blanks in front belong to the text before, not to the size.
    while (start < b && line[start] == u' ')
        ++start;
    const qsizetype length = b + 1 - start;
    // Accepts 4 to 11 characters with the B included: "12 B" passes, "5 B" does not.
    if (length <= 3 || length >= 12)
        return std::nullopt;
    return std::make_pair(int(start), int(b + 1));
}

namespace {
// "MD5", "SHA1" or "SHA256"; nothing for any other name.
std::optional<QCryptographicHash::Algorithm> HashAlgorithm(const QString &name)
{
    // The names are the format texts of the hash rows in kCommands, compared with case; a row for
    // another hash needs a branch here.
    if (name == QLatin1String("MD5"))
        return QCryptographicHash::Md5;
    if (name == QLatin1String("SHA1"))
        return QCryptographicHash::Sha1;
    if (name == QLatin1String("SHA256"))
        return QCryptographicHash::Sha256;
    return std::nullopt;
}
} // namespace

// Gives lower-case hex digits, or a null string for an unknown algorithm.
QString HashHex(const QString &algorithm, const QByteArray &data)
{
    const auto alg = HashAlgorithm(algorithm);
    return alg ? QString::fromLatin1(QCryptographicHash::hash(data, *alg).toHex()) : QString();
}

// Only the address is escaped. The attrs must be finished text with a blank in front, as
// ImageAttrText returns it.
QString ImageTagText(const QString &image, const QString &attrs)
{
    return QStringLiteral("<img src=\"") + EscapeAttr(image) + u'"' + attrs + u'>';
}

// The file is hashed from the open device, without loading it whole first. An empty result means
// an unknown algorithm, a file that cannot be opened or a read error; it cannot be mistaken for an
// empty file, which has a hash too.
QString HashFileHex(const QString &algorithm, const QString &fileName)
{
    const auto alg = HashAlgorithm(algorithm);
    if (!alg)
        return QString();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(*alg);
    if (!hash.addData(&f))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Turns copied text into the inside of a script string: line breaks become blanks, special
// characters become references, and long lines are wrapped with a backslash at the end, which
// continues a JavaScript string on the next line. An empty clip gives a single blank.
QString JsArgumentText(const QString &clip, int rightEdge)
{
    QString t;
    for (qsizetype i = 0; i < clip.size(); ++i) {
        const QChar c = clip[i];
        // A CR LF pair becomes one blank, set by the CR; a line feed adds one only when it stands
        // alone.
        if (c == u'\r')
            t += u' ';
        else if (c == u'\n')
            t += (i > 0 && clip[i - 1] == u'\r') ? QString() : QStringLiteral(" ");
        else
            t += c;
    }
    // The "&" must go first, or the references inserted below would be escaped in turn. Doubled
    // single quotes, backticks and acute accents stand for a double quote and are replaced before
    // the single ones, which would otherwise break up the pairs.
    t.replace(u'&', QLatin1String("&amp;"));
    t.replace(u'<', QLatin1String("&lt;"));
    t.replace(u'>', QLatin1String("&gt;"));
    t.replace(QLatin1String("''"), QLatin1String("&quot;"));
    t.replace(u'"', QLatin1String("&quot;"));
    t.replace(QLatin1String("``"), QLatin1String("&quot;"));
    t.replace(QStringLiteral("\u00B4\u00B4"), QLatin1String("&quot;"));
    t.replace(u'\'', QLatin1String("&lsquo;"));
    t.replace(u'`', QLatin1String("&lsquo;"));
    t.replace(QChar(0x00B4), QLatin1String("&rsquo;"));

    QString out;
    QString line = QStringLiteral(" ");
    const int edge = std::max(2, rightEdge);
    for (QChar c : std::as_const(t)) {
        // Runs of blanks shrink to one. As the first line starts with a blank, leading blanks of
        // the text vanish too.
        if (c == u' ' && line.endsWith(u' '))
            continue;
        QString trimmed = line;
        while (trimmed.endsWith(u' '))
            trimmed.chop(1);
        // Tested before each character is added. With an edge of 5, "ab cd ef" becomes the lines "
        // ab", " cd" and " ef": once " ab c" has 5 characters, it is cut at the blank in index 3
        // and " c" is carried over. The blank moves to the next line, so the words stay apart.
        if (trimmed.size() >= edge) {
            const qsizetype cut = trimmed.lastIndexOf(u' ');
            if (cut > 0) {
                out += line.left(cut) + QStringLiteral("\\\r\n");
                line = line.mid(cut);
            } else {
                // The blank at index 0 does not count as a place to cut, since that would give an
                // empty line. A word longer than the line is split instead, and the continuation
                // joins it again without a gap.
                out += line + QStringLiteral("\\\r\n");
                line.clear();
            }
        }
        line += c;
    }
    out += line;
    return out;
}
