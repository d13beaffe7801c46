// The search-in-files engine: which files a run takes in, what counts as a
// hit in which encoding, and that replacing changes exactly the hits and
// never damages a file.
#include "search/core/filesearch.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using testutil::readFile;
using testutil::writeFile;

// Writes each UTF-16 unit as two bytes in the wanted order, after a byte order mark unless told
// otherwise. A character beyond the basic plane comes out as its two surrogates.
QByteArray utf16(const QString &s, bool be, bool bom = true)
{
    QByteArray out;
    if (bom)
        out = be ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : s) {
        const char16_t u = c.unicode();
        out.append(char(be ? u >> 8 : u & 0xFF));
        out.append(char(be ? u & 0xFF : u >> 8));
    }
    return out;
}

// Each test gets its own temporary folder, which goes away with the fixture. Tests fill it with
// put, run a request on it and compare the names relative to it.
class FileSearch : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString path(const QString &rel) const { return tmp.filePath(rel); }
    void put(const QString &rel, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(writeFile(path(rel), bytes));
    }
    // A request for the whole temporary folder; the tests change single fields of it and leave the
    // others at their defaults.
    TFileSearchRequest folderRequest(const QString &text, const QString &types = QStringLiteral("*"))
    {
        TFileSearchRequest r;
        r.Scope = ssFolder;
        r.Folder = tmp.path();
        r.SearchText = text;
        r.FileTypes = types;
        return r;
    }
    // Keeps the order of the results, so comparing the list checks the order of the search as
    // well.
    QStringList relNames(const TFileSearchResult &res) const
    {
        QStringList out;
        for (const TFileHits &f : res.Files)
            out << QDir(tmp.path()).relativeFilePath(f.FileName);
        return out;
    }
};

TEST_F(FileSearch, CollectOrderMasksAndSkippedNames)
{
    put("a.htm", "x");
    put("B.html", "x");
    put("sub/x.htm", "x");
    // The upper-case extension must pass the mask htm*.
    put("sub/deeper/y.HTM", "x");
    put("z.css", "x");
    put("y.php", "x");
    // Fits the mask but is left out for its name, even when hidden files are asked for.
    put("~preview.htm", "x");
    put(".hidden/h.htm", "x");
    TTextFilter f;
    f.SetTypeList(QStringLiteral("htm*,php"));
    QStringList got;
    for (const QString &n : CollectFiles(tmp.path(), f, true))
        got << QDir(tmp.path()).relativeFilePath(n);
    // subfolders before the files of a folder, names without regard to case;
    // hidden folders only when asked for
    EXPECT_EQ(got, (QStringList{"sub/deeper/y.HTM", "sub/x.htm", "a.htm", "B.html", "y.php"}));
    got.clear();
    for (const QString &n : CollectFiles(tmp.path(), f, true, nullptr, hfAll))
        got << QDir(tmp.path()).relativeFilePath(n);
    // Asking for hidden files adds the hidden folder, which sorts among the other subfolders and
    // so before the files.
    EXPECT_EQ(got, (QStringList{".hidden/h.htm", "sub/deeper/y.HTM", "sub/x.htm", "a.htm", "B.html", "y.php"}));
    got.clear();
    for (const QString &n : CollectFiles(tmp.path(), f, false))
        got << QDir(tmp.path()).relativeFilePath(n);
    EXPECT_EQ(got, (QStringList{"a.htm", "B.html", "y.php"}));
}

TEST_F(FileSearch, SymlinkedFolderLoopIsSearchedOnce)
{
    put("site/a.htm", "needle");
    // Both links lead back to the folder they lie in. A walk that followed them without noticing
    // would list a.htm again under each longer path.
    ASSERT_TRUE(QFile::link(path("site"), path("site/loop")));
    ASSERT_TRUE(QFile::link(path("site"), path("site/again")));
    TTextFilter f;
    const QStringList files = CollectFiles(path("site"), f, true);
    EXPECT_EQ(files.size(), 1);
}

