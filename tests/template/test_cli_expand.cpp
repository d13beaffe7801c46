// markloom-cli expand, run as the built program.
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using testutil::TCliRun;

// The tests run the built command line program on templates written to temporary folders and judge
// it by exit code, console output and the files left on disk. Each call goes through one helper
// that waits for the result, so the checks that follow see the finished pages.
TCliRun runCli(const QStringList &args)
{
    return testutil::RunCli(args, {}, 60000);
}

TEST(CliExpand, FolderOfTemplates)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("a.htt")), "<!-- #var\nx=A\n-->\n[%x]\n"));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("B.HTT")), "<!-- #var\nx=B\n-->\n[%x]\n"));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("c.html")), "not a template\n"));
    const TCliRun r = runCli({QStringLiteral("expand"), dir.path()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("a.html"))), "A\n");
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("B.html"))), "B\n");
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("c.html"))), "not a template\n");
    // Two non-empty output lines match the two templates, a.htt and B.HTT; c.html must add none.
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
}

TEST(CliExpand, AnyFailureGivesNonZeroExitButTheRestIsExpanded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("good.htt")), "<!-- #var\n-->\nok\n"));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("bad.htt")), "<p>no header</p>\n"));
    const TCliRun r = runCli({QStringLiteral("expand"), dir.path()});
    // One bad template sets the exit code to 1, yet good.htt still has to give its page in the
    // same run.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("No header found in HTML template: bad.htt"))) << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(dir.filePath(QStringLiteral("good.html"))), "ok\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bad.html"))));

    const TCliRun missing = runCli({QStringLiteral("expand"), dir.filePath(QStringLiteral("none.htt"))});
    EXPECT_EQ(missing.code, 1);
    // Without a path the code is 2, which scripts can tell from the 1 of a failed expansion.
    EXPECT_EQ(runCli({QStringLiteral("expand")}).code, 2);
}

} // namespace
