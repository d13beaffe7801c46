/*
 * Previews the active document's page in one of two web engines stacked in the same page area,
 * each with its own profile, page and view made on first use. ShowWebPage stores the page and its
 * origin document and loads it through Navigate, which selects the engine by FEdgeMode. When the
 * window becomes active again, Refresh asks the owner through FOnRefresh what to show and then
 * reloads, navigates or does nothing. Sizes in the settings and the size box are those of the page
 * area, without the toolbar. The end of the code registers a module that creates both browser
 * windows for programs that link them in.
 */
#include "preview/ui/webview.h"

#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/ui/icons.h"
#include "preview/core/previewlogic.h"
#include "preview/core/webmodule.h"
#include "preview/ui/webbrowserwin.h"
#include "preview/ui/sitepage.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {
// How long after showing the page the activation that showing asked for
// may arrive.
constexpr qint64 kShowActivationMs = 2000;

// The size box lists these after its first entry, so entry 1 is kSizes[0]; SizeChosen relies on
// that shift.
const QSize kSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}};

QString sizeText(QSize s) { return QString::number(s.width()) + QLatin1Char('x') + QString::number(s.height()); }

QUrl addressOf(const QString &text)
{
    if (text.contains(QLatin1String("://")))
        return QUrl(text);
    return QUrl::fromLocalFile(text);
}
} // namespace

TfrmWebView::TfrmWebView(bool ACanUseWebView, QWidget *AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName(QStringLiteral("frmWebView"));
    setWindowTitle(QStringLiteral("WebView"));
    CanUseWebView = ACanUseWebView;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTop = new QWidget(this);
    auto *bar = new QHBoxLayout(FTop);
    bar->setContentsMargins(4, 3, 4, 3);
    bar->setSpacing(3);
    imgIcon = new QLabel(FTop);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    bar->addWidget(imgIcon);
    edURL = new QLineEdit(FTop);
    edURL->setObjectName(QStringLiteral("edURL"));
    edURL->installEventFilter(this);
    bar->addWidget(edURL, 1);
    auto button = [&](QToolButton *&b, const char *name, const char *hint, const char *icon) {
        b = new QToolButton(FTop);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tl(hint));
        b->setIcon(ThemeIcon(icon));
        b->setAutoRaise(true);
        bar->addWidget(b);
    };
    button(bbGo, "bbGo", TL_NOOP("Open site"), "go-jump");
    button(bbRefresh, "bbRefresh", TL_NOOP("Reload"), "view-refresh");
    button(bbBack, "bbBack", TL_NOOP("Previous page"), "go-previous");
    button(bbHome, "bbHome", TL_NOOP("Home"), "go-home");
    button(bbFwd, "bbFwd", TL_NOOP("Next page"), "go-next");
    cbSize = new QComboBox(FTop);
    cbSize->setObjectName(QStringLiteral("cbSize"));
    // The first entry is reserved for the window's own size; SetSizeItem and LoadFromIni rewrite
    // its text.
    cbSize->addItem(sizeText(FStoredSize));
    for (QSize s : kSizes)
        cbSize->addItem(sizeText(s));
    bar->addWidget(cbSize);
    button(bbExit, "bbExit", TL_NOOP("Exit"), "window-close");
    layout->addWidget(FTop);
    FPageArea = new QStackedWidget(this);
    FPageArea->setObjectName(QStringLiteral("pnlPage"));
    layout->addWidget(FPageArea, 1);

    connect(bbGo, &QToolButton::clicked, this, [this] { Navigate(edURL->text()); });
    connect(bbRefresh, &QToolButton::clicked, this, &TfrmWebView::Reload);
    connect(bbBack, &QToolButton::clicked, this, [this] {
        if (QWebEngineView *v = View())
            v->back();
    });
    connect(bbFwd, &QToolButton::clicked, this, [this] {
        if (QWebEngineView *v = View())
            v->forward();
    });
    connect(bbHome, &QToolButton::clicked, this, [this] { Navigate(Home); });
    connect(bbExit, &QToolButton::clicked, this, &TfrmWebView::HideWebPage);
    auto *escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    connect(escape, &QAction::triggered, this, &TfrmWebView::HideWebPage);
    addAction(escape);
    connect(cbSize, &QComboBox::activated, this, &TfrmWebView::SizeChosen);
    ShowEngineIcon();
    SetPageAreaSize(FStoredSize);
    move(10, 10);
}

