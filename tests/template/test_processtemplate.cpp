// Expansion of HTT templates: what reaches the page, in which encoding, and
// what happens to the page beside the template when something goes wrong.
#include "template/core/processtemplate.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cctype>
#include <string>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Templates are written to temporary folders, expanded, and the resulting page compared byte for
// byte. A table drives the cases about header and placeholder syntax, a second one those about
// encodings, and a fixture those where files beside the template matter. Across them, a successful
// expansion returns the page's path and a failed one an empty string. Failures must also leave an
// existing page with its old content.
struct ExpandCase {
    const char *what;
    const char *templ;
    const char *page;
};

// One template head shared by most cases, with the lines the header rules
// are about: comments, blanks around names and values, case of names.
#define HEAD                                   \
    "<!DOCTYPE html>\n"                        \
    "<p>before the header</p>\n"               \
    "<!-- #var anything here is ignored\n"     \
    "title = My page   // page title\n"        \
    "\n"                                       \
    "YEAR=2024\n"                              \
    "  query = a=b // an = inside is kept\n"   \
    "flag\n"                                   \
    "loop = [%title]\n"                        \
    "year = 1999\n"                            \
    "--> and the rest of this line too\n"

// Traced through HEAD: the first definition wins, so [%YEAR] gives 2024 and the later 1999 is
// passed over. The first = splits a line, so query becomes a=b once the comment is cut. The value
// of loop is the text [%title], which reaches the page as it stands because inserted values are
// not searched again. Nothing up to and including the --> line appears in the page.
const ExpandCase kCases[] = {
    {"values trimmed, comment cut, indent kept", HEAD "  [%title] [%year]\n", "  My page 2024\n"},
    {"unknown name stays, search goes on", HEAD "a [%none] b [%title] c\n", "a [%none] b My page c\n"},
    {"tab indent becomes one space, trailing blanks go", HEAD "\t<b>[%YEAR]</b> \t \n", " <b>2024</b>\n"},
    {"value with a placeholder is not expanded again", HEAD "[%loop]\n", "[%title]\n"},
    {"first definition of a name wins", HEAD "[%Year]\n", "2024\n"},
    {"an = inside the value is kept", HEAD "[%query]\n", "a=b\n"},
    {"a line without = defines an empty value", HEAD "<[%flag]>\n", "<>\n"},
    {"the name is taken as written", HEAD "[% title][%title ]\n", "[% title][%title ]\n"},
    {"unclosed placeholder copied, no stall", HEAD "[%title] and [%title\n", "My page and [%title\n"},
    {"empty body lines kept", HEAD "a\n\n  \nb\n", "a\n\n\nb\n"},
    {"second header in the body adds definitions",
     HEAD "one\n<!-- #VAR\nlater = 2\ntitle = ignored\n-->\n[%later] [%title]\n", "one\n2 My page\n"},
    {"header start without regard to case", "<!-- #Var\nx=1\n-->\n[%X]\n", "1\n"},
    {"no final line break stays so", "<!-- #var\nx=1\n-->\n[%x]", "1"},
    {"CR LF breaks kept", "<!-- #var\r\nx=1\r\n-->\r\na\r\n[%x]\r\n", "a\r\n1\r\n"},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ExpandCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ExpandCase &c, std::ostream *os) { *os << c.what; }

class ExpandTable : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTable, PageText)
{
    const ExpandCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("page.htt"));
    ASSERT_TRUE(testutil::writeFile(name, QByteArray(c.templ)));
    const QString html = ProcessTemplate(name, false);
    ASSERT_EQ(html.toStdString(), dir.filePath(QStringLiteral("page.html")).toStdString()) << c.what;
    EXPECT_EQ(testutil::readFile(html), QByteArray(c.page)) << c.what;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("page.tmp"))));
}