TEST_F(FileSearch, Scopes)
{
    put("a.htm", "one needle\n");
    put("b.css", "needle { }\n");
    put("sub/c.htm", "needle needle\n");
    // open documents: only those whose type passes, one given as editor text
    TFileSearchRequest r;
    r.Scope = ssOpenFiles;
    r.SearchText = QStringLiteral("needle");
    r.FileTypes = QStringLiteral("css");
    r.OpenFiles = {{path("a.htm"), false, {}}, {path("b.css"), true, QStringLiteral("x\nneedle needle")}};
    TFileSearchResult res = RunFileSearch(r);
    ASSERT_EQ(res.Files.size(), 1);
    EXPECT_EQ(res.Files[0].HitCount, 2);
    EXPECT_EQ(res.Files[0].Hits[0].Line, 2);
    // the project: always with subfolders
    r = folderRequest(QStringLiteral("needle"), QStringLiteral("htm"));
    r.Scope = ssProjectFiles;
    // Has no effect in the project scope: sub/c.htm is still found. The field stays false for the
    // folder scope below, where it does count.
    r.SubFolders = false;
    res = RunFileSearch(r);
    EXPECT_EQ(relNames(res), (QStringList{"sub/c.htm", "a.htm"}));
    // One hit in a.htm and two in sub/c.htm.
    EXPECT_EQ(res.Hits, 3);
    EXPECT_EQ(res.StatusText(), QStringLiteral("3 matches found in\r\n2 file(s)!"));
    // a folder without its subfolders
    r.Scope = ssFolder;
    res = RunFileSearch(r);
    EXPECT_EQ(relNames(res), QStringList{"a.htm"});
    // a folder that does not exist
    r.Folder = path("nowhere");
    // The status text is that of a search without hits, so only FolderMissing and the message tell
    // that the folder was not there.
    res = RunFileSearch(r);
    EXPECT_TRUE(res.FolderMissing);
    EXPECT_EQ(res.StatusText(), QStringLiteral("Found no matches"));
    EXPECT_TRUE(res.Messages.value(0).startsWith(QStringLiteral("Directory:\r\n")));
}

// One file's raw bytes, a search text in UTF-8 and the hits expected. Columns count characters
// from 1 and the end is the column after the hit: in "Grüße Foo" six characters come before Foo,
// which gives 1:7-10 whatever the encoding.
struct MatchCase {
    const char *name;
    QByteArray bytes;
    const char *search;
    bool matchCase;
    bool wholeWord;
    // expected hits as "line:column-endcolumn"
    QStringList hits;
};

// Takes only the parameter interface, since the fixture already derives from ::testing::Test and
// TestWithParam would bring in a second one.
class MatchTable : public FileSearch, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(MatchTable, Hits)
{
    const MatchCase &c = GetParam();
    put("f.txt", c.bytes);
    TFileSearchRequest r = folderRequest(QString::fromUtf8(c.search));
    r.MatchCase = c.matchCase;
    r.WholeWord = c.wholeWord;
    const TFileSearchResult res = RunFileSearch(r);
    // A flat list in the order found, so a missing, extra or misplaced hit shows in the
    // comparison.
    QStringList got;
    for (const TFileHits &f : res.Files)
        for (const TSearchHit &h : f.Hits)
            got << QStringLiteral("%1:%2-%3").arg(h.Line).arg(h.Column).arg(h.Pos.BEnd.Char);
    EXPECT_EQ(got, c.hits) << c.name;
}

// The hyphen ends a word, so foo in foo-bar is a whole word and foo in foobar is not. The tab
// counts as one column, which puts foobar at column 2 and the last foo at 9.
const QString kText = QStringLiteral("Grüße Foo\r\nfoo-bar FOO\r\n\tfoobar foo");

// Case folding goes character by character: ß does not match SS, while the long s matches S. CR,
// LF and CRLF each end one line. The emoji takes two UTF-16 units, so the x after it and a space
// is in column 4. Underscore, digits and é belong to a word, which leaves only the last foo of
// "_foo foo1 éfoo foo". After a hit the search goes on behind it, so "aaaa" holds "aa" twice, not
// three times.
INSTANTIATE_TEST_SUITE_P(
    Encodings, MatchTable,
    ::testing::Values(
        MatchCase{"utf8 nocase", kText.toUtf8(), "foo", false, false, {"1:7-10", "2:1-4", "2:9-12", "3:2-5", "3:9-12"}},
        MatchCase{"utf8 case", kText.toUtf8(), "foo", true, false, {"2:1-4", "3:2-5", "3:9-12"}},
        MatchCase{"utf8 words", kText.toUtf8(), "foo", false, true, {"1:7-10", "2:1-4", "2:9-12", "3:9-12"}},
        MatchCase{"utf8 bom", "\xEF\xBB\xBF" + kText.toUtf8(), "grüSSe", false, false, {}},
        MatchCase{"utf8 bom nonascii", "\xEF\xBB\xBF" + kText.toUtf8(), "GRÜßE", false, false, {"1:1-6"}},
        MatchCase{"utf16le", utf16(kText, false), "foo", true, true, {"2:1-4", "3:9-12"}},
        MatchCase{"utf16be", utf16(kText, true), "ÜSSE", false, false, {}},
        MatchCase{"utf16be nonascii", utf16(kText, true), "üße", false, false, {"1:3-6"}},
        MatchCase{"ansi", QByteArray("caf\xE9 CAF\xC9\nx caf\xE9"), "café", false, false, {"1:1-5", "1:6-10", "2:3-7"}},
        MatchCase{"ansi case", QByteArray("caf\xE9 CAF\xC9\nx caf\xE9"), "CAFÉ", true, false, {"1:6-10"}},
        MatchCase{"ansi unrepresentable", QByteArray("caf\xE9"), "caf\xE2\x82\xAC\xE2\x98\x83", true, false, {}},
        MatchCase{"at line ends", QByteArray("ab\nab\rab\r\nab"), "ab", false, false, {"1:1-3", "2:1-3", "3:1-3", "4:1-3"}},
        MatchCase{"long s and kelvin", QString::fromUtf8("\xC5\xBFun \xE2\x84\xAA" "ey").toUtf8(), "sunkey", false, false, {}},
        MatchCase{"long s folds to s", QString::fromUtf8("x \xC5\xBFun").toUtf8(), "SUN", false, false, {"1:3-6"}},
        MatchCase{"column counts utf16 units", QString::fromUtf8("\xF0\x9F\x98\x80 x").toUtf8(), "x", false, true, {"1:4-5"}},
        MatchCase{"word chars", QByteArray("_foo foo1 éfoo foo"), "foo", false, true, {"1:16-19"}},
        MatchCase{"no overlap", QByteArray("aaaa"), "aa", false, false, {"1:1-3", "1:3-5"}}));

