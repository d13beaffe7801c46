#pragma once
// The user's own language, used for the interface when neither the command
// line nor the language file names one.
//
// LanguageCodeFromPrimaryId maps a Windows primary language number (the low
// 10 bits of a language id, as stored in older files) to its ISO 639-1 code;
// every number without an entry gives "en". SystemLanguageCode derives the
// code from the Linux user's environment: the first usable entry of LANGUAGE,
// else the first of LC_ALL, LC_MESSAGES, LANG that is set ("C" and "POSIX"
// give English); a language the table does not know gives "en" as well.
#include <QProcessEnvironment>
#include <QString>

QString LanguageCodeFromPrimaryId(int primaryLanguage);
// The reverse: the primary language number of an ISO code, 0 when unknown.
int PrimaryIdFromLanguageCode(const QString &code);
// The two-letter code of a locale name such as "de_AT.UTF-8@euro" or "hu";
// empty for "C", "POSIX" and names without a language.
QString LanguageOfLocaleName(const QString &localeName);
QString SystemLanguageCode(const QProcessEnvironment &env);
QString SystemLanguageCode(); // of this process's environment
