/*
 * Checks that the program settings survive the trip through an ini file: defaults when nothing is
 * stored, a write and read that agree, the layout on disk, and how odd, damaged or unwritable
 * files are met. A test usually fills a TProgramSettings, calls Write, and reads the same path
 * into a second object, so that a value can only arrive there through the file. The context passed
 * to the constructor or to Read supplies the defaults that depend on the environment, so the
 * expected numbers follow from the fixture's SetUp. TMemIniFile serves both to prepare input and
 * to inspect output.
 */
#include "app/core/programsettings.h"
#include "app/core/unicodeinifile.h"

#include "common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary folder and context, so no settings file carries over from one
// test to the next.
class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The initialiser calls dir.filePath, so dir has to stay declared before ini; members are
    // initialised in declaration order.
    QString ini = dir.filePath("tessel.ini");
    TSettingsContext ctx;

    void SetUp() override
    {
        // The language decides the DecimalComma default: "de" gives true, and the first test later
        // switches to "En" to get false.
        ctx.UiLangCode = "de";
        ctx.WindowColor = 0xF0F0F0;
        // 0x0407 is 1031 in decimal, the form in which the layout test finds it in the file.
        ctx.UserLangId = 0x0407;
        // Lower limit for Form.MacroSplit: a stored 20 is raised to 150, a stored 400 stays.
        ctx.MacroSplitMin = 150;
    }
    // Prepares input through TMemIniFile, so the text lands on disk in the encoding that class
    // writes. The assertion leaves only this helper when it fails, not the calling test.
    void writeIni(const QString &text)
    {
        TMemIniFile f(ini);
        f.SetText(text);
        ASSERT_TRUE(f.UpdateFile());
    }
    // Creates an actual file, so a check that asks whether the project exists accepts the returned
    // path.
    QString project(const QString &name)
    {
        const QString p = dir.filePath(name + ".prj");
        testutil::writeFile(p, "[Project]\r\n");
        return p;
    }
};

} // namespace

// No file is created here, so every value checked has to come from the defaults or from ctx.
TEST_F(SettingsTest, MissingFileGivesEveryDefault)
{
    TProgramSettings s;
    s.Read(ini, ctx);
    EXPECT_TRUE(s.StdPath.isEmpty());
    EXPECT_EQ(s.HTMLHelp, 0);
    EXPECT_EQ(s.DictionaryLanguage, 0x0407);
    // The colours are written as "$" and hexadecimal digits without padding to six places, hence
    // "$3080" beside "$B8FFFF".
    EXPECT_EQ(TProgramSettings::FormatCustomColors(s.CustomColors),
              "$B8FFFF,$B8B8FF,$98B8FF,$68B8FF,$B0FFB0,$FFB890,$FFB070,$D09898,"
              "$3080,$50B0,$6000,$208000,$804000,$705000,$780000,$580058");
    EXPECT_TRUE(s.Toolbar);
    EXPECT_TRUE(s.UseLogFile);
    EXPECT_EQ(s.AutoSave, 5);
    EXPECT_TRUE(s.FileSizeFormat);
    EXPECT_TRUE(s.DecimalComma);
    EXPECT_TRUE(s.ProjectFiles.isEmpty());
    EXPECT_EQ(s.ActiveProject, -1);
    EXPECT_EQ(s.Form.Left, 50);
    EXPECT_EQ(s.Form.Width, 885);
    EXPECT_EQ(s.Form.Height, 667);
    EXPECT_EQ(s.Form.EditSplit, 200);
    // The default is the larger of the context's minimum and the designed width, so a large
    // minimum wins over the design.
    EXPECT_EQ(s.Form.MacroSplit, std::max(150, TFormSettings::DesignedMacroSplit));
    const char *types[] = {"html,htm,htt", "css", "js", "php", "vbs", "pl", "txt"};
    const char *sections[] = {"HTML", "CSS", "JS", "PHP", "VBS", "PL", "Text"};
    // The index into Types is fixed by this order: 0 is HTML, 2 is JS, 6 is Text. Later tests
    // address the types by these numbers.
    for (int t = 0; t < TProgramSettings::TypeCount; ++t) {
        const TEditorTypeSettings &e = s.Types[t];
        EXPECT_EQ(e.Section, sections[t]);
        EXPECT_EQ(e.Types, types[t]);
        // Plain text, index 6, is the one type that starts without highlighting.
        EXPECT_EQ(e.Highlight, t != 6);
        EXPECT_EQ(e.Font, "Courier New");
        EXPECT_EQ(e.FontSize, 10);
        EXPECT_EQ(e.BackgroundColor, 0xF0F0F0u);
        EXPECT_EQ(e.Options, 40632723);
        EXPECT_EQ(e.Digits, 4);
    }
    EXPECT_EQ(s.Print.Orientation, 1);
    EXPECT_EQ(s.Print.HeadLine, 5);
    EXPECT_TRUE(s.Print.Wrap);
    EXPECT_EQ(s.Print.LeftMargin, 25);
    EXPECT_EQ(s.Print.RightMargin, 15);

    // The same object is read again, and DecimalComma was true from the first pass. It must become
    // false, so Read resets values even when there is no file.
    ctx.UiLangCode = "En";
    s.Read(ini, ctx);
    EXPECT_FALSE(s.DecimalComma);
}