TEST_F(FileSearch, EntryTextAndSpaces)
{
    put("a.htm", "x\n  a foo b\n");
    const TFileSearchResult res = RunFileSearch(folderRequest(QStringLiteral("foo")));
    ASSERT_EQ(res.Files.size(), 1);
    const TSearchHit &h = res.Files[0].Hits[0];
    // The entry drops the leading blanks of the line and puts bars around the hit, while LineText
    // keeps the line as it is.
    EXPECT_EQ(h.EntryText(), QStringLiteral("2: a |foo| b"));
    EXPECT_EQ(h.Pos.FSpaces, 3);
    EXPECT_EQ(h.LineText, QStringLiteral("  a foo b"));
}

TEST_F(FileSearch, BinaryFilesAreSkippedAndCounted)
{
    // The length is given because the zero bytes would end a C string early; they also make the
    // file binary. The UTF-16 file has zero bytes too, but its byte order mark makes it text.
    put("img.png", QByteArray("\x89PNG\r\n\x1a\n\0\0needle", 16));
    put("text.txt", "needle");
    put("wide.txt", utf16(QStringLiteral("needle"), false));
    const TFileSearchResult res = RunFileSearch(folderRequest(QStringLiteral("needle")));
    EXPECT_EQ(res.BinarySkipped, 1);
    // The png holds the needle too, yet counts only as skipped.
    EXPECT_EQ(res.FilesWithHits, 2);
}

// A file's bytes before and after replacing. The count also tells whether the file is written:
// with 0 replacements it must not be.
struct ReplaceCase {
    const char *name;
    QByteArray before;
    const char *search;
    const char *replace;
    bool wholeWord;
    QByteArray after;
    int replaced;
};

class ReplaceTable : public FileSearch, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTable, RewritesOnlyTheHits)
{
    const ReplaceCase &c = GetParam();
    put("f.txt", c.before);
    TFileSearchRequest r = folderRequest(QString::fromUtf8(c.search));
    r.Replace = true;
    r.ReplaceText = QString::fromUtf8(c.replace);
    r.WholeWord = c.wholeWord;
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(res.Replaced, c.replaced) << c.name;
    // Compared as bytes, so a changed line break, byte order mark or encoding fails as much as a
    // wrong replacement.
    EXPECT_EQ(readFile(path("f.txt")), c.after) << c.name;
    EXPECT_EQ(res.FilesWritten, c.replaced ? 1 : 0);
}

// Inserted text is not searched again: "aaa" with a to aa gives six letters and 3 replacements. As
// a whole word cat leaves concat alone. Line breaks of mixed kinds and byte order marks stay, and
// no mark is added. In the 1252 file the euro sign becomes the single byte 0x80, and bytes that
// are not valid UTF-8 come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"a to aa", "aaa", "a", "aa", false, "aaaaaa", 3},
        ReplaceCase{"longer, mixed breaks kept", "x foo\r\nfoo\ny\rfoo", "FOO", "foobar", false,
                    "x foobar\r\nfoobar\ny\rfoobar", 3},
        ReplaceCase{"containing", "cat concat", "cat", "concat", true, "concat concat", 1},
        ReplaceCase{"shorter", "hello world", "world", "", false, "hello ", 1},
        ReplaceCase{"utf8 without bom stays so", "\xC3\xBC foo", "foo", "\xE2\x82\xAC", false, "\xC3\xBC \xE2\x82\xAC", 1},
        ReplaceCase{"utf8 bom kept", "\xEF\xBB\xBF" "foo", "foo", "bar", false, "\xEF\xBB\xBF" "bar", 1},
        ReplaceCase{"utf16le bom kept", utf16(QStringLiteral("a foo\r\n"), false), "FOO", "b\xC3\xA4r", false,
                    utf16(QString::fromUtf8("a b\xC3\xA4r\r\n"), false), 1},
        ReplaceCase{"utf16be bom kept", utf16(QStringLiteral("foo"), true), "foo", "x", false, utf16(QStringLiteral("x"), true), 1},
        ReplaceCase{"ansi stays ansi", "caf\xE9 foo", "foo", "\xE2\x82\xAC", false, "caf\xE9 \x80", 1},
        ReplaceCase{"invalid utf8 bytes kept", "\xC3\xBC \xFF foo \xFE", "foo", "bar", false, "\xC3\xBC \xFF bar \xFE", 1},
        ReplaceCase{"no hit, not written", "abc", "x", "y", false, "abc", 0}));

