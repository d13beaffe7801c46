// The preview window and the reference window over the real web engine,
// offscreen: what they load, what the page may reach, their places.
#include "preview/core/previewlogic.h"
#include "preview/ui/sitepage.h"
#include "preview/ui/webbrowserwin.h"
#include "preview/ui/webview.h"
#include "app/core/unicodeinifile.h"
#include "common/testutil.h"
#include "common/webpage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The count is the total since the spy was made, not since the last call, so callers pass a
// running number. More loads than asked for also satisfy it; a test that forbids extra loads has
// to compare the count itself.
bool waitLoaded(QSignalSpy &spy, int count = 1)
{
    return QTest::qWaitFor([&] { return spy.count() >= count; }, 30000);
}

// A tiny site: a page with a relative style sheet and picture, and a file
// outside the site's folder.
class Site : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_site = m_dir.filePath("site");
        QDir().mkpath(m_site + "/img");
        QDir().mkpath(m_dir.filePath("private"));
        // The width of 24 is what the page scripts look for: naturalWidth gives 24 once the
        // picture is loaded and 0 when it is not.
        QImage pic(24, 16, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        ASSERT_TRUE(pic.save(m_site + "/img/p.png"));
        // A real picture outside the site, so that a failed load cannot be put down to a missing
        // or broken file.
        ASSERT_TRUE(pic.save(m_dir.filePath("private/secret.png")));
        ASSERT_TRUE(testutil::writeFile(m_site + "/style.css", "h1 { color: rgb(0, 128, 0); }"));
    }
    // Writes the page anew under the same name when called twice, which is how a test plays an
    // edit of the document. The style sheet is linked by a relative name, so it loads only if the
    // page is read from the site's folder.
    QString page(const QString &name, const QByteArray &body)
    {
        const QString file = m_site + "/" + name;
        testutil::writeFile(file, "<!DOCTYPE html><html><head><link rel=stylesheet href=\"style.css\"></head><body>"
                                      + body + "</body></html>");
        return file;
    }
    QTemporaryDir m_dir;
    QString m_site;
};

using PreviewWindow = Site;