// Uses values that differ from known defaults, such as AutoSave 0 instead of 5 and Toolbar off
// instead of on. A key that is not written or not read back would show up as its default.
TEST_F(SettingsTest, WriteThenReadGivesTheSameValues)
{
    TProgramSettings s(ctx);
    s.StdPath = "/home/u/Sites/";
    s.HTMLHelp = 3;
    s.HTMLRefPath = "https://wiki.example/";
    s.EdgeBrowser = true;
    s.ExternalBrowser = "/usr/bin/firefox";
    s.DictionaryLanguage = 0x040E;
    s.FindText = " padded ";
    // The arrow does not exist in Latin-1 or code page 1252, so the text only survives if the file
    // holds Unicode.
    s.ReplaceText = QString::fromUtf8("ü→ü");
    s.CustomColors[3] = 0x0000FF;
    s.Toolbar = false;
    s.UseLogFile = false;
    s.AutoSave = 0;
    s.FileSizeFormat = false;
    s.DecimalComma = false;
    s.Printer = "PDF";
    s.ProjectFiles = {project("a"), project("b")};
    s.ActiveProject = 1;
    // Positional initialisation: the four bounds come first, then State and NavSplit, with
    // MacroSplit eighth and EditSplit last. The values 333 and 444 lie above the lower limits, so
    // reading leaves them alone.
    s.Form = {10, 20, 800, 600, 0, 111, 222, 333, 444};
    s.Types[2].Options = 0;
    s.Types[2].Font = "DejaVu Sans Mono";
    s.Types[2].BackgroundColor = 0x123456;
    s.Types[6].Highlight = true;
    s.Print.Orientation = 0;
    s.Print.LeftMargin = 12.5;
    s.Print.RightMargin = 13.5;
    s.Print.Mirror = true;
    s.FileReplace = true;
    s.AnchorList = {"#top", "#end"};
    // Names and addresses belong together by index, so the empty second name must keep its place.
    s.MailtoNames = {"Ann", ""};
    s.MailtoAddresses = {"ann@example.org", "anon@example.org"};
    s.RecentFiles.AddString("/x/a.html");
    s.RecentFiles.AddString(" ");
    int projectWrites = 0;
    // The callback stands for saving the projects; Write has to call it exactly once.
    ASSERT_TRUE(s.Write(ini, [&] { ++projectWrites; }));
    EXPECT_EQ(projectWrites, 1);

    TProgramSettings r;
    r.Read(ini, ctx);
    EXPECT_EQ(r.StdPath, s.StdPath);
    EXPECT_EQ(r.HTMLHelp, 3);
    EXPECT_EQ(r.HTMLRefPath, s.HTMLRefPath);
    EXPECT_TRUE(r.EdgeBrowser);
    EXPECT_EQ(r.ExternalBrowser, s.ExternalBrowser);
    EXPECT_EQ(r.DictionaryLanguage, 0x040E);
    EXPECT_EQ(r.FindText, "padded"); // the file format trims values
    EXPECT_EQ(r.ReplaceText, s.ReplaceText);
    EXPECT_EQ(r.CustomColors, s.CustomColors);
    EXPECT_FALSE(r.Toolbar);
    EXPECT_FALSE(r.UseLogFile);
    EXPECT_EQ(r.AutoSave, 0);
    EXPECT_FALSE(r.FileSizeFormat);
    EXPECT_FALSE(r.DecimalComma);
    EXPECT_EQ(r.Printer, "PDF");
    EXPECT_EQ(r.ProjectFiles, s.ProjectFiles);
    EXPECT_EQ(r.ActiveProject, 1);
    EXPECT_EQ(r.Form.Left, 10);
    EXPECT_EQ(r.Form.Height, 600);
    EXPECT_EQ(r.Form.NavSplit, 111);
    EXPECT_EQ(r.Form.MacroSplit, 333);
    EXPECT_EQ(r.Form.EditSplit, 444);
    EXPECT_EQ(r.Types[2].Options, 0); // every editor option off
    EXPECT_EQ(r.Types[2].Font, "DejaVu Sans Mono");
    EXPECT_EQ(r.Types[2].BackgroundColor, 0x123456u);
    EXPECT_TRUE(r.Types[6].Highlight);
    EXPECT_EQ(r.Print.Orientation, 0);
    EXPECT_EQ(r.Print.LeftMargin, 12); // halves go to the even number
    EXPECT_EQ(r.Print.RightMargin, 14);
    EXPECT_TRUE(r.Print.Mirror);
    EXPECT_TRUE(r.FileReplace);
    EXPECT_EQ(r.AnchorList, s.AnchorList);
    EXPECT_EQ(r.MailtoNames, s.MailtoNames);
    EXPECT_EQ(r.MailtoAddresses, s.MailtoAddresses);
    // The entry added last comes first, and the one made of a single space is kept.
    EXPECT_EQ(r.RecentFiles.Items(), QStringList({" ", "/x/a.html"}));
}

