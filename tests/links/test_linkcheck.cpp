// The link check over a small site that holds every kind of fault next to
// the same references written correctly.
#include "common/testutil.h"
#include "links/core/linkcheck.h"
#include "links/core/pagerefs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Checks the link checker on a site written to a temporary folder, and the reference scanner below
// it on short strings. The pages are kept as tables of lines, and a table of expected findings
// points into them with marked pieces of text. LinkCheckSite writes the pages and the files they
// refer to; the main test then works out line and column from the markers and compares the whole
// list with what RunLinkCheck returns. A reference with no row in that table must yield no
// finding, so a change to a page usually needs a matching change there. The remaining tests look
// at details, single pages, file types and a missing root.
struct TExpected {
    const char *File;
    const char *Context;   // unique text around the reference, "^" where it starts
    const char *Kind;
    const char *Reference; // as written
};

// Pages as lists of lines, so that the expected positions are found by
// their markers rather than counted by hand.
const char *const kIndex[] = {
    "<!DOCTYPE html>",
    "<html><head><meta charset=\"utf-8\"><title><a href=\"intitle.html\"></title>",
    "<link href=\"css/site.css\" rel=\"stylesheet\"> <link href=\"css/Missing.css\" rel=stylesheet>",
    "<style>body { background: url(images/bg.png) } .x { background: url( \"images/nope.png\" ) }</style>",
    "</head><body id=\"top\">",
    "<a href=\"about.html\">ok</a> <a href=\"About.html\">case</a> <a href=\"gone.html\">missing</a>",
    "<a href=\"about.html#team\">id</a> <a href=\"about.html#old\">name</a> <a href=\"about.html#nobody\">no</a>",
    "<a href=\"#top\">same page</a> <a href='#nowhere'>same page missing</a> <a href=\"#\">top</a>",
    "<a href=\"../outside.html\">outside</a> <a href=\"sub/../about.html\">inside</a>",
    "<a href=\"file:///home/ann/site/x.html\">local</a> <a href=\"C:\\Sites\\x.html\">drive</a>",
    "<a href=\"/home/ann/site/index.html\">home</a> <a href=\"/about.html\">root-relative</a>",
    "<a href=\"\">empty</a> <img src=\"\" alt=\"empty\"> <form action=\"\"></form> <a>no href</a>",
    "<img src=\"images/logo.png\" srcset=\"images/logo.png 1x, images/Logo@2x.png 2x,images/none.png 3x\">",
    "<a href=\"caf%C3%A9.html\">pct</a> <a href=\"caf&eacute;.html\">ent</a> <a href=\"a&amp;b.html\">amp</a>",
    "<a href=\"a%26c.html\">pct missing</a> <a href=\" about.html \">blanks</a> <a href=\"about.html?x=1&amp;y\">q</a>",
    "<a href=\"mailto:x@example.com\">mail</a> <a href=\"https://example.invalid/\">ext</a> <a href=\"javascript:void(0)\">js</a>",
    "<!-- <a href=\"commented.html\"> -->",
    "<script>var s = '<a href=\"inscript.html\">';</script>",
    "<div style=\"background:url(&quot;images/bg.png&quot;)\"></div> <div style=\"background:url('images/gone.png')\"></div>",
    "<video poster=\"images/noposter.png\"></video> <object data=\"flash.swf\"></object>",
    "<map><area href=\"about.html#team\" alt=\"a\"><area href=\"about.htm\" alt=\"b\"></map> <a href=\"sub/\">folder</a>",
    "<a HREF=\"IMAGES/bg.png\">dir case</a>",
    "</body></html>",
};

// The link to index.html#TOP has no expected finding although the id there is "top", while #Team
// is a fault beside the id "team": only the top of the page is found in any case.
const char *const kAbout[] = {
    "<html><body>",
    "<h2 id=\"team\">Team</h2>",
    "<a class=\"x\" name=\"old\">old name</a>",
    "<a href=\"index.html#top\">back</a> <a href=\"index.html#TOP\">also the top</a>",
    "<a href=\"#Team\">ids keep their case</a>",
    "</body></html>",
};

