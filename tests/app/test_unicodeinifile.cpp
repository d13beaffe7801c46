/*
 * Checks TMemIniFile and TUnicodeIniFile from the outside: a test puts raw bytes in a temporary
 * folder, lets an object read or change them, then compares the file's bytes or reads them through
 * a second object. A TUnicodeIniFile from CreateForWrite saves changes not yet handed to
 * UpdateFile in its destructor, so the inner braces decide when the file is written and must close
 * before it is inspected. Failures show as a false result plus LastError, or through the report
 * hook when the destructor does the saving.
 */
#include "app/core/unicodeinifile.h"

#include "common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Writes each UTF-16 unit low byte first: Ω (U+03A9) becomes A9 03. Without bom the same bytes
// lack the FF FE mark, which the damaged-file test needs.
QByteArray utf16le(const QString &text, bool bom = true)
{
    QByteArray b = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

QByteArray utf16be(const QString &text)
{
    QByteArray b("\xFE\xFF", 2);
    for (QChar c : text) {
        b.append(char(c.unicode() >> 8));
        b.append(char(c.unicode() & 0xFF));
    }
    return b;
}

// A new fixture is built for each test on it, so the folder starts empty and goes away with the
// test. path() only forms a name and creates nothing.
class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("tessel.ini")) const { return dir.filePath(name); }
};

} // namespace

TEST_F(IniFileTest, WrittenFileIsUtf16LeWithBomAndEncodingEntry)
{
    {
        auto ini = TUnicodeIniFile::CreateForWrite(path(), false);
        ini->WriteString("Config", "StdPath", QString::fromUtf8("/home/ä/Ω"));
        ini->WriteInteger("Config", "AutoSave", 5);
    }
    const QByteArray bytes = testutil::readFile(path());
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    const QString expected = QString::fromUtf8("[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n"
                                               "[Config]\r\nStdPath=/home/ä/Ω\r\nAutoSave=5\r\n\r\n");
    EXPECT_EQ(bytes, utf16le(expected));

    auto back = TUnicodeIniFile::CreateForRead(path());
    EXPECT_EQ(back->Encoding(), TIniEncoding::ieUtf16LE);
    EXPECT_EQ(back->ReadString("config", "STDPATH", "x"), QString::fromUtf8("/home/ä/Ω"));
}

TEST_F(IniFileTest, CreateForWriteKeepsOtherSectionsAndAddsEncodingOnlyWhenMissing)
{
    // The file has no byte order mark while its entry names UTF-8. The save still produces
    // UTF-16LE, so the entry's text does not choose the encoding.
    testutil::writeFile(path(), "[Unicode]\r\nencoding=UTF-8\r\nVersion=3\r\n[RecentFolders]\r\nHistory0=/a\r\n");
    {
        auto ini = TUnicodeIniFile::CreateForWrite(path(), false);
        EXPECT_EQ(ini->ReadString("Unicode", "Encoding", ""), "UTF-8"); // key present: left alone
        ini->WriteBool("Config", "Toolbar", true);
    }
    auto back = TUnicodeIniFile::CreateForRead(path());
    EXPECT_EQ(back->Encoding(), TIniEncoding::ieUtf16LE);
    EXPECT_EQ(back->ReadString("RecentFolders", "History0", ""), "/a");
    // Two keys in their old spelling prove that the lower-case entry counted as present and no
    // second Encoding was added.
    EXPECT_EQ(back->ReadSection("Unicode"), QStringList({"encoding", "Version"}));

    {
        // With true the stored sections are dropped, leaving the new [Unicode] one. No value is
        // written here, yet the destructor saves the cleared content, as the last check shows.
        auto cleared = TUnicodeIniFile::CreateForWrite(path(), true);
        EXPECT_EQ(cleared->ReadSections(), QStringList({"Unicode"}));
        EXPECT_EQ(cleared->ReadString("Unicode", "Encoding", ""), "UTF-16LE");
    }
    EXPECT_FALSE(TUnicodeIniFile::CreateForRead(path())->SectionExists("RecentFolders"));
}