// Turns a description into a test name, where blanks and punctuation are not accepted: "unknown
// name stays, search goes on" becomes unknown_name_stays__search_goes_on. Names must be unique
// within the suite, so two rows must not differ in punctuation alone. The cast to unsigned char
// matters because isalnum is undefined for negative values.
std::string caseName(const ::testing::TestParamInfo<ExpandCase> &info)
{
    std::string name;
    for (const char *p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Every row of kCases becomes a test of its own, so a new row needs no further registration and
// one failing row does not stop the others.
INSTANTIATE_TEST_SUITE_P(Template, ExpandTable, ::testing::ValuesIn(kCases), caseName);

// An empty list gives an empty string, so comparing with "" checks that nothing was reported and
// shows the texts if something was.
std::string str(const QStringList &l) { return l.join(QLatin1String(" | ")).toStdString(); }

// The encoder writes no byte order mark by default, so the mark FF FE is put in front by hand.
QByteArray utf16le(const QString &s, bool bom)
{
    QStringEncoder enc(QStringEncoder::Utf16LE);
    return (bom ? QByteArray("\xFF\xFE") : QByteArray()) + QByteArray(enc(s));
}

// The contents are byte arrays and not C strings because UTF-16 text holds zero bytes, which would
// end a C string early.
struct EncodingCase {
    const char *what;
    QByteArray in;
    QByteArray out;
};

TEST(Template, EncodingAndMarkKept)
{
    const QString t = QStringLiteral("<!-- #var\r\nname = Grüße € ☃\r\n-->\r\n<h1>[%name]</h1>\r\n");
    const QString p = QStringLiteral("<h1>Grüße € ☃</h1>\r\n");
    // The 1252 row has its own text because the snowman has no place in that code page. Its bytes
    // FC DF 65 are not valid UTF-8, and they must come back unchanged. The literal is split before
    // the e, since \xDFe would be read as a single escape.
    const EncodingCase cases[] = {
        {"UTF-16 LE with mark", utf16le(t, true), utf16le(p, true)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + t.toUtf8(), "\xEF\xBB\xBF" + p.toUtf8()},
        {"UTF-8 without mark", t.toUtf8(), p.toUtf8()},
        {"ANSI 1252", QByteArray("<!-- #var\nname = Gr\xFC\xDF" "e \x80\n-->\n<h1>[%name]</h1>\n"),
         QByteArray("<h1>Gr\xFC\xDF" "e \x80</h1>\n")},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("enc.htt"));
        ASSERT_TRUE(testutil::writeFile(name, c.in));
        const QString html = ProcessTemplate(name, false);
        ASSERT_FALSE(html.isEmpty()) << c.what;
        // Compared as hex, so that a difference in marks or zero bytes can be read in the failure
        // message.
        EXPECT_EQ(testutil::readFile(html).toHex(' '), c.out.toHex(' ')) << c.what;
    }
}

// The files around one template, with what the expansion reported.
class TemplateFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *n) const { return dir.filePath(QString::fromLatin1(n)); }
    // Rewrites p.htt on each call and sorts the reports into the two lists. These are not cleared
    // here, so they grow over several calls in one test. EXPECT is used because ASSERT needs a
    // function that returns void.
    QString expand(const QByteArray &templ)
    {
        EXPECT_TRUE(testutil::writeFile(path("p.htt"), templ));
        return ProcessTemplate(path("p.htt"), false, [this](const TTemplateReport &r) {
            (r.kind == TTemplateReportKind::trProblem ? problems : statuses) << r.text;
        });
    }
    QTemporaryDir dir;
    QStringList problems, statuses;
};

TEST_F(TemplateFiles, SecondExpansionKeepsFirstAsBak)
{
    ASSERT_FALSE(expand("<!-- #var\nv=1\n-->\n[%v]\n").isEmpty());
    ASSERT_FALSE(expand("<!-- #var\nv=2\n-->\n[%v]\n").isEmpty());
    EXPECT_EQ(testutil::readFile(path("p.html")), "2\n");
    EXPECT_EQ(testutil::readFile(path("p.html.bak")), "1\n");
    EXPECT_EQ(str(problems), "");
    // One status for each of the two calls, since the list keeps growing.
    EXPECT_EQ(str(statuses), "Processing HTML template: p.htt | Processing HTML template: p.htt");
}

