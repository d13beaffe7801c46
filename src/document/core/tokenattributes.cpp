/*
 * Merges token classes into the text of an INI file and reads them back from one. Both directions
 * start from parseIni, which turns the text into an ordered list of sections: saving updates that
 * list and prints it anew, loading only looks keys up in it. The file functions wrap these text
 * functions, decoding the bytes by TokenAttributesText and writing UTF-8. Section and key names
 * match in any case, and the first match counts.
 */
#include "document/core/tokenattributes.h"

#include "app/core/atomicfile.h"
#include "document/core/textfile.h"

#include <QFile>
#include <utility>

namespace {

struct TIniSection {
    QString Name;
    QList<std::pair<QString, QString>> Keys;
};

// Comments, lines without "=" and keys ahead of the first section are dropped here, so a save that
// prints this list does not bring them back.
QList<TIniSection> parseIni(const QString &text)
{
    QList<TIniSection> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also takes off the CR that splitting at LF leaves.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            out.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        // The first "=" splits: "a=b=c" gives the key "a" with the value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || out.isEmpty())
            continue;
        out.back().Keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

TIniSection *findSection(QList<TIniSection> &ini, const QString &name)
{
    for (TIniSection &s : ini)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const QString *findKey(const TIniSection &s, const QString &key)
{
    for (const auto &kv : s.Keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return &kv.second;
    return nullptr;
}

void setKey(TIniSection &s, const QString &key, const QString &value)
{
    for (auto &kv : s.Keys)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
            kv.second = value;
            return;
        }
    s.Keys.append({key, value});
}

// Takes hex with "$" or "0x" as well as decimal: "$FF", "0xff" and "255" all give 255. On false n
// is not to be used.
bool toNumber(const QString &v, qint64 &n)
{
    bool ok = false;
    if (v.startsWith(QLatin1Char('$')))
        n = v.mid(1).toLongLong(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toLongLong(&ok, 16);
    else
        n = v.toLongLong(&ok, 10);
    return ok;
}

} // namespace

QString TokenAttributesToIni(const QString &oldText, const TTokenAttributes &attrs)
{
    QList<TIniSection> ini = parseIni(oldText);
    for (const TTokenAttribute &a : attrs) {
        TIniSection *s = findSection(ini, a.Name);
        if (!s) {
            // Appending may move the sections in memory, so s is taken from the list afterwards;
            // no pointer from before an append is used again.
            ini.append({a.Name, {}});
            s = &ini.back();
        }
        setKey(*s, QStringLiteral("Background"), QString::number(a.Background));
        setKey(*s, QStringLiteral("Foreground"), QString::number(a.Foreground));
        setKey(*s, QStringLiteral("Style"), QString::number(a.Style));
    }
    QString out;
    for (const TIniSection &s : ini) {
        out += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
        for (const auto &kv : s.Keys)
            out += kv.first + QLatin1Char('=') + kv.second + QLatin1String("\r\n");
        out += QLatin1String("\r\n");
    }
    return out;
}

void TokenAttributesFromIni(const QString &text, TTokenAttributes &attrs)
{
    QList<TIniSection> ini = parseIni(text);
    for (TTokenAttribute &a : attrs) {
        const TIniSection *s = findSection(ini, a.Name);
        if (!s)
            continue;
        qint64 n;
        if (const QString *v = findKey(*s, QStringLiteral("Background")); v && toNumber(*v, n))
            a.Background = quint32(n);
        if (const QString *v = findKey(*s, QStringLiteral("Foreground")); v && toNumber(*v, n))
            a.Foreground = quint32(n);
        // Keeps the four style bits: 19 becomes 3, bold and italic.
        if (const QString *v = findKey(*s, QStringLiteral("Style")); v && toNumber(*v, n))
            a.Style = int(n) & 0xF;
    }
}

bool SaveTokenAttributes(const QString &fileName, const TTokenAttributes &attrs, QString *error)
{
    QString old;
    QFile in(fileName);
    // With no file yet, old stays empty and the result holds just the sections of attrs.
    if (in.open(QIODevice::ReadOnly))
        old = TokenAttributesText(in.readAll());
    // Closed before the write, as some systems refuse to replace an open file.
    in.close();
    const QByteArray bytes = TokenAttributesToIni(old, attrs).toUtf8();
    return WriteFileAtomic(fileName, bytes, error);
}

QString TokenAttributesText(QByteArray bytes)
{
    // As any text file: UTF-16 or UTF-8 by their marks, UTF-8 by its
    // sequences, else the system code page of the program (1252).
    TTextFileFormat info;
    return QString::fromUtf8(DecodeTextFile(std::move(bytes), &info));
}

bool LoadTokenAttributes(const QString &fileName, TTokenAttributes &attrs)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    TokenAttributesFromIni(TokenAttributesText(in.readAll()), attrs);
    return true;
}
