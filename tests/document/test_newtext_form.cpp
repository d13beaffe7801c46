// A new document window filled by InitNewText: the template's caret line,
// the program's page with the charset, the skeletons and the state after.
#include "document/ui/mdiform.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using testutil::MessageRecorder;
using testutil::writeFile;

// The least a form needs from its owner here. HtmPath reads the field at each call, so SetUp can
// fill it in after the object exists.
class ProjectOwner : public TDocumentOwner {
public:
    QString project;
    QString HtmPath() const override { return project; }
};

// Each test gets its own project and program folder, both without pages until the test writes one.
// The forms are locals of the test bodies and keep a pointer to m_owner, which outlives them as a
// member.
class NewTextForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_owner.project = m_tmp.filePath("site/");
        m_prog = m_tmp.filePath("bin/");
        // Creates "site/" along the way; "news" stays without a template unless a test adds one.
        QDir().mkpath(m_owner.project + "news");
        QDir().mkpath(m_prog);
    }
    // The folder question answered with `folder` (empty: cancelled).
    TTemplateFolderAsk answer(const QString &folder)
    {
        // The folder is captured by value, so the callback stays valid after this method returns.
        // It also holds the fixture for the counter. A cancelled question hands back an empty
        // folder together with false.
        return [this, folder](const QString &, const QString &, const QString &, QString &chosen) {
            ++m_asked;
            chosen = folder;
            return !folder.isEmpty();
        };
    }
    QStringList lines(const TMDIForm &w) const
    {
        // A text ending in a line break has an empty last line, which is why the expected lists
        // below end in "".
        QStringList out;
        for (int i = 0; i < w.TextBuffer->LineCount(); ++i)
            out << w.TextBuffer->Lines(i);
        return out;
    }

    QTemporaryDir m_tmp;
    ProjectOwner m_owner;
    QString m_prog;
    int m_asked = 0;
};

TEST_F(NewTextForm, TemplateCaretLineSetsTheCaretAndGoes)
{
    // The caret line is the fifth one. Without it four lines and the empty last one remain, and
    // "$3,7" becomes {7, 3}, inside the word Title.
    ASSERT_TRUE(writeFile(m_owner.project + "~template.html", "<html>\n<body>\n<h1>Title</h1>\n</body>\n$3,7\n"));
    TMDIForm w(&m_owner, ftHtml);
    MessageRecorder rec;
    // The empty folder argument is what keeps the question away. Had it been asked, this callback
    // would have cancelled it and the template would not have been used.
    w.InitNewText("*New2", QString(), seAnsi, m_prog, answer(QString()));
    EXPECT_EQ(m_asked, 0); // made on its own: no question
    EXPECT_TRUE(rec.texts().isEmpty());
    EXPECT_EQ(lines(w), (QStringList{"<html>", "<body>", "<h1>Title</h1>", "</body>", ""}));
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{7, 3}));
    EXPECT_EQ(w.Status, tsNew);
    EXPECT_EQ(w.TextName, "*New2");
    EXPECT_EQ(w.Caption(), "*New2");
    EXPECT_EQ(w.TextPath, m_owner.project);
    EXPECT_EQ(w.TimeStamp, 0);
    // Taking the caret line out is no step to undo.
    EXPECT_FALSE(w.TextBuffer->CanUndo());
}

TEST_F(NewTextForm, ADollarLineThatIsNoCaretLineStays)
{
    // "$x,y" has the form but no numbers, and "$5" does not start its line. Both stay, and the
    // caret remains at the start.
    ASSERT_TRUE(writeFile(m_owner.project + "~template.html", "$x,y\n<p>price: $5</p>\n"));
    TMDIForm w(&m_owner, ftHtml);
    w.InitNewText("*New1", QString(), seAnsi, m_prog);
    EXPECT_EQ(lines(w), (QStringList{"$x,y", "<p>price: $5</p>", ""}));
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{1, 1}));
}

TEST_F(NewTextForm, TemplateFromAChosenSubFolder)
{
    const QString sub = m_owner.project + "news/";
    ASSERT_TRUE(writeFile(sub + "~template.html", "<p>news</p>\n$1,4\n"));
    TMDIForm w(&m_owner, ftHtml);
    MessageRecorder rec;
    // Passing a folder makes the form ask, in contrast to the empty string in the tests above.
    w.InitNewText("*New3", m_owner.project, seAnsi, m_prog, answer(sub));
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(rec.texts().isEmpty());
    EXPECT_EQ(w.TextBuffer->Lines(0), "<p>news</p>");
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{4, 1}));
    EXPECT_EQ(w.TextPath, sub); // the template's folder
}

TEST_F(NewTextForm, ProgramPageTakesTheEncodingAndIsUnmodified)
{
    ASSERT_TRUE(writeFile(m_prog + "default.html",
                          "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\">\n"
                          "</head><body>\n$4,1\n\n<!-- %S -->\n</body></html>\n"));
    TMDIForm w(&m_owner, ftHtml);
    w.Encoding = seUTF16BE;
    w.InitNewText("*New1", QString(), seUTF16BE, m_prog);
    const QStringList l = lines(w);
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l[1], "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-16\">");
    EXPECT_EQ(l[4], "<!-- UTF-16 -->");
    EXPECT_FALSE(l.join('\n').contains('$'));
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{1, 4}));
    EXPECT_FALSE(w.TextBuffer->SelAvail());
    // Filling in the charset and removing the caret line both change the text, yet the user has
    // typed nothing: closing the window must not ask to save, and undo must not bring the markers
    // back.
    EXPECT_FALSE(w.TextBuffer->Modified());
    EXPECT_FALSE(w.TextBuffer->CanUndo());
    EXPECT_EQ(w.Encoding, seUTF16BE);
    EXPECT_EQ(w.TextName, "*New1");
    EXPECT_EQ(w.Status, tsNew);
}

