/*
 * Translates between locale names and 16-bit language ids by searching one table, kLangs, from its
 * start in both directions. A name is split into language, country and a Latin-script flag, an id
 * is compared whole and then by its primary language. When there is no exact match the first
 * suitable entry wins, so the order of the table is part of the behaviour. QLocale input is turned
 * into a name first and takes the same path, and language code and display name are both derived
 * from LocaleNameFromLangId.
 */
#include "app/core/langid.h"

#include <QRegularExpression>

namespace {

// Name is cut by position: the language is characters 0 and 1, the country characters 3 and 4. An
// entry with a three-letter language code would break both lookups.
struct TLangEntry {
    quint16 Id;
    const char *Name; // "ll_CC", or "ll_CC@latin" for a script variant
};

// The first entry of each language is its default country.
constexpr TLangEntry kLangs[] = {
    {0x0436, "af_ZA"}, {0x041C, "sq_AL"}, {0x0401, "ar_SA"}, {0x0801, "ar_IQ"}, {0x0C01, "ar_EG"},
    {0x1401, "ar_DZ"}, {0x1801, "ar_MA"}, {0x3801, "ar_AE"}, {0x042B, "hy_AM"}, {0x042C, "az_AZ"},
    {0x042D, "eu_ES"}, {0x0423, "be_BY"}, {0x0445, "bn_IN"}, {0x0845, "bn_BD"}, {0x047E, "br_FR"}, {0x0402, "bg_BG"}, {0x0403, "ca_ES"}, {0x0804, "zh_CN"}, {0x0404, "zh_TW"},
    {0x0C04, "zh_HK"}, {0x1004, "zh_SG"}, {0x041A, "hr_HR"}, {0x101A, "hr_BA"}, {0x141A, "bs_BA"},
    {0x0405, "cs_CZ"},
    {0x0406, "da_DK"}, {0x0413, "nl_NL"}, {0x0813, "nl_BE"}, {0x0409, "en_US"}, {0x0809, "en_GB"},
    {0x0C09, "en_AU"}, {0x1009, "en_CA"}, {0x1409, "en_NZ"}, {0x1809, "en_IE"}, {0x1C09, "en_ZA"},
    {0x2009, "en_JM"}, {0x4009, "en_IN"}, {0x4409, "en_MY"}, {0x4809, "en_SG"}, {0x0425, "et_EE"},
    {0x0438, "fo_FO"}, {0x0429, "fa_IR"}, {0x040B, "fi_FI"}, {0x040C, "fr_FR"}, {0x080C, "fr_BE"},
    {0x0C0C, "fr_CA"}, {0x100C, "fr_CH"}, {0x140C, "fr_LU"}, {0x180C, "fr_MC"}, {0x0462, "fy_NL"},
    {0x0456, "gl_ES"}, {0x0437, "ka_GE"}, {0x0407, "de_DE"}, {0x0807, "de_CH"}, {0x0C07, "de_AT"},
    {0x1007, "de_LU"}, {0x1407, "de_LI"}, {0x0408, "el_GR"}, {0x0447, "gu_IN"}, {0x040D, "he_IL"},
    {0x0439, "hi_IN"}, {0x040E, "hu_HU"}, {0x040F, "is_IS"}, {0x0421, "id_ID"}, {0x083C, "ga_IE"},
    {0x0410, "it_IT"}, {0x0810, "it_CH"}, {0x0411, "ja_JP"}, {0x044B, "kn_IN"}, {0x043F, "kk_KZ"},
    {0x0453, "km_KH"}, {0x0412, "ko_KR"}, {0x0440, "ky_KG"}, {0x0426, "lv_LV"}, {0x0427, "lt_LT"},
    {0x046E, "lb_LU"}, {0x042F, "mk_MK"}, {0x043E, "ms_MY"}, {0x083E, "ms_BN"}, {0x044C, "ml_IN"},
    {0x043A, "mt_MT"}, {0x0481, "mi_NZ"}, {0x044E, "mr_IN"}, {0x0450, "mn_MN"}, {0x0461, "ne_NP"},
    {0x0414, "nb_NO"}, {0x0814, "nn_NO"}, {0x0415, "pl_PL"}, {0x0416, "pt_BR"}, {0x0816, "pt_PT"},
    {0x0446, "pa_IN"}, {0x0418, "ro_RO"}, {0x0818, "ro_MD"}, {0x0417, "rm_CH"}, {0x0419, "ru_RU"},
    {0x0819, "ru_MD"}, {0x281A, "sr_RS"}, {0x241A, "sr_RS@latin"}, {0x1C1A, "sr_BA"}, {0x045B, "si_LK"},
    {0x041B, "sk_SK"}, {0x0424, "sl_SI"}, {0x0C0A, "es_ES"}, {0x080A, "es_MX"}, {0x100A, "es_GT"},
    {0x140A, "es_CR"}, {0x180A, "es_PA"}, {0x1C0A, "es_DO"}, {0x200A, "es_VE"}, {0x240A, "es_CO"},
    {0x280A, "es_PE"}, {0x2C0A, "es_AR"}, {0x300A, "es_EC"}, {0x340A, "es_CL"}, {0x380A, "es_UY"},
    {0x3C0A, "es_PY"}, {0x400A, "es_BO"}, {0x440A, "es_SV"}, {0x480A, "es_HN"}, {0x4C0A, "es_NI"},
    {0x500A, "es_PR"}, {0x540A, "es_US"}, {0x0441, "sw_KE"}, {0x041D, "sv_SE"}, {0x081D, "sv_FI"},
    {0x0449, "ta_IN"}, {0x0444, "tt_RU"}, {0x044A, "te_IN"}, {0x041E, "th_TH"}, {0x041F, "tr_TR"},
    {0x0422, "uk_UA"}, {0x0420, "ur_PK"}, {0x0443, "uz_UZ"}, {0x042A, "vi_VN"}, {0x0452, "cy_GB"},
    {0x0488, "wo_SN"}, {0x0434, "xh_ZA"}, {0x0435, "zu_ZA"},
};

QString languageOf(const char *name)
{
    return QString::fromLatin1(name, 2);
}

} // namespace