TEST_F(PreviewWindow, ShowsThePageWithItsRelativeFiles)
{
    TfrmWebView w(true);
    // The spy is made before the window is told to load anything, otherwise the first signal could
    // be missed.
    QSignalSpy loaded(&w, &TfrmWebView::PageLoaded);
    const QString file = page("~tessel.html", "<h1 id=h>Title</h1><img id=i src=\"img/p.png\">"
                                              "<img id=s src=\"../private/secret.png\">");
    w.SiteRoot = m_site;
    // Two names go in: the page file that is loaded and the document it was made from. The window
    // keeps the first in Home and the second in FOrg.
    w.ShowWebPage(nullptr, "index.html", file, m_site + "/index.html");
    ASSERT_TRUE(waitLoaded(loaded));
    // The signal's first argument tells whether the load succeeded; its mere arrival says only
    // that loading ended.
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(w.windowTitle(), "index.html");
    EXPECT_EQ(w.Home, file);
    EXPECT_EQ(w.FOrg, m_site + "/index.html");
    QWebEngineView *view = w.View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    // The green comes from style.css alone, so this colour shows that the relative style sheet was
    // found and applied.
    EXPECT_EQ(evaluate(view, "getComputedStyle(document.getElementById('h')).color").toString(), "rgb(0, 128, 0)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(view, "document.getElementById('i').naturalWidth").toInt() == 24; }, 10000));
    // Outside the site's folder the page reaches nothing.
    EXPECT_EQ(evaluate(view, "document.getElementById('s').naturalWidth").toInt(), 0);
    EXPECT_EQ(w.edURL->text(), file);
}

TEST_F(PreviewWindow, ActivationReloadsTheSameDocumentAndNavigatesToAnother)
{
    TfrmWebView w(true);
    QSignalSpy loaded(&w, &TfrmWebView::PageLoaded);
    const QString first = page("~tessel.html", "<p id=t>one</p>");
    const QString other = page("other.html", "<p id=t>other</p>");
    // The callback below captures both by reference, so the test changes what the window is told
    // by setting them before an activation.
    QString answerUrl, answerOrg = "/s/a.html";
    w.FOnRefresh = [&](QObject *, QString &title, QString &url, QString &org) {
        title = "caption of " + answerOrg;
        url = answerUrl;
        org = answerOrg;
    };
    w.ShowWebPage(nullptr, "a.html", first, "/s/a.html");
    ASSERT_TRUE(waitLoaded(loaded));
    // The activation right after showing has nothing new to show.
    (void)QTest::qWaitForWindowActive(&w);
    // Lets the activation that belongs to the showing itself pass, so that the ones sent below
    // count as the user coming back.
    QTest::qWait(1100);
    // Sent straight to the window, so the handler has run when the call returns and no window
    // manager is involved. The load it may start still needs waiting for.
    auto activate = [&] {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &e);
    };

    // Edited: the page file changes, the same document reloads it.
    page("~tessel.html", "<p id=t>two</p>");
    // Shown and answered document are both /s/a.html, so the page is reloaded and the new text of
    // the file appears.
    answerUrl = first;
    activate();
    ASSERT_TRUE(waitLoaded(loaded, 2));
    EXPECT_EQ(evaluate(w.View(), "document.getElementById('t').textContent").toString(), "two");
    EXPECT_EQ(w.windowTitle(), "caption of /s/a.html");

    // Another document: navigated to its page, with its caption.
    answerUrl = other;
    // The document differs from the one shown, so this time the window goes to the new address.
    answerOrg = "/s/b.html";
    activate();
    ASSERT_TRUE(waitLoaded(loaded, 3));
    EXPECT_EQ(w.View()->url(), QUrl::fromLocalFile(other));
    EXPECT_EQ(w.FOrg, "/s/b.html");

    // A style sheet: nothing new to show, the old page stays.
    answerUrl.clear();
    answerOrg = "/s/c.css";
    QTest::qWait(300);
    // Counted only after a pause, so that a late signal from the navigation before is not taken
    // for a new load.
    const int loads = loaded.count();
    activate();
    QTest::qWait(300);
    EXPECT_EQ(loaded.count(), loads);
    EXPECT_EQ(w.View()->url(), QUrl::fromLocalFile(other));
    // The callback did hand over a caption for the style sheet, but the window leaves it unused,
    // as the caption must fit the page still on show. FOrg does move on to the new document.
    EXPECT_EQ(w.windowTitle(), "caption of /s/b.html");
    EXPECT_EQ(w.FOrg, "/s/c.css");
}

TEST_F(PreviewWindow, ShowingLoadsThePageOnceAndTheUserComingBackRefreshes)
{
    QWidget caller; // the main window
    // A second real window is needed, because the activation can only come back to the preview
    // after it has been somewhere else.
    caller.show();
    TfrmWebView w(true);
    QSignalSpy loaded(&w, &TfrmWebView::PageLoaded);
    const QString file = page("~tessel.html", "<p id=t>one</p>");
    int asked = 0;
    w.FOnRefresh = [&](QObject *, QString &title, QString &url, QString &org) {
        ++asked;
        title = "a.html";
        url = file;
        org = "/s/a.html";
    };
    // An ASSERT in a lambda leaves only the lambda: after a failure here the test is marked as
    // failed but goes on.
    const auto backToCaller = [&] {
        caller.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&caller));
    };
    // F12 again and again, each time soon after the last: the activation
    // each showing brings asks for nothing, the page loads once.
    for (int round = 1; round <= 3; ++round) {
        backToCaller();
        // Showing brings the window to the front and thereby activates it. If that activation also
        // asked for a refresh, the page would load twice in each round.
        w.ShowWebPage(&caller, "a.html", file, "/s/a.html");
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_TRUE(waitLoaded(loaded, round));
        // Time for an unwanted second load to arrive. The exact comparison below is needed since
        // waitLoaded accepts more loads than the round number.
        QTest::qWait(200);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(loaded.count(), round);
        // The keys go to the page.
        QWidget *focus = QApplication::focusWidget();
        // The web view may hand the focus to a widget inside itself, so a child of the view counts
        // as well as the view.
        EXPECT_TRUE(focus && (focus == w.View() || w.View()->isAncestorOf(focus)));
    }
    // The user comes back to the window: asked, and the page reloaded.
    backToCaller();
    // Activated without ShowWebPage, so this is the user's own return. It asks once and brings
    // load 4, after the three from the rounds.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(waitLoaded(loaded, 4));
}

