// What the main window hands its documents and what it shows of them: the
// "dynamic Toolbars" box, the highlighter settings of each type, the
// decimal comma of the document's language, the language in status panel
// 3; the offsets of the document area; the folder dialog's file pane for
// the projects' root; INI write failures in a message box.
#include "app/core/historylist.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/shelldirdialog.h"
#include "common/testutil.h"
#include "document/ui/mdiform.h"
#include "mainwindowtest.h"
#include "app/shell/searchcontroller.h"
#include "transfer/ui/transferdialog.h"
#include "search/ui/searchfilespanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test here calls Start() itself, so that settings and highlighter files can be written
// first. Most of them go on with m_main and m_docs, which the base class fills in.
class DocumentSetup : public MainWindowTest {
protected:
    // The recorder lives just for the length of the NewDocument call, so a message raised while
    // the document is made lands there and does not wait for a user. A test that wants to check
    // such a message needs its own recorder around its own call.
    TMDIForm *newDocument(TFileTypes type)
    {
        testutil::MessageRecorder rec;
        return m_docs->NewDocument(type, false);
    }
};

TEST_F(DocumentSetup, DynamicToolbarsBoxIsKeptAndHonoured)
{
    // This has to be in the file before Start(), because the first document is expected to come up
    // with the box already unchecked.
    writeConfig([](TUnicodeIniFile &ini) { ini.WriteBool("Config", "Toolbar", false); });
    Start();
    m_main->ShowRestored();
    TMDIForm *first = m_docs->ActiveDocument();
    ASSERT_TRUE(first && first->cbDynToolbar && first->pcTools);
    EXPECT_FALSE(first->cbDynToolbar->isChecked());

    QTabBar *tabs = first->pcTools->tabBar();
    // Sends a mouse move with no button pressed straight to the tab bar, aimed at the centre of
    // the given tab. Pending events run first so that tabRect() describes the finished layout and
    // not an earlier one.
    auto hover = [&](int page) {
        QApplication::processEvents();
        const QPoint at = tabs->tabRect(page).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(tabs->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tabs, &move);
    };
    // A known starting page: with 0 current, a change to page 3 below can only come from the
    // hover.
    first->pcTools->setCurrentIndex(0);
    hover(3);
    EXPECT_EQ(first->pcTools->currentIndex(), 0); // off: the mouse only points

    first->cbDynToolbar->setChecked(true);
    hover(3);
    EXPECT_EQ(first->pcTools->currentIndex(), 3);
    // A program-wide choice: the next document shows it too.
    TMDIForm *second = newDocument(ftCss);
    EXPECT_TRUE(second->cbDynToolbar->isChecked());
    {
        // No is the answer to whatever close() asks, so a question about the open documents cannot
        // block the test.
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    // The default passed is false, so a key that was never written fails here just like one still
    // holding the old value.
    EXPECT_TRUE(TUnicodeIniFile::CreateForRead(iniName())->ReadBool("Config", "Toolbar", false));
}

TEST_F(DocumentSetup, NewDocumentsGetTheHighlighterSettingsOfTheirType)
{
    // Red comments in HTML, blue bold keywords in JavaScript.
    const QString base = SettingsFileIn(m_config).chopped(4);
    QDir().mkpath(QFileInfo(base).absolutePath());
    // Colours are decimal numbers with blue in the high byte: 255 is 0x0000FF, red, and 16711680
    // is 0xFF0000, blue.
    const std::pair<const char *, const char *> files[] = {
        {"-HTML.hlt", "[Comment]\r\nForeground=255\r\n"},
        {"-JS.hlt", "[Reserved word]\r\nForeground=16711680\r\nStyle=1\r\n"}};
    for (const auto &[suffix, text] : files) {
        QFile f(base + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    Start();
    TMDIForm *html = newDocument(ftHtml);
    ASSERT_TRUE(html->Highlighter());
    EXPECT_EQ(html->Highlighter()->Attribute("Comment").Foreground, 255u);
    TMDIForm *js = newDocument(ftJs);
    ASSERT_TRUE(js->Highlighter());
    // Asserted first, so that a renamed attribute stops the test here instead of showing up as a
    // wrong colour.
    ASSERT_GE(js->Highlighter()->IndexOfAttribute("Reserved word"), 0);
    EXPECT_EQ(js->Highlighter()->Attribute("Reserved word").Foreground, 0xFF0000u);
    EXPECT_EQ(js->Highlighter()->Attribute("Reserved word").Style, 1);
    // A type without a file keeps the highlighter's own colours.
    TMDIForm *css = newDocument(ftCss);
    // A newly made highlighter supplies the expected colours, so the test stays right when the
    // defaults change.
    auto fresh = THighlighter::Create(ftCss);
    EXPECT_EQ(css->Highlighter()->Attributes(), fresh->Attributes());
}

TEST_F(DocumentSetup, DecimalCommaAndStatusPanelFollowTheDocumentsLanguage)
{
    // The stored value is false, so each true expected in the table has to come from the
    // document's type or language.
    writeConfig([](TUnicodeIniFile &ini) { ini.WriteBool("Config", "DecimalComma", false); });
    Start();
    auto *panel3 = m_main->findChild<QLabel *>(QStringLiteral("StatusPanel3"));
    ASSERT_TRUE(panel3);
    struct Case {
        TFileTypes type;
        int lang;
        bool comma;
        QString name;
    };
    // The CSS row carries the same id as the first row and still expects the comma and an empty
    // panel, so the type outranks the language. The last row shows that id 0 is treated the same
    // way even in HTML.
    const Case cases[] = {
        {ftHtml, 0x0409, false, "English (United States)"},
        {ftText, 0x0809, false, "English (United Kingdom)"},
        {ftHtml, 0x0407, true, "German (Germany)"},
        {ftText, 0x040C, true, "French (France)"},
        // Other types have no language: comma, nothing shown.
        {ftCss, 0x0409, true, ""},
        {ftHtml, 0, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lang);
        TMDIForm *w = newDocument(c.type);
        w->SetTextLangId(c.lang);
        // The language is set before the activation, so the panel and the main window's decimal
        // mode are checked for a document that already has it.
        m_docs->ActivateDocument(w->WinIndex);
        EXPECT_EQ(w->DecComma(), c.comma);
        EXPECT_EQ(m_main->GetCurrentDecMode(), c.comma);
        EXPECT_EQ(panel3->text(), c.name);
        // The panel shrinks and grows with its text: the text's width plus 10 pixels, which leaves
        // 10 for an empty name.
        EXPECT_EQ(panel3->width(), panel3->fontMetrics().horizontalAdvance(c.name) + 10);
    }
    // A loaded dictionary's own name wins.
    m_main->DictLangList = {{"Deutsch", 0x0407}};
    TMDIForm *w = newDocument(ftHtml);
    w->SetTextLangId(0x0407);
    m_docs->ActivateDocument(w->WinIndex);
    EXPECT_EQ(panel3->text(), QStringLiteral("Deutsch"));
}

TEST_F(DocumentSetup, ClientOffsetsPointAtTheDocumentArea)
{
    Start();
    m_main->ShowRestored();
    QApplication::processEvents();
    QWidget *area = m_main->DocumentArea();
    const QPoint inWindow = area->mapTo(m_main.get(), QPoint(0, 0));
    // geometry() leaves out the window frame and frameGeometry() includes it, so the differences
    // are the title bar's height and the left border's width. With a client top of 130 and a frame
    // top of 100, frameTop is 30; without decorations both are 0.
    const int frameTop = m_main->geometry().top() - m_main->frameGeometry().top();
    const int frameLeft = m_main->geometry().left() - m_main->frameGeometry().left();
    // The splitters' bars and the area's own frame lie in between.
    EXPECT_NEAR(m_main->GetClientTop(), frameTop + inWindow.y(), 6);
    EXPECT_NEAR(m_main->GetClientLeft(), frameLeft + inWindow.x(), 6);

    // Opening the macro pane moves the documents down by its height.
    const int folded = m_main->GetClientTop();
    auto *macros = m_main->findChild<QToolButton *>(QStringLiteral("btnMacros"));
    ASSERT_TRUE(macros);
    macros->click();
    QApplication::processEvents();
    EXPECT_NEAR(m_main->GetClientTop(), folded + 200, 4);
    // The position is mapped anew, since inWindow still holds the place from before the pane
    // opened.
    EXPECT_NEAR(m_main->GetClientTop(), frameTop + area->mapTo(m_main.get(), QPoint(0, 0)).y(), 6);
}

TEST_F(DocumentSetup, RootFolderQuestionOffersTheFilePane)
{
    Start();
    // An empty function takes away the prepared folder answer, so the call below opens the real
    // dialog.
    THauptForm::SetFolderAsk({});
    // The real folder dialog: look at it and cancel it.
    bool seen = false, filesOffered = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    // SelectRootFolder() does not return while its dialog is open, but timers still fire then. The
    // poll therefore has to run before the call, and it closes the dialog from inside. If the
    // dialog has not appeared after ten seconds, another modal window is closed, so the test fails
    // instead of hanging.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TShellDirDialog *dialog = FolderDialog();
        if (dialog->isVisible()) {
            seen = true;
            // Read before reject(), while the dialog is still open.
            filesOffered = dialog->cbxFiles->isVisibleTo(dialog);
            dialog->reject();
        } else if (clock.elapsed() > 10000) {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    poll.start();
    EXPECT_FALSE(m_main->SelectRootFolder());
    poll.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(filesOffered);
}

// The folder for searching in files and the transfer's folder are chosen
// with the file pane on offer as well.
TEST_F(DocumentSetup, SearchAndTransferFoldersOfferTheFilePane)
{
    Start();
    THauptForm::SetFolderAsk({});
    // Runs the given action under the same kind of poll as in the test above and returns true only
    // if the folder dialog appeared and offered its file box. The callback writes to local
    // variables, so the poll is stopped before they are read, and as the last one declared it is
    // destroyed before them.
    const auto offered = [](const std::function<void()> &ask) {
        bool seen = false, files = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TShellDirDialog *dialog = FolderDialog();
            if (dialog->isVisible()) {
                seen = true;
                files = dialog->cbxFiles->isVisibleTo(dialog);
                dialog->reject();
            } else if (clock.elapsed() > 10000) {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            }
        });
        poll.start();
        ask();
        poll.stop();
        return seen && files;
    };
    EXPECT_TRUE(offered([this] { m_main->Search()->FilesPanel()->btnSearchDir->click(); }));
    TTransferDialog transfer;
    EXPECT_TRUE(offered([&] {
        // Both the starting folder and the result variable are m_sites; the dialog is cancelled,
        // so the result is not looked at.
        QString dir = m_sites;
        transfer.PickFolder("t", m_sites, dir);
    }));
}

TEST_F(DocumentSetup, IniWriteFailuresShowAMessage)
{
    Start();
    testutil::RestrictedFolder folder(m_tmp.filePath("ro"));
    // Some accounts, root for one, can write in spite of the permission bits; the write could not
    // fail there, so the test is skipped.
    if (!folder.makeReadOnly())
        GTEST_SKIP() << "no read-only folder here";
    const QString file = folder.path() + "/history.ini";
    THistoryList list;
    list.AddString("x");
    // Created right before the save, so the one request counted below can only come from that
    // write.
    testutil::MessageRecorder rec;
    EXPECT_FALSE(list.SaveToIni(file, QStringLiteral("History"), true));
    ASSERT_EQ(rec.requests().size(), 1u);
    EXPECT_EQ(rec.requests()[0].kind, TMsgKind::mkError);
    // Compared with the program's own text function, so a new wording does not break the test,
    // while a wrong file name does.
    EXPECT_EQ(rec.requests()[0].text, IniWriteErrorText(file));
}

} // namespace