TfrmWebView::~TfrmWebView()
{
    // Pages before the profiles they live in.
    for (int i = 0; i < 2; ++i) {
        // An engine that was never used has null entries here, which delete ignores. The page has
        // no parent, so deleting the view leaves it to be deleted separately.
        delete FViews[i];
        delete FPages[i];
    }
    for (QWebEngineProfile *p : FProfiles)
        delete p;
}

void TfrmWebView::LoadFromIni(const QString &AIniname, const QString &ASection)
{
    FIniName = AIniname;
    FSection = ASection;
    const auto ini = TUnicodeIniFile::CreateForRead(FIniName);
    const int left = ini->ReadInteger(FSection, QStringLiteral("Left"), 10);
    const int top = ini->ReadInteger(FSection, QStringLiteral("Top"), 10);
    const int width = ini->ReadInteger(FSection, QStringLiteral("Width"), 1024);
    const int height = ini->ReadInteger(FSection, QStringLiteral("Height"), 768);
    // Keeps a damaged or tiny stored value from making the page area unusable: a stored width of
    // 50 becomes 100.
    FStoredSize = QSize(std::max(width, 100), std::max(height, 100));
    cbSize->setItemText(0, sizeText(FStoredSize));
    cbSize->setCurrentIndex(0);
    move(left, top);
    SetPageAreaSize(FStoredSize);
}

bool TfrmWebView::SaveToIni() const
{
    // Also true when there is nothing to write. In a maximised or minimised state the settings
    // keep the last normal place.
    if (FIniName.isEmpty() || FSection.isEmpty() || windowState() != Qt::WindowNoState)
        return true;
    const auto ini = TUnicodeIniFile::CreateForWrite(FIniName, false);
    const QSize area = PageAreaSize();
    ini->WriteInteger(FSection, QStringLiteral("Left"), x());
    ini->WriteInteger(FSection, QStringLiteral("Top"), y());
    ini->WriteInteger(FSection, QStringLiteral("Width"), area.width());
    ini->WriteInteger(FSection, QStringLiteral("Height"), area.height());
    return ini->UpdateFile();
}

QSize TfrmWebView::PageAreaSize() const
{
    // Uses the toolbar's size hint, not its present height, which is not laid out before the
    // window is first shown. SetPageAreaSize adds the same hint, so the two agree: with a hint of
    // 30, a page area of 1024x768 gives a window 798 high, and 768 is read back.
    return QSize(width(), height() - FTop->sizeHint().height());
}

void TfrmWebView::SetPageAreaSize(QSize ASize)
{
    // While this is false, resizeEvent does not copy the new size into the first entry. Otherwise
    // choosing 640x480 from the list would overwrite the user's own size.
    SaveResize = false;
    resize(ASize.width(), ASize.height() + FTop->sizeHint().height());
    SaveResize = true;
}

void TfrmWebView::SetSizeItem(QSize ASize)
{
    FStoredSize = ASize;
    cbSize->setItemText(0, sizeText(ASize));
    // Selecting an entry from code does not emit activated, so SizeChosen is not called and the
    // window is not resized again.
    cbSize->setCurrentIndex(0);
}

void TfrmWebView::SizeChosen(int AIndex)
{
    // Entry 0 is the stored size and entry 3 is kSizes[2], 1024x768.
    const QSize s = AIndex <= 0 ? FStoredSize : kSizes[AIndex - 1];
    if (AIndex > 0 && windowState() != Qt::WindowNoState)
        setWindowState(Qt::WindowNoState);
    SetPageAreaSize(s);
}