// A page that comes out byte for byte the same is left as it is, with its
// time: publishing compares times, and a rewritten page would go out again.
TEST_F(TemplateFiles, SameOutputLeavesThePageAndItsTime)
{
    const char *templ = "<!-- #var\nv=1\n-->\n[%v]\n";
    ASSERT_FALSE(expand(templ).isEmpty());
    // An hour back, so a rewritten page would show a clearly different time; whole seconds avoid
    // losses by file systems with coarse times.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    {
        // setFileTime needs an open file, and the block closes it again before the next expansion.
        QFile page(path("p.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadWrite));
        ASSERT_TRUE(page.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // An unchanged page still counts as success, so its path comes back and not an empty name.
    EXPECT_EQ(expand(templ), path("p.html"));
    EXPECT_EQ(QFileInfo(path("p.html")).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_FALSE(QFileInfo::exists(path("p.html.bak")));
    EXPECT_FALSE(QFileInfo::exists(path("p.tmp")));
    EXPECT_EQ(testutil::readFile(path("p.html")), "1\n");
}

struct FaultCase {
    const char *what;
    const char *templ;
};

TEST_F(TemplateFiles, NoUsableHeaderLeavesPageUntouched)
{
    const FaultCase cases[] = {
        {"no header at all", "<html>\n<p>[%x]</p>\n</html>\n"},
        {"header start needs exactly one blank", "<!--  #var\nx=1\n-->\n[%x]\n"},
        {"header that never ends", "<p>intro</p>\n<!-- #var\nx=1\n<p>[%x]</p>\n"},
    };
    for (const auto &c : cases) {
        // Without this the reports of earlier cases would add up and the comparison with a single
        // message would fail.
        problems.clear();
        ASSERT_TRUE(testutil::writeFile(path("p.html"), "old page\n"));
        // Planted so that the check below shows the failed run removing an old temporary file, not
        // merely creating none.
        ASSERT_TRUE(testutil::writeFile(path("p.tmp"), "left over\n"));
        EXPECT_EQ(expand(c.templ).toStdString(), "") << c.what;
        EXPECT_EQ(str(problems), "No header found in HTML template: p.htt") << c.what;
        EXPECT_EQ(testutil::readFile(path("p.html")), "old page\n") << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("p.tmp"))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path("p.html.bak"))) << c.what;
    }
}

TEST_F(TemplateFiles, MissingTemplateGivesEmptyNameSilently)
{
    // The callback collects reports of either kind, so neither a status nor a problem may arrive
    // for a missing template.
    EXPECT_EQ(ProcessTemplate(path("none.htt"), true, [this](const TTemplateReport &r) {
                  problems << r.text;
              }),
              QString());
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(TemplateFiles, FailedRenameIsAFailureAndKeepsThePage)
{
    // A folder in the place of the backup cannot be deleted like a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("p.html.bak/inside")));
    // The old page differs from the new output "1"; were they equal, the page would be left alone
    // and the backup not needed.
    ASSERT_TRUE(testutil::writeFile(path("p.html"), "old page\n"));
    EXPECT_EQ(expand("<!-- #var\nv=1\n-->\n[%v]\n"), QString());
    EXPECT_EQ(problems.size(), 1) << str(problems);
    EXPECT_EQ(testutil::readFile(path("p.html")), "old page\n");
    EXPECT_FALSE(QFileInfo::exists(path("p.tmp")));
}

TEST_F(TemplateFiles, UnwritableTemporaryFileIsAFailure)
{
    // The temporary name taken by a folder: nothing can be written there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("p.tmp/inside")));
    ASSERT_TRUE(testutil::writeFile(path("p.html"), "old page\n"));
    EXPECT_EQ(expand("<!-- #var\nv=1\n-->\n[%v]\n"), QString());
    EXPECT_EQ(problems.size(), 1) << str(problems);
    // Only the page is checked, as the name p.tmp belongs to the folder made above.
    EXPECT_EQ(testutil::readFile(path("p.html")), "old page\n");
}

TEST_F(TemplateFiles, TemplateThatWouldBeItsOwnOutputIsRefused)
{
    // Expanding self.html would write to self.html itself, and self.tmp is the name of its own
    // temporary file. Both must end with one problem and the template's bytes intact.
    for (const char *name : {"self.html", "self.tmp"}) {
        problems.clear();
        const QByteArray templ = "<!-- #var\nv=1\n-->\n[%v]\n";
        ASSERT_TRUE(testutil::writeFile(path(name), templ));
        EXPECT_EQ(ProcessTemplate(path(name), false, [this](const TTemplateReport &r) {
                      if (r.kind == TTemplateReportKind::trProblem)
                          problems << r.text;
                  }).toStdString(),
                  "")
            << name;
        EXPECT_EQ(testutil::readFile(path(name)), templ) << name;
        EXPECT_EQ(problems.size(), 1) << name;
    }
}

// Only the last extension goes: my.page.HTMP gives my.page.html, with the inner dot kept. A header
// without definitions is enough for an expansion.
TEST_F(TemplateFiles, ExtensionIsReplacedWhateverItIs)
{
    ASSERT_TRUE(testutil::writeFile(path("my.page.HTMP"), "<!-- #var\n-->\nx\n"));
    EXPECT_EQ(ProcessTemplate(path("my.page.HTMP"), false), path("my.page.html"));
}

TEST_F(TemplateFiles, SaveAsHtmlReportsTheCommandsError)
{
    // The same missing file that ProcessTemplate passes over in silence gives exactly one report
    // here.
    EXPECT_EQ(SaveTemplateAsHtml(path("none.htt"), [this](const TTemplateReport &r) {
                  problems << r.text;
              }),
              QString());
    EXPECT_EQ(str(problems), "Error writing HTML template!");
}

// The ending of the file name decides, without regard to case; .htt in a folder name or before a
// further extension does not count.
TEST(Template, TemplateNames)
{
    EXPECT_TRUE(IsTemplateName(QStringLiteral("/a/b/index.htt")));
    EXPECT_TRUE(IsTemplateName(QStringLiteral("INDEX.HTT")));
    EXPECT_FALSE(IsTemplateName(QStringLiteral("/a/b.htt/index.html")));
    EXPECT_FALSE(IsTemplateName(QStringLiteral("index.htt.bak")));
}

} // namespace
