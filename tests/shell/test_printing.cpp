// Printing the active document to a PDF file through the print component,
// read back with pdftotext; the page settings dialog and the "Printer"
// section.
#include "app/core/printlayout.h"
#include "app/core/programsettings.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/printcontroller.h"
#include "app/ui/pageformatdialog.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Prints documents to PDF and reads the result back with the poppler command line tools, so that
// page texts and page counts are checked on real output. A hook takes the place of the print
// dialog: it directs the QPrinter to a file, optionally sets a page range, and returns true to go
// on. The layout arithmetic is tested on its own without a window, while the page settings dialog
// is driven modally and its values followed into the settings and the ini file. pdfText returns an
// empty string if the tool does not finish, which fails any search for text.
QString pdfText(const QString &pdf, int firstPage = 0, int lastPage = 0)
{
    QStringList args{"-layout"};
    // Without a first page the whole file is read; pdfText(pdf, 3, 3) passes "-f 3 -l 3" and reads
    // the third page alone.
    if (firstPage > 0)
        args << "-f" << QString::number(firstPage) << "-l" << QString::number(lastPage);
    args << pdf << "-";
    QProcess p;
    p.start("pdftotext", args);
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number behind "Pages:" in the output of pdfinfo. If there is no such line the result
// is -1, which matches no expected count.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start("pdfinfo", {pdf});
    p.waitForFinished(20000);
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class PrintTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // The hook is static and captures locals of the test by reference, so it is removed before
        // the next test.
        TPrintController::SetPrintAsk({});
        MainWindowTest::TearDown();
    }
    TPrintController *printing() const { return m_main->findChild<TPrintController *>(); }
};

} // namespace

TEST(PrintLayout, HeaderDistanceMarginsAndTexts)
{
    TPrinterSettings s;
    s.TopMargin = 20;
    s.HeadLine = 5;
    s.Orientation = 0;
    // The header margin is the top margin less the header distance, 20 - 5 = 15, and the text
    // stays at 20. The last argument, 4, is the height of a header line.
    TPrintLayout l = MakePrintLayout(s, "/sites/a.html", "16.12.26", 4);
    EXPECT_EQ(l.HeaderMargin, 15);
    EXPECT_EQ(l.TextTop, 20);
    EXPECT_EQ(l.HeaderLeft, "/sites/a.html");
    // The placeholders are still unreplaced in the layout; in the printed file they read as "1/3",
    // for example.
    EXPECT_EQ(l.HeaderRight, "$PAGENUM$/$PAGECOUNT$");
    EXPECT_EQ(l.FooterRight, "16.12.26");
    EXPECT_FALSE(l.Landscape);
    // No header distance: the header stands on the top margin and the text
    // starts one header line lower instead of running over it.
    s.HeadLine = 0;
    // With distance 0 the header moves to 20 - 0 = 20, and the text to 20 + 4 = 24.
    l = MakePrintLayout(s, "x", "d", 4);
    EXPECT_EQ(l.HeaderMargin, 20);
    EXPECT_EQ(l.TextTop, 24);
}

