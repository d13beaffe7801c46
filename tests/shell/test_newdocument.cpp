// New documents and "Save as template" driven through the main window's
// commands: which folder is asked for, which page a document starts from,
// and what the template command writes and asks.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "mainwindowtest.h"
#include "document/ui/editorcontrol.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the folder question was called with: its title and the folder it started in.
struct FolderQuestion {
    QString title, start;
};

// Answers the folder question with m_answer and keeps each call in m_questions. A test sets
// m_answer before it triggers a command; an empty answer stands for a cancelled question.
class NewDocumentTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A subfolder without a template of its own. It also makes sure that the sites folder
        // exists before the start.
        QDir().mkpath(m_sites + "/news");
        m_answer = m_sites;
        THauptForm::SetFolderAsk([this](const QString &title, const QString &start) {
            m_questions.push_back({title, start});
            return m_answer;
        });
    }
    // Starting up asks for the project folder through the same hook and gets m_sites. That
    // question is then cleared, so a test counts only those its own commands raise. Templates for
    // the first page must be written before this call.
    void start()
    {
        Start();
        m_project = m_main->Paths.HtmPath;
        ASSERT_FALSE(m_project.isEmpty());
        m_questions.clear();
    }
    // Line indexes run from 0 here, while the lines of CaretXY() run from 1.
    QStringList lines(const TMDIForm *w) const
    {
        QStringList out;
        for (int i = 0; i < w->TextBuffer->LineCount(); ++i)
            out << w->TextBuffer->Lines(i);
        return out;
    }

    QString m_project, m_answer;
    std::vector<FolderQuestion> m_questions;
};

} // namespace

TEST_F(NewDocumentTest, ProjectTemplateForTheFirstPageAndForTheProjectFolder)
{
    // The project folder is the one start-up asks for.
    ASSERT_TRUE(testutil::writeFile(m_sites + "/~template.html", "<h1>Site</h1>\n$1,5\n"));
    start();
    // Compared as absolute paths, since the two may differ in a trailing slash.
    ASSERT_EQ(QDir(m_project).absolutePath(), QDir(m_sites).absolutePath());
    TMDIForm *first = m_docs->ActiveDocument();
    EXPECT_EQ(first->TextBuffer->Lines(0), "<h1>Site</h1>");
    EXPECT_EQ(first->TextBuffer->CaretXY(), (TBufferCoord{5, 1}));

    testutil::MessageRecorder rec;
    m_answer = m_project;
    m_main->Actions["ActionNewHtml"]->trigger();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].title, "Select subdirectory of template for new document");
    EXPECT_EQ(m_questions[0].start, m_project);
    // The chosen folder has a template of its own, so there is no word about a fallback.
    EXPECT_TRUE(rec.texts().isEmpty());
    TMDIForm *w = m_docs->ActiveDocument();
    EXPECT_EQ(w->TextName, "*New2");
    EXPECT_EQ(m_main->TabStrip()->tabText(w->WinIndex), "*New2");
    EXPECT_EQ(w->TextBuffer->Lines(0), "<h1>Site</h1>");
    EXPECT_EQ(w->Status, tsNew);
}

TEST_F(NewDocumentTest, SubFolderWithoutTemplateFallsBackToTheProjectTemplate)
{
    ASSERT_TRUE(testutil::writeFile(m_sites + "/~template.html", "<p>project</p>\n"));
    start();
    testutil::MessageRecorder rec;
    // The folder exists but holds no template. The document is still created, from the project's
    // page, after one message that names the folder searched.
    m_answer = m_project + "news/";
    m_main->Actions["ActionNewHtml"]->trigger();
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(rec.texts()[0], "No template found in:\n" + m_answer + "\nUsing project default template!");
    EXPECT_EQ(m_docs->ActiveDocument()->TextBuffer->Lines(0), "<p>project</p>");
}

TEST_F(NewDocumentTest, NewCssDocumentNamesTheProjectCharset)
{
    start();
    m_main->Actions["ActionNewCss"]->trigger();
    TMDIForm *w = m_docs->ActiveDocument();
    EXPECT_TRUE(m_questions.empty()); // only HTML documents ask for a template
    EXPECT_EQ(w->FileType, ftCss);
    // The charset rule and an empty line, with the caret at the start of that second line. Text
    // put in at creation does not count as a change.
    EXPECT_EQ(lines(w), (QStringList{"@charset \"ISO-8859-1\";", ""}));
    EXPECT_EQ(w->TextBuffer->CaretXY(), (TBufferCoord{1, 2}));
    EXPECT_FALSE(w->TextBuffer->Modified());
}

