// The command line (options, abbreviations, "/" arguments that are files),
// the location of the language file, its "LangID" value and the user's
// system language.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/commandline.h"
#include "app/core/languagefile.h"
#include "app/core/syslanguage.h"
#include "common/testutil.h"

namespace {

// Splits at blanks and drops empty parts, so the tables below cannot express an argument that
// itself contains a space.
QStringList Split(const char *args)
{
    return QString::fromUtf8(args).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(CommandLine, OptionsFilesAndAbbreviations)
{
    const QStringList existing = {QStringLiteral("/home/u/site/index.html")};
    // Stands in for the disk: only index.html exists. That is why "/home/u/site/index.html" ends
    // up among the files while "/home/u/missing.html" is taken for an option and vanishes.
    const auto exists = [&](const QString &p) { return existing.contains(p); };
    // Options may be cut to any leading part: "-p -l:de" is asked for below as "portable" and
    // "lang" and gives true and "de". A value after a switch does no harm, as "-portable:yes"
    // still counts as set.
    const struct {
        const char *args;
        const char *files; // joined with ","
        const char *ini;   // last "ini" value, "-" for none
        bool portable;
        const char *lang;  // last "lang" value, "-" for none
    } cases[] = {
        {"a.html b.css", "a.html,b.css", "-", false, "-"},
        {"-ini:work", "", "work", false, "-"},
        {"-i:/cfg/work", "", "/cfg/work", false, "-"},
        {"/i:/cfg/work", "", "/cfg/work", false, "-"},
        {"-INI:x -In:y", "", "y", false, "-"},           // later one wins, case ignored
        {"-ini", "", "-", false, "-"},                     // no value: ignored
        {"-ini:", "", "-", false, "-"},
        {"-inix:a -unknown:b -", "", "-", false, "-"},     // not a leading part: ignored
        {"-p -l:de", "", "-", true, "de"},
        {"--lang=hu --portable", "", "-", true, "hu"},
        {"/lang:de /home/u/site/index.html", "/home/u/site/index.html", "-", false, "de"},
        {"/home/u/missing.html", "", "-", false, "-"},     // no such path: an (unknown) option
        {"-portable:yes x.htm", "x.htm", "-", true, "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const TCommandLine cl(Split(c.args), exists);
        EXPECT_EQ(cl.Files().join(QLatin1Char(',')), QString::fromUtf8(c.files));
        // LastValue returns an optional, and "-" in the table stands for one without a value.
        // "-ini:" must therefore give no value at all; an empty string would fail the comparison.
        const auto ini = cl.LastValue(QStringLiteral("ini"));
        EXPECT_EQ(ini.value_or(QStringLiteral("-")), QString::fromUtf8(c.ini));
        EXPECT_EQ(cl.HasOption(QStringLiteral("portable")), c.portable);
        EXPECT_EQ(cl.LastValue(QStringLiteral("lang")).value_or(QStringLiteral("-")), QString::fromUtf8(c.lang));
    }
}

TEST(CommandLine, SlashArgumentNamingARealPathIsAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is named like the short form of "lang", and its absolute path starts with a slash
    // on Linux, so both arguments look like options until the path is looked up.
    const QString file = dir.filePath(QStringLiteral("l"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // No lookup function is passed here, so the file created above has to be found on the real
    // disk.
    const TCommandLine cl({file, QStringLiteral("/l:de")});
    EXPECT_EQ(cl.Files(), QStringList{file});
    EXPECT_EQ(cl.LastValue(QStringLiteral("lang")).value_or(QString()), QStringLiteral("de"));
}

TEST(CommandLine, EnvironmentReplacement)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("CFG"), QStringLiteral("/etc/m"));
    env.insert(QStringLiteral("USER"), QStringLiteral("ann"));
    // Both names are replaced within one string: %CFG% gives "/etc/m" and %USER% gives "ann",
    // while the text between and after them stays.
    EXPECT_EQ(ExpandEnvironment(QStringLiteral("%CFG%/%USER%.ini"), env), QStringLiteral("/etc/m/ann.ini"));
    // An unknown name keeps its percent signs instead of turning into nothing, which would have
    // left the path "/x".
    EXPECT_EQ(ExpandEnvironment(QStringLiteral("%NOPE%/x"), env), QStringLiteral("%NOPE%/x"));
    EXPECT_EQ(ExpandEnvironment(QStringLiteral("100% sure"), env), QStringLiteral("100% sure"));
}

TEST(LanguageFile, Location)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("CFGDIR"), QStringLiteral("/env/dir"));
    // Without -portable only the folder of the ini value counts: "/cfg/work" gives
    // "/cfg/tessel.cfg", "sub/work" is taken from the current folder, and a bare "work" stays in
    // AppPath. With -portable the name counts as well, with its extension changed to cfg, and
    // relative paths start at ProgPath: "sub/work.ini" gives "/opt/markloom/sub/work.cfg".
    const struct {
        const char *args;
        const char *file;
        const char *forced; // "-" when not forced
    } cases[] = {
        {"", "/home/u/.config/Kestrel-Works/tessel.cfg", "-"},
        {"-portable", "/opt/markloom/tessel.cfg", "-"},
        {"-ini:/cfg/", "/cfg/tessel.cfg", "-"},
        {"-ini:/cfg/work", "/cfg/tessel.cfg", "-"},
        {"-ini:/cfg/work.ini -portable", "/cfg/work.cfg", "-"},
        {"-ini:work", "/home/u/.config/Kestrel-Works/tessel.cfg", "-"},
        {"-ini:sub/work", "/work/cwd/sub/tessel.cfg", "-"},
        {"-ini:cfg/", "/work/cwd/cfg/tessel.cfg", "-"},
        {"-ini:work -portable", "/opt/markloom/work.cfg", "-"},
        {"-ini:sub/work.ini -p", "/opt/markloom/sub/work.cfg", "-"},
        {"-ini:%CFGDIR%/", "/env/dir/tessel.cfg", "-"},
        {"-ini:%CFGDIR%/x.ini -portable", "/env/dir/x.cfg", "-"},
        {"-ini", "/home/u/.config/Kestrel-Works/tessel.cfg", "-"},
        {"-lang:HU", "/home/u/.config/Kestrel-Works/tessel.cfg", "hu"},
        {"/l:deutsch -portable", "/opt/markloom/tessel.cfg", "de"},
        {"-lang", "/home/u/.config/Kestrel-Works/tessel.cfg", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        // Folders, arguments, environment and path lookup all go in through this structure, so the
        // expected paths do not depend on the machine running the test.
        TLanguageFileInput in;
        in.ProgPath = QStringLiteral("/opt/markloom/");
        in.ProgName = QStringLiteral("tessel");
        in.AppPath = QStringLiteral("/home/u/.config/Kestrel-Works/");
        in.CurrentDir = QStringLiteral("/work/cwd");
        in.Arguments = Split(c.args);
        in.Environment = env;
        // No path exists, so an argument such as "/l:deutsch" can only be an option.
        in.PathExists = [](const QString &) { return false; };
        const TLanguageFileChoice r = LocateLanguageFile(in);
        EXPECT_EQ(r.LangFileName, QString::fromUtf8(c.file));
        // The conversion to std::string makes this compare the text; two plain char pointers would
        // be compared by address.
        EXPECT_EQ(r.LangForced, std::string(c.forced) != "-");
        // The code is checked only when a language was forced. It comes out short and in lower
        // case: "HU" gives "hu" and "deutsch" gives "de".
        if (r.LangForced) {
            EXPECT_EQ(r.ForcedLangCode, QString::fromUtf8(c.forced));
        }
    }
}

TEST(LanguageFile, StoresAndReadsLangId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither "new" nor "folder" exists yet, so WriteLangId has to create both levels before it
    // can write.
    const QString file = dir.filePath(QStringLiteral("new/folder/tessel.cfg"));
    // Reading a file that does not exist gives an empty code and is not treated as an error.
    EXPECT_EQ(ReadLangId(file), QString());
    QString error;
    ASSERT_TRUE(WriteLangId(file, QStringLiteral("de"), &error)) << error.toStdString();
    EXPECT_EQ(ReadLangId(file), QStringLiteral("de"));
    // If the file cannot be opened the lambda returns no bytes, so the check for the byte order
    // mark fails cleanly.
    const QByteArray bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE")); // UTF-16 LE with BOM, like the settings file
    ASSERT_TRUE(WriteLangId(file, QString(), &error));
    EXPECT_EQ(ReadLangId(file), QString()); // "&System default"
}

TEST(LanguageFile, ReadsHandWrittenFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("t.cfg"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Single-byte text without a byte order mark, a lower-case section and key, and blanks around
    // the value: the reader must accept all this besides the UTF-16 that WriteLangId produces, and
    // return the code trimmed and in lower case.
    f.write("[language]\r\nlangid= HU \r\n");
    f.close();
    EXPECT_EQ(ReadLangId(file), QStringLiteral("hu"));
}

TEST(LanguageFile, FolderThatCannotBeMadeFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file sits where the path needs a folder. Creating the folder then fails even for
    // root, so no special rights or mounts are needed.
    const QString blocker = dir.filePath(QStringLiteral("plain-file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString file = blocker + QStringLiteral("/tessel.cfg");
    QString error;
    EXPECT_FALSE(WriteLangId(file, QStringLiteral("de"), &error));
    EXPECT_EQ(error, QStringLiteral("Error writing to \"%1\"").arg(file));
}

TEST(LanguageFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A read-only file system for root, whom folder permissions do not stop.
    testutil::RestrictedFolder ro(dir.filePath(QStringLiteral("ro")));
    const QString file = ro.path() + QStringLiteral("/tessel.cfg");
    // Written while the folder still accepts files, so that there is an old value to lose when the
    // second write fails.
    ASSERT_TRUE(WriteLangId(file, QStringLiteral("hu")));
    if (!ro.makeReadOnly())
        GTEST_SKIP() << "no way to make a folder read-only here";
    QString error;
    EXPECT_FALSE(WriteLangId(file, QStringLiteral("de"), &error));
    EXPECT_EQ(error, QStringLiteral("Error writing to \"%1\"").arg(file));
    EXPECT_EQ(ReadLangId(file), QStringLiteral("hu"));
}

TEST(SystemLanguage, PrimaryLanguageTable)
{
    // The last row masks a full language id down to its low ten bits: 1031 & 0x3ff is 7, the same
    // id as in the first row, so it gives "de" too. Ids such as 0 and 147 fall back to "en".
    const struct {
        int id;
        const char *code;
    } cases[] = {{7, "de"}, {14, "hu"}, {9, "en"}, {1, "ar"}, {146, "ku"}, {26, "hr"},
                 {13, "en"}, {0, "en"}, {147, "en"}, {1031 & 0x3ff, "de"}};
    for (const auto &c : cases)
        EXPECT_EQ(LanguageCodeFromPrimaryId(c.id), QString::fromUtf8(c.code)) << c.id;
    EXPECT_EQ(PrimaryIdFromLanguageCode(QStringLiteral("HU")), 14);
    // An unknown code gives 0, which the forward lookup above turns into "en".
    EXPECT_EQ(PrimaryIdFromLanguageCode(QStringLiteral("xx")), 0);
}

TEST(SystemLanguage, FromTheLinuxEnvironment)
{
    // The columns stand in order of precedence, and the first one that is set decides. For
    // "de_AT:en" with LANG set to Hungarian, the first entry of the LANGUAGE list is taken and its
    // country dropped, giving "de".
    const struct {
        const char *language, *lcAll, *lcMessages, *lang;
        const char *code;
    } cases[] = {
        {"", "", "", "de_DE.UTF-8", "de"},
        {"", "", "hu_HU.UTF-8", "de_DE.UTF-8", "hu"},
        {"", "hu_HU", "de_DE", "", "hu"},
        {"de_AT:en", "", "", "hu_HU.UTF-8", "de"},
        {"", "C", "", "de_DE.UTF-8", "en"},   // LC_ALL decides, even as "C"
        {"hu", "C", "", "", "hu"},            // LANGUAGE counts even under "C"
        {"", "", "", "", "en"},
        {"", "POSIX", "", "", "en"},
        {"", "", "", "ja_JP.eucJP", "ja"},
        {"", "", "", "nb_NO.UTF-8", "no"},
        {"", "", "", "xx_YY.UTF-8", "en"},    // unknown language
        {"", "", "", "sr_RS@latin", "en"},    // not in the table
        {"", "", "", "deu", "de"},
    };
    for (const auto &c : cases) {
        // Starts empty for each row, so neither the machine's own locale nor the previous row can
        // influence the result.
        QProcessEnvironment env;
        const char *names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        const char *values[] = {c.language, c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 4; ++i) {
            // Empty table entries are left out of the environment, so these rows test unset
            // variables and not ones set to nothing.
            if (*values[i])
                env.insert(QString::fromLatin1(names[i]), QString::fromUtf8(values[i]));
        }
        EXPECT_EQ(SystemLanguageCode(env), QString::fromUtf8(c.code))
            << c.language << "|" << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

} // namespace
