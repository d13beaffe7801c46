/*
 * Loads a list of languages from the built-in resource or a list file, keeps it sorted by display
 * name and tracks the selected one. A load runs from ReadSource through DecodeListFile and Parse
 * to Sort, then emits Changed. LoadLanguageNames reloads the list, translates the names, sorts
 * again and selects a code last, because Selected carries an index into the final order.
 */
#include "app/core/languagelist.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include "app/core/cp1252.h"
#include "app/core/translation.h"

TLanguageList::TLanguageList(const QString &APath, const QString &Filename, QObject *parent)
    : QObject(parent)
    , FPath(APath)
    , FLangName(Filename)
{
    // Paths are built by plain concatenation, so the slash must be there; an empty path stays
    // empty and does not turn into the root "/".
    if (!FPath.isEmpty() && !FPath.endsWith(QLatin1Char('/')))
        FPath += QLatin1Char('/');
    LoadList();
}

// Only the first two characters count and case matters: "de" gives 0x6564, and "pt_BR" packs the
// same as "pt".
quint16 TLanguageList::PackCode(const QString &code)
{
    if (code.size() < 2)
        return 0;
    return quint16((code[0].unicode() & 0xFF) | ((code[1].unicode() & 0xFF) << 8));
}

QString TLanguageList::UnpackCode(quint16 packed)
{
    if (packed == 0)
        return QString();
    return QString(QChar(packed & 0xFF)) + QChar(packed >> 8);
}

int TLanguageList::IndexOfCode(const QString &code) const
{
    const quint16 packed = PackCode(code);
    for (int i = 0; i < FItems.size(); ++i) {
        if (FItems[i].Code == packed)
            return i;
    }
    return -1;
}

QString TLanguageList::DecodeListFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is converted to a QString, so this must come
    // before hasError() is asked.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return cp1252::decode(bytes);
}

bool TLanguageList::ReadSource(QString &text) const
{
    QFile f(FLangName.isEmpty() ? FBuiltIn : FPath + FLangName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = DecodeListFile(f.readAll());
    return true;
}

// One entry per line "code=name"; a line with a code but no name, or a name
// but no two-letter code, gives none.
QList<TLanguageList::TItem> TLanguageList::Parse(const QString &text)
{
    QList<TItem> items;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // A longer code is cut to two characters, so "pt_BR=Name" is stored under "pt".
        const QString code = line.left(eq).trimmed().left(2);
        QString name = line.mid(eq + 1);
        const qsizetype hash = name.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            name.truncate(hash);
        name = name.trimmed();
        if (!name.isEmpty() && code.size() == 2)
            items.append({name, PackCode(code)});
    }
    return items;
}

void TLanguageList::Sort()
{
    // "&System default" stays first whatever its translation begins with.
    const auto first = FItems.begin() + ((!FItems.isEmpty() && FItems[0].Code == 0) ? 1 : 0);
    // The comparison ignores case but not locale, so accented letters come after "z"; entries with
    // equal names keep their file order.
    std::stable_sort(first, FItems.end(), [](const TItem &a, const TItem &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
}

bool TLanguageList::LoadList()
{
    QString text;
    // The source is read before the old entries are cleared, so a failed read leaves them in
    // place.
    if (!ReadSource(text))
        return false;
    FItems.clear();
    FItems.append({tl("&System default"), 0});
    FItems.append(Parse(text));
    Sort();
    Q_EMIT Changed();
    return true;
}

bool TLanguageList::LoadLanguageNames(const QString &LangCode)
{
    if (LangCode.isEmpty())
        return false;
    // The reload brings back the untranslated names, which serve as the lookup keys below; a
    // second language change would otherwise look up translated names.
    LoadList();
    bool ok = true;
    if (FLangName.isEmpty()) {
        // Starts at 1 because LoadList has already translated the system default entry.
        for (int i = 1; i < FItems.size(); ++i)
            FItems[i].Name = tld("languages", FItems[i].Name);
    } else {
        QFile f(FPath + QLatin1String("locale/") + LangCode + QLatin1String("/LC_MESSAGES/") + FLangName);
        if (f.open(QIODevice::ReadOnly)) {
            const QList<TItem> names = Parse(DecodeListFile(f.readAll()));
            for (const TItem &n : names) {
                // Matching goes by code, so an entry the name file does not mention keeps its name
                // from the list.
                for (TItem &item : FItems) {
                    if (item.Code == n.Code)
                        item.Name = n.Name;
                }
            }
        } else {
            ok = false;
        }
    }
    Sort();
    Q_EMIT Changed();
    SetSelectedLanguageCode(LangCode);
    return ok;
}

void TLanguageList::SetSelectedLanguageCode(const QString &code)
{
    const int index = IndexOfCode(code);
    if (index < 0)
        return;
    // Stores the code as given, which may be longer than the two characters that were compared.
    FLangCode = code;
    FCurrentLanguage = FItems[index].Name;
    Q_EMIT Selected(index);
}
