// Catalogue reading and lookup: .mo files as msgfmt writes them (both byte
// orders), damaged files, the fall-back order of the domains, real files
// beside the program against the built-in catalogues, the library
// translator, the "lang" option and independence of the process locale.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>
#include <string>

#include "app/core/mocatalog.h"
#include "app/core/translation.h"

namespace {

// The result is an empty string when the tool is not on the search path; SetUp uses that to skip
// the tests.
QString Msgfmt()
{
    return QStandardPaths::findExecutable(QStringLiteral("msgfmt"));
}

// Compiles `po` (UTF-8 text without header) into `moFile`.
bool CompilePo(const QString &moFile, const QByteArray &po, const QStringList &extra = {})
{
    const QString poFile = moFile + QLatin1String(".po");
    // The paths built by Mo() contain language folders that do not exist yet in the temporary
    // directory, and QFile does not create them.
    QDir().mkpath(QFileInfo(moFile).absolutePath());
    QFile f(poFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The entry with the empty msgid is the catalogue header. Its charset line tells msgfmt how to
    // read the non-ASCII texts, and its plural rule of two forms matches the msgstr[0] and
    // msgstr[1] in the sample.
    f.write("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n");
    f.write(po);
    // Closing flushes the text to disk before msgfmt, a separate process, opens the file.
    f.close();
    QProcess p;
    p.start(Msgfmt(), QStringList(extra) << QStringLiteral("-o") << moFile << poFile);
    // A process that cannot start or runs past 30 seconds also counts as failure, since
    // waitForFinished then returns false.
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// An unreadable file looks the same as an empty one, so callers have to check the size.
QByteArray ReadAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds one entry of each kind the reader must tell apart: plain, non-ASCII key, with context,
// plural and untranslated.
const QByteArray kSamplePo = "msgid \"&Quit\"\nmsgstr \"&Beenden\"\n\n"
                             "msgid \"Ümlaut\"\nmsgstr \"Ärger\"\n\n"
                             "msgctxt \"QPlatformTheme\"\nmsgid \"&Yes\"\nmsgstr \"&Ja\"\n\n"
                             "msgid \"one file\"\nmsgid_plural \"%d files\"\n"
                             "msgstr[0] \"eine Datei\"\nmsgstr[1] \"%d Dateien\"\n\n"
                             "msgid \"untranslated\"\nmsgstr \"\"\n";

// Saves and restores the process-wide translation state around each test.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Msgfmt().isEmpty())
            GTEST_SKIP() << "msgfmt not installed";
        FLang = UiLangCode();
        FFolder = LocaleFolder();
        FDomains = ResourceStringDomains();
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override
    {
        UseLanguage(FLang);
        SetLocaleFolder(FFolder);
        SetResourceStringDomains(FDomains);
        // Catalogues loaded from this test's temporary folder must not answer lookups in a later
        // test, which may use the same language and domain names.
        ClearCatalogueCache();
    }
    // The trailing slash matters, because Mo() appends the language directly.
    QString Locale() const { return FDir.path() + QLatin1String("/locale/"); }
    // Follows the gettext layout, for example locale/de/LC_MESSAGES/default.mo.
    QString Mo(const QString &lang, const QString &domain) const
    {
        return Locale() + lang + QLatin1String("/LC_MESSAGES/") + domain + QLatin1String(".mo");
    }

    QTemporaryDir FDir;
    QString FLang, FFolder;
    QStringList FDomains;
};

TEST_F(TranslationTest, ReadsMsgfmtOutputInBothByteOrders)
{
    // Whatever the byte order of the host, one of the two files needs its words swapped while
    // reading.
    for (const char *endianness : {"little", "big"}) {
        SCOPED_TRACE(endianness);
        const QString mo = FDir.filePath(QStringLiteral("sample-%1.mo").arg(QLatin1String(endianness)));
        ASSERT_TRUE(CompilePo(mo, kSamplePo, {QStringLiteral("--endianness=%1").arg(QLatin1String(endianness))}));
        TMoCatalog cat;
        ASSERT_TRUE(cat.LoadFile(mo));
        EXPECT_EQ(cat.Charset(), QStringLiteral("UTF-8"));
        EXPECT_EQ(cat.Lookup("&Quit"), QStringLiteral("&Beenden"));
        // Keys are compared as UTF-8 bytes, hence the conversion before the lookup.
        EXPECT_EQ(cat.Lookup(QStringLiteral("Ümlaut").toUtf8()), QStringLiteral("Ärger"));
        EXPECT_EQ(cat.Lookup("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
        EXPECT_TRUE(cat.Lookup("&Yes").isNull()); // only under its context
        // A plural entry is stored under its singular and plural ids joined by a zero byte.
        // Looking up the singular alone must still match and return the first form.
        EXPECT_EQ(cat.Lookup("one file"), QStringLiteral("eine Datei"));
        // msgfmt leaves out entries with an empty translation, so this is a miss, told by a null
        // string, just like an id that was never there.
        EXPECT_TRUE(cat.Lookup("untranslated").isNull());
        EXPECT_TRUE(cat.Lookup("missing").isNull());
    }
}

TEST_F(TranslationTest, DamagedCataloguesAreRefusedWithoutCrashing)
{
    const QString mo = FDir.filePath(QStringLiteral("good.mo"));
    ASSERT_TRUE(CompilePo(mo, kSamplePo));
    const QByteArray good = ReadAll(mo);
    // The .mo header is seven 32-bit words, 28 bytes; a larger file guarantees that the patches to
    // header words below stay inside the data.
    ASSERT_GT(good.size(), 28);

    // Patches one 32-bit word in a copy, in the byte order of the host, so each case starts from
    // the same intact catalogue.
    auto withWord = [&](int offset, quint32 value) {
        QByteArray b = good;
        memcpy(b.data() + offset, &value, 4);
        return b;
    };
    // Word 12 holds the offset of the table of original strings, whose entries are a length and an
    // offset of 4 bytes each. Adding 12 reaches the offset of the second entry. Pointing it at the
    // last two bytes makes that longer string run past the end, although the table itself is
    // valid.
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"header cut", good.left(20)},
        {"bad magic", withWord(0, 0x12345678)},
        {"future revision", withWord(4, 0x00020000)},
        {"huge count", withWord(8, 0x7fffffff)},
        {"table outside", withWord(12, quint32(good.size()))},
        {"string outside", withWord(quint32(*reinterpret_cast<const quint32 *>(good.constData() + 12)) + 12,
                                    quint32(good.size() - 2))},
        {"truncated strings", good.left(good.size() - 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TMoCatalog cat;
        EXPECT_FALSE(cat.Load(c.data));
        // A refused load must leave nothing half read behind, so lookups afterwards miss.
        EXPECT_TRUE(cat.IsEmpty());
        EXPECT_TRUE(cat.Lookup("&Quit").isNull());
    }
}

TEST_F(TranslationTest, DefaultFallsBackToResourceStringDomainsInRegistrationOrder)
{
    ASSERT_TRUE(CompilePo(Mo("xx", "default"), "msgid \"A\"\nmsgstr \"A-default\"\n"));
    // "C" is defined in both qt and units with different texts, so its translation shows which
    // domain was asked first.
    ASSERT_TRUE(CompilePo(Mo("xx", "qt"), "msgid \"B\"\nmsgstr \"B-qt\"\n\nmsgid \"C\"\nmsgstr \"C-qt\"\n"));
    ASSERT_TRUE(CompilePo(Mo("xx", "units"), "msgid \"C\"\nmsgstr \"C-units\"\n\nmsgid \"D\"\nmsgstr \"D-units\"\n"));
    ASSERT_TRUE(CompilePo(Mo("xx", "dialogs"), "msgid \"E\"\nmsgstr \"E-dialogs\"\n"));
    SetLocaleFolder(Locale());
    // The code is lowered to xx, which also has to match the folder name on case-sensitive file
    // systems.
    UseLanguage(QStringLiteral("XX"));
    EXPECT_EQ(UiLangCode(), QStringLiteral("xx"));

    // No network catalogue was compiled here. The search has to pass over it and still reach units
    // for "D".
    SetResourceStringDomains({QStringLiteral("qt"), QStringLiteral("network"), QStringLiteral("units")});
    EXPECT_EQ(tl("A"), QStringLiteral("A-default"));
    EXPECT_EQ(tl("B"), QStringLiteral("B-qt"));
    EXPECT_EQ(tl("C"), QStringLiteral("C-qt"));
    EXPECT_EQ(tl("D"), QStringLiteral("D-units"));
    EXPECT_EQ(tl("E"), QStringLiteral("E")); // "dialogs" is no resource-string domain
    EXPECT_EQ(tld("dialogs", "E"), QStringLiteral("E-dialogs"));
    EXPECT_EQ(tld("dialogs", "B"), QStringLiteral("B")); // only "default" falls back
    EXPECT_EQ(tl(QStringLiteral("A")), QStringLiteral("A-default"));
    EXPECT_EQ(tl(""), QString()); // never the catalogue header

    // A new order takes effect on the next lookup, without clearing the cache.
    SetResourceStringDomains({QStringLiteral("units"), QStringLiteral("qt")});
    EXPECT_EQ(tl("C"), QStringLiteral("C-units"));
}

TEST_F(TranslationTest, BuiltInCataloguesTranslateGermanAndHungarian)
{
    SetLocaleFolder(QString());
    UseLanguage(QStringLiteral("de"));
    EXPECT_TRUE(HasCatalogue(QStringLiteral("de"), QStringLiteral("default")));
    EXPECT_EQ(tl("&System default"), QStringLiteral("&Systemstandard"));
    EXPECT_EQ(tld("languages", "Hungarian"), QStringLiteral("Ungarisch"));
    EXPECT_EQ(tld("qt", "&Yes"), QStringLiteral("&Ja"));
    UseLanguage(QStringLiteral("hu"));
    EXPECT_EQ(tl("&System default"), QStringLiteral("&Rendszer alapértelmezése"));
    EXPECT_EQ(tld("languages", "German"), QStringLiteral("Német"));
    // A language without catalogues leaves everything in English.
    UseLanguage(QStringLiteral("fr"));
    EXPECT_FALSE(HasCatalogue(QStringLiteral("fr"), QStringLiteral("default")));
    EXPECT_EQ(tl("&System default"), QStringLiteral("&System default"));
    UseLanguage(QString());
    EXPECT_EQ(tld("languages", "German"), QStringLiteral("German"));
}

TEST_F(TranslationTest, FileBesideTheProgramWinsOverTheBuiltInCatalogue)
{
    // Only the default domain gets a file for German, so one language draws on both sources at
    // once.
    ASSERT_TRUE(CompilePo(Mo("de", "default"), "msgid \"&System default\"\nmsgstr \"&Vom System\"\n"));
    SetLocaleFolder(Locale());
    UseLanguage(QStringLiteral("de"));
    EXPECT_EQ(tl("&System default"), QStringLiteral("&Vom System"));
    // Domains without a file still come from the resources.
    EXPECT_EQ(tld("languages", "German"), QStringLiteral("Deutsch"));

    // An unreadable file falls back to the built-in catalogue.
    QFile::remove(Mo("de", "default"));
    QFile bad(Mo("de", "default"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a catalogue");
    bad.close();
    // The lookup above already loaded the good file. Without dropping it from the cache, the
    // damaged one might never be read.
    ClearCatalogueCache();
    EXPECT_EQ(tl("&System default"), QStringLiteral("&Systemstandard"));
}

TEST_F(TranslationTest, QtOwnTextsGoThroughTheLibraryDomains)
{
    SetLocaleFolder(QString());
    InstallLibraryTranslator();
    InstallLibraryTranslator(); // a second call must not stack translators
    // The translator was installed before the language was chosen, so it has to follow later
    // switches; the change back at the end relies on the same.
    UseLanguage(QStringLiteral("de"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractSocket", "Connection refused"),
              QStringLiteral("Verbindung verweigert"));
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
    UseLanguage(QString());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

TEST_F(TranslationTest, TranslatesUnderTheCLocale)
{
    // Copied into a string because the buffer returned by setlocale may be overwritten by the next
    // call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
    // GNU gettext takes languages from LANGUAGE and leaves texts untranslated in the C locale.
    // With the variable unset and that locale active, a translation can come only from the
    // language chosen through UseLanguage.
    qunsetenv("LANGUAGE");
    SetLocaleFolder(QString());
    ClearCatalogueCache();
    UseLanguage(QStringLiteral("hu"));
    EXPECT_EQ(tld("languages", "Hungarian"), QStringLiteral("Magyar"));
    UseLanguage(QStringLiteral("de"));
    EXPECT_EQ(tld("languages", "Hungarian"), QStringLiteral("Ungarisch"));
    std::setlocale(LC_ALL, saved.c_str());
    // A null value means the variable was not set at all, in which case it stays unset instead of
    // becoming an empty one.
    if (!savedLanguage.isNull())
        qputenv("LANGUAGE", savedLanguage);
}

TEST_F(TranslationTest, SetupHonoursTheLangOption)
{
    // Has to come before the setup call, so that standard paths resolve to Qt's test locations and
    // not to the settings of the user running the tests.
    QStandardPaths::setTestModeEnabled(true);
    // The option value is accepted in upper case and stored in lower case, and the file name after
    // it does not disturb the parsing.
    const TTranslationSetup &s = SetupTranslation({QStringLiteral("-la:HU"), QStringLiteral("page.html")});
    EXPECT_TRUE(s.LangForced);
    EXPECT_EQ(s.UiLangCode, QStringLiteral("hu"));
    EXPECT_EQ(UiLangCode(), QStringLiteral("hu"));
    EXPECT_EQ(s.VendorDir, QStringLiteral("Kestrel-Works"));
    EXPECT_TRUE(s.LangFileName.endsWith(QStringLiteral("/Kestrel-Works/") + s.ProgName + QStringLiteral(".cfg")))
        << s.LangFileName.toStdString();
    EXPECT_EQ(s.ProgPath, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_EQ(LocaleFolder(), s.ProgPath + QLatin1String("locale/"));
    // No UseLanguage or SetLocaleFolder call is made here; the setup call alone has to put both
    // into effect.
    EXPECT_EQ(tl("&System default"), QStringLiteral("&Rendszer alapértelmezése"));
    // The setup is one shared object: the reference returned earlier and the accessor must name
    // the same instance, not equal copies.
    EXPECT_EQ(&TranslationSetup(), &s);
}

} // namespace
