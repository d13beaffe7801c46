// Another program changes a file that is open in the main window: coming
// back to the program asks whether to reload it, and saving over it asks
// before the other program's version is overwritten.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

class ActivationTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartShown());
        m_name = m_tmp.filePath("page.html");
        ASSERT_TRUE(testutil::writeFile(m_name, "<p>ours</p>"));
        setAge(-60);
        ASSERT_TRUE(m_docs->OpenDocumentFile(m_name));
        m_doc = m_docs->ActiveDocument();
    }
    // The file's modification time, seconds from now.
    void setAge(int seconds)
    {
        QFile f(m_name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds), QFileDevice::FileModificationTime));
    }
    void changedByAnotherProgram(const QByteArray &text)
    {
        ASSERT_TRUE(testutil::writeFile(m_name, text));
        setAge(0);
    }
    // What the platform sends when the user switches to another program
    // and back.
    static void switchAwayAndBack()
    {
        QApplicationStateChangeEvent away(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &away);
        QApplicationStateChangeEvent back(Qt::ApplicationActive);
        QCoreApplication::sendEvent(qApp, &back);
    }
    QString reloadQuestion() const
    {
        return "The text file:\r\n" + m_name
               + "\r\nwas changed by another application!\r\nReload this file?\r\nOwn changes not saved yet will be lossed!";
    }

    QString m_name;
    TMDIForm *m_doc = nullptr;
};

} // namespace

TEST_F(ActivationTest, SwitchingBackAsksToReloadAChangedFile)
{
    {
        testutil::MessageRecorder rec;
        switchAwayAndBack();
        EXPECT_TRUE(rec.texts().isEmpty()); // nothing changed yet
    }
    changedByAnotherProgram("<p>theirs</p>");
    {
        // No keeps the text, and that version is not asked about again:
        // closing the question re-activates the program under some window
        // managers, which asked again and again.
        testutil::MessageRecorder rec({QMessageBox::No});
        switchAwayAndBack();
        switchAwayAndBack();
        EXPECT_EQ(rec.texts(), QStringList{reloadQuestion()});
    }
    EXPECT_EQ(m_doc->TextBuffer->Text(), "<p>ours</p>");
    // A newer outside version asks again.
    changedByAnotherProgram("<p>theirs</p>");
    setAge(3);
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        switchAwayAndBack();
        EXPECT_EQ(rec.texts(), QStringList{reloadQuestion()});
    }
    EXPECT_EQ(m_doc->TextBuffer->Text(), "<p>theirs</p>");
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(m_doc->TextBuffer->Sci()));
    {
        testutil::MessageRecorder rec;
        switchAwayAndBack();
        EXPECT_TRUE(rec.texts().isEmpty()); // reloaded: nothing new
    }
}

TEST_F(ActivationTest, SavingOverAFileChangedOnDiskAsksFirst)
{
    m_doc->TextBuffer->SetText("<p>edited</p>");
    changedByAnotherProgram("<p>theirs</p>");
    const QString question = "The text file:\r\n" + m_name
                             + "\r\nwas changed by another application since it was loaded!\r\n"
                               "Overwrite it with this text?";
    {
        testutil::MessageRecorder rec({QMessageBox::No});
        m_main->Actions["ActionSave"]->trigger();
        EXPECT_EQ(rec.texts(), QStringList{question});
    }
    EXPECT_EQ(testutil::readFile(m_name), "<p>theirs</p>");
    EXPECT_TRUE(m_doc->TextBuffer->Modified());
    {
        // Declined while quitting: the program stays with the document.
        testutil::MessageRecorder rec({QMessageBox::Yes, QMessageBox::No});
        m_main->Actions["ActionExit"]->trigger();
        EXPECT_EQ(rec.texts(), (QStringList{"Save changed files?", question}));
    }
    EXPECT_TRUE(m_main->isVisible());
    ASSERT_TRUE(m_docs->Windows().contains(m_doc));
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        m_main->Actions["ActionSave"]->trigger();
        EXPECT_EQ(rec.texts(), QStringList{question});
    }
    EXPECT_EQ(testutil::readFile(m_name), "<p>edited</p>");
    EXPECT_FALSE(m_doc->TextBuffer->Modified());
    {
        // Its own save is no outside change.
        m_doc->TextBuffer->SetText("<p>again</p>");
        testutil::MessageRecorder rec;
        m_main->Actions["ActionSave"]->trigger();
        switchAwayAndBack();
        EXPECT_TRUE(rec.texts().isEmpty());
    }
    EXPECT_EQ(testutil::readFile(m_name), "<p>again</p>");
}
