/*
 * Shows web pages below a toolbar, either as a modal dialog with an OK or Cancel result or as an
 * ordinary window that returns to its caller at once. The constructor builds the toolbar alone;
 * Execute has the profile, page and view made on the first request, and later requests reuse them.
 * Execute, the Home action and Enter in the address box load through Navigate, which hands the
 * address to the page object. The exit and cancel actions and the window's close button end in
 * Finish, which stores the result, hides the window and quits the event loop that a modal Execute
 * is waiting in.
 */
#include "preview/ui/webbrowserwin.h"

#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/core/windowplace.h"
#include "app/ui/icons.h"
#include "app/ui/messagebox.h"
#include "app/ui/screenplace.h"
#include "preview/core/previewlogic.h"
#include "preview/ui/sitepage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {
// Shared by all windows of this class. It is read when a browser is about to be made, so setting
// it has no effect on a window that already has one.
bool gEngineMissing = false;
}

void TWebBrowserWin::SetEngineMissing(bool missing) { gEngineMissing = missing; }

TWebBrowserWin::TWebBrowserWin(QWidget *AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName(QStringLiteral("WebBrowserWin"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTop = new QWidget(this);
    FTop->setObjectName(QStringLiteral("pnlTop"));
    auto *bar = new QHBoxLayout(FTop);
    bar->setContentsMargins(4, 3, 4, 3);
    edURL = new QLineEdit(FTop);
    edURL->setObjectName(QStringLiteral("edURL"));
    bar->addWidget(edURL, 1);
    const QSize sizes[] = {{640, 480}, {800, 600}, {1024, 768}};
    for (QSize s : sizes) {
        const QString text = QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height());
        auto *b = new QPushButton(text, FTop);
        b->setObjectName(QStringLiteral("btn") + QString::number(s.width()));
        b->setToolTip(tld("dialogs", "Window size"));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, s] { SetClientSize(s.width(), s.height()); });
        bar->addWidget(b);
    }
    auto *tools = new QToolBar(FTop);
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Each action is added to the window as well as to the toolbar, so that its window-wide
    // shortcut belongs to the window. Qt disables an action while it is invisible, so Return
    // closes the window with OK only while ActionExit is shown.
    auto action = [&](QAction *&a, const char *name, const char *caption, const char *hint, const char *icon,
                      const QKeySequence &key) {
        a = new QAction(ThemeIcon(icon), tld("dialogs", caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tld("dialogs", hint));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        tools->addAction(a);
        addAction(a);
    };
    action(ActionRefresh, "ActionRefresh", TL_NOOP("Reload"), TL_NOOP("Reload"), "view-refresh", {});
    action(ActionBack, "ActionBack", TL_NOOP("Previous page"), TL_NOOP("Previous page"), "go-previous",
           QKeySequence(Qt::ALT | Qt::Key_Left));
    action(ActionHome, "ActionHome", TL_NOOP("Home"), TL_NOOP("Home"), "go-home", {});
    action(ActionFwd, "ActionFwd", TL_NOOP("Next page"), TL_NOOP("Next page"), "go-next",
           QKeySequence(Qt::ALT | Qt::Key_Right));
    action(ActionEdit, "ActionEdit", TL_NOOP("Edit source text"), TL_NOOP("Edit source text"), "accessories-text-editor",
           {});
    action(ActionExit, "ActionExit", TL_NOOP("Exit"), TL_NOOP("OK and close"), "dialog-ok", QKeySequence(Qt::Key_Return));
    action(ActionCancel, "ActionCancel", TL_NOOP("Cancel"), TL_NOOP("Close"), "window-close",
           QKeySequence(Qt::Key_Escape));
    bar->addWidget(tools);
    FTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(FTop);
    // Must stay the second item of the layout: CreateBrowser removes it by its index, 1.
    layout->addStretch(1); // the browser's place until it exists

    connect(ActionRefresh, &QAction::triggered, this, [this] {
        // Only when a page is shown; the cache decides what is fresh.
        if (WebBrowser && !WebBrowser->url().isEmpty())
            WebBrowser->reload();
    });
    connect(ActionBack, &QAction::triggered, this, [this] {
        if (WebBrowser)
            WebBrowser->back();
    });
    connect(ActionFwd, &QAction::triggered, this, [this] {
        if (WebBrowser)
            WebBrowser->forward();
    });
    connect(ActionHome, &QAction::triggered, this, [this] { Navigate(Home); });
    connect(ActionEdit, &QAction::triggered, this, [this] {
        if (FCaller) {
            FCaller->window()->raise();
            FCaller->window()->activateWindow();
        }
    });
    connect(ActionExit, &QAction::triggered, this, [this] { Finish(true); });
    connect(ActionCancel, &QAction::triggered, this, [this] { Finish(false); });
    ActionExit->setVisible(false);
    ActionEdit->setVisible(false);
    // Keys of the address box, and the mouse's back and forward buttons
    // anywhere in the window, the page included: the browser takes mouse
    // events in a widget of its own, which it may replace with every page.
    qApp->installEventFilter(this);
    resize(600, 450);
    move(10, 10);
}

TWebBrowserWin::~TWebBrowserWin()
{
    // The view goes before its page and the page before its profile, since a profile must outlive
    // the pages that use it. All three are null if no browser was ever made, and deleting null
    // does nothing.
    delete WebBrowser;
    delete FPage;
    delete FProfile;
}