// A base makes references resolve against the site's root.
const char *const kSubIndex[] = {
    "<html><head><base href=\"../\"></head><body>",
    "<a href=\"about.html\">via base</a> <img src=\"sub-only.png\">",
    "<a href=\"#team\">base document</a>",
    "</body></html>",
};

// Paths count from the css folder: ../images/bg.png stays in the site, while ../../x.png climbs
// above its root. The address inside the comment must not be read.
const char *const kCss[] = {
    "@import \"base.css\";",
    "@import url(missing-import.css);",
    "/* url(commented.png) */",
    ".a { background: url(../images/bg.png) } .b { background: url( '../../x.png' ) }",
    ".c { background: url(../images/Bg.png) }",
};

// Reading starts after the #var header, so the link before it yields nothing. [%bad] is checked as
// images/absent.png but reported as written, and a name without a definition is skipped.
// page2.html counts as present because page2.htt exists; page3.html has no such template.
const char *const kTemplate[] = {
    "<a href=\"before-header.html\">not part of the page</a>",
    "<!-- #var",
    "logo = images/logo.png",
    "bad = images/absent.png",
    "-->",
    "<img src=\"[%logo]\"> <img src=\"[%bad]\"> <a href=\"page2.html\">made from a template</a>",
    "<a href=\"[%unknown]\">left alone</a> <a href=\"page3.html\">missing</a>",
};

// The order of rows is free, since both lists are sorted before they are compared. A context must
// occur on one line of its file only, which is why about.htm includes its closing quote: without
// it, about.html would match too. The context for latin.htm stops at "na" because the test reads
// files as UTF-8, in which the byte ef that follows does not decode.
const TExpected kExpected[] = {
    {"index.html", "<link href=\"^css/Missing.css", "missing", "css/Missing.css"},
    {"index.html", "url( \"^images/nope.png", "missing", "images/nope.png"},
    {"index.html", "href=\"^About.html", "wrong-case", "About.html"},
    {"index.html", "href=\"^gone.html", "missing", "gone.html"},
    {"index.html", "href=\"^about.html#nobody", "missing-anchor", "about.html#nobody"},
    {"index.html", "href='^#nowhere", "missing-anchor", "#nowhere"},
    {"index.html", "href=\"^../outside.html", "outside-site", "../outside.html"},
    {"index.html", "href=\"^file:///home", "local-file", "file:///home/ann/site/x.html"},
    {"index.html", "href=\"^C:\\Sites", "local-file", "C:\\Sites\\x.html"},
    {"index.html", "href=\"^/home/ann", "local-file", "/home/ann/site/index.html"},
    {"index.html", "<a href=\"^\">empty", "empty", ""},
    {"index.html", "<img src=\"^\" alt=\"empty\"", "empty", ""},
    {"index.html", "1x, ^images/Logo@2x.png", "wrong-case", "images/Logo@2x.png"},
    {"index.html", "2x,^images/none.png", "missing", "images/none.png"},
    {"index.html", "href=\"^a%26c.html", "missing", "a%26c.html"},
    {"index.html", "url('^images/gone.png", "missing", "images/gone.png"},
    {"index.html", "poster=\"^images/noposter.png", "missing", "images/noposter.png"},
    {"index.html", "data=\"^flash.swf", "missing", "flash.swf"},
    {"index.html", "href=\"^about.htm\"", "missing", "about.htm"},
    {"index.html", "HREF=\"^IMAGES/bg.png", "wrong-case", "IMAGES/bg.png"},
    {"about.html", "href=\"^#Team", "missing-anchor", "#Team"},
    {"sub/index.html", "src=\"^sub-only.png", "missing", "sub-only.png"},
    {"css/site.css", "url(^missing-import.css", "missing", "missing-import.css"},
    {"css/site.css", "url( '^../../x.png", "outside-site", "../../x.png"},
    {"css/site.css", "url(^../images/Bg.png", "wrong-case", "../images/Bg.png"},
    {"page.htt", "src=\"^[%bad]", "missing", "[%bad]"},
    {"page.htt", "href=\"^page3.html", "missing", "page3.html"},
    {"latin.htm", "href=\"^na", "missing", "na\u00efve.html"},
};

