// Preview and reference as a user reaches them in the main window: F12, F10,
// F11 and F1 pressed in a real document, the engine and browser choices of
// "P&references", and the temporary pages left behind (none).
#include "app/core/programsettings.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/previewcontroller.h"
#include "app/shell/projectcontroller.h"
#include "document/ui/editorcontrol.h"
#include "mainwindowtest.h"
#include "preview/ui/webbrowserwin.h"
#include "preview/ui/webview.h"
#include "common/webpage.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <Qsci/qsciscintilla.h>

namespace {

// Presses the preview, browser, reference and help keys in a real editor and checks what the
// windows, the desktop or a started program receive. For a preview, the editor's text goes into a
// temporary page, which the web view loads or an external browser gets as its argument; tests wait
// for PageLoaded and then query the page with script. Static hooks replace the desktop and the
// file questions, so they are set before the key or menu entry that uses them and cleared in
// TearDown. Settings that matter at the start are written before the window is built.
class PreviewTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // These hooks are static too, and the lambdas of the tests capture locals by reference, so
        // they must not survive the test.
        TPreviewController::SetDesktopOpen({});
        TPreviewController::SetProgramAsk({});
        THauptForm::SetReferenceAsk({});
        MainWindowTest::TearDown();
    }
    // Looked up on every call rather than kept, because a test may destroy the main window and
    // start a second one.
    TPreviewController *preview() const { return m_main->findChild<TPreviewController *>("PreviewController"); }
    TfrmWebView *view() const { return preview()->PreviewWindow(); }
    // The name depends on the program and not on the document, so documents previewed from this
    // folder share one page. It reads m_main and so cannot be called once the window is gone.
    QString pageName() const { return m_sites + "/~" + m_main->Paths.ProgName + ".html"; }
    // Writes the file into the site folder and opens it there, so relative links resolve against
    // m_sites. Returns null if opening fails; a message box during opening is recorded instead of
    // blocking.
    TMDIForm *open(const QString &name, const QByteArray &text)
    {
        const QString file = m_sites + "/" + name;
        testutil::writeFile(file, text);
        testutil::MessageRecorder rec;
        if (!m_docs->OpenDocumentFile(file))
            return nullptr;
        return m_docs->ActiveDocument();
    }
    // A key pressed where the user types: in the active document's editor.
    void press(QKeyCombination key)
    {
        // Needs an active document. Tests that press a key without calling open rely on the one
        // that is active after StartShown.
        QsciScintilla *editor = m_docs->ActiveDocument()->TextBuffer->Sci();
        editor->setFocus();
        QTest::keyClick(editor, key.key(), key.keyboardModifiers());
    }
    // Creates a shell script that stands in for a browser and writes each argument on a line of
    // its own. It fills "$0.tmp" first and renames it to "$0.args" at the end, so whoever sees the
    // final name finds complete contents. The blank in the default name also checks that a program
    // path with spaces is started correctly.
    QString stub(const QString &name = "browser stub")
    {
        const QString file = m_tmp.filePath(name);
        testutil::writeFile(file, "#!/bin/sh\n: > \"$0.tmp\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.tmp\"; "
                                  "done\nmv \"$0.tmp\" \"$0.args\"\n");
        // Without the execute permission the script could not be started.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    QByteArray argsOf(const QString &stubFile)
    {
        // The browser is a separate process, so its output is polled for up to 10 seconds. The
        // fallback text cannot equal an expected path and shows up in the failure message.
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(stubFile + ".args"); }, 10000))
            return "(not started)";
        return testutil::readFile(stubFile + ".args");
    }
};

