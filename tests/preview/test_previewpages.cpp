// The temporary pages of the preview: bytes per type and encoding, template
// expansion, and which files the program may replace and remove.
#include "preview/core/previewlogic.h"
#include "preview/core/previewpages.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QTemporaryDir>

namespace {

// The expected names below, such as ~tessel.html, are this word with a tilde before it and an
// ending after it, so a change here has to be made in them too.
const QString kProg = QStringLiteral("tessel");

// One row: a document with its way of saving, and the exact bytes its page must have. The ending
// of name matters as well, since together with expand it decides whether the text is treated as a
// template.
struct PageCase {
    const char *name;
    bool expand;
    TSynEncoding encoding;
    bool bom;
    TLineBreak breaks;
    const char *text; // UTF-8
    // A QByteArray and not a C string, because UTF-16 text contains zero bytes that would end a C
    // string early.
    QByteArray bytes;
};

class PreviewPageBytes : public ::testing::TestWithParam<PageCase> {};

TEST_P(PreviewPageBytes, WrittenAsTheDocumentWouldBe)
{
    const PageCase &c = GetParam();
    QTemporaryDir dir;
    TPreviewPages pages(kProg);
    // The folder comes with a closing slash here and without one in other tests; the page must
    // land in it either way.
    const TPreviewSource src{dir.filePath(QString::fromLatin1(c.name)), dir.path() + "/", QString::fromUtf8(c.text),
                             c.encoding, c.bom, c.breaks};
    std::vector<QString> problems;
    // The 1 is the number under which the document holds its page, the same number Release takes.
    // The empty string is the fallback folder, not needed as the source names its own.
    const QString page = pages.Write(src, 1, c.expand, QString(),
                                     [&](const TTemplateReport &r) {
                                         if (r.kind == TTemplateReportKind::trProblem)
                                             problems.push_back(r.text);
                                     });
    ASSERT_EQ(page, dir.filePath("~tessel.html"));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(testutil::readFile(page), c.bytes);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("~tessel.htmp")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("~tessel.html.bak")));
}

// The header comment sets t, and expansion drops the header and puts the value in place of [%t],
// which leaves one heading line. The escapes are the two UTF-8 bytes of the accented e; in seAnsi
// it becomes the single byte E9.
const char *const kTemplate = "<!-- #var\nt = Caf\xC3\xA9\n-->\n<h1>[%t]</h1>\n";