void TfrmWebView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Only a resize of the visible window in its normal state becomes the stored size; maximising
    // must not replace it.
    if (SaveResize && isVisible() && windowState() == Qt::WindowNoState)
        SetSizeItem(PageAreaSize());
}

bool TfrmWebView::SetBrowserMode(bool AEdgeMode)
{
    // Refused without changing anything when the engine cannot be used. Otherwise the window is
    // hidden, even if the mode stays the same, and the new engine comes into view with the next
    // Navigate.
    if (AEdgeMode && !CanUseWebView)
        return false;
    if (isVisible())
        hide();
    FEdgeMode = AEdgeMode;
    ShowEngineIcon();
    return true;
}

QString TfrmWebView::EngineHint() const
{
    return FEdgeMode ? tl("Edge Browser") + QStringLiteral(" (") + WebEngineVersion() + QLatin1Char(')')
                     : tl("Classic Browser");
}

void TfrmWebView::ShowEngineIcon()
{
    imgIcon->setPixmap(ThemeIcon(FEdgeMode ? "web-browser" : "text-html").pixmap(20, 20));
    imgIcon->setToolTip(EngineHint());
}

// Null until Navigate has run once in the current mode, so callers have to test it.
QWebEngineView *TfrmWebView::View() const { return FViews[FEdgeMode ? 1 : 0]; }

QWebEngineView *TfrmWebView::Engine(bool AEdge)
{
    // The index is used alike for views, pages and profiles. The handlers below capture AEdge and
    // compare it with FEdgeMode, so an engine still loading in the background changes neither the
    // address box nor the signals.
    const int i = AEdge ? 1 : 0;
    if (!FViews[i]) {
        FProfiles[i] = CreateWebProfile(AEdge, nullptr);
        FViews[i] = new QWebEngineView(FPageArea);
        FViews[i]->setObjectName(AEdge ? QStringLiteral("EdgeView") : QStringLiteral("ClassicView"));
        FPages[i] = new TSitePage(FProfiles[i], nullptr);
        FViews[i]->setPage(FPages[i]);
        FPageArea->addWidget(FViews[i]);
        QWebEngineView *view = FViews[i];
        connect(view, &QWebEngineView::loadStarted, this, [this, AEdge] {
            if (AEdge == FEdgeMode)
                ChangePage = true;
        });
        // The Edge engine shows a new address as soon as it changes once a load has started; the
        // classic one waits for loadFinished below.
        connect(view, &QWebEngineView::urlChanged, this, [this, AEdge](const QUrl &url) {
            if (AEdge && FEdgeMode && ChangePage)
                ShowAddress(url.isLocalFile() ? url.toLocalFile() : url.toString());
        });
        connect(view, &QWebEngineView::loadFinished, this, [this, AEdge, view](bool ok) {
            if (!AEdge && !FEdgeMode) {
                const QUrl url = view->url();
                ShowAddress(url.isLocalFile() ? url.toLocalFile() : url.toString());
            }
            if (AEdge == FEdgeMode)
                emit PageLoaded(ok);
        });
    }
    return FViews[i];
}

void TfrmWebView::Navigate(const QString &AURL)
{
    // Must come first: it creates the page that the last line uses.
    QWebEngineView *view = Engine(FEdgeMode);
    FPageArea->setCurrentWidget(view);
    const QUrl url = addressOf(AURL.trimmed());
    ShowAddress(AURL);
    // A local page gets the folder SiteFolder derives from its path and SiteRoot. Other addresses
    // pass an empty folder, which leaves the choice to LoadGiven.
    FPages[FEdgeMode ? 1 : 0]->LoadGiven(url, url.isLocalFile() ? SiteFolder(url.toLocalFile(), SiteRoot) : QString());
}