TEST_F(FileSearch, UnrepresentableReplacementSkipsTheAnsiFile)
{
    // The byte E9 followed by a space is not valid UTF-8, so this file is taken as 1252; the same
    // word in the next file is UTF-8.
    put("ansi.txt", "caf\xE9 foo");
    put("utf8.txt", "caf\xC3\xA9 foo");
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QString::fromUtf8("\xE2\x98\x83"); // a snowman: not in 1252
    const TFileSearchResult res = RunFileSearch(r);
    // The character has no byte in 1252, so the file is left whole and reported as an error
    // instead of getting a substitute. The run goes on, and the UTF-8 file is written.
    EXPECT_EQ(readFile(path("ansi.txt")), QByteArray("caf\xE9 foo"));
    EXPECT_EQ(readFile(path("utf8.txt")), QByteArray("caf\xC3\xA9 \xE2\x98\x83"));
    ASSERT_EQ(res.Messages.size(), 1);
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("ansi.txt")));
    EXPECT_EQ(res.FilesWritten, 1);
    EXPECT_EQ(res.Errors, 1);
}

TEST_F(FileSearch, ConfirmationRepliesPerFile)
{
    put("a.txt", "foo foo foo");
    put("b.txt", "foo foo");
    put("c.txt", "foo");
    // Answers from a prepared list and notes what it was asked. There must be a reply for every
    // question, since front() of an empty vector is undefined.
    struct Obs : TFileSearchObserver {
        std::vector<TReplaceReply> replies;
        QStringList asked;
        TReplaceReply ConfirmReplace(const TReplaceQuestion &q) override
        {
            asked << QStringLiteral("%1:%2:%3").arg(QFileInfo(q.FileName).fileName()).arg(q.Column).arg(q.LineText);
            const TReplaceReply r = replies.front();
            replies.erase(replies.begin());
            return r;
        }
    } obs;
    // a: No, Yes, No; b: All in this file; c: Cancel
    obs.replies = {rrNo, rrYes, rrNo, rrAllInFile, rrCancel};
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("X");
    r.Confirm = true;
    const TFileSearchResult res = RunFileSearch(r, &obs);
    // The third question shows the line as already changed: X is two characters shorter than foo,
    // so the last hit has moved from column 9 to 7. "All in this file" ends the questions for
    // b.txt after one, but c.txt is asked about again.
    EXPECT_EQ(obs.asked, (QStringList{"a.txt:1:foo foo foo", "a.txt:5:foo foo foo", "a.txt:7:foo X foo",
                                      "b.txt:1:foo foo", "c.txt:1:foo"}));
    EXPECT_EQ(readFile(path("a.txt")), QByteArray("foo X foo"));
    EXPECT_EQ(readFile(path("b.txt")), QByteArray("X X"));
    // Cancel leaves the file it was asked about untouched, while a.txt and b.txt keep their
    // replacements.
    EXPECT_EQ(readFile(path("c.txt")), QByteArray("foo"));
    EXPECT_TRUE(res.Cancelled);
    EXPECT_EQ(res.StatusText(), QStringLiteral("Searching was cancelled!"));
    EXPECT_EQ(res.FilesWithHits, 2);
    // One replacement in a.txt and two in b.txt; hits answered with No or Cancel do not count.
    EXPECT_EQ(res.Hits, 3);
    // all "No": the file stays byte for byte
    put("d.txt", "foo\r\nfoo");
    obs.replies = {rrNo, rrNo};
    obs.asked.clear();
    r.Folder = path("");
    r.FileTypes = QStringLiteral("*");
    // Only d.txt may be left, as there are just two replies for its two hits.
    QFile::remove(path("a.txt"));
    QFile::remove(path("b.txt"));
    QFile::remove(path("c.txt"));
    const TFileSearchResult none = RunFileSearch(r, &obs);
    EXPECT_EQ(obs.asked.size(), 2);
    EXPECT_EQ(none.FilesWritten, 0);
    // With nothing accepted the file is not written at all, so its CRLF break stays too.
    EXPECT_EQ(readFile(path("d.txt")), QByteArray("foo\r\nfoo"));
}

TEST_F(FileSearch, ReplacedHitsMarkTheInsertedText)
{
    put("a.txt", "ab foo foo\nfoo");
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("quux");
    const TFileSearchResult res = RunFileSearch(r);
    ASSERT_EQ(res.Files.size(), 1);
    const QList<TSearchHit> &h = res.Files[0].Hits;
    ASSERT_EQ(h.size(), 3);
    // The hits describe the text after replacing. The first quux is one character longer than foo,
    // so the second hit has moved one column to the right and its line shows both replacements.
    EXPECT_EQ(h[1].EntryText(), QStringLiteral("1: ab quux |quux|"));
    EXPECT_EQ(h[2].Pos, TTextBlockPos({1, 2}, {5, 2}, 1));
}

