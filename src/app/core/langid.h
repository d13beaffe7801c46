#pragma once
// Windows language ids (LANGID): the 16-bit numbers stored in settings and
// project files for spelling languages. Low 10 bits: primary language;
// high 6 bits: sub-language (usually the country).
//
//   LangIdFromLocaleName("de_AT.UTF-8")  -> 0x0C07
//   LangIdFromLocaleName("de")           -> 0x0407 (the language's main country)
//   LocaleNameFromLangId(0x0C07)         -> "de_AT"
//   UserDefaultLangId()                  -> from the user's locale; "C" gives 0x0409
// A language the table does not know gives 0 ("none").
#include <QLocale>
#include <QString>

namespace langid {

constexpr quint16 MakeLangId(unsigned primary, unsigned sub) { return quint16((sub << 10) | (primary & 0x3FF)); }
constexpr unsigned PrimaryLangId(quint16 id) { return id & 0x3FFu; }
constexpr unsigned SubLangId(quint16 id) { return unsigned(id) >> 10; }

constexpr quint16 EnglishUS = 0x0409;

// Accepts "ll", "ll_CC", "ll-CC", "ll-Scrp-CC", with ".codeset" and "@modifier"
// ("sr_RS@latin" is Serbian in Latin script).
quint16 LangIdFromLocaleName(const QString &name);
quint16 LangIdFromLocale(const QLocale &locale);
// The id of the user's locale (QLocale::system()).
quint16 UserDefaultLangId();

// "ll_CC" of a known id; an unknown sub-language of a known language gives
// that language's main country; empty when the language is unknown.
QString LocaleNameFromLangId(quint16 id);
// ISO 639-1 code of the primary language, empty when unknown.
QString LanguageCodeFromLangId(quint16 id);
// The name a user reads, "German (Austria)"; "<?>" for an unknown id.
QString LanguageDisplayName(quint16 id);

} // namespace langid
