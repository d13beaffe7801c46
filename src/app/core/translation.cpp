/*
 * Looks up interface texts in .mo catalogues and settles the interface language at start. The tl
 * and tld functions and the translator installed for Qt's own messages all end in Lookup, which
 * loads a catalogue when first needed and keeps it in one registry under a mutex. SetupTranslation
 * finds the program's paths and language, fills that registry and installs the translator. For tl
 * and tld, a text without a translation comes back as it was given.
 */
#include "app/core/translation.h"

#include "app/core/datapath.h"
#include "app/core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTranslator>
#include <memory>

#include "app/core/languagefile.h"
#include "app/core/mocatalog.h"
#include "app/core/syslanguage.h"

namespace {

const QString kDefaultDomain = QStringLiteral("default");

struct TRegistry {
    QMutex Lock;
    QString Lang;
    QString LocaleFolder;
    QStringList ResourceDomains = DefaultResourceStringDomains();
    // Key: lang + "/" + domain. A missing catalogue is cached as an empty one.
    QHash<QString, std::shared_ptr<const TMoCatalog>> Catalogues;
    TTranslationSetup Setup;
};

TRegistry &Registry()
{
    // C++ builds this on the first call, and only once even if several threads arrive together.
    static TRegistry r;
    return r;
}

QString CataloguePath(const QString &lang, const QString &domain)
{
    // For "de" and "default" this is "de/LC_MESSAGES/default.mo", the same below the locale folder
    // and the built-in resources.
    return lang + QLatin1String("/LC_MESSAGES/") + domain + QLatin1String(".mo");
}

std::shared_ptr<const TMoCatalog> ReadCatalogue(const QString &folder, const QString &lang, const QString &domain)
{
    auto cat = std::make_shared<TMoCatalog>();
    const QString rel = CataloguePath(lang, domain);
    // A catalogue in the folder replaces the built-in one as a whole; the two are not merged.
    if (!folder.isEmpty() && cat->LoadFile(folder + rel))
        return cat;
    // The result is not checked, because the object is cached either way and a missing file is
    // then not tried again for each text.
    cat->LoadFile(QLatin1String(":/locale/") + rel);
    return cat;
}

// Caller holds the lock.
const TMoCatalog &Catalogue(TRegistry &r, const QString &domain)
{
    const QString key = r.Lang + QLatin1Char('/') + domain;
    auto it = r.Catalogues.constFind(key);
    if (it == r.Catalogues.constEnd())
        it = r.Catalogues.insert(key, ReadCatalogue(r.LocaleFolder, r.Lang, domain));
    // The reference is to the shared object, not to the hash slot, so adding further catalogues
    // does not move it. It holds until the cache is cleared, hence only under the lock.
    return *it.value();
}

// Set while this thread looks a text up. Reading a catalogue goes through
// QFile, whose error texts pass through QCoreApplication::translate and so
// back into the library translator: that inner call must not wait for the
// lock this thread already holds.
thread_local bool tInLookup = false;

// Null when no catalogue knows the text.
QString Lookup(const QString &domain, const QByteArray &msgid, const QByteArray &context = QByteArray())
{
    // This test has to come before the lock, as QMutex is not recursive and the thread would wait
    // for itself.
    if (msgid.isEmpty() || tInLookup)
        return QString();
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    tInLookup = true;
    // Resets the flag on every way out; if it stayed set, this thread would get no more
    // translations.
    const auto done = qScopeGuard([] { tInLookup = false; });
    if (r.Lang.isEmpty())
        return QString();
    const TMoCatalog &cat = Catalogue(r, domain);
    // An entry made for the context goes first, and the entry without context serves if there is
    // none.
    QString text = context.isEmpty() ? QString() : cat.Lookup(context, msgid);
    if (text.isNull())
        text = cat.Lookup(msgid);
    // Only the default domain falls back on the others, in list order, and the first hit wins. A
    // text asked for through tld stays within its own domain.
    if (text.isNull() && domain == kDefaultDomain) {
        for (const QString &d : std::as_const(r.ResourceDomains)) {
            text = Catalogue(r, d).Lookup(msgid);
            if (!text.isNull())
                break;
        }
    }
    return text;
}

QString Translate(const QString &domain, const QByteArray &msgid, const QString &original)
{
    const QString text = Lookup(domain, msgid);
    return text.isNull() ? original : text;
}

class TLibraryTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // The base class would call itself empty, as no Qt translation file is loaded into it; the
    // texts come from Lookup instead.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!sourceText || !*sourceText)
            return QString();
        const QByteArray ctx(context ? context : "");
        for (const char *domain : {"qt", "network"}) {
            const QString t = Lookup(QString::fromLatin1(domain), QByteArray(sourceText), ctx);
            if (!t.isNull())
                return t;
        }
        // A null string tells Qt that this translator has nothing, so it goes on to other
        // translators or the source text.
        return QString();
    }
};

