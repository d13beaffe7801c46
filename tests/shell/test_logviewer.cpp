// "&Show log file": a real transfer log of three runs in the viewer, its
// section and error jumps, search, deletion and print-out.
#include "app/shell/hauptform.h"
#include "app/shell/logcontroller.h"
#include "app/ui/showtextdialog.h"
#include "common/testutil.h"
#include "mainwindowtest.h"
#include "transfer/core/transferlog.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Writes a log of three runs through the transfer's own log class and runs checks inside the modal
// viewer. All helpers reach through m_main, so StartShown() has to come first.
class LogViewerTest : public MainWindowTest {
protected:
    // Each pass opens and closes the log anew, so the file grows by one section per run. Runs 1
    // and 3 log an error and run 2 does not, which lets a test see the error jump pass over a
    // whole section.
    void writeLog()
    {
        for (int run = 1; run <= 3; ++run) {
            TTransferLog log(m_main->Paths.LogName, true, "1.0");
            log.Open(true);
            log.WriteHeader(QStringLiteral("Transfer %1").arg(run));
            log.WriteLine(1, QStringLiteral("File copied: page%1.html").arg(run));
            if (run != 2)
                log.WriteError(1, QStringLiteral("Cannot copy broken%1.html").arg(run));
            log.WriteSummary(0, 0, 1);
            log.Close();
        }
    }
    TShowTextDialog *viewer() const { return m_main->findChild<TLogController *>()->Viewer(); }
    // Qt counts blocks from 0, the viewer's status line counts from 1.
    int caretLine() const { return viewer()->Memo()->textCursor().blockNumber() + 1; }
    QString selected() const { return viewer()->Memo()->textCursor().selectedText(); }
    // Opens the viewer (modal) and runs the checks inside it.
    void showLog(std::function<void()> checks)
    {
        // Has to be armed before the command is triggered: trigger() does not return while the
        // modal viewer is open, so nothing after it could run the checks.
        testutil::AnswerModal(*viewer(), [&] {
            checks();
            // Checks may close the viewer themselves, as deleting the whole log does. Otherwise it
            // is rejected here, or the modal loop would go on and trigger() would not come back.
            if (viewer()->isVisible())
                viewer()->reject();
        });
        m_main->Actions["ActionShowLog"]->trigger();
    }
};

} // namespace

TEST_F(LogViewerTest, MissingLogIsReported)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The command stays enabled without a log; the missing file is noticed only when the command
    // runs.
    EXPECT_TRUE(m_main->Actions["ActionShowLog"]->isEnabled());
    testutil::MessageRecorder rec;
    m_main->Actions["ActionShowLog"]->trigger();
    EXPECT_EQ(rec.texts(), QStringList{"Log file not found!"});
    EXPECT_FALSE(viewer()->isVisible());
}

