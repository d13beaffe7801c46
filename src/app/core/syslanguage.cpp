/*
 * Works out a two-letter language code from the environment and translates between such codes and
 * Windows language numbers. SystemLanguageCode cuts each locale name down with
 * LanguageOfLocaleName, then checks the outcome against the same table that serves both number
 * lookups. Its answer therefore always has a number.
 */
#include "app/core/syslanguage.h"

#include <QLocale>
#include <iterator>

namespace {

struct TLangEntry {
    int Id;
    const char *Code;
};

// Primary language numbers of Windows language ids and their ISO 639-1 codes.
constexpr TLangEntry kLanguages[] = {
    {1, "ar"},   {2, "bg"},   {3, "ca"},   {4, "zh"},   {5, "cs"},   {6, "da"},   {7, "de"},
    {8, "el"},   {9, "en"},   {10, "es"},  {11, "fi"},  {12, "fr"},  {14, "hu"},  {15, "is"},
    {16, "it"},  {17, "ja"},  {18, "ko"},  {19, "nl"},  {20, "no"},  {21, "pl"},  {22, "pt"},
    {23, "rm"},  {24, "ro"},  {25, "ru"},  {26, "hr"},  {27, "sk"},  {28, "sq"},  {29, "sv"},
    {30, "th"},  {31, "tr"},  {32, "ur"},  {33, "id"},  {34, "uk"},  {35, "be"},  {36, "sl"},
    {37, "et"},  {38, "lv"},  {39, "lt"},  {41, "fa"},  {42, "vi"},  {43, "hy"},  {47, "mk"},
    {48, "st"},  {51, "ve"},  {52, "xh"},  {53, "zu"},  {54, "af"},  {55, "ka"},  {56, "fo"},
    {57, "hi"},  {58, "mt"},  {59, "se"},  {60, "ga"},  {63, "kk"},  {64, "ky"},  {65, "sw"},
    {66, "tk"},  {67, "uz"},  {68, "tt"},  {70, "pa"},  {72, "or"},  {73, "ta"},  {79, "sa"},
    {80, "mn"},  {81, "bo"},  {82, "cy"},  {84, "lo"},  {86, "gl"},  {97, "ne"},  {98, "fy"},
    {99, "ps"},  {106, "yo"}, {110, "lb"}, {114, "om"}, {119, "so"}, {120, "ii"}, {128, "ug"},
    {129, "mi"}, {131, "co"}, {136, "wo"}, {145, "gd"}, {146, "ku"},
};

} // namespace

QString LanguageCodeFromPrimaryId(int primaryLanguage)
{
    for (const TLangEntry &e : kLanguages) {
        if (e.Id == primaryLanguage)
            return QString::fromLatin1(e.Code);
    }
    return QStringLiteral("en");
}

int PrimaryIdFromLanguageCode(const QString &code)
{
    // Only the argument is lowered, so the table's codes must stay in lower case.
    const QString lc = code.toLower();
    for (const TLangEntry &e : kLanguages) {
        if (lc == QLatin1String(e.Code))
            return e.Id;
    }
    // No entry uses 0, which leaves it free to mean unknown.
    return 0;
}

QString LanguageOfLocaleName(const QString &localeName)
{
    QString name = localeName.trimmed();
    // Each stop cuts what the earlier ones left, so the name ends at whichever comes first:
    // "de_AT.UTF-8@euro" becomes "de_AT", then "de".
    for (const QChar stop : {QLatin1Char('.'), QLatin1Char('@'), QLatin1Char('_'), QLatin1Char('-')}) {
        const qsizetype at = name.indexOf(stop);
        if (at >= 0)
            name.truncate(at);
    }
    name = name.toLower();
    if (name.isEmpty() || name == QLatin1String("c") || name == QLatin1String("posix"))
        return QString();
    // Two letters are returned without a check that they name a language; SystemLanguageCode tests
    // them against the table.
    if (name.size() == 2)
        return name;
    // Three-letter codes (e.g. "deu" from some set-ups) through Qt's tables.
    const QLocale::Language lang = QLocale::codeToLanguage(name);
    if (lang == QLocale::AnyLanguage || lang == QLocale::C)
        return QString();
    // Some languages have no two-letter code; they count as unusable and give an empty string.
    const QString two = QLocale::languageToCode(lang, QLocale::ISO639Part1);
    return two.size() == 2 ? two : QString();
}

QString SystemLanguageCode(const QProcessEnvironment &env)
{
    QString code;
    const QStringList languages = env.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &l : languages) {
        code = LanguageOfLocaleName(l);
        // Entries without a language are passed over: "C:de_DE" gives "de".
        if (!code.isEmpty())
            break;
    }
    // As in POSIX, the first of these that is set decides, even when it is "C".
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A code found in LANGUAGE takes precedence over all three variables.
        if (!code.isEmpty())
            break;
        const QString value = env.value(QString::fromLatin1(var));
        if (!value.isEmpty()) {
            code = LanguageOfLocaleName(value);
            // Stops even if no code came out: with LC_ALL=C and LANG=de_DE the code stays empty
            // and the answer is "en".
            break;
        }
    }
    // Norwegian Bokmål and Nynorsk share the one Windows number of "no".
    if (code == QLatin1String("nb") || code == QLatin1String("nn"))
        code = QStringLiteral("no");
    if (code.isEmpty() || PrimaryIdFromLanguageCode(code) == 0)
        return QStringLiteral("en");
    return code;
}

QString SystemLanguageCode()
{
    return SystemLanguageCode(QProcessEnvironment::systemEnvironment());
}