TEST_F(IniFileTest, ReadOnlyObjectNeverWrites)
{
    testutil::writeFile(path(), "[A]\r\nx=1\r\n");
    {
        auto ini = TUnicodeIniFile::CreateForRead(path());
        // A write on a read-only object is accepted without an error, but UpdateFile refuses it,
        // and the destructor at the brace leaves the bytes alone too.
        ini->WriteString("A", "x", "2");
        EXPECT_FALSE(ini->UpdateFile());
    }
    EXPECT_EQ(testutil::readFile(path()), QByteArray("[A]\r\nx=1\r\n"));
    auto missing = TUnicodeIniFile::CreateForRead(path("none.ini"));
    EXPECT_FALSE(missing->Loaded());
    EXPECT_EQ(missing->ReadInteger("A", "x", 7), 7);
    // Destroying the object first matters: only then could a save from the destructor have created
    // the file.
    missing.reset();
    EXPECT_FALSE(QFile::exists(path("none.ini")));
}

TEST_F(IniFileTest, SyntaxTrimmingCommentsCaseAndFirstEquals)
{
    // The lines end in CRLF, LF and, after the first key, a lone CR. If that CR did not end its
    // line, "Bare line" would become part of the value.
    testutil::writeFile(path(), "junk=before any section\r\n"
                                "  [Sec One]  \n"
                                "; a comment\n"
                                "\tKey = a=b=c \r"
                                "Bare line\r\n"
                                "\n"
                                "[sec one]\n"
                                "other=2\n"
                                "[Two]\n"
                                "KEY=first\n"
                                "key=second\n");
    TMemIniFile ini(path());
    EXPECT_EQ(ini.ReadSections(), QStringList({"Sec One", "Two"}));
    // The line is split at its first equals sign and both halves are trimmed, giving Key and
    // a=b=c.
    EXPECT_EQ(ini.ReadString("SEC ONE", "key", ""), "a=b=c");
    EXPECT_EQ(ini.ReadString("sec one", "OTHER", ""), "2");
    EXPECT_EQ(ini.ReadSection("Sec One"), QStringList({"Key", "other"}));
    EXPECT_FALSE(ini.ValueExists("Sec One", "Bare line"));
    // Of two entries whose names differ only in case, a lookup finds the earlier.
    EXPECT_EQ(ini.ReadString("Two", "Key", ""), "first");
    EXPECT_FALSE(ini.SectionExists("junk"));
}

TEST_F(IniFileTest, WriteKeepsStoredSpellingAndOrder)
{
    TMemIniFile ini(path());
    ini.WriteString("Form", "Left", "1");
    ini.WriteString("Form", "Top", "2");
    ini.WriteString("FORM", "LEFT", "3");
    ini.WriteString("Config", "a", "x");
    EXPECT_EQ(ini.ToText(), QString("[Form]\r\nLeft=3\r\nTop=2\r\n\r\n[Config]\r\na=x\r\n\r\n"));
    ini.EraseSectionValues("form");
    EXPECT_TRUE(ini.SectionExists("Form"));
    EXPECT_TRUE(ini.ReadSection("Form").isEmpty());
    ini.EraseSection("CONFIG");
    EXPECT_FALSE(ini.SectionExists("Config"));
    ini.WriteString("Form", "k", "v");
    ini.DeleteKey("form", "K");
    EXPECT_FALSE(ini.ValueExists("Form", "k"));
}

TEST_F(IniFileTest, LineBreaksInValuesCannotForgeEntries)
{
    TMemIniFile ini(path());
    ini.WriteString("Config", "FindText", "abc\r\n[Config]\nStdPath=/evil");
    ASSERT_TRUE(ini.UpdateFile());
    // Reading from disk is the point: a line break kept in the value would only turn into a header
    // and a key when the text is parsed again.
    TMemIniFile back(path());
    EXPECT_FALSE(back.ValueExists("Config", "StdPath"));
    EXPECT_EQ(back.ReadString("Config", "FindText", ""), "abc [Config] StdPath=/evil");
}