TEST(PreviewWindowPlace, DefaultsStoredSizeAndSizeBox)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("t.ini");
    {
        TfrmWebView w(true);
        w.LoadFromIni(ini, "Preview");
        EXPECT_EQ(w.pos(), QPoint(10, 10));
        // The stored size is that of the page area, not of the window with its bars around it; the
        // same numbers are read back from Width and Height below.
        EXPECT_EQ(w.PageAreaSize(), QSize(1024, 768));
        EXPECT_EQ(w.cbSize->itemText(0), "1024x768");
        QStringList items;
        // Entry 0 shows the current size and the fixed sizes follow from 1. That is why 1024x768
        // appears twice in the box and index 2 is 800x600.
        for (int i = 1; i < w.cbSize->count(); ++i)
            items << w.cbSize->itemText(i);
        EXPECT_EQ(items, QStringList({"640x480", "800x600", "1024x768", "1280x960"}));
        w.cbSize->setCurrentIndex(2);
        // Setting the index in code does not emit activated, which Qt sends only for a choice by
        // the user, so the test emits it.
        emit w.cbSize->activated(2);
        EXPECT_EQ(w.PageAreaSize(), QSize(800, 600));
        w.move(30, 40);
        ASSERT_TRUE(w.SaveToIni());
    }
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    EXPECT_EQ(file->ReadInteger("Preview", "Width", 0), 800);
    EXPECT_EQ(file->ReadInteger("Preview", "Height", 0), 600);
    EXPECT_EQ(file->ReadInteger("Preview", "Left", 0), 30);
    TfrmWebView again(true);
    again.LoadFromIni(ini, "Preview");
    EXPECT_EQ(again.PageAreaSize(), QSize(800, 600));
    // Entry 0 follows the size that was loaded, even though 800x600 is also one of the fixed
    // entries.
    EXPECT_EQ(again.cbSize->itemText(0), "800x600");
}

TEST(PreviewWindowEngine, EdgeOnlyWhenUsable)
{
    // The constructor's argument says whether the engine can be used. Without it, switching to
    // edge mode is refused and the mode stays as it was, while the classic mode is still accepted.
    TfrmWebView without(false);
    EXPECT_FALSE(without.SetBrowserMode(true));
    EXPECT_FALSE(without.FEdgeMode);
    EXPECT_TRUE(without.SetBrowserMode(false));
    EXPECT_EQ(without.imgIcon->toolTip(), "Classic Browser");

    TfrmWebView with(true);
    with.show();
    ASSERT_TRUE(with.SetBrowserMode(true));
    EXPECT_FALSE(with.isVisible()); // switched while closed
    EXPECT_TRUE(with.FEdgeMode);
    EXPECT_EQ(with.imgIcon->toolTip(), "Edge Browser (" + WebEngineVersion() + ")");
    // Checked apart from the tooltip, which would also match with empty brackets if the version
    // were missing.
    EXPECT_FALSE(WebEngineVersion().isEmpty());
}

using ReferenceWindow = Site;