// The application object owns the translator and deletes it; the pointer then turns null by
// itself, so another application object can get a new one.
QPointer<QTranslator> gLibraryTranslator;

} // namespace

QString tl(const char *text)
{
    return Translate(kDefaultDomain, QByteArray(text), QString::fromUtf8(text));
}

QString tld(const char *domain, const char *text)
{
    return Translate(QString::fromUtf8(domain), QByteArray(text), QString::fromUtf8(text));
}

QString tl(const QString &text)
{
    return Translate(kDefaultDomain, text.toUtf8(), text);
}

QString tld(const char *domain, const QString &text)
{
    return Translate(QString::fromUtf8(domain), text.toUtf8(), text);
}

QString UiLangCode()
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    return r.Lang;
}

void UseLanguage(const QString &code)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    // Cached catalogues can stay, since their keys contain the language. Lower case matches the
    // folder names HasCatalogue looks for.
    r.Lang = code.trimmed().toLower();
}

void SetLocaleFolder(const QString &folder)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    QString f = folder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    if (f != r.LocaleFolder) {
        r.LocaleFolder = f;
        // The keys do not contain the folder, so catalogues from the old one would otherwise still
        // be found.
        r.Catalogues.clear();
    }
}

QString LocaleFolder()
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    return r.LocaleFolder;
}

void SetResourceStringDomains(const QStringList &domains)
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    r.ResourceDomains = domains;
}

QStringList ResourceStringDomains()
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    return r.ResourceDomains;
}

QStringList DefaultResourceStringDomains()
{
    return {QStringLiteral("qt"), QStringLiteral("network"), QStringLiteral("units")};
}

bool HasCatalogue(const QString &lang, const QString &domain)
{
    const QString rel = CataloguePath(lang.toLower(), domain);
    // LocaleFolder takes the lock and releases it again, so the file checks run without holding up
    // lookups.
    const QString folder = LocaleFolder();
    return (!folder.isEmpty() && QFile::exists(folder + rel)) || QFile::exists(QLatin1String(":/locale/") + rel);
}

void ClearCatalogueCache()
{
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    r.Catalogues.clear();
}

void InstallLibraryTranslator()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object nothing happens and a later call can still install it; a
    // second call adds no second translator.
    if (!app || gLibraryTranslator)
        return;
    gLibraryTranslator = new TLibraryTranslator(app);
    QCoreApplication::installTranslator(gLibraryTranslator);
}

const TTranslationSetup &SetupTranslation(const QStringList &arguments, const QString &vendor,
                                          const QString &langFileName, const QStringList &resourceStringDomains)
{
    TTranslationSetup s;
    TProgramPaths p;
    p.VendorDir = vendor;
    paths::InitProgramLocation(p);
    s.ProgPath = p.ProgPath;
    s.ProgName = p.ProgName;
    s.VendorDir = vendor;
    s.AppPath = paths::ComputeAppPath(p);

    TLanguageFileInput in;
    in.ProgPath = s.ProgPath;
    in.ProgName = s.ProgName;
    in.AppPath = s.AppPath;
    in.CurrentDir = QDir::currentPath();
    in.Arguments = arguments;
    in.Environment = QProcessEnvironment::systemEnvironment();
    in.LangFileName = langFileName;
    const TLanguageFileChoice choice = LocateLanguageFile(in);
    s.LangFileName = choice.LangFileName;
    s.LangForced = choice.LangForced;
    // A forced language wins over the one named in the language file, and the environment decides
    // only if the result is empty.
    if (choice.LangForced)
        s.UiLangCode = choice.ForcedLangCode;
    else
        s.UiLangCode = ReadLangId(s.LangFileName);
    if (s.UiLangCode.isEmpty())
        s.UiLangCode = SystemLanguageCode(in.Environment);

    // These setters each take the registry lock themselves, so it may be locked here only after
    // the last of them.
    SetLocaleFolder(paths::FindDataPath(s.ProgPath) + QLatin1String("locale/"));
    SetResourceStringDomains(resourceStringDomains);
    UseLanguage(s.UiLangCode);
    InstallLibraryTranslator();
    TRegistry &r = Registry();
    QMutexLocker lock(&r.Lock);
    r.Setup = s;
    // The reference points into the registry, so a later call changes what earlier callers see
    // through it.
    return r.Setup;
}

const TTranslationSetup &TranslationSetup()
{
    return Registry().Setup;
}