namespace langid {

quint16 LangIdFromLocaleName(const QString &name)
{
    QString s = name.trimmed();
    QString modifier;
    // The modifier is taken off before the codeset, since it comes last: in "sr_RS.UTF-8@latin",
    // cutting at the dot first would lose "@latin".
    const qsizetype at = s.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = s.mid(at + 1).toLower();
        s.truncate(at);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.truncate(dot);
    // Tested after the codeset is gone, so "C.UTF-8" counts as "C" too.
    if (s.isEmpty() || s == QLatin1String("C") || s == QLatin1String("POSIX"))
        return EnglishUS;
    const QStringList parts = s.split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts);
    // A name made of separators only, such as "_", has no language and gives 0.
    if (parts.isEmpty())
        return 0;
    QString lang = parts[0].toLower();
    // Norwegian without a written standard means Bokmål.
    if (lang == QLatin1String("no"))
        lang = QStringLiteral("nb");
    QString country;
    bool latin = modifier == QLatin1String("latin");
    // A four-letter part is read as a script, and the first part of another length is the country.
    // "sr-Latn-RS" gives latin and "RS", hence 0x241A; scripts other than Latn are dropped.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4)
            latin = latin || parts[i].compare(QLatin1String("Latn"), Qt::CaseInsensitive) == 0;
        else if (country.isEmpty())
            country = parts[i].toUpper();
    }
    // Remembers the first entry of the language in the wanted script while the loop looks for the
    // exact country. "de_XX" thus ends at 0x0407 and "sr@latin" at 0x241A.
    const TLangEntry *fallback = nullptr;
    for (const TLangEntry &e : kLangs) {
        // The whole code is compared, so "fil_PH" does not match "fi" and gives 0.
        if (languageOf(e.Name) != lang)
            continue;
        const QString full = QString::fromLatin1(e.Name);
        const bool entryLatin = full.endsWith(QLatin1String("@latin"));
        if (!fallback && entryLatin == latin)
            fallback = &e;
        if (entryLatin == latin && full.mid(3, 2) == country)
            return e.Id;
    }
    // Reached when the language is unknown or has no entry in the wanted script. "uz-Latn-UZ" asks
    // for Latin, no uz entry is marked so, and the script is ignored to give 0x0443.
    if (!fallback) {
        for (const TLangEntry &e : kLangs)
            if (languageOf(e.Name) == lang)
                return e.Id;
        return 0;
    }
    return fallback->Id;
}

quint16 LangIdFromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return EnglishUS;
    QString name = locale.name(); // "ll_CC"
    // name() holds no script, so Latin must be added by hand. Serbian is the one language in the
    // table with a separate Latin entry.
    if (locale.script() == QLocale::LatinScript && name.startsWith(QLatin1String("sr")))
        name += QLatin1String("@latin");
    return LangIdFromLocaleName(name);
}

quint16 UserDefaultLangId()
{
    return LangIdFromLocale(QLocale::system());
}

QString LocaleNameFromLangId(quint16 id)
{
    const TLangEntry *primary = nullptr;
    for (const TLangEntry &e : kLangs) {
        if (e.Id == id)
            return QString::fromLatin1(e.Name);
        // An exact id further down still wins, because the loop goes on after noting this entry.
        // 0x040A is not listed and gives "es_ES". Croatian, Bosnian and Serbian share primary id
        // 0x1A, so an unlisted id of that group gives "hr_HR".
        if (!primary && PrimaryLangId(e.Id) == PrimaryLangId(id))
            primary = &e;
    }
    return primary ? QString::fromLatin1(primary->Name) : QString();
}

QString LanguageCodeFromLangId(quint16 id)
{
    const QString name = LocaleNameFromLangId(id);
    return name.left(2);
}

QString LanguageDisplayName(quint16 id)
{
    const QString name = LocaleNameFromLangId(id);
    if (name.isEmpty())
        return QStringLiteral("<?>");
    // The script suffix is cut off first, so 0x281A and 0x241A show the same text.
    const QLocale locale(name.section(QLatin1Char('@'), 0, 0));
    return QLocale::languageToString(locale.language()) + QStringLiteral(" (")
           + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
}

} // namespace langid