TEST_F(SettingsTest, FileLayoutFollowsTheWriteOrderAndKeepsOtherSections)
{
    // RecentFolders is not part of these settings and has to survive, while Name07 is left over
    // from an older project list and has to go.
    writeIni("[RecentFolders]\nHistory0=/keep\nTop=5\n[Projects]\nName07=/stale.prj\n");
    TProgramSettings s(ctx);
    ASSERT_TRUE(s.Write(ini));
    const QByteArray bytes = testutil::readFile(ini);
    // FF FE is the byte order mark of UTF-16 little endian.
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    TMemIniFile f(ini);
    // RecentFolders keeps its old first place. Projects was in the file too but now follows
    // Config, because it is removed and written anew.
    EXPECT_EQ(f.ReadSections(),
              QStringList({"RecentFolders", "Unicode", "Config", "Projects", "Form", "HTML", "CSS", "JS",
                           "PHP", "VBS", "PL", "Text", "Printer", "FileSearch"})); // empty lists leave no section
    EXPECT_EQ(f.ReadString("RecentFolders", "History0", ""), "/keep");
    EXPECT_EQ(f.ReadString("Unicode", "Encoding", ""), "UTF-16LE");
    EXPECT_FALSE(f.ValueExists("Projects", "Name07"));
    EXPECT_EQ(f.ReadSection("Config"),
              QStringList({"StdPath", "HTMLHelp", "HTMLRefPath", "EdgeBrowser", "ExternalBrowser",
                           "DictionaryLanguage", "FindText", "ReplaceText", "CustomColors", "Toolbar",
                           "UseLogFile", "AutoSave", "FileSizeFormat", "DecimalComma", "Printer"}));
    EXPECT_EQ(f.ReadSection("HTML"),
              QStringList({"Highlight", "Types", "Font", "FontSize", "Fontstyle", "BackgroundColor", "TabWidth",
                           "RightEdge", "Options", "Gutter", "LineNumbers", "Digits", "LeadingZeroes"}));
    EXPECT_EQ(f.ReadSection("Printer"),
              QStringList({"Orientation", "HeadLine", "Color", "Highlight", "LineNumbers", "Wrap", "LeftMargin",
                           "RightMargin", "TopMargin", "BottomMargin", "Gutter", "Mirror"}));
    // Numbers are stored in decimal, although reading also takes the $ and 0x notations.
    EXPECT_EQ(f.ReadString("HTML", "Options", ""), "40632723");
    EXPECT_EQ(f.ReadString("Config", "DictionaryLanguage", ""), "1031");
}

