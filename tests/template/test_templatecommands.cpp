// The preview page and "Save as HTML" as the window runs them.
#include "template/ui/templatecommands.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The comparison is on raw bytes: the page must begin with the three-byte UTF-8 mark, and the é
// must come out as C3 A9.
TEST(TemplatePreview, PlainPageWrittenInItsEncoding)
{
    QTemporaryDir dir;
    TPreviewSource src{dir.filePath(QStringLiteral("a.html")), dir.path(),
                       QStringLiteral("<p>é</p>"), seUTF8, true};
    const QString page = PreparePreviewPage(src, QStringLiteral("markloom"), QString());
    EXPECT_EQ(page, dir.filePath(QStringLiteral("~markloom.html")));
    EXPECT_EQ(testutil::readFile(page), "\xEF\xBB\xBF<p>\xC3\xA9</p>");
}

TEST(TemplatePreview, TemplateExpandedFromEditorTextInProjectFolder)
{
    QTemporaryDir dir;
    // A document never saved has no folder: the project folder takes its place.
    TPreviewSource src{QStringLiteral("*New1.htt"), QString(),
                       QStringLiteral("<!-- #var\nv = unsaved\n-->\n[%v]\n"),
                       seAnsi, false, lbLF};
    // The source's own folder is empty here, so the project folder in the last argument decides
    // where the page lands.
    const QString page = PreparePreviewPage(src, QStringLiteral("markloom"), dir.path());
    EXPECT_EQ(page, dir.filePath(QStringLiteral("~markloom.html")));
    // The header with the variable is consumed, and `[%v]` is replaced together with its brackets,
    // so only the value and one line end remain.
    EXPECT_EQ(testutil::readFile(page), "unsaved\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("~markloom.htmp"))));
}

TEST(TemplatePreview, BrokenTemplateShowsOneErrorAndLeavesNoWorkingCopy)
{
    QTemporaryDir dir;
    testutil::MessageRecorder boxes;
    TPreviewSource src{dir.filePath(QStringLiteral("t.htt")), dir.path(),
                       QStringLiteral("<p>no header</p>\n"), seAnsi, false};
    EXPECT_EQ(PreparePreviewPage(src, QStringLiteral("markloom"), QString()), QString());
    // This has to be an ASSERT: the lines below read element 0, which does not exist if no box was
    // shown.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].kind, TMsgKind::mkError);
    EXPECT_TRUE(boxes.texts()[0].endsWith(QStringLiteral("Error in HTT template"))) << boxes.texts()[0].toStdString();
    // The message names the working copy and not t.htt, which shows that the expansion ran on that
    // copy.
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("No header found in HTML template: ~markloom.htmp")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("~markloom.htmp"))));
}

TEST(TemplateSaveHtml, ExpandsTheFileOnDisk)
{
    QTemporaryDir dir;
    testutil::MessageRecorder boxes;
    const QString name = dir.filePath(QStringLiteral("index.htt"));
    // Only the name is passed to ActionSaveHtmlRun(), so the text must be on disk before the call.
    ASSERT_TRUE(testutil::writeFile(name, "<!-- #var\nv = saved\n-->\n[%v]\n"));
    EXPECT_EQ(ActionSaveHtmlRun(name), dir.filePath(QStringLiteral("index.html")));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(ActionSaveHtmlRun(dir.filePath(QStringLiteral("gone.htt"))), QString());
    // The list was still empty after the first call, so this text stems from the missing file
    // alone. A second box would show up as a '|' in the joined string.
    EXPECT_EQ(boxes.texts().join(QLatin1Char('|')).toStdString(), "Error writing HTML template!");
}

} // namespace
