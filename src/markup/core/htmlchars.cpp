/*
 * Fills the character table from a list file and answers lookups between names and values. A load
 * ends in LoadFromBytes, which empties the table and builds the groups line by line, while a hash
 * beside them keeps the first value read for each name. Name lookups over the whole table use that
 * hash; the ISO lookups walk the one marked group in file order. The start-up function at the end
 * fills the shared table, trying the program folder before the built-in resources.
 */
#include "markup/core/htmlchars.h"

#include "app/core/cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cctype>

void THtmlCharGroup::AddCommand(const QString &ADesc, const QString &AName, qint32 AValue)
{
    // FCount is kept by hand beside the list, so entries have to be added through here for the two
    // to agree.
    FChars.append(THtmlChar{AValue, ADesc, AName});
    ++FCount;
}

void THtmlCharTable::Clear()
{
    // The table owns its groups, so pointers obtained from FindGroup, IsoGroup or Groups are dead
    // after this. LoadFromBytes comes through here too.
    FGroups.clear();
    FIsoName.clear();
    FCharList.clear();
    FLoadedFile.clear();
}

bool THtmlCharTable::LoadCharList(const QString &ADirectory, const QString &ADefault,
                                  const QString &ACharList)
{
    auto join = [&](const QString &name) {
        if (ADirectory.isEmpty() || ADirectory.endsWith(QLatin1Char('/')))
            return ADirectory + name;
        return ADirectory + QLatin1Char('/') + name;
    };
    QString file = join(ACharList);
    // The default is chosen only when the wanted file is absent. A file that is present but cannot
    // be opened makes the load fail instead.
    if (ACharList.isEmpty() || !QFileInfo(file).isFile())
        file = join(ADefault);
    if (ADefault.isEmpty() && ACharList.isEmpty())
        return false;
    if (!QFileInfo(file).isFile())
        return false;
    return LoadFromFile(file);
}

bool THtmlCharTable::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    LoadFromBytes(f.readAll());
    // Set after the parsing, because LoadFromBytes starts with Clear, which would wipe the name
    // again.
    FLoadedFile = fileName;
    return true;
}

qint32 THtmlCharTable::ParseValue(const QString &field)
{
    QString s = field;
    int i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    s = s.mid(i);
    bool negative = false;
    // The sign stands in front of the base prefix: "-$1F" is -31, while "$-1F" is 0 because the
    // digit check below refuses the minus.
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s[0] == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return 0;
    // Only plain digits: toLongLong would also take blanks and signs here.
    for (QChar c : s) {
        // QChar::isDigit also accepts digits of other scripts, hence the ASCII limit. In the
        // hexadecimal case the limit must be tested first, as isxdigit is only defined for values
        // that fit an unsigned char.
        const bool ok = base == 10 ? c.isDigit() && c.unicode() < 128
                                   : (c.unicode() < 128 && std::isxdigit(c.unicode()));
        if (!ok)
            return 0;
    }
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok, base);
    // The limit is applied before the sign, so both v and -v fit the qint32 returned below.
    if (!ok || v > 0x7fffffffLL)
        return 0;
    return static_cast<qint32>(negative ? -v : v);
}

THtmlCharGroup *THtmlCharTable::GroupFor(const QString &name)
{
    // Headings that differ only in case share one group, which keeps the spelling read first.
    for (auto &g : FGroups)
        if (g->FGroupName.compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    // The vector holds pointers, so the address of a group stays valid when later groups make the
    // vector grow.
    FGroups.push_back(std::make_unique<THtmlCharGroup>(name));
    return FGroups.back().get();
}

void THtmlCharTable::LoadFromBytes(const QByteArray &data)
{
    Clear();
    QString text;
    if (data.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(data.mid(3));
    else
        text = cp1252::decode(data);

    THtmlCharGroup *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // One-character lines are skipped like empty ones, so a lone "#" opens no group. The
        // trimming has already removed the "\r" of Windows line ends.
        if (line.size() <= 1)
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            QString name = line.mid(1);
            // A second "#" marks the ISO group; if several headings carry it, the last one counts.
            // Blanks behind the marks stay part of the name.
            const bool iso = name.startsWith(QLatin1Char('#'));
            if (iso)
                name = name.mid(1);
            current = GroupFor(name);
            if (iso)
                FIsoName = current->FGroupName;
            continue;
        }
        // Entries in front of the first heading are collected in a group with an empty name.
        if (!current)
            current = GroupFor(QString());
        // The first two "|" split a line into description, name and value: "a umlaut|&auml;|$E4"
        // gives the value 228. Missing parts stay empty, and a missing value becomes 0.
        const int p1 = line.indexOf(QLatin1Char('|'));
        QString desc, name, value;
        if (p1 < 0) {
            desc = line;
        } else {
            desc = line.left(p1);
            const int p2 = line.indexOf(QLatin1Char('|'), p1 + 1);
            if (p2 < 0) {
                name = line.mid(p1 + 1);
            } else {
                name = line.mid(p1 + 1, p2 - p1 - 1);
                value = line.mid(p2 + 1);
            }
        }
        // Blanks around the separators are layout, never part of a reference.
        desc = desc.trimmed();
        name = name.trimmed();
        const qint32 v = ParseValue(value);
        current->AddCommand(desc, name, v);
        // The comparison is exact, so "&Auml;" and "&auml;" are separate keys. A repeated name is
        // still listed in its group.
        if (!FCharList.contains(name))
            FCharList.insert(name, v);
    }
}