// The rows vary one thing or another in how a document is saved. With lbLF the text's \r\n comes
// out as \n. The UTF-16 rows state their length because of the zero bytes: <p>, the accented e and
// </p> are 8 characters, so 16 bytes and 2 for the mark make 18. Two rows expand a template, one
// of them named .HTT, so the ending is matched without regard to case. The last argument names the
// cases by their index.
INSTANTIATE_TEST_SUITE_P(
    Types, PreviewPageBytes,
    ::testing::Values(
        PageCase{"a.html", true, seUTF8, true, lbCRLF, "<p>\xC3\xA9</p>\r\n",
                 QByteArray("\xEF\xBB\xBF<p>\xC3\xA9</p>\r\n")},
        PageCase{"a.html", true, seUTF8, false, lbLF, "<p>\xC3\xA9</p>\r\n", QByteArray("<p>\xC3\xA9</p>\n")},
        PageCase{"a.htm", true, seAnsi, false, lbCRLF, "<p>\xC3\xA9\xE2\x82\xAC</p>",
                 QByteArray("<p>\xE9\x80</p>")},
        PageCase{"a.html", true, seUTF16LE, true, lbCRLF, "<p>\xC3\xA9</p>",
                 QByteArray("\xFF\xFE<\0p\0>\0\xE9\0<\0/\0p\0>\0", 18)},
        PageCase{"a.html", true, seUTF16BE, false, lbCRLF, "<b>",
                 QByteArray("\0<\0b\0>", 6)},
        // The external browser gets every type as it is, templates too.
        PageCase{"s.css", false, seUTF8, false, lbLF, "p { color: red }", QByteArray("p { color: red }")},
        PageCase{"t.htt", false, seAnsi, false, lbLF, kTemplate,
                 QByteArray("<!-- #var\nt = Caf\xE9\n-->\n<h1>[%t]</h1>\n")},
        // The internal preview shows a template expanded, in its encoding.
        PageCase{"t.HTT", true, seAnsi, false, lbLF, kTemplate, QByteArray("<h1>Caf\xE9</h1>\n")},
        PageCase{"t.htt", true, seUTF8, false, lbLF, kTemplate, QByteArray("<h1>Caf\xC3\xA9</h1>\n")}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST(PreviewPages, NewDocumentGoesToTheProjectFolder)
{
    QTemporaryDir dir;
    TPreviewPages pages(kProg);
    // A new document has no folder of its own, shown by the empty second field, so the last
    // argument decides where the page goes.
    const QString page = pages.Write({"*New1.html", QString(), "<p>x</p>", seUTF8, false, lbLF}, 1, true, dir.path());
    EXPECT_EQ(page, dir.filePath("~tessel.html"));
    EXPECT_EQ(testutil::readFile(page), "<p>x</p>");
}

TEST(PreviewPages, BrokenTemplateReportsAndLeavesNothing)
{
    QTemporaryDir dir;
    TPreviewPages pages(kProg);
    QStringList problems;
    // The text lacks the #var header that kTemplate has, so it cannot be expanded. Write then
    // returns an empty name, which is how a caller learns that there is no page to show.
    const QString page = pages.Write({dir.filePath("t.htt"), dir.path(), "<p>no header</p>\n", seAnsi, false, lbLF}, 1,
                                     true, QString(), [&](const TTemplateReport &r) {
                                         if (r.kind == TTemplateReportKind::trProblem)
                                             problems << r.text;
                                     });
    EXPECT_TRUE(page.isEmpty());
    ASSERT_FALSE(problems.isEmpty());
    // Only the closing message is fixed here; reports with more detail may come before it.
    EXPECT_EQ(problems.last(), "Error in HTT template");
    // The whole listing is compared, so a working file left behind fails the test as much as a
    // page would.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(PreviewPages, RepeatedTemplatePreviewKeepsNoOldCopy)
{
    QTemporaryDir dir;
    TPreviewPages pages(kProg);
    const TPreviewSource src{dir.filePath("t.htt"), dir.path(), kTemplate, seUTF8, false, lbLF};
    ASSERT_FALSE(pages.Write(src, 1, true, QString()).isEmpty());
    // The second call finds the page of the first in its place. It must replace it although no
    // callback is given to ask, because the same object wrote it, and it must leave no .bak copy
    // next to it.
    ASSERT_FALSE(pages.Write(src, 1, true, QString()).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"~tessel.html"});
}

TEST(PreviewPages, UserFileOfThatNameIsReplacedOnlyWhenTheUserAgrees)
{
    QTemporaryDir dir;
    const QString mine = dir.filePath("~tessel.html");
    ASSERT_TRUE(testutil::writeFile(mine, "user's own page"));
    const TPreviewSource src{dir.filePath("a.html"), dir.path(), "<p>preview</p>", seUTF8, false, lbLF};
    {
        // The inner block makes the destructor run before the file is read once more, as that is
        // where an object removes the pages it wrote.
        TPreviewPages pages(kProg);
        // Foreign means not written by this object. The name alone proves nothing, as the user's
        // file has just the name a page would get.
        EXPECT_TRUE(pages.IsForeign(mine));
        EXPECT_TRUE(pages.Write(src, 1, true, QString()).isEmpty()); // nobody to ask: kept
        QStringList asked;
        EXPECT_TRUE(pages.Write(src, 1, true, QString(), {}, [&](const QString &f) {
                             asked << f;
                             return false;
                         }).isEmpty());
        EXPECT_EQ(asked, QStringList{mine});
        EXPECT_EQ(testutil::readFile(mine), "user's own page");
    } // nothing of ours to remove: the user's file stays
    EXPECT_EQ(testutil::readFile(mine), "user's own page");

    // A new object knows of no earlier answer, so it has to ask again before it replaces the file.
    TPreviewPages pages(kProg);
    int asked = 0;
    // The comma expression counts the question and then answers yes. The count stays at 1 after
    // two writes, since the first write makes the file the object's own.
    const auto yes = [&](const QString &) { return ++asked, true; };
    EXPECT_EQ(pages.Write(src, 1, true, QString(), {}, yes), mine);
    EXPECT_EQ(pages.Write(src, 1, true, QString(), {}, yes), mine); // ours now: not asked again
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(testutil::readFile(mine), "<p>preview</p>");
}

TEST(PreviewPages, UserWorkingCopyNamesOfATemplateAreAskedFor)
{
    QTemporaryDir dir;
    // Expanding a template needs working names next to the page, and a user's file may already
    // have one of them.
    ASSERT_TRUE(testutil::writeFile(dir.filePath("~tessel.html.bak"), "kept"));
    TPreviewPages pages(kProg);
    QStringList asked;
    const TPreviewSource src{dir.filePath("t.htt"), dir.path(), kTemplate, seUTF8, false, lbLF};
    EXPECT_TRUE(pages.Write(src, 1, true, QString(), {}, [&](const QString &f) {
                         asked << f;
                         return false;
                     }).isEmpty());
    // One question only: the page name itself is free, and the refusal ends the whole Write before
    // a page is made.
    EXPECT_EQ(asked, QStringList{dir.filePath("~tessel.html.bak")});
    EXPECT_EQ(testutil::readFile(dir.filePath("~tessel.html.bak")), "kept");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("~tessel.html")));
}