TEST_F(NewDocumentTest, SaveAsTemplateWritesAsksBeforeOverwritingAndKeepsTheDocumentChanged)
{
    start();
    TMDIForm *w = m_docs->ActiveDocument();
    w->TextBuffer->SetText("<p>\nhello");
    w->TextBuffer->SetCaretXY({2, 2});
    ASSERT_TRUE(w->TextBuffer->Modified());
    const QString tpl = m_project + "news/~template.html";

    m_answer = m_project + "news/";
    // The answers are used up in order. The first write finds no file and asks nothing, so No goes
    // to the second trigger and Yes to the third.
    testutil::MessageRecorder rec({QMessageBox::No, QMessageBox::Yes});
    m_main->Actions["ActionTemplate"]->trigger();
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].title, "Select subdirectory for template");
    EXPECT_EQ(m_questions[0].start, w->TextPath);
    EXPECT_TRUE(rec.texts().isEmpty()); // nothing to overwrite yet
    const QByteArray first = testutil::readFile(tpl);
    // The caret is saved behind the page as "$line,column". Trimming drops a line break at the
    // end, so that the marker is the last thing compared.
    EXPECT_TRUE(first.trimmed().endsWith("\n$2,2")) << first.constData();
    // Writing a template is not saving: the document itself still has unsaved changes.
    EXPECT_TRUE(w->TextBuffer->Modified());

    // Existing: No leaves the old template as it was, Yes replaces it.
    w->TextBuffer->SetText("<div></div>");
    m_main->Actions["ActionTemplate"]->trigger();
    ASSERT_EQ(rec.requests().size(), 1u);
    EXPECT_EQ(rec.requests()[0].text, "Overwrite existing template:\r\n" + tpl + "?");
    EXPECT_EQ(rec.requests()[0].kind, TMsgKind::mkConfirmation);
    // The whole file is compared, so a No must not even cut off or touch the old template.
    EXPECT_EQ(testutil::readFile(tpl), first);
    m_main->Actions["ActionTemplate"]->trigger();
    EXPECT_TRUE(testutil::readFile(tpl).startsWith("<div></div>"));

    // Cancelling the folder question writes nothing.
    m_answer.clear();
    // A text of its own, so that a template written in spite of the cancelled question would show
    // up in the next check.
    w->TextBuffer->SetText("<nav></nav>");
    m_main->Actions["ActionTemplate"]->trigger();
    EXPECT_TRUE(testutil::readFile(tpl).startsWith("<div></div>"));
}

TEST_F(NewDocumentTest, ShippedDefaultPageCarriesTheCharsetAndPlacesTheCaretInTheBody)
{
    const QString prog = m_tmp.filePath("bin/");
    QDir().mkpath(prog);
    ASSERT_TRUE(QFile::copy(":/default.html", prog + "default.html"));
    start();
    // Set after the start, so only the document created next can come from this page.
    m_main->Paths.ProgPath = prog;
    m_answer.clear(); // cancelled: the program's page
    m_main->Actions["ActionNewHtml"]->trigger();
    TMDIForm *w = m_docs->ActiveDocument();
    const QString text = w->TextBuffer->Text();
    EXPECT_TRUE(text.contains("charset=ISO-8859-1\"")) << text.toStdString();
    // Neither a placeholder for the charset nor the caret marker may be left in the finished page.
    EXPECT_FALSE(text.contains("%s", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains('$'));
    const TBufferCoord caret = w->TextBuffer->CaretXY();
    EXPECT_EQ(w->TextBuffer->Lines(caret.Line - 2).trimmed(), "<body>");
    EXPECT_EQ(w->TextBuffer->Lines(caret.Line).trimmed(), "</body>");
    EXPECT_FALSE(w->TextBuffer->Modified());
    // The encoding is read back from the charset that was just filled in: ISO-8859-1 gives seAnsi.
    EXPECT_EQ(w->GetEncodingFromHeader(), seAnsi);
    // The copied page is read-only, as an installed one is; the document is not.
    EXPECT_EQ(w->Status, tsNew);
    EXPECT_EQ(w->Caption(), "*New2");
}