TEST_F(ReferenceWindow, ShowsALocalReferenceAndDoesNotReloadIt)
{
    const QString start = page("index.htm", "<h1 id=h>Reference</h1>");
    QWidget caller;
    TWebBrowserWin w;
    QSignalSpy loaded(&w, &TWebBrowserWin::PageLoaded);
    // Not modal, so Execute returns at once, before the page is loaded. The false means only that
    // no OK was given, not that showing failed.
    EXPECT_FALSE(w.Execute(&caller, "Html reference", start, QString(), false, QKeySequence(Qt::Key_F11)));
    ASSERT_TRUE(waitLoaded(loaded));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.windowTitle(), "Html reference");
    // Home holds a file address here, unlike the preview window, whose Home is the plain path.
    EXPECT_EQ(w.Home, QUrl::fromLocalFile(start).toString());
    EXPECT_EQ(w.edURL->text(), QUrl::fromLocalFile(start).toString());
    // With a key given, ActionEdit is offered under that key and ActionExit is hidden. The modal
    // test below, which gives no key, finds ActionExit visible.
    EXPECT_TRUE(w.ActionEdit->isVisible());
    EXPECT_EQ(w.ActionEdit->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_FALSE(w.ActionExit->isVisible());
    EXPECT_EQ(evaluate(w.WebBrowser, "document.getElementById('h').textContent").toString(), "Reference");

    // Asked again for the page it shows: only brought to the front.
    EXPECT_FALSE(w.Execute(&caller, "Html reference", start, QString(), false, QKeySequence(Qt::Key_F11)));
    QTest::qWait(300);
    // Still one load, so the reader's place in the page is not lost by asking again.
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(ReferenceWindow, MouseBackAndForwardButtonsGoThroughTheHistory)
{
    // The page counts the mouse buttons it sees: the window keeps these two.
    const QString script = "<script>window.seen = 0; for (const t of ['mousedown', 'mouseup', 'auxclick'])"
                           " addEventListener(t, () => ++window.seen);</script>";
    const QString first = page("index.htm", "<p id=t>first</p>" + script.toUtf8());
    const QString second = page("second.htm", "<p id=t>second</p>" + script.toUtf8());
    TWebBrowserWin w;
    QSignalSpy loaded(&w, &TWebBrowserWin::PageLoaded);
    w.Execute(nullptr, "Ref", first, QString(), false, QKeySequence(Qt::Key_F11));
    ASSERT_TRUE(waitLoaded(loaded));
    // The clicks below go through the window system's handle of the window, so the window has to
    // be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Going to the second page through the address box gives the history a second entry, without
    // which Back would have nowhere to go. A plain path is accepted there too.
    w.edURL->setText(second);
    QTest::keyClick(w.edURL, Qt::Key_Return);
    ASSERT_TRUE(waitLoaded(loaded, 2));
    const auto text = [&] { return evaluate(w.WebBrowser, "document.getElementById('t').textContent").toString(); };
    ASSERT_EQ(text(), "second");

    // Pressed on the page, where a user's pointer is, through the window
    // system as the desktop delivers them.
    const QPoint onPage = w.WebBrowser->mapTo(&w, w.WebBrowser->rect().center());
    const auto press = [&](Qt::MouseButton button) {
        QTest::mouseClick(w.windowHandle(), button, {}, onPage);
    };
    // Each step through the history ends in a load, so the running number goes up by one: 3 for
    // this step back, 4 for the step forward and 5 for the last step back.
    press(Qt::BackButton);
    ASSERT_TRUE(waitLoaded(loaded, 3));
    EXPECT_EQ(w.WebBrowser->url(), QUrl::fromLocalFile(first));
    EXPECT_EQ(text(), "first");
    // The address box follows the history as well, not only what was typed into it.
    EXPECT_EQ(w.edURL->text(), QUrl::fromLocalFile(first).toString());

    press(Qt::ForwardButton);
    ASSERT_TRUE(waitLoaded(loaded, 4));
    EXPECT_EQ(w.WebBrowser->url(), QUrl::fromLocalFile(second));
    EXPECT_EQ(text(), "second");

    // At the end of the history nothing happens, and the page never saw
    // the buttons; a left click still reaches it.
    press(Qt::ForwardButton);
    QTest::qWait(300);
    EXPECT_EQ(loaded.count(), 4);
    EXPECT_EQ(evaluate(w.WebBrowser, "window.seen").toInt(), 0);
    // The counter must rise now. Without this check a script that did not run would also give the
    // 0 above.
    press(Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(w.WebBrowser, "window.seen").toInt() > 0; }, 5000));

    // Over the address box as well.
    QTest::mouseClick(w.windowHandle(), Qt::BackButton, {}, w.edURL->mapTo(&w, w.edURL->rect().center()));
    // The pointer is over the address box this time, so the two buttons work for the whole window
    // and not just over the page.
    ASSERT_TRUE(waitLoaded(loaded, 5));
    EXPECT_EQ(text(), "first");
}

