// markloom-cli check-links, run as the built program.
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using testutil::TCliRun;

// Runs the command-line link check as a separate process on a small site and checks its output and
// exit code. SetUp writes the site anew for each test: two HTML pages and one image, with one
// wrong-case and one missing reference on the second line of the index page. One test reads the
// plain text form, then repairs the page and goes on to refused calls. The other reaches the same
// site through a project file and expects the same two findings as JSON.
class CliLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("site/img"));
        site = dir.filePath("site");
        ASSERT_TRUE(testutil::writeFile(site + "/index.html",
                                        "<a href=\"ok.html\">ok</a>\n  <img src=\"img/Logo.png\"><a href=\"nope.html#x\">x</a>\n"));
        ASSERT_TRUE(testutil::writeFile(site + "/ok.html", "<p>fine</p>\n"));
        ASSERT_TRUE(testutil::writeFile(site + "/img/logo.png", "png"));
    }
    QTemporaryDir dir;
    QString site;
};

TEST_F(CliLinks, FindingsPerLineAndExitCodes)
{
    TCliRun r = testutil::RunCli({"check-links", site});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, site + "/index.html:2:13: wrong-case: img/Logo.png (img/logo.png)\n" + site
                         + "/index.html:2:36: missing: nope.html#x (nope.html)\n");
    EXPECT_TRUE(r.err.contains("2 page(s), 3 reference(s) checked; 2 broken")) << r.err.toStdString();

    // With the two faulty references gone the exit code falls from 1 to 0 and nothing is printed
    // to standard output.
    ASSERT_TRUE(testutil::writeFile(site + "/index.html", "<a href=\"ok.html\">ok</a>\n"));
    r = testutil::RunCli({"check-links", site});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QString());

    // A call that cannot be carried out gives 2, which keeps it apart from 1, a check that ran and
    // found faults.
    for (const QStringList &bad : {QStringList{"check-links"}, QStringList{"check-links", site, "--format", "xml"},
                                   QStringList{"check-links", site, "--bogus"},
                                   QStringList{"check-links", site, "--project", site + "/x.prj"},
                                   QStringList{"check-links", dir.filePath("nowhere")},
                                   QStringList{"check-links", "--project", dir.filePath("none.prj")}}) {
        r = testutil::RunCli(bad);
        EXPECT_EQ(r.code, 2) << bad.join(' ').toStdString();
    }
}

TEST_F(CliLinks, JsonAndProject)
{
    // A project file as the program writes it: UTF-16 with a mark.
    const QString ini = "[Project]\r\nName=Site\r\nPath=" + site + "\r\nTextTypes=htm*\r\n";
    // The length is given explicitly; the two bytes are the little-endian mark.
    QByteArray bytes("\xff\xfe", 2);
    // The size counts 16-bit units, hence twice as many bytes.
    bytes += QByteArray(reinterpret_cast<const char *>(ini.utf16()), ini.size() * 2);
    ASSERT_TRUE(testutil::writeFile(dir.filePath("site.prj"), bytes));
    const TCliRun r = testutil::RunCli({"check-links", "--project", dir.filePath("site.prj"), "--format", "json"});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(doc.value("pages").toInt(), 2);
    EXPECT_EQ(doc.value("broken").toInt(), 2);
    const QJsonArray findings = doc.value("findings").toArray();
    ASSERT_EQ(findings.size(), 2);
    const QJsonObject first = findings[0].toObject();
    EXPECT_EQ(first.value("kind").toString(), "wrong-case");
    EXPECT_EQ(first.value("reference").toString(), "img/Logo.png");
    EXPECT_EQ(first.value("detail").toString(), "img/logo.png");
    EXPECT_EQ(first.value("line").toInt(), 2);
    EXPECT_EQ(first.value("column").toInt(), 13);
    EXPECT_EQ(first.value("attribute").toString(), "src");
}

} // namespace