// The last line gets its line end too. The tests split the files at the same CRLF, so line numbers
// match the position in the table plus one.
QByteArray joinLines(const char *const *lines, size_t count)
{
    QByteArray out;
    for (size_t i = 0; i < count; ++i)
        out += QByteArray(lines[i]) + "\r\n";
    return out;
}
// Takes the number of lines from the array's type, so a table can grow without a count to keep in
// step.
template <size_t N>
QByteArray joinLines(const char *const (&lines)[N])
{
    return joinLines(lines, N);
}

class LinkCheckSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The site is a subfolder of the temporary folder, which leaves room for a file that
        // exists outside the site but is still cleaned up with it.
        site = dir.filePath("site");
        const QDir d(site);
        // mkpath creates the parents as well, so this also makes the site folder itself.
        for (const char *sub : {"css", "images", "sub"})
            ASSERT_TRUE(d.mkpath(sub));
        put("index.html", joinLines(kIndex));
        put("about.html", joinLines(kAbout));
        put("sub/index.html", joinLines(kSubIndex));
        put("css/site.css", joinLines(kCss));
        put("page.htt", joinLines(kTemplate));
        // No page2.html is written; the link to it in page.htt must be satisfied by this template.
        put("page2.htt", "<!-- #var\r\n-->\r\n<p>two</p>\r\n");
        // The page a template made lies beside it and is not checked again.
        put("page.html", "<a href=\"made-page-is-not-read.html\">x</a>\r\n");
        // Code page 1252: e9 is é, ef is ï.
        put("latin.htm", "<a href=\"caf\xe9.html\">cafe</a>\r\n<a href=\"na\xefve.html\">naive</a>\r\n");
        for (const char *f : {"css/base.css", "images/bg.png", "images/logo.png", "images/logo@2x.png",
                              "sub/sub-only.png", "a&b.html"})
            put(f, "x");
        // Three spellings must lead to this one file: percent-encoded UTF-8, the entity, and the
        // single byte e9 in latin.htm.
        put("caf\u00e9.html", "<p>cafe</p>");
        put("../outside.html", "x"); // exists, yet outside the site
    }
    // A failed assertion leaves only this helper, so SetUp goes on with the next file; GoogleTest
    // then skips the test body because a fatal failure was recorded.
    void put(const QString &rel, const QByteArray &bytes)
    {
        ASSERT_TRUE(testutil::writeFile(QDir(site).filePath(rel), bytes)) << rel.toStdString();
    }
    // Takes a one-based line number, as findings carry it, and gives an empty string when the file
    // has no such line.
    QString lineOf(const QString &rel, int line) const
    {
        return QString::fromUtf8(testutil::readFile(QDir(site).filePath(rel))).split(QStringLiteral("\r\n")).value(line - 1);
    }

    QTemporaryDir dir;
    QString site;
};

