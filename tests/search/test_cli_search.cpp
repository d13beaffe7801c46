// markloom-cli search and anchors, run as the built program.
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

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
        ASSERT_TRUE(testutil::writeFile(dir.filePath("c.js"), "nothing\n"));
    }
    QString rel(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(CliSearch, HitsCountsAndExitCodes)
{
    TCliRun r = runCli({"search", dir.path(), "--text", "old.html"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, rel("sub/b.css") + ":1:4: /* old.html */\n" + rel("a.htm") + ":2:10: <a href=\"old.html\">old</a>\n");
    EXPECT_TRUE(r.err.contains("2 hit(s) in 2 file(s)")) << r.err.toStdString();

    r = runCli({"search", dir.path(), "--text", "OLD", "--case"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QString());

    r = runCli({"search", dir.path(), "--text", "old", "--count", "--types", "htm*", "--words"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, rel("a.htm") + ":3\n");

    r = runCli({"search", dir.path(), "--text", "old", "--count", "--no-subdirs", "--types", "css"});
    EXPECT_EQ(r.code, 1);

    r = runCli({"search", dir.filePath("nowhere"), "--text", "x"});
    EXPECT_EQ(r.code, 2);
    r = runCli({"search", dir.path()});
    EXPECT_EQ(r.code, 2);
}

TEST_F(CliSearch, ReplaceAndDryRun)
{
    TCliRun r = runCli({"search", dir.path(), "--text", "old.html", "--replace", "new.html", "--dry-run"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.err.contains("would replace 2 hit(s)")) << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(rel("sub/b.css")), "/* old.html */\n");
    r = runCli({"search", dir.path(), "--text", "old.html", "--replace", "new.html"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(testutil::readFile(rel("a.htm")), "<p>Old link\r\n<a href=\"new.html\">old</a>\r\n");
    EXPECT_EQ(testutil::readFile(rel("sub/b.css")), "/* new.html */\n");
}

TEST(CliAnchors, FileAndFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.filePath("p.html"), "<h1>\n<a name=\"top\">Top</a></h1>\n"));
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