TEST_F(PrintTest, ThreePagesToPdfWithHeaderFooterAndLineNumbers)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    ASSERT_NO_FATAL_FAILURE(StartShown());
    for (const char *name : {"ActionPrint", "ActionPrintSetup", "ActionPrintLayout"})
        EXPECT_TRUE(m_main->Actions[name]->isEnabled()) << name;
    // A reference to the live settings, so these changes apply to the page count and the
    // print-outs below.
    TPrinterSettings &ps = m_main->Settings().Print;
    ps.LineNumbers = true;
    ps.Orientation = 0;
    TMDIForm *w = m_docs->ActiveDocument();
    ASSERT_NE(w, nullptr);
    QString text;
    int lines = 0;
    const QString pdf = m_tmp.filePath("doc.pdf");
    int pages = 0;
    TPrintController::SetPrintAsk([&](QPrinter &printer, int pageCount, QWidget *) {
        pages = pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    // Grow the text until the print-out has three pages.
    for (int step = 0; step < 20 && pages != 3; ++step) {
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("Row %1 of the document\r\n").arg(++lines);
        w->TextBuffer->SetText(text);
        // Counts with the controller's own printer and settings, so that the number agrees with
        // the later print-out.
        pages = w->TextBuffer->PrintPageCount(printing()->Printer(), printing()->PrintSettingsFor(w));
    }
    ASSERT_EQ(pages, 3);
    m_main->Actions["ActionPrint"]->trigger();
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(pdfPages(pdf), 3);
    const QString first = pdfText(pdf, 1, 1);
    EXPECT_TRUE(first.contains("1/3")) << first.toStdString();
    EXPECT_TRUE(first.contains(w->TextName));
    EXPECT_TRUE(first.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    // The first 1 is the printed line number. The word "of" keeps "Row 10" and the like from
    // matching.
    EXPECT_TRUE(QRegularExpression("\\b1\\s+Row 1 of").match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(pdfText(pdf, 3, 3).contains("3/3"));

    // The range 2 to 3 prints two pages.
    TPrintController::SetPrintAsk([&](QPrinter &printer, int, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // Replaces the first hook and overwrites the same PDF. The pages keep their numbers from
        // the whole document, so the first page of the new file reads "2/3".
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    m_main->Actions["ActionPrint"]->trigger();
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_TRUE(pdfText(pdf, 1, 1).contains("2/3"));
}

TEST_F(PrintTest, PageSettingsDialogStoresIntoThePrinterSection)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    TPrinterSettings &ps = m_main->Settings().Print;
    // A fraction on purpose: the dialog works in whole numbers, so 12.6 must survive a cancel but
    // become 13 once the dialog is accepted.
    ps.LeftMargin = 12.6;
    ps.HeadLine = 5;
    TPageFormatDialog *d = printing()->PageDialog();
    // Cancel changes nothing.
    testutil::AnswerModal(*d, [d] {
        d->Margin(0)->setValue(40);
        d->reject();
    });
    m_main->Actions["ActionPrintLayout"]->trigger();
    EXPECT_EQ(ps.LeftMargin, 12.6);
    testutil::AnswerModal(*d, [d] {
        EXPECT_EQ(d->windowTitle(), "Page settings for print out");
        // Shows 13 and not the 40 typed before the cancel, so the dialog is filled from the
        // settings each time it opens.
        EXPECT_EQ(d->Margin(0)->value(), 13); // rounded
        EXPECT_TRUE(d->PrintHeader()->isChecked());
        EXPECT_TRUE(d->HeaderDistance()->isVisible());
        // Switching the header off hides its distance field and, once accepted, stores HeadLine as
        // 0 in place of 5.
        d->PrintHeader()->setChecked(false);
        EXPECT_FALSE(d->HeaderDistance()->isVisible());
        // Margin(0) is the left margin and Margin(1) the top one. Below, Duplex ends up in Mirror
        // and Option(0) in LineNumbers.
        d->Margin(1)->setValue(30);
        d->Landscape()->setChecked(true);
        d->Duplex()->setChecked(true);
        d->Option(0)->setChecked(true);
        d->accept();
    });
    m_main->Actions["ActionPrintLayout"]->trigger();
    EXPECT_EQ(ps.HeadLine, 0);
    EXPECT_EQ(ps.LeftMargin, 13);
    EXPECT_EQ(ps.TopMargin, 30);
    EXPECT_EQ(ps.Orientation, 1);
    EXPECT_TRUE(ps.Mirror);
    EXPECT_TRUE(ps.LineNumbers);
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    // The settings file is UTF-16, so it has to be decoded before a search for plain text can
    // match.
    QStringDecoder utf16(QStringConverter::Utf16);
    const QString ini = utf16(testutil::readFile(iniName()));
    EXPECT_TRUE(ini.contains("TopMargin=30")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("HeadLine=0"));
}