TEST_F(SettingsTest, ReadingRules)
{
    const QString refDir = dir.filePath("ref");
    QDir().mkpath(refDir);
    struct Case { const char *text; std::function<void(const TProgramSettings &)> check; };
    // Out-of-range values are not treated alike. EditSplit below 100 returns to its default 200,
    // while MacroSplit is raised to the context's minimum. Orientation accepts 0 and 1 and
    // otherwise becomes 1. HTMLHelp 1 and 2 fall back to 0 without an existing reference folder,
    // but 3 needs none. AutoSave is capped so that its product with 60000 fits an int, which
    // allows 35791 at most.
    const Case cases[] = {
        {"[Form]\nEditSplit=99\n", [](auto &s) { EXPECT_EQ(s.Form.EditSplit, 200); }},
        {"[Form]\nEditSplit=100\n", [](auto &s) { EXPECT_EQ(s.Form.EditSplit, 100); }},
        {"[Form]\nMacroSplit=20\n", [](auto &s) { EXPECT_EQ(s.Form.MacroSplit, 150); }},
        {"[Form]\nMacroSplit=400\n", [](auto &s) { EXPECT_EQ(s.Form.MacroSplit, 400); }},
        {"[Printer]\nOrientation=2\n", [](auto &s) { EXPECT_EQ(s.Print.Orientation, 1); }},
        {"[Printer]\nOrientation=-1\n", [](auto &s) { EXPECT_EQ(s.Print.Orientation, 1); }},
        {"[Printer]\nOrientation=0\n", [](auto &s) { EXPECT_EQ(s.Print.Orientation, 0); }},
        {"[Config]\nHTMLHelp=1\nHTMLRefPath=/does/not/exist\n", [](auto &s) { EXPECT_EQ(s.HTMLHelp, 0); }},
        {"[Config]\nHTMLHelp=2\n", [](auto &s) { EXPECT_EQ(s.HTMLHelp, 0); }},
        {"[Config]\nHTMLHelp=3\n", [](auto &s) { EXPECT_EQ(s.HTMLHelp, 3); }},
        {"[Config]\nAutoSave=abc\nToolbar=yes\nDictionaryLanguage=$40E\n",
         [](auto &s) {
             // Text that is no number leaves the default in place.
             EXPECT_EQ(s.AutoSave, 5);
             EXPECT_TRUE(s.Toolbar);
             EXPECT_EQ(s.DictionaryLanguage, 0x040E);
         }},
        {"[Config]\nAutoSave=999999999\n", [](auto &s) { EXPECT_LE(qint64(s.AutoSave) * 60000, INT_MAX); }},
        {"[Config]\nCustomColors=$FF,junk,12\n",
         [](auto &s) {
             EXPECT_EQ(s.CustomColors[0], 0xFFu);
             // An unreadable entry becomes 0 but still takes its slot, so the 12 after it lands at
             // index 2.
             EXPECT_EQ(s.CustomColors[1], 0u);
             EXPECT_EQ(s.CustomColors[2], 12u);
             // A short list fills up with 0, not with the default palette.
             EXPECT_EQ(s.CustomColors[15], 0u);
             EXPECT_TRUE(TProgramSettings::FormatCustomColors(s.CustomColors).startsWith("$0FF,$000,$00C,"));
         }},
        {"[HTML]\nTabWidth=0\nFontSize=-3\nDigits=100000\nOptions=0x0\n",
         [](auto &s) {
             EXPECT_EQ(s.Types[0].TabWidth, 2);
             EXPECT_EQ(s.Types[0].FontSize, 10);
             EXPECT_EQ(s.Types[0].Digits, 20);
             // The zero is a valid value in 0x notation and must not be mistaken for a missing
             // one, which would give 40632723.
             EXPECT_EQ(s.Types[0].Options, 0);
         }},
        {"[MailtoList]\nName0=A\nAddress0=a@x\nName2=C\nAddress1=b@x\nAddress2=c@x\n",
         [](auto &s) {
             // Entries are matched by the number in the key, not by their order in the file: Name1
             // is missing, so an empty name is put beside b@x.
             EXPECT_EQ(s.MailtoNames, QStringList({"A", "", "C"}));
             EXPECT_EQ(s.MailtoAddresses, QStringList({"a@x", "b@x", "c@x"}));
         }},
    };
    for (const auto &c : cases) {
        writeIni(QString::fromLatin1(c.text));
        // A new object for each case keeps values of the previous case out of the check.
        TProgramSettings s;
        s.Read(ini, ctx);
        SCOPED_TRACE(c.text);
        c.check(s);
    }
    // The counterpart to the case above: HTMLHelp=2 is kept once the reference folder exists.
    writeIni(QStringLiteral("[Config]\nHTMLHelp=2\nHTMLRefPath=%1\n").arg(refDir));
    TProgramSettings s;
    s.Read(ini, ctx);
    EXPECT_EQ(s.HTMLHelp, 2);
}