TEST_F(LogViewerTest, SectionsErrorsSearchAndDeletionOnARealTransferLog)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    writeLog();
    // Kept as raw bytes, so that the file can be compared exactly after the deletion, line breaks
    // included.
    const QByteArray original = testutil::readFile(m_main->Paths.LogName);
    ASSERT_TRUE(original.startsWith("Tessel (Vers. 1.0)\r\n"));
    showLog([&] {
        TShowTextDialog *v = viewer();
        EXPECT_EQ(v->windowTitle(), m_main->windowTitle() + " [" + m_main->Paths.LogName + "]");
        // Buttons of the log: no Open, font or code page.
        EXPECT_FALSE(v->Button("btnOpen")->isVisible());
        EXPECT_FALSE(v->Button("btnCodepage")->isVisible());
        EXPECT_TRUE(v->Button("btnDelete")->isVisible());
        EXPECT_TRUE(v->Button("btnNextError")->isVisible());
        // Opens at the end, the empty line after the last break.
        const int lines = v->Doc().LineCount();
        EXPECT_EQ(caretLine(), lines);
        // arg() replaces both %1 with the same number: for a log of 20 lines the text is " Line:
        // 20 of 20".
        EXPECT_EQ(v->StatusText(0), QStringLiteral(" Line: %1 of %1").arg(lines));

        // From the start: sections and errors in order.
        v->Memo()->moveCursor(QTextCursor::Start);
        v->NextMarker(true);
        EXPECT_EQ(selected(), "Tessel");
        EXPECT_EQ(caretLine(), 1);
        // The first marker is still selected, and the jump has to go on behind it to reach run 2
        // instead of finding run 1 again.
        v->NextMarker(true);
        const int second = caretLine();
        EXPECT_GT(second, 1);
        v->NextMarker(false);
        EXPECT_EQ(selected(), "*** ");
        EXPECT_GT(caretLine(), second); // run 2 had no error: the error of run 3
        // The error of run 3 is the last one. The miss is told in the status line, not in a
        // message box, and moves the caret to the last line.
        QTest::mouseClick(v->Button("btnNextError"), Qt::LeftButton);
        EXPECT_EQ(v->StatusText(1), "No further errors!");
        EXPECT_EQ(caretLine(), lines);
        // Searching back from the last line finds the header of run 3, the last section, so the
        // jump forward after it has nothing left to find.
        QTest::mouseClick(v->Button("btnPrevSection"), Qt::LeftButton);
        EXPECT_EQ(selected(), "Tessel");
        // A jump that succeeds has to clear the message of the failed one before it.
        EXPECT_TRUE(v->StatusText(1).isEmpty());
        QTest::mouseClick(v->Button("btnNextSection"), Qt::LeftButton);
        EXPECT_EQ(v->StatusText(1), "No further sections!");

        // Search: F3 forward, Shift+F3 back, a miss is reported.
        v->Memo()->moveCursor(QTextCursor::Start);
        // The search text is in small letters and the log has "File copied", so a hit shows that
        // case is ignored with these settings.
        v->SetSearch("file copied", false, false, true);
        QTest::keyClick(v->Memo(), Qt::Key_F3);
        EXPECT_EQ(selected(), "File copied");
        const int first = caretLine();
        // Each run wrote one such line: the first F3 stops in run 1, this one in run 2, and
        // Shift+F3 returns to run 1.
        QTest::keyClick(v->Memo(), Qt::Key_F3);
        EXPECT_GT(caretLine(), first);
        QTest::keyClick(v->Memo(), Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(caretLine(), first);
        {
            testutil::MessageRecorder rec;
            v->SetSearch("nowhere", false, false, true);
            v->FindNext();
            EXPECT_EQ(rec.texts(), QStringList{"\"nowhere\" not found!"});
        }

        // Delete key on the selected first section: asked, then written back.
        v->Memo()->moveCursor(QTextCursor::Start);
        // Two jumps from the start select the marker of run 2. Its selection start is therefore
        // the end of everything that belongs to run 1.
        v->NextMarker(true);
        v->NextMarker(true);
        QTextCursor c = v->Memo()->textCursor();
        const int secondStart = c.selectionStart();
        // The first call moves anchor and caret to 0, the second leaves the anchor there and drags
        // the caret on, so exactly the first section is selected.
        c.setPosition(0);
        c.setPosition(secondStart, QTextCursor::KeepAnchor);
        v->Memo()->setTextCursor(c);
        {
            testutil::MessageRecorder rec({QMessageBox::Yes});
            QTest::keyClick(v->Memo(), Qt::Key_Delete);
            EXPECT_EQ(rec.texts(), QStringList{"Delete selected text?"});
        }
        // Deleting a part leaves the viewer open, unlike deleting the whole log further down.
        EXPECT_TRUE(v->isVisible());
    });
    const QByteArray after = testutil::readFile(m_main->Paths.LogName);
    // Searching from offset 1 skips the "Tessel" at offset 0 and finds the header of run 2. The
    // file must equal the rest from there, byte for byte.
    EXPECT_EQ(after, original.mid(original.indexOf("Tessel", 1)));
    EXPECT_FALSE(after.contains("Transfer 1"));

    // "&Delete" without a selection deletes the whole log and closes.
    showLog([&] {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        // The viewer was opened afresh and nothing has been selected in it, so the button means
        // the whole file.
        QTest::mouseClick(viewer()->Button("btnDelete"), Qt::LeftButton);
        EXPECT_EQ(rec.texts(), QStringList{"Delete file \"" + m_main->Paths.LogName + "\"?"});
        // Already closed inside the checks, so showLog() skips its own reject().
        EXPECT_FALSE(viewer()->isVisible());
    });
    EXPECT_FALSE(QFile::exists(m_main->Paths.LogName));
}

TEST_F(LogViewerTest, PrintOutBreaksLongPathsAndNumbersPages)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartShown());
    QByteArray text;
    text += "Tessel (Vers. 1.0)\r\n";
    // About 200 characters in one line: 8 folder names of 22 characters each with their backslash,
    // between a prefix of 16 and a file name of 10. The 120 short lines after it fill more than
    // one page.
    text += "File copied: C:\\" + QByteArray("very-long-folder-name\\").repeated(8) + "index.html\r\n";
    for (int i = 0; i < 120; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(testutil::writeFile(m_main->Paths.LogName, text));
    const QString pdf = m_tmp.filePath("log.pdf");
    // Takes the place of the printer question and sends the output to a PDF file. The lambda
    // refers to the local variable pdf, so it must not stay installed after this test.
    TShowTextDialog::SetPrintAsk([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    showLog([&] { QTest::mouseClick(viewer()->Button("btnPrint"), Qt::LeftButton); });
    TShowTextDialog::SetPrintAsk({});
    QProcess p;
    // The layout option keeps the printed lines as lines, which the pattern for the broken path
    // relies on; "-" sends the text to standard output.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Page: 1")) << out.toStdString();
    EXPECT_TRUE(out.contains("Page: 2"));
    EXPECT_TRUE(out.contains("File: "));
    // The last line of the log, so nothing was lost at the end or at the page break.
    EXPECT_TRUE(out.contains("line 119"));
    // The long path goes on after a "\" on a line of its own starting "* ".
    EXPECT_TRUE(QRegularExpression("\\n\\s*\\* very-long-folder-name").match(out).hasMatch()) << out.toStdString();
}
