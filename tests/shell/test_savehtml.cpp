// "Save as &HTML" in the main window: offered for HTT templates only, it
// expands the template as saved on disk into the HTML page beside it.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class SaveHtmlTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
    }
    QAction *saveHtml() const { return m_main->Actions["ActionSaveHtml"]; }
};

} // namespace

TEST_F(SaveHtmlTest, ExpandsTheSavedTemplateBesideIt)
{
    EXPECT_EQ(saveHtml()->toolTip(), "Save HTT template as HTML");
    EXPECT_FALSE(saveHtml()->isEnabled()); // a new page is no template

    const QString page = m_tmp.filePath("page.html");
    ASSERT_TRUE(testutil::writeFile(page, "<p>page</p>"));
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    EXPECT_FALSE(saveHtml()->isEnabled());

    const QString htt = m_tmp.filePath("Index.HTT");
    ASSERT_TRUE(testutil::writeFile(htt, "<!DOCTYPE html>\n<!-- #var\ntitle = My page // the title\n-->\n"
                                         "<h1>[%title]</h1>\n"));
    ASSERT_TRUE(m_docs->OpenDocumentFile(htt));
    ASSERT_TRUE(saveHtml()->isEnabled());
    // The editor's unsaved text is not what is expanded.
    m_docs->ActiveDocument()->TextBuffer->SetText("<h1>unsaved</h1>");
    testutil::MessageRecorder rec;
    saveHtml()->trigger();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join("|").toStdString();
    EXPECT_EQ(testutil::readFile(m_tmp.filePath("Index.html")), "<h1>My page</h1>\n");
}

TEST_F(SaveHtmlTest, TemplateWithoutHeaderShowsTheError)
{
    const QString htt = m_tmp.filePath("plain.htt");
    ASSERT_TRUE(testutil::writeFile(htt, "<p>no header</p>\n"));
    ASSERT_TRUE(m_docs->OpenDocumentFile(htt));
    testutil::MessageRecorder rec;
    saveHtml()->trigger();
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].contains("No header found in HTML template: plain.htt"));
    EXPECT_TRUE(rec.texts()[0].contains("Error writing HTML template!"));
    EXPECT_FALSE(QFile::exists(m_tmp.filePath("plain.html")));
}