TEST_F(FileSearch, DryRunAndSuppliedTextWriteNothing)
{
    put("a.txt", "foo");
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    r.DryRun = true;
    TFileSearchResult res = RunFileSearch(r);
    // Replaced counts what would be changed; FilesWritten shows that nothing was.
    EXPECT_EQ(res.Replaced, 1);
    EXPECT_EQ(res.FilesWritten, 0);
    EXPECT_EQ(readFile(path("a.txt")), QByteArray("foo"));
    r.DryRun = false;
    r.Scope = ssOpenFiles;
    r.OpenFiles = {{path("a.txt"), true, QStringLiteral("foo foo")}};
    res = RunFileSearch(r);
    ASSERT_EQ(res.Files.size(), 1);
    // For a document given as text the result comes back in NewText for the caller to put in. The
    // file on disk keeps its single foo, although this is no dry run.
    EXPECT_EQ(res.Files[0].NewText, QStringLiteral("bar bar"));
    EXPECT_EQ(readFile(path("a.txt")), QByteArray("foo"));
}

TEST_F(FileSearch, ReadOnlyFileIsNotRewritten)
{
    put("ro.txt", "foo");
    // Takes the write permission from everyone. Root could write all the same, so under root the
    // test passes only if the mode itself is looked at.
    QFile::setPermissions(path("ro.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(readFile(path("ro.txt")), QByteArray("foo"));
    EXPECT_EQ(res.FilesWritten, 0);
    ASSERT_EQ(res.Messages.size(), 1);
    // The user has to learn why the file was left out.
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("read-only")));
}

TEST_F(FileSearch, FullDiskKeepsTheOldFile)
{
    testutil::RestrictedFolder dir(path("small"), 64);
    // Without a file system of its own the folder cannot be filled up, so the test is skipped and
    // does not fail.
    if (!dir.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    const QByteArray old = QByteArray(20000, 'o') + "foo";
    ASSERT_TRUE(writeFile(dir.path() + "/page.htm", old));
    // Comes after the page is written, which needs the room itself. From here on a new copy of
    // about 20000 bytes finds no space.
    ASSERT_TRUE(dir.fill());
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Folder = dir.path();
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    const TFileSearchResult res = RunFileSearch(r);
    // A rewrite that emptied the old file first would have lost the page at this point.
    EXPECT_EQ(readFile(dir.path() + "/page.htm"), old);
    EXPECT_EQ(res.FilesWritten, 0);
    EXPECT_EQ(res.Errors, 1);
    // No half-written copy with "page" in its name may stay behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("page")), QStringList{"page.htm"});
}

TEST_F(FileSearch, ReadOnlyFileSystem)
{
    testutil::RestrictedFolder dir(path("ro"), 64);
    // Must be written before the folder turns read-only.
    ASSERT_TRUE(writeFile(dir.path() + "/page.htm", "foo"));
    if (!dir.makeReadOnly())
        GTEST_SKIP() << "cannot make a folder read-only here";
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Folder = dir.path();
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(readFile(dir.path() + "/page.htm"), QByteArray("foo"));
    EXPECT_EQ(res.FilesWritten, 0);
    // The failure is reported once, and the run itself comes to its end.
    EXPECT_EQ(res.Messages.size(), 1);
}

TEST_F(FileSearch, FilesOutsideTheRootAreNotRewritten)
{
    put("outside/secret.txt", "foo");
    put("root/inside.txt", "foo");
    // The link lies inside the searched folder but its target does not. Writing through it would
    // change a file the user did not choose.
    ASSERT_TRUE(QFile::link(path("outside/secret.txt"), path("root/link.txt")));
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Folder = path("root");
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(readFile(path("outside/secret.txt")), QByteArray("foo"));
    EXPECT_EQ(readFile(path("root/inside.txt")), QByteArray("bar"));
    EXPECT_EQ(res.FilesWritten, 1);
    // The one message is for the link; the file inside the folder is rewritten without any.
    EXPECT_EQ(res.Messages.size(), 1);
}

TEST_F(FileSearch, FileChangedDuringConfirmationIsSkipped)
{
    put("a.txt", "foo foo");
    struct Obs : TFileSearchObserver {
        QString file;
        TReplaceReply ConfirmReplace(const TReplaceQuestion &) override
        {
            // Stands in for another program that writes between the reading of the file and its
            // rewriting. The new text holds a hit too, so finding none is not what keeps the file
            // from being written.
            testutil::writeFile(file, "changed foo");
            return rrAllInFile;
        }
    } obs;
    obs.file = path("a.txt");
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    r.Confirm = true;
    const TFileSearchResult res = RunFileSearch(r, &obs);
    // The text read earlier is out of date, and writing its replaced form would wipe out the other
    // program's change.
    EXPECT_EQ(readFile(path("a.txt")), QByteArray("changed foo"));
    EXPECT_EQ(res.FilesWritten, 0);
    ASSERT_EQ(res.Messages.size(), 1);
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("another program")));
}