TEST_F(ReferenceWindow, ModalWithoutAKeyEndsWithOkOrCancel)
{
    const QString start = page("index.htm", "<p>ref</p>");
    TWebBrowserWin w;
    for (const bool ok : {true, false}) {
        // Set before Execute, because a modal Execute does not return until the window is closed.
        // The timer fires inside that wait and plays the user's choice.
        QTimer::singleShot(200, &w, [&w, ok] {
            EXPECT_TRUE(w.isModal());
            (ok ? w.ActionExit : w.ActionCancel)->trigger();
        });
        // The result follows the action: true for ActionExit, false for ActionCancel. The same
        // window is used for both rounds, so it must open again after closing.
        EXPECT_EQ(w.Execute(nullptr, "Ref", start, QString(), true, QKeySequence()), ok);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_TRUE(w.ActionExit->isVisible());
}

TEST_F(ReferenceWindow, MissingEngineIsReportedEveryTime)
{
    // The flag is static and so reaches windows made later. It is taken back before the ASSERT
    // below, which could leave the test early and pass the flag on to other tests.
    TWebBrowserWin::SetEngineMissing(true);
    TWebBrowserWin w;
    testutil::MessageRecorder boxes;
    EXPECT_FALSE(w.Execute(nullptr, "Ref", m_site + "/index.htm", QString(), false, QKeySequence(Qt::Key_F11)));
    EXPECT_FALSE(w.Execute(nullptr, "Ref", m_site + "/index.htm", QString(), false, QKeySequence(Qt::Key_F11)));
    TWebBrowserWin::SetEngineMissing(false);
    EXPECT_FALSE(w.Available);
    // Two calls must give two messages; a window that reported only once would leave the second
    // request without an answer. ASSERT is used because the next line reads the first entry.
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.texts()[0].startsWith("The integrated web browser is not available on your system\n"));
    EXPECT_FALSE(w.isVisible());
}

TEST(ReferenceWindowPlace, StateAlwaysPlaceOnlyWhenNormal)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("t.ini");
    {
        TWebBrowserWin w;
        w.LoadFromIni(ini, "Reference");
        EXPECT_EQ(w.HForm, QRect(10, 10, 600, 450));
        EXPECT_EQ(w.WSt, 0);
        w.setGeometry(50, 60, 700, 500);
        ASSERT_TRUE(w.SaveToIni());
        // Saving now must write the new state but leave the place of the normal window alone, or
        // its size would be lost on the next start.
        w.setWindowState(Qt::WindowMaximized);
        ASSERT_TRUE(w.SaveToIni());
    }
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    // State 2 stands for maximized and 0 for normal. The width is still the 700 of the first save,
    // not that of the maximized window.
    EXPECT_EQ(file->ReadInteger("Reference", "State", -1), 2);
    EXPECT_EQ(file->ReadInteger("Reference", "Width", 0), 700);
    TWebBrowserWin again;
    again.LoadFromIni(ini, "Reference");
    EXPECT_EQ(again.WSt, 2);
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    // The window opens maximized while HForm keeps the normal place, so the size to go back to is
    // still known.
    EXPECT_EQ(again.HForm, QRect(50, 60, 700, 500));
}

} // namespace