TEST_F(LinkCheckSite, EveryKindFoundAndNothingElse)
{
    TLinkCheckRequest req;
    req.Root = site;
    const TLinkCheckResult res = RunLinkCheck(req);
    ASSERT_FALSE(res.RootMissing);
    EXPECT_EQ(res.Unreadable, 0);

    // Expected: file, line, column, kind, reference.
    QStringList want;
    // Each row becomes a string of the same form as a finding, with its position looked up in the
    // file on disk.
    for (const TExpected &e : kExpected) {
        const QStringList lines = QString::fromUtf8(testutil::readFile(QDir(site).filePath(e.File)))
                                      .split(QStringLiteral("\r\n"));
        const QString context = QString::fromUtf8(e.Context);
        // The caret is only a marker and is taken out before the search; its index tells how far
        // into the context the reference starts.
        const qsizetype caret = context.indexOf(QLatin1Char('^'));
        const QString plain = QString(context).remove(caret, 1);
        int line = 0, column = 0;
        for (int i = 0; i < lines.size(); ++i) {
            const qsizetype at = lines[i].indexOf(plain);
            if (at >= 0) {
                // This notices a second line with the same text. Within a line indexOf takes the
                // first match, so a context must not occur earlier on its own line.
                ASSERT_EQ(line, 0) << "context not unique: " << e.Context;
                line = i + 1;
                column = int(at + caret) + 1;
            }
        }
        ASSERT_GT(line, 0) << e.Context;
        // Kind and reference are filled in by one call on purpose: a reference such as a%26c.html
        // holds what looks like a place marker, and a further arg() call would replace it.
        want << QStringLiteral("%1:%2:%3: %4: %5").arg(QString::fromUtf8(e.File)).arg(line).arg(column)
                    .arg(QString::fromUtf8(e.Kind), QString::fromUtf8(e.Reference));
    }
    QStringList got;
    for (const TPageFindings &p : res.Pages)
        for (const TLinkFinding &f : p.Findings)
            got << QStringLiteral("%1:%2:%3: %4: %5").arg(p.RelativeName).arg(f.Line).arg(f.Column)
                       .arg(LinkKindName(f.Kind), f.Reference);
    want.sort();
    got.sort();
    // Compared as one text, so a failure shows missing and surplus findings together.
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
    // Every kind in the table counts as broken, wrong case and empty references included.
    EXPECT_EQ(res.Broken, int(std::size(kExpected)));
    EXPECT_EQ(res.Redirects, 0);
}

TEST_F(LinkCheckSite, FindingsCarryWhatIsOnDiskAndTheRangeOfTheReference)
{
    TLinkCheckRequest req;
    req.Root = site;
    const TLinkCheckResult res = RunLinkCheck(req);
    QHash<QString, TLinkFinding> byRef;
    QString indexName;
    for (const TPageFindings &p : res.Pages)
        for (const TLinkFinding &f : p.Findings) {
            // A later finding with the same page and reference replaces the earlier one, so only
            // references that occur once as a fault on their page are looked up below.
            byRef.insert(p.RelativeName + QLatin1Char('|') + f.Reference, f);
            // The relative name is compared in full, so sub/index.html is not taken for this page.
            if (p.RelativeName == u"index.html")
                indexName = p.FileName;
        }
    // A case-blind disk hides it: the finding names the file as it is.
    EXPECT_EQ(byRef.value("index.html|About.html").Detail, "about.html");
    EXPECT_EQ(byRef.value("index.html|images/Logo@2x.png").Detail, "images/logo@2x.png");
    // The detail is given from the site's root, not from the css folder the reference starts in.
    EXPECT_EQ(byRef.value("css/site.css|../images/Bg.png").Detail, "images/bg.png");
    EXPECT_EQ(byRef.value("index.html|IMAGES/bg.png").Detail, "images/bg.png");
    EXPECT_EQ(QFileInfo(indexName), QFileInfo(QDir(site).filePath("index.html")));
    // The range covers the reference as written, so opening selects it.
    const TLinkFinding gone = byRef.value("index.html|gone.html");
    EXPECT_EQ(gone.Pos.BBegin.Line, gone.Pos.BEnd.Line);
    // The end lies just behind the last character: gone.html has 9 characters, so the difference
    // is 9.
    EXPECT_EQ(gone.Pos.BEnd.Char - gone.Pos.BBegin.Char, 9);
    // Line and Column state the same place counted from one, hence the subtraction before the text
    // is cut out.
    EXPECT_EQ(lineOf("index.html", gone.Line).mid(gone.Column - 1, 9), "gone.html");
}