TEST_F(PreviewTest, F12ShowsTheEditorsTextAndSwitchesBackAndForth)
{
    // Key presses and the waits for an active window need the main window on screen, hence
    // StartShown; tests that only trigger menu actions get by with Start. The wrapper ends the
    // test if the start fails.
    ASSERT_NO_FATAL_FAILURE(StartShown());
    QDir().mkpath(m_sites + "/img");
    // The width of 24 pixels is what the script query on naturalWidth looks for later, as proof
    // that the picture itself was loaded.
    QImage pic(24, 16, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(m_sites + "/img/p.png"));
    testutil::writeFile(m_sites + "/style.css", "h1 { color: rgb(0, 0, 255); }");
    TMDIForm *w = open("index.html", "<link rel=stylesheet href=\"style.css\"><h1 id=h>Saved</h1><img id=i src=\"img/p.png\">");
    ASSERT_NE(w, nullptr);
    QAction *f12 = m_main->Actions["ActionPreview"];
    ASSERT_TRUE(f12->isEnabled());
    // Not saved: the preview shows the editor's text.
    w->TextBuffer->SetText("<link rel=stylesheet href=\"style.css\"><h1 id=h>Edited</h1><img id=i src=\"img/p.png\">");
    // Set up before the key press, so the first load cannot be missed. The count keeps growing
    // through the test: 1, 2 and 3 stand for the three loads.
    QSignalSpy loaded(view(), &TfrmWebView::PageLoaded);
    press(Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 30000));
    EXPECT_TRUE(view()->isVisible());
    EXPECT_EQ(view()->windowTitle(), w->Caption());
    // Home is the temporary page that is shown, FOrg the document it was made from.
    EXPECT_EQ(view()->Home, pageName());
    EXPECT_EQ(view()->FOrg, w->TextName);
    QWebEngineView *web = view()->View();
    EXPECT_EQ(evaluate(web, "document.getElementById('h').textContent").toString(), "Edited");
    EXPECT_EQ(evaluate(web, "getComputedStyle(document.getElementById('h')).color").toString(), "rgb(0, 0, 255)");
    // Polled, because the picture may be decoded only after the page has reported itself loaded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(web, "document.getElementById('i').naturalWidth").toInt() == 24; }, 10000));
    // The preview must not save: the file on disk still holds the old heading while the page shows
    // "Edited".
    EXPECT_EQ(testutil::readFile(m_sites + "/index.html").contains("Saved"), true);

    // F12 in the preview window: back to the document.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view()));
    QTest::keyClick(view(), Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));

    // Edited again; F12 shows the change without a restart.
    w->TextBuffer->SetText("<h1 id=h>Again</h1>");
    press(Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 2; }, 30000));
    EXPECT_EQ(evaluate(view()->View(), "document.getElementById('h').textContent").toString(), "Again");

    // Back in the document, edited, then the preview window activated: the
    // same document is reloaded from the current text.
    QTest::keyClick(view(), Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    w->TextBuffer->SetText("<h1 id=h>Third</h1>");
    QTest::qWait(1100);
    // No F12 this time: activating the window is what must cause the third load.
    view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 3; }, 30000));
    EXPECT_EQ(evaluate(view()->View(), "document.getElementById('h').textContent").toString(), "Third");

    // The page goes with its document.
    ASSERT_TRUE(QFileInfo::exists(pageName()));
    {
        // The document has unsaved edits; a question about them is answered with No so that
        // closing goes on.
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_docs->CloseActive();
    }
    EXPECT_FALSE(QFileInfo::exists(pageName()));
}

// A page outside any project loads its style sheet and picture from the
// folder above its own, as it would on the site.
TEST_F(PreviewTest, F12ShowsAPageOutsideTheProjectWithItsStyleSheetAbove)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    const QString site = m_tmp.filePath("web");
    QDir().mkpath(site + "/sub");
    QDir().mkpath(site + "/css");
    QDir().mkpath(site + "/img");
    QImage pic(24, 16, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(site + "/img/p.png"));
    testutil::writeFile(site + "/css/site.css", "h1 { color: rgb(0, 0, 255); }");
    const QString file = site + "/sub/page.html";
    // The links climb with "../", so they resolve only if the page is loaded as if it stood in
    // "sub".
    testutil::writeFile(file, "<link rel=stylesheet href=\"../css/site.css\"><h1 id=h>Sub</h1><img id=i src=\"../img/p.png\">");
    {
        testutil::MessageRecorder rec;
        // Opened directly, since open() would put the file into the site folder.
        ASSERT_TRUE(m_docs->OpenDocumentFile(file));
    }
    QSignalSpy loaded(view(), &TfrmWebView::PageLoaded);
    press(Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 30000));
    QWebEngineView *web = view()->View();
    EXPECT_EQ(evaluate(web, "document.getElementById('h').textContent").toString(), "Sub");
    EXPECT_EQ(evaluate(web, "getComputedStyle(document.getElementById('h')).color").toString(), "rgb(0, 0, 255)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(web, "document.getElementById('i').naturalWidth").toInt() == 24; }, 10000));
}