TEST(IniNumbers, IntegerConversions)
{
    struct Case { const char *text; bool ok; int value; };
    // Hex after $ or 0x may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648
    // is one past the largest int and is refused. $100000000 needs 33 bits and fails as well.
    const Case cases[] = {
        {"0", true, 0}, {"-17", true, -17}, {"+5", true, 5}, {"$1F", true, 31}, {"0x1f", true, 31},
        {"$B8FFFF", true, 0xB8FFFF}, {"$FFFFFFFF", true, -1}, {"-$10", true, -16},
        {"2147483647", true, 2147483647}, {"-2147483648", true, int(0x80000000u)},
        {"2147483648", false, 0}, {"$100000000", false, 0}, {"", false, 0}, {"12abc", false, 0},
        {"abc", false, 0}, {"1.5", false, 0}, {"$", false, 0}, {"0x", false, 0}, {"- 1", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const auto &c : cases) {
        int v = 12345;
        EXPECT_EQ(TMemIniFile::ParseInteger(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(IniNumbers, Int64AndBoolReadingFallsBackToDefault)
{
    TMemIniFile ini(QString{});
    ini.WriteString("S", "big", "9000000000");
    ini.WriteString("S", "hex", "0x7FFFFFFFFFFFFFFF");
    ini.WriteString("S", "bad", "9e9");
    ini.WriteString("S", "two", "2");
    ini.WriteString("S", "zero", "0");
    ini.WriteString("S", "word", "true");
    ini.WriteInt64("S", "neg", -9000000000LL);
    EXPECT_EQ(ini.ReadInt64("S", "big", 1), 9000000000LL);
    EXPECT_EQ(ini.ReadInt64("S", "hex", 1), std::numeric_limits<qint64>::max());
    EXPECT_EQ(ini.ReadInt64("S", "bad", 1), 1);
    EXPECT_EQ(ini.ReadInt64("S", "neg", 1), -9000000000LL);
    // 9000000000 fits in 64 bits but exceeds the int limit of 2147483647, so the default comes
    // back rather than a truncated number.
    EXPECT_EQ(ini.ReadInteger("S", "big", 3), 3);
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    // The word is not a number, so the default decides; asking with both defaults shows that the
    // text "true" has no meaning of its own.
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_FALSE(ini.ReadBool("S", "word", false));
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
    EXPECT_EQ(ini.ReadString("S", "missing", "dflt"), "dflt");
}

// Every damaged file must leave each key at its default without crashing.
TEST_F(IniFileTest, DamagedFilesFallBackToDefaults)
{
    const QString good = QStringLiteral("[Config]\r\nAutoSave=9\r\nStdPath=/p\r\n");
    struct Case {
        const char *name;
        QByteArray bytes;
        // Expected AutoSave: 9 means the stored value must still be read, 5 is the default passed
        // in the loop.
        int autoSave;
    };
    QByteArray hugeLine = "[Config]\r\nAutoSave=";
    hugeLine.append(QByteArray(10 * 1024 * 1024, '7'));
    hugeLine.append("\r\n");
    // An octal escape takes at most three digits, so this is a NUL followed by 2. The explicit
    // length is needed because a plain C string would end at the NUL.
    QByteArray nul("[Config]\r\nAutoSave=1\0002\r\n", 22);
    QByteArray odd = utf16le(good);
    odd.append('\x41');
    const Case cases[] = {
        {"garbage numbers", "[Config]\r\nAutoSave=five\r\n", 5},
        {"utf8 bom", QByteArray("\xEF\xBB\xBF") + good.toUtf8(), 9},
        {"utf16 be", utf16be(good), 9},
        {"odd byte count", odd, 9},
        {"only a bom", QByteArray("\xFF\xFE\x41", 3), 5},
        {"10 MB line", hugeLine, 5},
        {"nul byte", nul, 5},
        {"binary noise", QByteArray::fromHex("00ff10fe5b5d3d0d0a00"), 5},
        {"utf16 le without bom", utf16le(good, false), 5},
    };
    for (const auto &c : cases) {
        testutil::writeFile(path(), c.bytes);
        auto ini = TUnicodeIniFile::CreateForRead(path());
        EXPECT_EQ(ini->ReadInteger("Config", "AutoSave", 5), c.autoSave) << c.name;
        EXPECT_EQ(ini->ReadBool("Config", "Toolbar", true), true) << c.name;
    }
}

TEST_F(IniFileTest, NoBomIsCodePage1252AndPlainObjectKeepsEncoding)
{
    // In code page 1252 the byte E9 is é and 80 is €; Latin-1 has no euro sign, so the two can be
    // told apart here.
    testutil::writeFile(path(), "[RecentFiles]\r\nHistory0=caf\xe9 \x80.html\r\n");
    {
        TMemIniFile ini(path());
        EXPECT_EQ(ini.Encoding(), TIniEncoding::ieAnsi);
        EXPECT_EQ(ini.ReadString("RecentFiles", "History0", ""), QString::fromUtf8("café €.html"));
        ini.WriteString("RecentFiles", "History1", QString::fromUtf8("ä"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(testutil::readFile(path()),
              QByteArray("[RecentFiles]\r\nHistory0=caf\xe9 \x80.html\r\nHistory1=\xe4\r\n\r\n"));

    testutil::writeFile(path(), QByteArray("\xEF\xBB\xBF[A]\r\nx=\xc3\xa4\r\n"));
    {
        TMemIniFile ini(path());
        EXPECT_EQ(ini.Encoding(), TIniEncoding::ieUtf8);
        ini.WriteString("A", "y", "1");
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(testutil::readFile(path()), QByteArray("\xEF\xBB\xBF[A]\r\nx=\xc3\xa4\r\ny=1\r\n\r\n"));
}

TEST_F(IniFileTest, AnsiFileTakingTextOutsideTheCodePageBecomesUtf16)
{
    testutil::writeFile(path(), "[A]\r\nx=1\r\n");
    TMemIniFile ini(path());
    // Code page 1252 has no Ω, so keeping the old encoding would lose the letter.
    ini.WriteString("A", "y", QString::fromUtf8("Ωmega"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ini.Encoding(), TIniEncoding::ieUtf16LE);
    EXPECT_EQ(TMemIniFile(path()).ReadString("A", "y", ""), QString::fromUtf8("Ωmega"));
}

TEST_F(IniFileTest, FailedWriteReportsErrorAndLeavesOldFileIntact)
{
    // A read-only file system for root, whom folder permissions do not stop.
    testutil::RestrictedFolder ro(dir.filePath("ro"));
    const QString sub = ro.path();
    const QString name = sub + "/tessel.ini";
    const QByteArray old = utf16le("[Config]\r\nAutoSave=3\r\n");
    ASSERT_TRUE(testutil::writeFile(name, old));
    if (!ro.makeReadOnly())
        GTEST_SKIP() << "no way to make a folder read-only here";

    QStringList reported;
    auto previous = SetIniErrorReportHook([&](const QString &m) { reported << m; });
    {
        // UpdateFile reports this failure through its result and LastError; the destructor that
        // follows adds nothing to the list.
        auto ini = TUnicodeIniFile::CreateForWrite(name, false);
        ini->WriteInteger("Config", "AutoSave", 10);
        EXPECT_FALSE(ini->UpdateFile());
        EXPECT_EQ(ini->LastError(), QStringLiteral("Error writing to \"%1\"").arg(name));
    }
    {
        auto ini = TUnicodeIniFile::CreateForWrite(name, false);
        ini->WriteInteger("Config", "AutoSave", 11);
    } // the destructor cannot throw: it reports
    SetIniErrorReportHook(previous);

    EXPECT_EQ(reported, QStringList({QStringLiteral("Error writing to \"%1\"").arg(name)}));
    EXPECT_EQ(testutil::readFile(name), old);
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList({"tessel.ini"}));
}

// The same guarantee when the disk refuses the bytes (also holds for root,
// whom folder permissions do not stop): a file-size limit makes the write fail.
TEST_F(IniFileTest, WriteRefusedByTheDiskLeavesOldFileIntact)
{
    const QByteArray old = utf16le("[Config]\r\nAutoSave=3\r\n");
    ASSERT_TRUE(testutil::writeFile(path(), old));
    auto ini = TUnicodeIniFile::CreateForWrite(path(), false);
    // 4096 characters take 8192 bytes in UTF-16, well above the 1024-byte limit set below, while
    // the old file has only 46.
    ini->WriteString("Config", "FindText", QString(4096, QLatin1Char('x')));

    // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // the write call returns an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    // Only the soft limit is lowered, as an ordinary process may raise it again up to the
    // untouched hard limit.
    tiny.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked later because the limit covers the whole process, including
    // what the test program itself writes to a file.
    const bool ok = ini->UpdateFile();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ini->LastError(), QStringLiteral("Error writing to \"%1\"").arg(path()));
    EXPECT_EQ(testutil::readFile(path()), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"tessel.ini"}));
    QStringList reported;
    auto previous = SetIniErrorReportHook([&](const QString &m) { reported << m; });
    ini.reset(); // the caller saw the failure: no second attempt, no second report
    SetIniErrorReportHook(previous);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(testutil::readFile(path()), old);
}

TEST_F(IniFileTest, UnchangedWritableObjectDoesNotRewrite)
{
    {
        auto ini = TUnicodeIniFile::CreateForWrite(path(), false);
        ini->WriteString("A", "x", "1");
        ASSERT_TRUE(ini->UpdateFile());
        // With the file gone, a second save from the destructor would be visible, since it would
        // create the file anew.
        QFile::remove(path());
    } // nothing changed since UpdateFile
    EXPECT_FALSE(QFile::exists(path()));
}