void TfrmWebView::ShowAddress(const QString &AText)
{
    // Every repaint of this window costs as much as a frame of the page, and
    // the address is mostly the one shown already.
    if (edURL->text() != AText)
        edURL->setText(AText);
}

void TfrmWebView::Reload()
{
    QWebEngineView *view = View();
    if (!view || view->url().isEmpty())
        return;
    // The engine's cache must not hide the page just written.
    view->page()->triggerAction(FEdgeMode ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
}

void TfrmWebView::ShowWebPage(QWidget *Caller, const QString &Title, const QString &URL, const QString &Org)
{
    setWindowTitle(Title);
    FCaller = Caller;
    Home = URL;
    FOrg = Org;
    ChangePage = false;
    // The page was written just now: the activation this showing brings has
    // nothing newer to show, and a second load of the same page would only
    // delay it. Only that activation is skipped, and only when it comes soon
    // (a window manager may not activate the window at all).
    FSkipActivation = !isActiveWindow();
    // Refresh compares the time since this point with kShowActivationMs.
    FShownAt.start();
    // Has to precede setFocus below, because View() may be null until Navigate has created the
    // engine.
    Navigate(Home);
    // The keys scroll the page; a caret blinking in the address box would
    // also repaint the whole window twice a second.
    View()->setFocus();
    if (isVisible()) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
    } else {
        show();
        raise();
        activateWindow();
    }
}

void TfrmWebView::ShowWebPage(const QString &Title, const QString &URL, const QString &Org)
{
    ShowWebPage(nullptr, Title, URL, Org);
}

void TfrmWebView::HideWebPage()
{
    // FCaller turns null by itself when the caller is deleted; then the parent is used, and with
    // neither nothing happens. This window is not hidden, the other one is raised above it.
    QWidget *caller = FCaller ? FCaller.data() : parentWidget();
    if (!caller)
        return;
    caller->raise();
    caller->activateWindow();
}

void TfrmWebView::Refresh()
{
    // The flag is used up by the first activation, early or late. One that comes 300 ms after
    // showing ends here; one after 5000 ms clears the flag and refreshes as usual.
    if (FSkipActivation) {
        FSkipActivation = false;
        if (FShownAt.elapsed() < kShowActivationMs)
            return;
    }
    // FRefreshing stops a nested refresh if the owner's callback causes this window to be
    // activated again.
    if (!FOnRefresh || FRefreshing)
        return;
    FRefreshing = true;
    QString title, url, org;
    FOnRefresh(this, title, url, org);
    // Compares the document shown so far with the one the owner named, so FOrg may only be updated
    // after the switch.
    switch (RefreshStep(FOrg, url, org)) {
    case TRefreshStep::rsReload:
        Reload();
        setWindowTitle(title);
        break;
    case TRefreshStep::rsNavigate:
        Navigate(url);
        setWindowTitle(title);
        break;
    case TRefreshStep::rsNothing:
        break;
    }
    FOrg = org;
    FRefreshing = false;
}

bool TfrmWebView::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        Refresh();
    return QWidget::event(e);
}

bool TfrmWebView::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == edURL && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Navigate(edURL->text());
            // The key is used up here and does not reach the line edit.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

namespace {
// A program that links the windows in (tests, benchmarks, systems without
// the plugin) makes them here.
class TLinkedWebModule : public TWebModule {
public:
    TfrmWebView *CreatePreviewWindow(bool canUseWebView) override { return new TfrmWebView(canUseWebView); }
    TWebBrowserWin *CreateBrowserWindow() override { return new TWebBrowserWin(); }
};
// The initialiser runs while the program's static objects are set up, so the module is registered
// without any call from outside. The module is a static local, so the registered pointer stays
// valid after the lambda returns.
[[maybe_unused]] const bool linkedModuleRegistered = [] {
    static TLinkedWebModule module;
    webmodule::Register(&module);
    return true;
}();
} // namespace