TEST_F(PreviewTest, TemplateIsExpandedAndABrokenOneReported)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The comment block at the top defines the variable title, and [%title] in the body is
    // replaced by its value. The heading read back must therefore be "From the template".
    ASSERT_NE(open("t.htt", "<!-- #var\ntitle = From the template\n-->\n<h1 id=h>[%title]</h1>\n"), nullptr);
    QSignalSpy loaded(view(), &TfrmWebView::PageLoaded);
    press(Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 30000));
    EXPECT_EQ(evaluate(view()->View(), "document.getElementById('h').textContent").toString(), "From the template");
    // The intermediate file must be gone once the page is shown.
    EXPECT_FALSE(QFileInfo::exists(m_sites + "/~" + m_main->Paths.ProgName + ".htmp"));
    QTest::keyClick(view(), Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));

    ASSERT_NE(open("broken.htt", "<p>no header</p>\n"), nullptr);
    // Created after the broken template is open, so that it counts only the boxes raised by the
    // key press. The count is checked without waiting, so the error has to appear while the key is
    // handled.
    testutil::MessageRecorder boxes;
    press(Qt::Key_F12);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.requests()[0].kind, TMsgKind::mkError);
    EXPECT_TRUE(boxes.texts()[0].endsWith("Error in HTT template")) << boxes.texts()[0].toStdString();
}

TEST_F(PreviewTest, AUsersFileOfThePagesNameIsKeptUnlessReplacing)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    const QString page = pageName();
    // Puts a file in place under the very name the preview would write to, before the program has
    // made a page of its own.
    testutil::writeFile(page, "mine");
    ASSERT_NE(open("a.html", "<p>a</p>"), nullptr);
    {
        // The one box is the question whether to replace the file, and it must name the file. With
        // No there is neither a preview nor a change to the contents.
        testutil::MessageRecorder boxes({QMessageBox::No});
        press(Qt::Key_F12);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(page));
    }
    EXPECT_FALSE(view()->isVisible());
    EXPECT_EQ(testutil::readFile(page), "mine");
    m_main.reset(); // the program ends: the user's file stays
    EXPECT_EQ(testutil::readFile(page), "mine");
}

TEST_F(PreviewTest, F10StartsTheChosenBrowserWithThePage)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    const QString browser = stub();
    // Set directly in the running program's settings, without a restart or the menu.
    m_main->Settings().ExternalBrowser = browser;
    // Templates go to the external browser as they are.
    ASSERT_NE(open("t.htt", "<!-- #var\nv = x\n-->\n[%v]\n"), nullptr);
    press(Qt::Key_F10);
    // Equality with one line proves that the browser got exactly one argument: the plain path of
    // the page, not a file URL.
    EXPECT_EQ(argsOf(browser), (pageName() + "\n").toUtf8());
    // The placeholder [%v] is still there, whereas F12 would have replaced it with x.
    EXPECT_EQ(testutil::readFile(pageName()), "<!-- #var\nv = x\n-->\n[%v]\n");

    m_main->Settings().ExternalBrowser = m_tmp.filePath("no-such-browser");
    testutil::MessageRecorder boxes;
    press(Qt::Key_F10);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(m_tmp.filePath("no-such-browser")));
}

