/*
 * Converts text macros between the macro file and a list in memory, and edits such a list. Load
 * runs the bytes through Decode and Parse; Save runs the list through Encode into an atomic write.
 * The format has no escape for "#" at the start of a text line, so NameLineInText finds such a
 * line before it splits a macro on the next read. TMacroList does no file work and keeps its
 * entries in the order the user gives them.
 */
#include "app/core/macrofile.h"

#include "app/core/atomicfile.h"
#include "app/core/cp1252.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace macrofile {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QStringList splitLines(const QString &text)
{
    // CR LF, LF and CR all end a line; a final break does not open another one.
    QStringList lines;
    // Start of the current line; "a\r\n\r\nb" gives "a", "" and "b".
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            // The LF of a CR LF pair is skipped, or each such break would add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}
} // namespace

TTextMacros Parse(const QString &text)
{
    TTextMacros out;
    QString name, body;
    for (const QString &line : splitLines(text)) {
        if (line.startsWith(QLatin1Char('#'))) {
            // Text ahead of the first name line still has an empty name here and is dropped.
            if (!body.isEmpty() && !name.isEmpty())
                out.append({name, body});
            name = line.mid(1).trimmed();
            body.clear();
        } else {
            // The break goes in front of a line, and only once there is text: the lines "", "x",
            // "", "y" give "x", an empty line and "y", without the leading blank.
            if (!body.isEmpty())
                body += kCrLf;
            body += line;
        }
    }
    if (!body.isEmpty())
        out.append({name, body});
    return out;
}

QString Decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    auto utf16 = [](QByteArrayView b, QStringConverter::Encoding e) {
        QStringDecoder dec(e, QStringConverter::Flag::Stateless);
        return QString(dec(b.sliced(2)));
    };
    if (bytes.startsWith("\xFF\xFE"))
        return utf16(bytes, QStringConverter::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16(bytes, QStringConverter::Utf16BE);
    // Without a mark: UTF-8 when every byte fits it (an editor elsewhere
    // wrote it), else code page 1252, which reads any bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    if (!utf8.hasError())
        return asUtf8;
    return cp1252::decode(bytes);
}

int NameLineInText(const QString &text)
{
    // Works on a copy, since replace() changes the string in place; the result is a zero-based
    // line index, 1 for "x\r\n#y".
    const QStringList lines = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(u'#'))
            return i;
    return -1;
}

QByteArray Encode(const TTextMacros &macros)
{
    QString out;
    for (const TTextMacro &m : macros) {
        out += QLatin1Char('#') + m.Name + kCrLf;
        QString t = m.Text;
        // Breaks are carried by the CR alone from here on, so Text must hold CR LF: a lone LF
        // would vanish and join its two lines.
        t.remove(QLatin1Char('\n'));
        // The added CR closes the last line. "x\r\n" becomes "x\r\r", splits into "x", "" and "",
        // and loses the last piece; the two lines written read back as "x\r\n".
        t += QLatin1Char('\r');
        QStringList parts = t.split(QLatin1Char('\r'));
        parts.removeLast(); // the piece after the appended CR
        for (const QString &line : parts)
            out += line + kCrLf;
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool Load(const QString &fileName, TTextMacros &macros)
{
    // Cleared before the file is opened, so a failure never leaves the caller with the earlier
    // list.
    macros.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A file far beyond any list of snippets (a wrong file under this name)
    // gives what its beginning holds instead of filling the memory.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    macros = Parse(Decode(f.read(kMaxBytes)));
    return true;
}

bool Save(const QString &fileName, const TTextMacros &macros, QString *error)
{
    return WriteFileAtomic(fileName, Encode(macros), error);
}

} // namespace macrofile

int TMacroList::IndexOf(const QString &name) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Trims the name as Parse does, so it is the same after saving and loading; doubles are not
// checked.
int TMacroList::Append(const QString &name, const QString &text)
{
    FItems.append({name.trimmed(), text});
    return FItems.size() - 1;
}

void TMacroList::SetText(int index, const QString &text)
{
    if (index >= 0 && index < FItems.size())
        FItems[index].Text = text;
}

void TMacroList::Rename(int index, const QString &name)
{
    if (index >= 0 && index < FItems.size())
        FItems[index].Name = name;
}

int TMacroList::Remove(int index)
{
    // Nothing is removed for an index out of range, but the result is still a valid selection, or
    // -1 for an empty list.
    if (index < 0 || index >= FItems.size())
        return FItems.isEmpty() ? -1 : std::clamp(index, 0, int(FItems.size()) - 1);
    FItems.removeAt(index);
    if (FItems.isEmpty())
        return -1;
    // The entry after the removed one moves into its place and is selected; removing index 2 of
    // three entries gives 1.
    return std::min(index, int(FItems.size()) - 1);
}

int TMacroList::MoveUp(int index)
{
    // The first entry and an index out of range come back unchanged, so the caller can select the
    // result either way.
    if (index <= 0 || index >= FItems.size())
        return index;
    FItems.swapItemsAt(index, index - 1);
    return index - 1;
}

int TMacroList::MoveDown(int index)
{
    if (index < 0 || index >= FItems.size() - 1)
        return index;
    FItems.swapItemsAt(index, index + 1);
    return index + 1;
}

// Sorted copy for display; its positions do not match the list's indexes, so a chosen name has to
// go through IndexOf.
QStringList TMacroList::SortedNames() const
{
    QStringList names;
    for (const TTextMacro &m : FItems)
        names << m.Name;
    names.sort(Qt::CaseInsensitive);
    return names;
}
