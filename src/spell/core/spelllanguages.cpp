/*
 * Answers lookups between dictionary file names, Windows language ids and short names from one
 * constant table. An index found by either search is a row of that table and can be handed to
 * Language(); -1 cannot. The searches walk the table from the top, so a row's place decides which
 * of several equal ids or names wins. The table is never written to, so the lookups need no set-up
 * and no order of calls.
 */
#include "spell/core/spelllanguages.h"

#include "app/core/langid.h"

namespace {

// Order matters: lookups take the first match.
constexpr TLanguage kLanguages[] = {
    {0x0436, "af"},    {0x041C, "sq"},    {0x0401, "ar-sa"}, {0x0801, "ar-iq"}, {0x0C01, "ar-eg"},
    {0x1001, "ar-ly"}, {0x1401, "ar-dz"}, {0x1801, "ar-ma"}, {0x1C01, "ar-tn"}, {0x2001, "ar-om"},
    {0x2401, "ar-ye"}, {0x2801, "ar-sy"}, {0x2C01, "ar-jo"}, {0x3001, "ar-lb"}, {0x3401, "ar-kw"},
    {0x3801, "ar-ae"}, {0x3C01, "ar-bh"}, {0x4001, "ar-qa"}, {0x042D, "eu"},    {0x0023, "be"},
    {0x0002, "bg"},    {0x0003, "ca"},    {0x0004, "zh"},    {0x0404, "zh-tw"}, {0x0804, "zh-cn"},
    {0x0C04, "zh-hk"}, {0x1004, "zh-sg"}, {0x001A, "hr"},    {0x0005, "cs"},    {0x0006, "da"},
    {0x0413, "nl-nl"}, {0x0813, "nl-be"}, {0x0409, "en-us"}, {0x0809, "en-uk"}, {0x0809, "en-gb"},
    {0x0C09, "en-au"}, {0x1009, "en-ca"}, {0x1409, "en-nz"}, {0x1809, "en-ie"}, {0x1C09, "en-za"},
    {0x2009, "en-jm"}, {0x2409, "en-cb"}, {0x2809, "en-bz"}, {0x2C09, "en-tt"}, {0x0025, "et"},
    {0x0038, "fo"},    {0x0029, "fa"},    {0x000B, "fi"},    {0x040C, "fr-fr"}, {0x080C, "fr-be"},
    {0x0C0C, "fr-ca"}, {0x100C, "fr-ch"}, {0x140C, "fr-lu"}, {0x0407, "de-de"}, {0x0807, "de-ch"},
    {0x0C07, "de-at"}, {0x1007, "de-lu"}, {0x1407, "de-li"}, {0x0008, "el"},    {0x000D, "he"},
    {0x000E, "hu"},    {0x000F, "is"},    {0x0021, "id"},    {0x0410, "it-it"}, {0x0810, "it-ch"},
    {0x0011, "ja"},    {0x0412, "ko"},    {0x0412, "ko-ko"}, {0x0812, "ko-kp"}, {0x0426, "lv"},
    {0x0427, "lt"},    {0x0414, "no"},    {0x0814, "no-no"}, {0x0415, "pl"},    {0x0816, "pt-pt"},
    {0x0016, "pt-br"}, {0x0418, "ro"},    {0x0419, "ru"},    {0x041A, "sr"},    {0x081A, "sr"},
    {0x0C1A, "sr"},    {0x041B, "sk"},    {0x0424, "sl"},    {0x040A, "es"},    {0x080A, "es-mx"},
    {0x0C0A, "es"},    {0x100A, "es-gt"}, {0x140A, "es-cr"}, {0x180A, "es-pa"}, {0x1C0A, "es-do"},
    {0x200A, "es-ve"}, {0x240A, "es-co"}, {0x280A, "es-pe"}, {0x2C0A, "es-ar"}, {0x300A, "es-ec"},
    {0x340A, "es-cl"}, {0x380A, "es-uy"}, {0x3C0A, "es-py"}, {0x400A, "es-bo"}, {0x440A, "es-sv"},
    {0x480A, "es-hn"}, {0x4C0A, "es-ni"}, {0x500A, "es-pr"}, {0x041D, "sv"},    {0x081D, "sv-fi"},
    {0x041E, "th"},    {0x041F, "tr"},    {0x0422, "uk"},    {0x042A, "vi"},
};
// Pins the number of rows: adding or dropping one stops the build until this count is changed as
// well.
static_assert(std::size(kLanguages) == 109);

} // namespace

namespace spelllang {

int LanguageCount() { return int(std::size(kLanguages)); }
// The index is not checked here. It must lie between 0 and LanguageCount() - 1, so test a search
// result for -1 first.
const TLanguage &Language(int index) { return kLanguages[index]; }

// The five-character pass covers the whole table before the two-letter pass starts, so a regional
// row wins wherever it stands. "de_DE_frami" is cut to "de_DE", read as "de-DE" and finds "de-de";
// "es_ES" has no such row and falls back to "es", id 0x040A.
int GetLanguageIndex(const QString &name)
{
    const QString five = name.left(5);
    QString dashed = five;
    dashed.replace(QLatin1Char('_'), QLatin1Char('-'));
    for (int i = 0; i < LanguageCount(); ++i) {
        const QLatin1String s(kLanguages[i].Shortname);
        if (five.compare(s, Qt::CaseInsensitive) == 0 || dashed.compare(s, Qt::CaseInsensitive) == 0)
            return i;
    }
    const QString two = name.left(2);
    if (two.size() < 2)
        return -1;
    for (int i = 0; i < LanguageCount(); ++i) {
        const QLatin1String s(kLanguages[i].Shortname);
        // The size test keeps regional rows out of the fallback. The table has no plain "en" row,
        // so a bare "en" gives -1 rather than some region's English.
        if (s.size() == 2 && two.compare(s, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IndexOfId(quint16 id)
{
    for (int i = 0; i < LanguageCount(); ++i)
        if (kLanguages[i].Id == id)
            return i;
    return -1;
}

// Going from a name to its id and back need not return the same name: "en-gb" has id 0x0809, whose
// first row is "en-uk".
QString ShortnameOfId(quint16 id)
{
    const int i = IndexOfId(id);
    return i < 0 ? QString() : QString::fromLatin1(kLanguages[i].Shortname);
}

QString LanguageName(quint16 id)
{
    return langid::LanguageDisplayName(id).left(84);
}

} // namespace spelllang