TEST_F(NewTextForm, SubFolderWithoutTemplateTellsAndUsesTheProgramPage)
{
    ASSERT_TRUE(writeFile(m_prog + "default.html", "<p>%s</p>\n"));
    const QString sub = m_owner.project + "news/";
    TMDIForm w(&m_owner, ftHtml);
    MessageRecorder rec;
    w.InitNewText("*New4", m_owner.project, seAnsi, m_prog, answer(sub));
    // Fatal, because the first request is read right below.
    ASSERT_EQ(rec.requests().size(), 1u);
    EXPECT_EQ(rec.requests()[0].kind, TMsgKind::mkInformation);
    EXPECT_EQ(rec.texts()[0], "No template found in:\n" + sub + "\nUsing program default template!");
    EXPECT_EQ(w.TextBuffer->Lines(0), "<p>ISO-8859-1</p>");
    EXPECT_EQ(w.TextPath, m_owner.project); // the document's folder, not the program's
}

TEST_F(NewTextForm, CancelledQuestionUsesTheProgramPageDespiteAProjectTemplate)
{
    // Both pages exist, so the text shows which one was taken: cancelling does not fall back to
    // the project's template.
    ASSERT_TRUE(writeFile(m_owner.project + "~template.html", "<p>project</p>\n"));
    ASSERT_TRUE(writeFile(m_prog + "default.html", "<p>program</p>\n"));
    TMDIForm w(&m_owner, ftHtml);
    w.InitNewText("*New1", m_owner.project, seAnsi, m_prog, answer(QString()));
    EXPECT_EQ(w.TextBuffer->Lines(0), "<p>program</p>");
}

TEST_F(NewTextForm, MissingProgramPageGivesAnEmptyDocumentSilently)
{
    // Neither folder holds a page. No folder was chosen either, so there is nothing to tell the
    // user.
    TMDIForm w(&m_owner, ftHtml);
    MessageRecorder rec;
    w.InitNewText("*New1", QString(), seAnsi, m_prog);
    EXPECT_TRUE(rec.texts().isEmpty());
    // Qt compares a null and an empty string as equal, so either passes.
    EXPECT_EQ(w.TextBuffer->Text(), QString());
    EXPECT_FALSE(w.TextBuffer->Modified());
}

// The lines are those the buffer shows. An empty buffer still counts one line, so a type without a
// skeleton has {""} here where NewTextSkeleton returns {}.
struct SkeletonFormCase {
    TFileTypes type;
    TSynEncoding encoding;
    QStringList lines;
    TBufferCoord caret;
};

TEST_F(NewTextForm, SkeletonsStartUnmodifiedWithTheCaretOnTheSecondLine)
{
    // The caret is {column, line}: {1, 2} is the empty line between the PHP tags, but the start of
    // the require line in Perl. Types without a skeleton have no second line and stay at {1, 1}.
    const QList<SkeletonFormCase> cases = {
        {ftCss, seAnsi, {"@charset \"ISO-8859-1\";", ""}, {1, 2}},
        {ftPhp, seUTF8, {"<?php", "", "?>"}, {1, 2}},
        {ftVbs, seAnsi, {"' Visual Basic Script", ""}, {1, 2}},
        {ftPerl, seAnsi, {"#!/bin/perl", "require \"cgi-lib.pl\";", ""}, {1, 2}},
        {ftJs, seAnsi, {""}, {1, 1}},
        {ftText, seAnsi, {""}, {1, 1}},
    };
    for (const SkeletonFormCase &c : cases) {
        // A fresh form for each case, so no text, caret or undo step carries over from the one
        // before.
        TMDIForm w(&m_owner, c.type);
        w.Encoding = c.encoding;
        w.InitNewText("*New7", QString(), c.encoding, m_prog);
        EXPECT_EQ(lines(w), c.lines) << int(c.type);
        EXPECT_EQ(w.TextBuffer->CaretXY(), c.caret) << int(c.type);
        EXPECT_FALSE(w.TextBuffer->SelAvail());
        EXPECT_FALSE(w.TextBuffer->Modified()) << int(c.type);
        EXPECT_FALSE(w.TextBuffer->CanUndo()) << int(c.type);
        EXPECT_EQ(w.TextPath, m_owner.project);
        EXPECT_EQ(w.Caption(), "*New7");
    }
}

TEST_F(NewTextForm, SavedTemplateOpensWhereItsCaretWas)
{
    // The way there and back: SaveTemplate has to store the caret in a form that InitNewText reads
    // and takes out again, so that the new text equals the source and the caret is back before the
    // third character of "hello".
    TMDIForm source(&m_owner, ftHtml);
    source.TextBuffer->SetText("<p>\nhello\n</p>\n");
    source.TextBuffer->SetCaretXY({3, 2});
    ASSERT_TRUE(source.SaveTemplate(m_owner.project + "~template.html"));
    // Writing a template does not save the document itself, so its changes still count as unsaved.
    EXPECT_TRUE(source.TextBuffer->Modified());

    TMDIForm w(&m_owner, ftHtml);
    w.InitNewText("*New2", QString(), seAnsi, m_prog);
    EXPECT_EQ(w.TextBuffer->Text(), source.TextBuffer->Text());
    EXPECT_EQ(w.TextBuffer->CaretXY(), (TBufferCoord{3, 2}));
}

} // namespace
