#pragma once
// Translation of every text the user sees.
//
// Texts are written in English in the code and translated at run time from
// GNU gettext catalogues (.mo, UTF-8), one per language and text domain:
//   "default"   the program's own texts (tl)
//   "dialogs"   the shared dialogs (tld("dialogs", ...))
//   "languages" the language names of the menu "Desktop &language"
//   "units"     texts of the shared utility code
//   "qt"        Qt's own texts (standard buttons, edit context menus, ...)
//   "network"   Qt's network error texts
// xgettext extracts the calls (keywords tl, tld:1c,2, TL_NOOP, TLD_NOOP:1c,2; see
// scripts/update-po.sh). Untranslated texts come back as written.
//
// Catalogues are looked for, per language code and domain, as the file
//   <program folder>/locale/<lang>/LC_MESSAGES/<domain>.mo
// and, when that file is missing or unreadable, as the built-in resource
//   :/locale/<lang>/LC_MESSAGES/<domain>.mo
// so a catalogue dropped next to the program wins over the one built in (a
// translator can try a new one without rebuilding). Each is read once, on
// first use. The .mo format is read by our own code, so translation works
// whatever the process locale is, LC_ALL=C included.
//
// A text not found in "default" is looked up in the resource-string domains
// in their order of registration (by default "qt", "network", "units").
//
// Start-up (program entry, after the QApplication exists, before any window):
//   const TTranslationSetup &t = SetupTranslation(QCoreApplication::arguments().mid(1));
//   // t.LangFileName, t.UiLangCode, t.LangForced are now decided and the
//   // translation uses t.UiLangCode; Qt's own texts go through "qt"/"network".
// Storing a new choice from the language menu (takes effect at next start):
//   if (!TranslationSetup().LangForced) WriteLangId(TranslationSetup().LangFileName, code, &err);
// (WriteLangId / ReadLangId / LocateLanguageFile: app/core/languagefile.h.)
#include <QString>
#include <QStringList>

// Text of the program's own domain "default".
QString tl(const char *text);
// Text of an explicit domain ("dialogs", "languages", "units", ...).
QString tld(const char *domain, const char *text);
// The same for texts held at run time (e.g. names read from a file).
QString tl(const QString &text);
QString tld(const char *domain, const QString &text);
// Marks a literal for extraction without translating it where it stands
// (translate it later with tl / tld of the same domain).
#define TL_NOOP(text) text
#define TLD_NOOP(domain, text) text

// ---- Language in use ------------------------------------------------------

// Two-letter code (lower case) of the interface language; empty before set-up
// and for English as written.
QString UiLangCode();
// Switches every later lookup to `code` (case ignored; empty: no translation).
// Catalogues already read stay cached.
void UseLanguage(const QString &code);

// ---- Catalogues -----------------------------------------------------------

// Folder searched for real catalogue files (ends with "/"); SetupTranslation
// sets it to the program folder + "locale/". Empty: resources only.
void SetLocaleFolder(const QString &folder);
QString LocaleFolder();
// Domains consulted, in this order, for texts missing in "default".
void SetResourceStringDomains(const QStringList &domains);
QStringList ResourceStringDomains();
QStringList DefaultResourceStringDomains(); // "qt", "network", "units"
// Whether a catalogue of that language and domain can be found (file or resource).
bool HasCatalogue(const QString &lang, const QString &domain);
// Forgets every catalogue read so far (tests, or after new files were dropped in).
void ClearCatalogueCache();

// Routes Qt's own translatable texts (QCoreApplication::translate) through the
// domains "qt" and then "network" of the current language. Needs a
// QCoreApplication; installing twice does nothing.
void InstallLibraryTranslator();

// ---- Start-up -------------------------------------------------------------

struct TTranslationSetup {
    QString ProgPath;     // program folder with trailing "/"
    QString ProgName;     // program file name without extension
    QString VendorDir;    // "Kestrel-Works"
    QString AppPath;      // XDG config folder + VendorDir + "/" (program folder when unknown)
    QString LangFileName; // the language file (see languagefile.h)
    QString UiLangCode;   // the language of this run
    bool LangForced = false; // from option "lang": never store a menu choice
};

// Decides ProgPath, ProgName, VendorDir, LangFileName and UiLangCode from the
// running program, the command line (`arguments` without the program) and the
// language file, falling back to the user's system language; sets the locale
// folder and the resource-string domains, switches to UiLangCode and installs
// the library translator when a QCoreApplication exists.
// `langFileName` empty: ProgName + ".cfg" in AppPath.
const TTranslationSetup &SetupTranslation(const QStringList &arguments,
                                          const QString &vendor = QStringLiteral("Kestrel-Works"),
                                          const QString &langFileName = QString(),
                                          const QStringList &resourceStringDomains = DefaultResourceStringDomains());
// The result of the last SetupTranslation (empty values before it ran).
const TTranslationSetup &TranslationSetup();