TEST_F(FileSearch, CancelInTheMiddleOnAWorkerThread)
{
    // The numbers are padded to three digits, so the order by name is the order by number. With
    // 400 files the cancel has room to come before the end.
    for (int i = 0; i < 400; ++i)
        put(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray(2000, 'x') + " foo");
    TFileSearchJob job;
    // Must exist before Start, or a quick end could be missed.
    QSignalSpy finished(&job, &TFileSearchJob::Finished);
    int progress = 0;
    // With job as the context the lambda runs in the thread job lives in, not in the worker that
    // reports the progress.
    QObject::connect(&job, &TFileSearchJob::Progress, &job, [&](int index, int, const QString &) {
        progress = index;
        if (index == 10)
            job.Cancel();
    });
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    // the worker waits for each confirmation, so the cancel lands mid-run
    job.ConfirmHandler = [](const TReplaceQuestion &) { return rrYes; };
    r.Confirm = true;
    ASSERT_TRUE(job.Start(r));
    // A second start while a run is on is refused.
    EXPECT_FALSE(job.Start(r));
    // Waiting runs the event loop; without it the progress calls, and with them the cancel, would
    // not arrive.
    ASSERT_TRUE(finished.wait(20000));
    const TFileSearchResult &res = job.Result();
    EXPECT_TRUE(res.Cancelled);
    EXPECT_GE(res.FilesWritten, 10);
    // Which file the worker has reached when the cancel lands depends on the threads, so only
    // bounds can be checked.
    EXPECT_LT(res.FilesWritten, 400);
    // files written are whole; the rest untouched
    int changed = 0;
    // Each file must end in either the old or the new word, and the number of changed ones must
    // match the count reported.
    for (int i = 0; i < 400; ++i) {
        const QByteArray b = readFile(path(QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
        if (b.endsWith("bar"))
            ++changed;
        else
            EXPECT_TRUE(b.endsWith(" foo"));
    }
    EXPECT_EQ(changed, res.FilesWritten);
    // every file written is listed (its document must reload)
    int listed = 0;
    for (const TFileHits &f : res.Files)
        listed += f.Written ? 1 : 0;
    EXPECT_EQ(listed, changed);
}

// A cancel that comes while a file's replacements are made keeps that file
// as it is: nothing is written after a cancel, and what was written is listed.
TEST_F(FileSearch, CancelBeforeTheWriteLeavesTheFileAlone)
{
    put("a.txt", "foo foo");
    put("b.txt", "foo");
    // Shares the cancel flag with the run, so the cancel can be set at a known moment: after b.txt
    // was read and before it is written.
    struct Obs : TFileSearchObserver {
        std::atomic<bool> *cancel = nullptr;
        TReplaceReply ConfirmReplace(const TReplaceQuestion &q) override
        {
            if (q.FileName.endsWith(QLatin1String("b.txt")))
                cancel->store(true); // the user cancels while b.txt is replaced
            // The reply accepts the replacements in b.txt as well, so only the flag can stop the
            // write.
            return rrAllInFile;
        }
    } obs;
    std::atomic<bool> cancel{false};
    obs.cancel = &cancel;
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    r.Confirm = true;
    const TFileSearchResult res = RunFileSearch(r, &obs, &cancel);
    EXPECT_TRUE(res.Cancelled);
    EXPECT_EQ(readFile(path("a.txt")), QByteArray("bar bar"));
    EXPECT_EQ(readFile(path("b.txt")), QByteArray("foo"));
    EXPECT_EQ(res.FilesWritten, 1);
    // b.txt is missing here although its hits were accepted; listing it would point to a change
    // that was not made.
    ASSERT_EQ(relNames(res), QStringList{"a.txt"});
    EXPECT_TRUE(res.Files[0].Written);
}

// Documents with unsaved changes (a declined or failed "Save all") keep
// their files out of a replacement, each named in a message.
TEST_F(FileSearch, FilesOfModifiedDocumentsAreNotRewritten)
{
    put("open.htm", "foo");
    put("other.htm", "foo");
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    // The file is named by its path. Its text on disk has a hit, which would be replaced without
    // this entry.
    r.KeepFiles = {path("open.htm")};
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(readFile(path("open.htm")), QByteArray("foo"));
    EXPECT_EQ(readFile(path("other.htm")), QByteArray("bar"));
    // other.htm is rewritten without a message, so the single one belongs to the file that was
    // kept.
    ASSERT_EQ(res.Messages.size(), 1);
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("open.htm")));
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("not saved")));
}