// The template's working file is asked for like the page; once agreed, a
// symbolic link in its place is replaced, never written through.
TEST(PreviewPages, TemplateWorkingFileIsAskedForAndNeverFollowed)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside.txt");
    ASSERT_TRUE(testutil::writeFile(outside, "not the preview's"));
    // The link has the name of the working file. Opening it for writing would change outside.txt,
    // which is why the contents of that file are checked at the end.
    ASSERT_TRUE(QFile::link(outside, dir.filePath("~tessel.tmp")));
    const TPreviewSource src{dir.filePath("t.htt"), dir.path(), kTemplate, seUTF8, false, lbLF};
    TPreviewPages pages(kProg);
    QStringList asked;
    EXPECT_TRUE(pages.Write(src, 1, true, QString(), {}, [&](const QString &f) {
                         asked << f;
                         return false;
                     }).isEmpty());
    EXPECT_EQ(asked, QStringList{dir.filePath("~tessel.tmp")});
    // The earlier refusal is not remembered: the same object asks again, and this time the page is
    // written.
    EXPECT_EQ(pages.Write(src, 1, true, QString(), {}, [](const QString &) { return true; }),
              dir.filePath("~tessel.html"));
    EXPECT_EQ(testutil::readFile(outside), "not the preview's");
    EXPECT_EQ(testutil::readFile(dir.filePath("~tessel.html")), "<h1>Caf\xC3\xA9</h1>\n");
}

TEST(PreviewPages, PageGoesWithTheLastDocumentUsingItAndAtTheEnd)
{
    QTemporaryDir a, b;
    // Held by a pointer so that the destructor can be run in the middle of the test.
    auto pages = std::make_unique<TPreviewPages>(kProg);
    const QString pa = pages->Write({a.filePath("1.html"), a.path(), "1", seUTF8, false, lbLF}, 1, true, QString());
    // Document 2 lies in the same folder and so gets the same page file, which now has two users.
    // Whether the page was expanded makes no difference to that.
    ASSERT_FALSE(pages->Write({a.filePath("2.html"), a.path(), "2", seUTF8, false, lbLF}, 2, false, QString()).isEmpty());
    const QString pb = pages->Write({b.filePath("3.html"), b.path(), "3", seUTF8, false, lbLF}, 3, true, QString());
    pages->Release(1);
    EXPECT_TRUE(QFileInfo::exists(pa)); // document 2 still shows it
    pages->Release(2);
    EXPECT_FALSE(QFileInfo::exists(pa));
    // The page in the other folder belongs to document 3, which nobody has released; it goes only
    // when the object ends.
    EXPECT_TRUE(QFileInfo::exists(pb));
    pages.reset(); // the program ends
    EXPECT_FALSE(QFileInfo::exists(pb));
}

// A document in a folder the user may only read still previews: its page
// goes to the cache folder and resolves its references in the document's.
TEST(PreviewPages, UnwritableFolderPreviewsFromTheCache)
{
    QTemporaryDir dir;
    testutil::RestrictedFolder folder(dir.filePath("ro"));
    // Where the folder cannot be made read-only there is nothing to test, so the test is skipped
    // and not failed.
    if (!folder.makeReadOnly())
        GTEST_SKIP() << "no read-only folder here";
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end. Up to there only EXPECT is used, as a failing ASSERT would return early and leave the
    // changed value to later tests.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    QStringList problems;
    QString page;
    {
        TPreviewPages pages(kProg);
        page = pages.Write({folder.path() + "/a.html", folder.path(), "<html><head><title>t</title></head>x", seUTF8,
                            false, lbLF},
                           1, false, QString(), [&](const TTemplateReport &r) { problems << r.text; });
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
        EXPECT_TRUE(page.startsWith(dir.filePath("cache") + "/")) << page.toStdString();
        const QByteArray written = testutil::readFile(page);
        // The base element stands right after <head>, ahead of whatever could refer to a file. Its
        // address needs the closing slash: without it a browser drops the last part, and p.png
        // would be looked for beside the folder and not in it.
        EXPECT_EQ(written, "<html><head><base href=\"" + QUrl::fromLocalFile(folder.path() + "/").toEncoded()
                               + "\"><title>t</title></head>x");
        // The site is the document's folder although the page lies in the cache, so the page's
        // relative files still count as part of its site.
        EXPECT_EQ(SiteFolder(page, QString()), QDir::cleanPath(folder.path()));
        EXPECT_FALSE(QFileInfo::exists(folder.path() + "/~tessel.html"));
    } // the program ends: the page goes
    EXPECT_FALSE(QFileInfo::exists(page));
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed and not set to an empty text.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

} // namespace