QStringList THtmlCharTable::GroupNames() const
{
    QStringList names;
    for (const auto &g : FGroups)
        names << g->FGroupName;
    return names;
}

const THtmlCharGroup *THtmlCharTable::FindGroup(const QString &name) const
{
    for (const auto &g : FGroups)
        if (g->FGroupName.compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    return nullptr;
}

const THtmlCharGroup *THtmlCharTable::IsoGroup() const
{
    // Without this test FindGroup would return the unnamed group of entries that precede the first
    // heading, although nothing was marked as ISO.
    if (FIsoName.isEmpty())
        return nullptr;
    return FindGroup(FIsoName);
}

QString THtmlCharTable::GetHtmlName(qint32 AValue) const
{
    if (const THtmlCharGroup *g = IsoGroup())
        for (const THtmlChar &c : g->FChars)
            if (c.Value == AValue)
                return c.Name;
    return QString();
}

char32_t THtmlCharTable::GetIsoChar(const QString &AName) const
{
    if (const THtmlCharGroup *g = IsoGroup())
        for (const THtmlChar &c : g->FChars)
            if (c.Name == AName)
                return static_cast<char32_t>(c.Value);
    return 0;
}

char32_t THtmlCharTable::GetUnicodeChar(const QString &AName) const
{
    const auto it = FCharList.constFind(AName);
    // A result of 0 does not tell an unknown name from one listed without a readable value.
    return it == FCharList.constEnd() ? 0 : static_cast<char32_t>(it.value());
}

char32_t THtmlCharTable::ResolveReference(const QString &ref) const
{
    if (ref.startsWith(QLatin1String("&#")) && ref.endsWith(QLatin1Char(';')) && ref.size() > 3) {
        // Cuts off "&#" and ";": for "&#xE4;" this leaves "xE4", which is read in base 16 as 228.
        QString num = ref.mid(2, ref.size() - 3);
        int base = 10;
        if (num.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
            base = 16;
            num = num.mid(1);
        }
        // Eight digits fit 32 bits in either base. Longer numbers give 0 even if the surplus is
        // leading zeros.
        if (num.isEmpty() || num.size() > 8)
            return 0;
        for (QChar c : num)
            if (c.unicode() >= 128 || (base == 10 ? !c.isDigit() : !std::isxdigit(c.unicode())))
                return 0;
        bool ok = false;
        const uint v = num.toUInt(&ok, base);
        if (!ok || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            return 0;
        return v;
    }
    // Text outside the numeric form, such as "&#228" without its semicolon, is looked up as a
    // name, with "&" and ";" as part of the key.
    return GetUnicodeChar(ref);
}

THtmlChars THtmlCharTable::VisibleRows(const THtmlCharGroup &group)
{
    THtmlChars rows;
    for (const THtmlChar &c : group.FChars)
        if (!c.Desc.isEmpty())
            rows.append(c);
    // Entries with identical descriptions keep their order from the file, because the sort is
    // stable.
    std::stable_sort(rows.begin(), rows.end(), [](const THtmlChar &a, const THtmlChar &b) {
        const int ci = a.Desc.compare(b.Desc, Qt::CaseInsensitive);
        if (ci != 0)
            return ci < 0;
        return a.Desc < b.Desc;
    });
    return rows;
}

QString THtmlCharTable::CodePointText(qint32 value)
{
    if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return QString();
    const char32_t cp = static_cast<char32_t>(value);
    return QString::fromUcs4(&cp, 1);
}

QString CharListFileName(const QString &uiLangCode)
{
    const QString code = uiLangCode.trimmed().toLower();
    if (code.isEmpty() || code == QLatin1String("en"))
        return QString::fromLatin1(kDefaultCharList);
    return QStringLiteral("html-codes-%1.txt").arg(code);
}

THtmlCharTable &HtmlCharTable()
{
    static THtmlCharTable table;
    return table;
}

bool LoadProgramCharList(const QString &progPath, const QString &uiLangCode)
{
    THtmlCharTable &table = HtmlCharTable();
    const QString def = QString::fromLatin1(kDefaultCharList);
    const QString lang = CharListFileName(uiLangCode);
    // The folder is asked for both names before the built-in copy is tried, so a default list in
    // the folder wins over a built-in list for the language.
    if (!progPath.isEmpty() && table.LoadCharList(progPath, def, lang))
        return true;
    if (table.LoadCharList(QStringLiteral(":/"), def, lang))
        return true;
    // A load that finds no file returns without touching the table, so the contents of an earlier
    // load are removed here.
    table.Clear();
    return false;
}