TEST_F(LinkCheckSite, OnePageChecksAgainstTheWholeSite)
{
    TLinkCheckRequest req;
    req.Root = site;
    // Naming files limits which pages are checked, not which files count as present.
    req.Files = {QDir(site).filePath("index.html")};
    const TLinkCheckResult res = RunLinkCheck(req);
    EXPECT_EQ(res.PagesChecked, 1);
    ASSERT_EQ(res.Pages.size(), 1);
    QStringList anchors;
    for (const TLinkFinding &f : res.Pages[0].Findings)
        if (f.Kind == lkMissingAnchor)
            anchors << f.Reference;
    // about.html is not checked, yet its ids and names are read.
    EXPECT_EQ(anchors, QStringList({"about.html#nobody", "#nowhere"}));
}

// The type list replaces the usual choice of pages: with css alone, the faults in the HTML pages
// and templates go unreported and one page with findings is left.
TEST_F(LinkCheckSite, ProjectFileTypesChooseThePages)
{
    TLinkCheckRequest req;
    req.Root = site;
    req.PageTypes = QStringLiteral("css");
    const TLinkCheckResult res = RunLinkCheck(req);
    ASSERT_EQ(res.Pages.size(), 1);
    EXPECT_EQ(res.Pages[0].RelativeName, "css/site.css");
}

// A root that does not exist is told apart from a site without faults by its own flag and one
// message.
TEST(LinkCheck, MissingRootIsReported)
{
    TLinkCheckRequest req;
    req.Root = QStringLiteral("/nonexistent/folder/for/links");
    const TLinkCheckResult res = RunLinkCheck(req);
    EXPECT_TRUE(res.RootMissing);
    EXPECT_EQ(res.Messages.size(), 1);
}

TEST(PageRefs, EntitiesDecodedAsInAttributes)
{
    // A numeric reference is decoded even without its semicolon, as &#XE9 shows, and so is &amp at
    // the end of the text. Unknown names and a lone ampersand stay as written. Zero and 110000
    // hex, one past the last Unicode code point, become the replacement character.
    const struct {
        const char *In;
        const char *Out;
    } cases[] = {
        {"a&amp;b", "a&b"},
        {"caf&eacute;", "caf\u00e9"},
        {"&#233;&#xE9;&#XE9", "\u00e9\u00e9\u00e9"},
        {"?a=1&copy=2", "?a=1&copy=2"},   // no ";", an "=" follows: stays
        {"?a=1&amp", "?a=1&"},
        {"&unknown;", "&unknown;"},
        {"&#0;&#x110000;", "\ufffd\ufffd"},
        {"x&", "x&"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeEntities(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(PageRefs, SrcsetCandidatesAndCssForms)
{
    // A srcset address runs up to a blank, so the comma inside the data address belongs to it,
    // while the comma that ends "b.png," separates two candidates. In the style sheet \2e is an
    // escaped full stop whose closing blank is swallowed, which makes h.png, and the url() inside
    // a quoted string is no reference.
    const QString page = QStringLiteral(
        "<img srcset=\"a.png 1x,b.png, c.png 2x, d.png, data:x;base64,Zm9v 3x\">"
        "<p style=\"background:url( e.png );x:url(&quot;f.png&quot;)\"><style>@import 'g.css'; "
        "h{background:URL(h\\2e png)} i{content:\"url(not.png)\"}</style>");
    const TPageScan s = ScanHtmlRefs(page);
    QStringList values;
    for (const TPageRef &r : s.Refs) {
        values << r.Value;
        // Offset and Length must cut out the reference as written, even where the decoded value
        // differs: h\2e png in the page against h.png in Value.
        EXPECT_EQ(page.mid(r.Offset, r.Length), r.Raw);
    }
    // Nothing is sorted here, so the references must also come in the order in which they stand in
    // the page.
    EXPECT_EQ(values.join(QLatin1Char('|')).toStdString(),
              "a.png|b.png|c.png|d.png|data:x;base64,Zm9v|e.png|f.png|g.css|h.png");
}

} // namespace