// A rewrite keeps what the user set on the file besides its mode; a file
// with a second name is not parted from it.
TEST_F(FileSearch, RewriteKeepsGroupAttributesAndHardLinks)
{
    put("page.htm", "foo");
    put("linked.htm", "foo");
    // The second name ends in txt, so the htm mask takes in only the first.
    ASSERT_EQ(::link(QFile::encodeName(path("linked.htm")).constData(),
                     QFile::encodeName(path("second-name.txt")).constData()), 0);
    const QByteArray page = QFile::encodeName(path("page.htm"));
    // a group the file's owner is not in by default: only root can set it
    const bool canChangeGroup = ::geteuid() == 0 && ::chown(page.constData(), -1, 1) == 0;
    // Not every file system takes user attributes. The result is kept, so that below only what
    // could be set is checked.
    const bool haveAttr = ::setxattr(page.constData(), "user.markloom", "kept", 4, 0) == 0;
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"), QStringLiteral("htm"));
    r.Replace = true;
    r.ReplaceText = QStringLiteral("bar");
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(readFile(path("page.htm")), QByteArray("bar"));
    struct stat st;
    ASSERT_EQ(::stat(page.constData(), &st), 0);
    if (canChangeGroup) {
        EXPECT_EQ(st.st_gid, gid_t(1));
    }
    if (haveAttr) {
        // The attribute is stored as four bytes without an end mark; the zeroed buffer makes it a
        // C string for the comparison.
        char value[16] = {};
        EXPECT_EQ(::getxattr(page.constData(), "user.markloom", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }
    // With neither of them set the checks above would have been passed over and the test would
    // prove nothing, so it fails.
    if (!canChangeGroup && !haveAttr)
        ADD_FAILURE() << "neither a group nor an attribute could be set here";
    // Putting a new file in the place of one name would leave the old text under the other. The
    // file is therefore left alone under both names, with a message.
    EXPECT_EQ(readFile(path("linked.htm")), QByteArray("foo"));
    EXPECT_EQ(readFile(path("second-name.txt")), QByteArray("foo"));
    ASSERT_EQ(res.Messages.size(), 1);
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("linked.htm")));
    EXPECT_TRUE(res.Messages[0].contains(QStringLiteral("hard links")));
}

// Hidden folders (version control, hooks) and hidden files are left out
// unless asked for; a mask that names a hidden file's extension takes it.
TEST_F(FileSearch, HiddenFoldersAndFiles)
{
    put(".git/config", "foo");
    put(".git/hooks/pre-commit", "foo");
    put(".htaccess", "foo");
    put("sub/.hidden.htm", "foo");
    put("sub/page.htm", "foo");
    // With hfNamed the mask * does not bring in hidden files, but htaccess brings in .htaccess.
    // sub/.hidden.htm stays out there although htm* fits its extension, and so does the .git
    // folder. With hfSkip even the named mask finds nothing hidden. The last case also shows the
    // order, with the files of hooks before those of .git itself.
    struct {
        THiddenFiles hidden;
        const char *types;
        QStringList files;
    } cases[] = {
        {hfSkip, "*", {"sub/page.htm"}},
        {hfNamed, "*", {"sub/page.htm"}},
        {hfNamed, "htm*,htaccess", {"sub/page.htm", ".htaccess"}},
        {hfSkip, "htm*,htaccess", {"sub/page.htm"}},
        {hfAll, "*", {".git/hooks/pre-commit", ".git/config", "sub/.hidden.htm", "sub/page.htm", ".htaccess"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.types);
        TFileSearchRequest r = folderRequest(QStringLiteral("foo"), QString::fromLatin1(c.types));
        r.Hidden = c.hidden;
        EXPECT_EQ(relNames(RunFileSearch(r)), c.files);
    }
}

// Minified files put thousands of hits on one line: each hit keeps a part
// of the line around it, the columns are those of the whole line, and the
// hits can be handed over as they are made instead of kept.
TEST_F(FileSearch, ManyHitsOnOneLongLine)
{
    // Each é takes two bytes in UTF-8, so a column taken from byte offsets would drift further off
    // with every statement.
    QString line;
    for (int i = 0; i < 3000; ++i)
        line += QStringLiteral("var a%1=\"\u00E9t\u00E9\";foo(a%1);").arg(i);
    put("min.js", line.toUtf8() + "\n");
    // The search of the whole line in memory gives the positions the hits in the file must have.
    const QList<TSearchHit> want = FindInText(line, QStringLiteral("foo"), false, false);
    ASSERT_EQ(want.size(), 3000);
    const TFileSearchResult res = RunFileSearch(folderRequest(QStringLiteral("foo")));
    ASSERT_EQ(res.Files.size(), 1);
    const QList<TSearchHit> &hits = res.Files[0].Hits;
    ASSERT_EQ(hits.size(), want.size());
    // Looks at hits 0, 499, 998 and so on up to 2994, which covers the beginning, the middle and
    // nearly the end of the line.
    for (qsizetype i = 0; i < hits.size(); i += 499) {
        const TSearchHit &h = hits[i];
        EXPECT_EQ(h.Pos, want[i].Pos) << i;
        // Without this limit the hits would hold 3000 copies of a line of some 80000 characters.
        EXPECT_LE(h.LineText.size(), 203) << i;
        // the excerpt is the line's text where it says it begins
        EXPECT_EQ(h.LineText, line.mid(h.TextColumn - 1, h.LineText.size())) << i;
        // TextColumn counts from 1, so any larger value means text was cut off in front.
        EXPECT_EQ(h.CutBefore, h.TextColumn > 1) << i;
        // Even after hit 2994 about 140 characters follow, more than the excerpt takes in.
        EXPECT_TRUE(h.CutAfter) << i;
    }
    const QString entry = hits[1000].EntryText();
    EXPECT_TRUE(entry.startsWith(QStringLiteral("1: \u2026"))) << entry.toStdString();
    // Hit 1000 must be the one from the statement with a1000, its bars at the right place within
    // the cut text.
    EXPECT_TRUE(entry.contains(QStringLiteral(";|foo|(a1000);"))) << entry.toStdString();
    EXPECT_TRUE(entry.endsWith(QChar(0x2026)));

    // streamed: the same hits in order, in batches, none kept
    struct Obs : TFileSearchObserver {
        QList<TSearchHit> got;
        int batches = 0;
        // Gets the hits batch by batch while the file is searched. Appending them keeps their
        // order, which the checks below rely on.
        void HitsFound(const QString &, const QList<TSearchHit> &b) override
        {
            got += b;
            ++batches;
        }
    } obs;
    TFileSearchRequest r = folderRequest(QStringLiteral("foo"));
    r.StreamHits = true;
    const TFileSearchResult streamed = RunFileSearch(r, &obs);
    // The number is still counted when the hits themselves are handed over.
    EXPECT_EQ(streamed.Hits, 3000);
    // value(0) gives an empty entry when no file is listed, so the check holds in that case too.
    EXPECT_TRUE(streamed.Files.value(0).Hits.isEmpty());
    ASSERT_EQ(obs.got.size(), 3000);
    EXPECT_EQ(obs.got[2999].Pos, want[2999].Pos);
    EXPECT_EQ(obs.got[2999].LineText, hits[2999].LineText);
}

TEST(FindInText, MatchesTheEditorsSearch)
{
    const QList<TSearchHit> h = FindInText(QStringLiteral("Foo\nbar foo"), QStringLiteral("foo"), true, true);
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].Pos, TTextBlockPos({5, 2}, {8, 2}, 1));
}

} // namespace