TEST_F(PreviewTest, F10WithoutABrowserOpensThePageOnTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    QList<QUrl> opened;
    bool works = true;
    TPreviewController::SetDesktopOpen([&](const QUrl &url) {
        opened << url;
        // The flag is captured by reference, so setting it to false below makes the same hook
        // report failure without installing it again.
        return works;
    });
    ASSERT_NE(open("a.html", "<p>a</p>"), nullptr);
    press(Qt::Key_F10);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(pageName())});
    works = false;
    testutil::MessageRecorder boxes;
    // The desktop now refuses the page, which must lead to one message instead of silence.
    press(Qt::Key_F10);
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(PreviewTest, ExternalBrowserIsAProgramTheUserPicks)
{
    Start();
    const QString browser = stub();
    const QString plain = m_tmp.filePath("readme.txt");
    testutil::writeFile(plain, "text");
    // Three questions, three answers in this order: a text file that must be refused, the
    // executable stub, and a null string for cancel.
    QStringList answers{plain, browser, QString()};
    QString title;
    TPreviewController::SetProgramAsk([&](const QString &t, const QString &) {
        title = t;
        return answers.takeFirst();
    });
    QAction *item = m_main->findChild<QAction *>("itmBrowser");
    ASSERT_TRUE(item && item->isEnabled());
    {
        testutil::MessageRecorder boxes;
        item->trigger();
        EXPECT_EQ(boxes.texts().size(), 1); // not a program: kept as before
    }
    EXPECT_EQ(title, "Search for external browser");
    EXPECT_TRUE(m_main->Settings().ExternalBrowser.isEmpty());
    item->trigger();
    EXPECT_EQ(m_main->Settings().ExternalBrowser, browser);
    item->trigger(); // cancelled
    EXPECT_EQ(m_main->Settings().ExternalBrowser, browser);
}

TEST_F(PreviewTest, EngineChoiceIsStoredAndRestored)
{
    Start();
    EXPECT_FALSE(view()->FEdgeMode);
    m_main->findChild<QAction *>("itmEdgeBrowser")->trigger();
    // The choice takes effect at once, without a restart.
    EXPECT_TRUE(view()->FEdgeMode);
    EXPECT_TRUE(view()->imgIcon->toolTip().startsWith("Edge Browser ("));
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    EXPECT_TRUE(TUnicodeIniFile::CreateForRead(iniName())->ReadBool("Config", "EdgeBrowser", false));
    // The first window has to be destroyed before the second Start, which then reads the settings
    // written by the close above.
    m_main.reset();
    Start();
    EXPECT_TRUE(view()->FEdgeMode);
    EXPECT_TRUE(m_main->findChild<QAction *>("itmEdgeBrowser")->isChecked());
    EXPECT_FALSE(m_main->findChild<QAction *>("itmClassicBrowser")->isChecked());
}

TEST_F(PreviewTest, F11ShowsTheReferenceAndF11InItGoesBack)
{
    const QString ref = m_tmp.filePath("ref/index.htm");
    QDir().mkpath(m_tmp.filePath("ref"));
    testutil::writeFile(ref, "<h1 id=h>HTML reference</h1>");
    // Stored before the start, so the reference command is already enabled when the window
    // appears.
    writeConfig([&](TUnicodeIniFile &ini) {
        ini.WriteInteger("Config", "HTMLHelp", 2);
        ini.WriteString("Config", "HTMLRefPath", ref);
    });
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_TRUE(m_main->Actions["ActionShowRef"]->isEnabled());
    // The reference and the F1 help use the same window; the title tells which of the two it
    // shows.
    TWebBrowserWin *help = preview()->HelpWin();
    QSignalSpy loaded(help, &TWebBrowserWin::PageLoaded);
    press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 30000));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Html reference");
    EXPECT_EQ(help->WebBrowser->url(), QUrl::fromLocalFile(ref));
    EXPECT_EQ(evaluate(help->WebBrowser, "document.getElementById('h').textContent").toString(), "HTML reference");

    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help, Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // Gives an unwanted second load time to arrive before the count is compared; without the pause
    // the check would pass too early.
    QTest::qWait(300);
    EXPECT_EQ(loaded.count(), 1); // brought to the front, not reloaded
}

