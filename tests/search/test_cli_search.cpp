// markloom-cli search and anchors, run as the built program.
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testutil::TCliRun;

TCliRun runCli(const QStringList &args)
{
    return testutil::RunCli(args, {}, 60000);
}

class CliSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testutil::writeFile(dir.filePath("a.htm"), "<p>Old link\r\n<a href=\"old.html\">old</a>\r\n"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
        ASSERT_TRUE(testutil::writeFile(dir.filePath("sub/b.css"), "/* old.html */\n"));
        // Holds no "old", so it stays out of the listings; a later test uses it as a file of ASCII
        // bytes only.
        ASSERT_TRUE(testutil::writeFile(dir.filePath("c.js"), "nothing\n"));
    }
    QString rel(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(CliSearch, HitsCountsAndExitCodes)
{
    TCliRun r = runCli({"search", dir.path(), "--text", "old.html"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The subfolder's file comes before the folder's own. Columns count from 1: <a href=" takes
    // nine characters, so the hit starts at 10. The carriage return of the CRLF file is not
    // printed.
    EXPECT_EQ(r.out, rel("sub/b.css") + ":1:4: /* old.html */\n" + rel("a.htm") + ":2:10: <a href=\"old.html\">old</a>\n");
    EXPECT_TRUE(r.err.contains("2 hit(s) in 2 file(s)")) << r.err.toStdString();

    // The folder holds "Old" and "old" but no "OLD", so with --case nothing is found, which is
    // exit code 1 and not an error.
    r = runCli({"search", dir.path(), "--text", "OLD", "--case"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());

    // "old" inside old.html counts as a whole word, since a quote and a dot bound it. With the two
    // others that makes three hits, though they lie on only two lines.
    r = runCli({"search", dir.path(), "--text", "old", "--hits", "--types", "htm*", "--words"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, rel("a.htm") + ":3\n");
    r = runCli({"search", dir.path(), "--text", "old", "--count", "--types", "htm*", "--words"});
    EXPECT_EQ(r.out, rel("a.htm") + ":2\n"); // lines, as grep -c

    // The one css file lies in sub, so leaving out subfolders leaves nothing to find.
    r = runCli({"search", dir.path(), "--text", "old", "--count", "--no-subdirs", "--types", "css"});
    EXPECT_EQ(r.code, 1);

    // Exit code 2 stands for a run that could not be done: here a missing folder, then a missing
    // search text. Scripts can tell it from 1, which means no hit.
    r = runCli({"search", dir.filePath("nowhere"), "--text", "x"});
    EXPECT_EQ(r.code, 2);
    r = runCli({"search", dir.path()});
    EXPECT_EQ(r.code, 2);
}

TEST_F(CliSearch, ReplaceAndDryRun)
{
    // A dry run reports what it would do and exits with 0 like a real one, but the bytes on disk
    // must not change.
    TCliRun r = runCli({"search", dir.path(), "--text", "old.html", "--replace", "new.html", "--dry-run"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains("would replace 2 hit(s)")) << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(rel("sub/b.css")), "/* old.html */\n");
    r = runCli({"search", dir.path(), "--text", "old.html", "--replace", "new.html"});
    EXPECT_EQ(r.code, 0);
    // Only the link target changes. "Old link" and the link text do not match old.html, and both
    // CRLF breaks are still there.
    EXPECT_EQ(testutil::readFile(rel("a.htm")), "<p>Old link\r\n<a href=\"new.html\">old</a>\r\n");
    EXPECT_EQ(testutil::readFile(rel("sub/b.css")), "/* new.html */\n");
}

// --count counts lines holding a hit, as grep -c does; --hits counts hits.
TEST_F(CliSearch, CountIsLinesHitsIsHits)
{
    ASSERT_TRUE(testutil::writeFile(dir.filePath("many.htm"), "old old old\nnone\nold\n"));
    struct {
        const char *option;
        QString out;
    } cases[] = {
        {"--count", rel("a.htm") + ":1\n" + rel("many.htm") + ":2\n"},
        {"--hits", rel("a.htm") + ":2\n" + rel("many.htm") + ":4\n"},
    };
    for (const auto &c : cases) {
        const TCliRun r = runCli({"search", dir.path(), "--text", "old", "--case", "--types", "htm", c.option});
        EXPECT_EQ(r.code, 0) << c.option;
        EXPECT_EQ(r.out, c.out) << c.option;
    }
    // The two options ask for different numbers, so giving both is a usage error.
    EXPECT_EQ(runCli({"search", dir.path(), "--text", "old", "--count", "--hits"}).code, 2);
}

// Hidden folders (.git and its hooks) are neither searched nor rewritten
// unless --hidden.
TEST_F(CliSearch, HiddenFoldersOnlyWithHidden)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(".git/hooks"));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(".git/config"), "url = old.html\n"));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(".htaccess"), "Redirect /old.html /x\n"));
    TCliRun r = runCli({"search", dir.path(), "--text", "old.html", "--replace", "new.html"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(testutil::readFile(rel(".git/config")), "url = old.html\n");
    EXPECT_EQ(testutil::readFile(rel(".htaccess")), "Redirect /old.html /x\n");
    EXPECT_EQ(testutil::readFile(rel("a.htm")), "<p>Old link\r\n<a href=\"new.html\">old</a>\r\n");
    // The replacement above took old.html out of the visible files, so only the two hidden ones
    // can still have hits.
    r = runCli({"search", dir.path(), "--text", "old.html", "--hidden", "--hits"});
    EXPECT_EQ(r.out, rel(".git/config") + ":1\n" + rel(".htaccess") + ":1\n");
}

// Every hit of a long line is listed with the part of the line around it;
// a file of ASCII bytes only gets a replacement beyond ASCII in UTF-8.
TEST_F(CliSearch, LongLinesAndAsciiFiles)
{
    // One line with 2000 hits, each after its own number, so that a listed hit can be traced back
    // to its place.
    QByteArray line;
    for (int i = 0; i < 2000; ++i)
        line += "x" + QByteArray::number(i) + "=needle;";
    ASSERT_TRUE(testutil::writeFile(dir.filePath("min.js"), line + "\n"));
    TCliRun r = runCli({"search", dir.filePath("min.js"), "--text", "needle"});
    EXPECT_EQ(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2000);
    // The allowance of 250 covers line, column and excerpt; printing the whole line for each hit
    // would go far beyond it.
    for (const QString &l : lines)
        EXPECT_LT(l.size(), rel("min.js").size() + 250);
    // indexOf counts from 0 and "x1000=" is six characters long, so the hit's column, counted from
    // 1, is that index plus 7. The ellipsis shows that text before the excerpt was cut.
    EXPECT_TRUE(lines[1000].startsWith(rel("min.js") + ":1:" + QString::number(line.indexOf("x1000=") + 7) + ": \u2026"))
        << lines[1000].toStdString();
    r = runCli({"search", dir.filePath("c.js"), "--text", "nothing", "--replace", "\u2014"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(testutil::readFile(rel("c.js")), "\xE2\x80\x94\n");
}

// The peak memory of one run of the program (kB), its output thrown away;
// -1 when it did not end in time.
long peakKiBOfRun(const QStringList &args)
{
    // Owns the bytes argv points into, so it must be complete before the pointers are taken and
    // must outlive the fork.
    QList<QByteArray> storage{QByteArray(MARKLOOM_BINARY_DIR "/bin/markloom-cli")};
    for (const QString &a : args)
        storage << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child only redirects its output and starts the program. If execv fails, _exit ends it
    // without running the test program's exit handlers or flushing its copied buffers.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    QElapsedTimer clock;
    clock.start();
    struct rusage ru {};
    int status = 0;
    // With WNOHANG wait4 returns 0 while the child runs, so this polls every 10 ms for up to a
    // minute. A child that takes longer is killed and then waited for, so that no zombie remains.
    while (::wait4(pid, &status, WNOHANG, &ru) == 0) {
        if (clock.elapsed() > 60000) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &ru);
            return -1;
        }
        ::usleep(10000);
    }
    // wait4 reports the usage of this one child, so an earlier, larger run does not hide in the
    // number. Linux gives it in kB.
    return ru.ru_maxrss;
}

// A replacement holds the file and its rewritten copy, no more: a large
// file does not cost five times its size.
TEST(CliSearchMemory, AReplacementHoldsTheFileAndOneCopy)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so the peak says nothing here";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Clang tells of the sanitizer through __has_feature. The test is nested because a
    // preprocessor without that macro could not parse the call.
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so the peak says nothing here";
#endif
#endif
    QTemporaryDir dir;
    // Searching an empty folder costs what the program needs by itself; the check below subtracts
    // it.
    const long base = peakKiBOfRun({"search", dir.path(), "--text", "needle"});
    ASSERT_GT(base, 0);
    const qsizetype mb = 24;
    for (const char *enc : {"utf-16be", "utf-8"}) {
        SCOPED_TRACE(enc);
        QString text;
        const QString block = QString(4000, QLatin1Char('x')) + QStringLiteral(" needle \u00E9\n");
        const bool wide = QByteArrayView(enc) == "utf-16be";
        // text.size() counts UTF-16 units, two bytes each in the wide file. In UTF-8 the real size
        // comes out slightly larger, as é takes two bytes.
        while (text.size() * (wide ? 2 : 1) < mb * 1024 * 1024)
            text += block;
        QByteArray bytes;
        if (wide) {
            bytes = QByteArray("\xFE\xFF", 2);
            for (QChar c : std::as_const(text)) {
                bytes.append(char(c.unicode() >> 8));
                bytes.append(char(c.unicode() & 0xFF));
            }
        } else {
            bytes = text.toUtf8();
        }
        text.clear();
        const QString file = dir.filePath(QStringLiteral("big.txt"));
        ASSERT_TRUE(testutil::writeFile(file, bytes));
        // Must be read before bytes is cleared.
        const long fileKiB = long(bytes.size() / 1024);
        bytes.clear();
        const long peak = peakKiBOfRun({"search", file, "--text", "needle", "--replace", "pin"});
        ASSERT_GT(peak, 0);
        // The limit is 2.6 times the file in whole numbers: the file and its copy make about 2,
        // the rest is leeway. A 24000 kB file may add less than 62400 kB.
        EXPECT_LT(peak - base, fileKiB * 26 / 10) << "peak " << peak << " kB, start " << base << " kB, file " << fileKiB << " kB";
        // The length is given because the first byte is zero and would end a C string at once.
        EXPECT_TRUE(testutil::readFile(file).contains(wide ? QByteArray("\0p\0i\0n", 6) : QByteArray("pin")));
    }
}

TEST(CliAnchors, FileAndFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.filePath("p.html"), "<h1>\n<a name=\"top\">Top</a></h1>\n"));
    // The same kind of anchor in a css file: the folder run must leave it out, while naming the
    // file directly is still no error.
    ASSERT_TRUE(testutil::writeFile(dir.filePath("q.css"), "<a name=\"no\">x</a>"));
    TCliRun r = runCli({"anchors", dir.path()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, dir.filePath("p.html") + ":2:10: top: Top\n");
    r = runCli({"anchors", dir.filePath("q.css")});
    EXPECT_EQ(r.code, 0);
    r = runCli({"anchors", dir.filePath("missing.html")});
    EXPECT_EQ(r.code, 2);
}

} // namespace