TEST_F(SettingsTest, HundredTwentyProjectsWriteCountButOnlyHundredNames)
{
    TProgramSettings s(ctx);
    for (int i = 0; i < 120; ++i)
        s.ProjectFiles << project(QString::number(i));
    s.ActiveProject = 7;
    ASSERT_TRUE(s.Write(ini));
    TMemIniFile f(ini);
    // Count tells the full number although the names stop at Name99, so a reader must not expect
    // as many names as Count says.
    EXPECT_EQ(f.ReadInteger("Projects", "Count", 0), 120);
    EXPECT_TRUE(f.ValueExists("Projects", "Name00"));
    EXPECT_TRUE(f.ValueExists("Projects", "Name99"));
    EXPECT_FALSE(f.ValueExists("Projects", "Name100"));
    // Count and Active plus the hundred names.
    EXPECT_EQ(f.ReadSection("Projects").size(), 2 + 100);

    TProgramSettings r;
    r.Read(ini, ctx);
    EXPECT_EQ(r.ProjectFiles.size(), 100);
    EXPECT_EQ(r.ProjectFiles, s.ProjectFiles.mid(0, 100));
    EXPECT_EQ(r.ActiveProject, 7);
}

TEST_F(SettingsTest, MissingProjectFilesAreSkippedAndTheActiveOneFollows)
{
    const QString a = project("a"), c = project("c"), d = project("d");
    const QString gone = dir.filePath("gone.prj");
    writeIni(QStringLiteral("[Projects]\nCount=4\nActive=2\nName00=%1\nName01=%2\nName02=%3\nName03=%4\n")
                 .arg(a, gone, c, d));
    TProgramSettings s;
    QStringList asked;
    // Read asks this callback about each stored project; recording the paths shows that it asks
    // once for each and in file order.
    ctx.ProjectFileUsable = [&](const QString &f) {
        asked << f;
        return QFile::exists(f);
    };
    s.Read(ini, ctx);
    EXPECT_EQ(asked, QStringList({a, gone, c, d}));
    EXPECT_EQ(s.ProjectFiles, QStringList({a, c, d}));
    // Active=2 meant c in the stored list. Dropping the missing entry before it moves c to index
    // 1, and the active index has to move along.
    EXPECT_EQ(s.ActiveProject, 1); // still project c

    writeIni(QStringLiteral("[Projects]\nCount=2\nActive=1\nName00=%1\nName01=%2\n").arg(a, gone));
    s.Read(ini, ctx);
    EXPECT_EQ(s.ActiveProject, -1); // the active project is gone: start-up picks one
}

TEST_F(SettingsTest, MaximisedWindowKeepsTheLastNormalBounds)
{
    TProgramSettings s(ctx);
    s.Form.Left = 11;
    s.Form.Top = 22;
    s.Form.Width = 700;
    s.Form.Height = 500;
    ASSERT_TRUE(s.Write(ini));
    // State 2 comes with bounds that fill the screen. Write must leave the stored Left, Top, Width
    // and Height alone but still update State and EditSplit.
    s.Form = {0, 0, 1920, 1080, 2, 1, 2, 3, 300};
    ASSERT_TRUE(s.Write(ini));
    TProgramSettings r;
    r.Read(ini, ctx);
    EXPECT_EQ(r.Form.State, 2);
    EXPECT_EQ(r.Form.Left, 11);
    EXPECT_EQ(r.Form.Top, 22);
    EXPECT_EQ(r.Form.Width, 700);
    EXPECT_EQ(r.Form.Height, 500);
    EXPECT_EQ(r.Form.EditSplit, 300);
}