TEST_F(PreviewTest, ReferenceCommandFollowsTheChosenKind)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    QAction *ref = m_main->Actions["ActionShowRef"];
    EXPECT_FALSE(ref->isEnabled()); // off at first
    const QString chm = m_tmp.filePath("ref.chm");
    testutil::writeFile(chm, "ITSF");
    THauptForm::SetReferenceAsk([&](int, const QString &, const QString &, const QString &) { return chm; });
    m_main->findChild<QAction *>("itmChmHelp")->trigger();
    // The command is enabled by the choice itself, with no restart in between.
    ASSERT_TRUE(ref->isEnabled());

    // A help file opens in the desktop's viewer; without one the user hears.
    QList<QUrl> opened;
    bool viewer = true;
    TPreviewController::SetDesktopOpen([&](const QUrl &url) {
        opened << url;
        return viewer;
    });
    press(Qt::Key_F11);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(chm)});
    // The hook reads this flag by reference and from here on reports that no viewer took the file.
    viewer = false;
    testutil::MessageRecorder boxes;
    press(Qt::Key_F11);
    EXPECT_EQ(boxes.texts().size(), 1);
    // value(0) yields an empty string if no box came, so the check fails cleanly instead of
    // reading past the end of the list.
    EXPECT_TRUE(boxes.texts().value(0).contains(chm));

    // A wiki address is taken as typed.
    THauptForm::SetReferenceAsk([&](int, const QString &, const QString &, const QString &) {
        return QStringLiteral("https://wiki.example.invalid/wiki/Startseite");
    });
    m_main->findChild<QAction *>("itmWikiHelp")->trigger();
    EXPECT_TRUE(ref->isEnabled());
    // 3 is the value stored for "itmWikiHelp", the same one the settings tests use for a web
    // address.
    EXPECT_EQ(m_main->Settings().HTMLHelp, 3);
}

TEST_F(PreviewTest, F1ShowsTheProgramsHelpPage)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The help page ships with the program's data (beside the built program).
    m_main->Paths.ProgPath = QStringLiteral(MARKLOOM_BINARY_DIR "/bin/");
    ASSERT_TRUE(QFileInfo::exists(m_main->Paths.ProgPath + "tsl-help.html"));
    ASSERT_TRUE(m_main->Actions["ActionShowHelp"]->isEnabled());
    TWebBrowserWin *help = preview()->HelpWin();
    QSignalSpy loaded(help, &TWebBrowserWin::PageLoaded);
    press(Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 30000));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Help");
    EXPECT_EQ(help->WebBrowser->url(), QUrl::fromLocalFile(m_main->Paths.ProgPath + "tsl-help.html"));
    EXPECT_EQ(evaluate(help->WebBrowser, "document.title").toString(), "Tessel - Help");
}

// Without the web engine, F1 and the reference open in the desktop's browser
// instead of doing nothing.
TEST_F(PreviewTest, WithoutTheWebEngineF1OpensTheHelpOnTheDesktop)
{
    // The variable points to a missing helper only while the program starts, and is put back
    // afterwards because it applies to the whole test process. A null result means it was not set
    // at all, which differs from set but empty, so it is then removed again.
    const QByteArray old = qgetenv("QTWEBENGINEPROCESS_PATH");
    qputenv("QTWEBENGINEPROCESS_PATH", m_tmp.filePath("no-such-helper").toUtf8());
    ASSERT_NO_FATAL_FAILURE(StartShown());
    if (old.isNull())
        qunsetenv("QTWEBENGINEPROCESS_PATH");
    else
        qputenv("QTWEBENGINEPROCESS_PATH", old);
    QList<QUrl> opened;
    TPreviewController::SetDesktopOpen([&](const QUrl &url) {
        opened << url;
        return true;
    });
    m_main->Paths.ProgPath = QStringLiteral(MARKLOOM_BINARY_DIR "/bin/");
    // Only the preview depends on the engine; the help command stays enabled because it has the
    // desktop to fall back on.
    EXPECT_FALSE(m_main->Actions["ActionPreview"]->isEnabled());
    ASSERT_TRUE(m_main->Actions["ActionShowHelp"]->isEnabled());
    press(Qt::Key_F1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(m_main->Paths.ProgPath + "tsl-help.html")});
}

TEST_F(PreviewTest, PreviewWindowClosesWithAProjectSwitchAndPagesGoAtTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_NE(open("a.html", "<p>a</p>"), nullptr);
    QSignalSpy loaded(view(), &TfrmWebView::PageLoaded);
    press(Qt::Key_F12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 30000));
    // Kept in a variable because pageName() reads m_main, which is destroyed before the last
    // check.
    const QString page = pageName();
    ASSERT_TRUE(QFileInfo::exists(page));
    // The signal is sent by hand, so no real project has to be opened. The window must be hidden
    // by the time emit returns.
    emit m_main->Projects()->ProjectOpening();
    EXPECT_FALSE(view()->isVisible());
    // Ending the program removes the page it wrote itself, in contrast to a user's file of the
    // same name, which stays.
    m_main.reset();
    EXPECT_FALSE(QFileInfo::exists(page));
}

} // namespace