namespace {

// Large files are looked at piece by piece while they are read: hits in a
// later piece and across the border of two pieces are found all the same.
TEST(FileSearchLarge, HitsInLaterPiecesAndAcrossBorders)
{
    QTemporaryDir tmp;
    // The text is eight bytes long, so the first place puts three of them before byte 16384 and
    // five after it, and the second splits them four and four at 128 KiB. The third lies well
    // inside a later part of the file.
    for (const qsizetype at : {qsizetype(16384 - 3), qsizetype(128 * 1024 - 4), qsizetype(3 * 128 * 1024 + 100)}) {
        QByteArray b(4 * 128 * 1024, 'x');
        for (qsizetype i = 80; i < b.size(); i += 81)
            b[i] = '\n';
        // Eight bytes replace eight, so the line feeds stay where they are; none of the three
        // places covers one.
        b.replace(at, 8, "NEEDLE_1");
        ASSERT_TRUE(testutil::writeFile(tmp.filePath("big.txt"), b));
        TFileSearchRequest r;
        r.Folder = tmp.path();
        r.FileTypes = QString();
        r.SearchText = QStringLiteral("needle_1");
        TFileSearchResult res = RunFileSearch(r);
        ASSERT_EQ(res.Hits, 1) << at;
        EXPECT_EQ(res.Files[0].Hits[0].Line, int(at / 81) + 1);
        // The file has the word in capitals only, so the search in small letters must now find
        // nothing.
        r.MatchCase = true;
        res = RunFileSearch(r);
        EXPECT_EQ(res.Hits, 0);
        // the long s is found late in the file as well
        b.replace(at, 8, "\xC5\xBFun_ok_");
        // The long s takes two bytes, which again makes eight in all. The é in front makes the
        // file UTF-8 from its first character on and moves the text two bytes further.
        ASSERT_TRUE(testutil::writeFile(tmp.filePath("big.txt"), "\xC3\xA9" + b));
        r.MatchCase = false;
        r.SearchText = QStringLiteral("SUN_OK");
        res = RunFileSearch(r);
        EXPECT_EQ(res.Hits, 1) << at;
    }
    // a binary file is left after its first piece
    QByteArray bin(300000, '\0');
    // The text lies behind 300000 zero bytes. Reading on to it would be wasted work, and a hit in
    // a binary file must not count.
    bin.append("NEEDLE_1");
    ASSERT_TRUE(testutil::writeFile(tmp.filePath("big.txt"), bin));
    TFileSearchRequest r;
    r.Folder = tmp.path();
    r.FileTypes = QString();
    r.SearchText = QStringLiteral("NEEDLE_1");
    const TFileSearchResult res = RunFileSearch(r);
    EXPECT_EQ(res.BinarySkipped, 1);
    EXPECT_EQ(res.Hits, 0);
}

} // namespace