// The settings folder refusing the file: message, old file intact, and no
// retry from the object's destructor (the caller already knows).
TEST_F(SettingsTest, FailedWriteKeepsTheOldFile)
{
    TProgramSettings s(ctx);
    s.StdPath = "/old";
    ASSERT_TRUE(s.Write(ini));
    const QByteArray old = testutil::readFile(ini);

    QStringList reported;
    // Collects whatever the ini class would report by itself. The list must stay empty, since the
    // failure is handed to the caller through the result and LastError.
    auto previous = SetIniErrorReportHook([&](const QString &m) { reported << m; });
    s.StdPath = "/new";
    int projectWrites = 0;
    bool ok;
    // Permission bits do not stop root, so a run as root needs another way to make the write fail.
    if (geteuid() != 0) {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ok = s.Write(ini, [&] { ++projectWrites; });
        // Write permission returns before any check, so the temporary folder can be removed even
        // when an expectation fails.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else {
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. When it
        // is ignored, the write call returns an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit tiny = saved;
        // 512 bytes are too few for a full settings file in UTF-16. Only the soft limit is
        // lowered, so it can be raised again afterwards.
        tiny.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &tiny);
        ok = s.Write(ini, [&] { ++projectWrites; });
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    SetIniErrorReportHook(previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.LastError(), QStringLiteral("Error writing to \"%1\"").arg(ini));
    EXPECT_TRUE(reported.isEmpty());
    // The projects are still saved when the settings file cannot be written.
    EXPECT_EQ(projectWrites, 1);
    EXPECT_EQ(testutil::readFile(ini), old);
    // No temporary file may remain beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"tessel.ini"}));
}

// Whatever the damage, reading yields exactly the defaults: compared through
// what each would write.
TEST_F(SettingsTest, DamagedFilesGiveTheDefaults)
{
    // Turns settings into the text they would store, without touching the disk, so one string
    // comparison covers every written value.
    const auto written = [](const TProgramSettings &s) {
        TMemIniFile f(QString{});
        s.Write(f);
        return f.ToText();
    };
    const QString defaults = written(TProgramSettings(ctx));

    // Every number of a complete file replaced by something that is none.
    TMemIniFile garbage(QString{});
    garbage.SetText(defaults);
    for (const QString &section : garbage.ReadSections()) {
        for (const auto &kv : garbage.ReadSectionValues(section)) {
            // Only the success of the parse matters; v itself is not used. A value "5" becomes
            // "5x", while text values stay as they are.
            int v;
            if (TMemIniFile::ParseInteger(kv.second, v))
                garbage.WriteString(section, kv.first, kv.second + "x");
        }
    }
    // The three leading bytes are the UTF-8 byte order mark, which tells the reader how to decode
    // the rest.
    QByteArray garbageBytes = "\xEF\xBB\xBF" + garbage.ToText().toUtf8();
    ASSERT_TRUE(garbageBytes.contains("AutoSave=5x"));
    // The formula gives the same bytes in every run. They stay within 0 to 250, so no UTF-16 byte
    // order mark can occur among them.
    QByteArray random(4096, 0);
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    QByteArray le;
    for (QChar c : defaults) { // UTF-16 LE without its BOM: read as code page 1252
        le.append(char(c.unicode() & 0xFF));
        le.append(char(c.unicode() >> 8));
    }
    const std::pair<const char *, QByteArray> cases[] = {
        {"numbers", garbageBytes}, {"random bytes", random}, {"utf16 without bom", le}, {"empty", QByteArray()},
    };
    for (const auto &[name, bytes] : cases) {
        ASSERT_TRUE(testutil::writeFile(ini, bytes));
        TProgramSettings r;
        r.Read(ini, ctx);
        EXPECT_EQ(written(r), defaults) << name;
    }
}

TEST(SettingsColours, ColorRefConversions)
{
    // Red moves from the high end to the lowest byte: 11 22 33 becomes 33 22 11. The alpha byte is
    // dropped here and set to FF on the way back.
    EXPECT_EQ(ColorRefFromRgb(0xFF112233u), 0x332211u);
    EXPECT_EQ(RgbFromColorRef(0x332211u), 0xFF112233u);
}