void TWebBrowserWin::LoadFromIni(const QString &AIniname, const QString &ASection)
{
    FIniName = AIniname;
    FSection = ASection;
    TWindowPlace place;
    place.Read(*TUnicodeIniFile::CreateForRead(FIniName), FSection, QRect(10, 10, 600, 450), QSize(200, 150));
    HForm = place.Bounds;
    WSt = place.State;
    ApplyWindowPlace(this, place);
}

bool TWebBrowserWin::SaveToIni() const
{
    // Without a file and section from LoadFromIni there is nothing to write, which counts as
    // success.
    if (FIniName.isEmpty() || FSection.isEmpty())
        return true;
    const auto ini = TUnicodeIniFile::CreateForWrite(FIniName, false);
    CaptureWindowPlace(this).Write(*ini, FSection);
    return ini->UpdateFile();
}

bool TWebBrowserWin::CreateBrowser()
{
    // Tested before anything is allocated, so after a failure the three pointers are still null
    // and Navigate does nothing.
    if (gEngineMissing || !WebEngineInstalled())
        return false;
    // Neither the profile nor the page gets an owner, because the destructor fixes the order of
    // deletion itself.
    FProfile = CreateWebProfile(false, nullptr);
    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    FPage = new TSitePage(FProfile, nullptr);
    WebBrowser->setPage(FPage);
    auto *box = static_cast<QVBoxLayout *>(layout());
    delete box->takeAt(1); // the place kept for it
    box->addWidget(WebBrowser, 1);
    // Written at the end of a load, so the box shows where a link or redirect led, not just what
    // was typed.
    connect(WebBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) {
        const QUrl url = WebBrowser->url();
        edURL->setText(url.toString());
        emit PageLoaded(ok);
    });
    return true;
}

bool TWebBrowserWin::Execute(QWidget *ACaller, const QString &Title, const QString &URL, const QString &Org,
                             bool ShowOk, const QKeySequence &ShCut)
{
    Q_UNUSED(Org);
    FCaller = ACaller;
    const QString url = ReferenceUrl(URL);
    // OK appears only in modal use, the edit action only when a shortcut leads back to the caller;
    // the two never show together.
    ActionExit->setVisible(ShCut.isEmpty() && ShowOk);
    ActionEdit->setVisible(!ShCut.isEmpty());
    ActionEdit->setShortcut(ShCut);

    // The page is already on screen: bringing the window forward keeps its scroll position, which
    // a new load would lose.
    if (isVisible() && WebBrowser && WebBrowser->url().toString().compare(url, Qt::CaseInsensitive) == 0) {
        raise();
        activateWindow();
        return false;
    }
    if (!WebBrowser && Available)
        Available = CreateBrowser();
    if (!Available) {
        ShowError(tld("dialogs", "The integrated web browser is not available on your system\r\n"
                                 "You need to install Qt WebEngine (package libqt6webenginecore6-bin).")
                      .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return false;
    }
    setWindowTitle(Title);
    Home = url;
    edURL->setText(url);
    Navigate(url);
    // If the loop below is ended by something other than Finish, such as the application quitting,
    // the result is that of Cancel.
    FResult = false;
    if (!ShCut.isEmpty()) {
        // Qt ignores a change of modality while a window is visible, so it is hidden first here
        // and in the modal branch below.
        if (isModal()) {
            hide();
            setWindowModality(Qt::NonModal);
        }
        show();
        raise();
        activateWindow();
        return false;
    }
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    // Lets Finish end the loop. The loop lives on this stack frame, so the pointer must be cleared
    // as soon as exec returns.
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
    setWindowModality(Qt::NonModal);
    return FResult;
}

void TWebBrowserWin::Navigate(const QString &AURL)
{
    if (!FPage)
        return;
    FPage->LoadGiven(QUrl(ReferenceUrl(AURL.trimmed())));
}

void TWebBrowserWin::Finish(bool AOk)
{
    FResult = AOk;
    hide();
    if (FLoop)
        FLoop->quit();
}

void TWebBrowserWin::SetClientSize(int AWidth, int AHeight)
{
    // A maximised window must return to normal before it takes a size. The toolbar's height is
    // added so that the page gets the full size: 800x600 below a 34 pixel toolbar makes the window
    // 634 high.
    setWindowState(Qt::WindowNoState);
    resize(AWidth, FTop->height() + AHeight);
}

void TWebBrowserWin::closeEvent(QCloseEvent *e)
{
    // Closed without a result: as Cancel. The window is only hidden.
    Finish(false);
    e->accept();
}

bool TWebBrowserWin::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
        || e->type() == QEvent::MouseButtonDblClick) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(e)->button();
        // The filter sits on the application and sees the events of its other windows too;
        // comparing window() limits it to widgets inside this one.
        if ((button == Qt::BackButton || button == Qt::ForwardButton) && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == this) {
            // Acted on when released, as the desktop does; the page never
            // sees the button.
            if (e->type() == QEvent::MouseButtonRelease)
                (button == Qt::BackButton ? ActionBack : ActionFwd)->trigger();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (watched == edURL) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // The event type must be tested before k->key(), because the cast above is applied to
        // events of other kinds as well. Qt sends ShortcutOverride before it looks for a shortcut,
        // and accepting it makes the key arrive as a KeyPress, which is handled below.
        const bool enter = (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)
                           && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter);
        if (enter && e->type() == QEvent::ShortcutOverride) {
            e->accept(); // the key goes to the address box, not to "OK and close"
            return true;
        }
        if (enter) {
            Navigate(edURL->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
