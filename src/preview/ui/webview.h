#pragma once
// TfrmWebView: the internal preview window. It shows the page the main
// window wrote for the active document and, when it becomes the active
// window again, asks its owner for the current page: the same document is
// reloaded, another one navigated to. Two engines can sit in the page area;
// only the chosen one is visible.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QWebEngineProfile;
class QWebEngineView;
class TSitePage;

class TfrmWebView : public QWidget {
    Q_OBJECT
public:
    // Asks the owner what to show now: caption, page and origin document.
    using TRefreshEvent = std::function<void(QObject *Sender, QString &Title, QString &URL, QString &Org)>;

    explicit TfrmWebView(bool ACanUseWebView, QWidget *AParent = nullptr);
    ~TfrmWebView() override;

    bool CanUseWebView = false; // the "Edge" engine can be used
    bool FEdgeMode = false;     // the engine in use
    bool SaveResize = true;     // window resizes update the size box
    bool ChangePage = false;    // a navigation started: its address goes into edURL
    QString FIniName, FSection;
    QString Home; // the page last given to the window
    QString FOrg; // the document shown last
    QPointer<QWidget> FCaller;
    TRefreshEvent FOnRefresh;
    // The folder pages may load local files from (the project's folder).
    QString SiteRoot;

    // Virtual: the main window calls them across the plugin (webmodule.h).
    virtual void LoadFromIni(const QString &AIniname, const QString &ASection);
    // Writes the place and page-area size, only in the normal state.
    virtual bool SaveToIni() const;
    virtual bool SetBrowserMode(bool AEdgeMode);
    virtual void ShowWebPage(QWidget *Caller, const QString &Title, const QString &URL, const QString &Org);
    void ShowWebPage(const QString &Title, const QString &URL, const QString &Org);
    void HideWebPage();

    // The engine in use (created on first showing), and its hint.
    QWebEngineView *View() const;
    QString EngineHint() const;
    QSize PageAreaSize() const;

    QLineEdit *edURL = nullptr;
    QComboBox *cbSize = nullptr;
    QLabel *imgIcon = nullptr;
    QToolButton *bbGo = nullptr, *bbRefresh = nullptr, *bbBack = nullptr, *bbHome = nullptr, *bbFwd = nullptr,
                *bbExit = nullptr;

signals:
    // The engine in use finished loading a page (tests and measurements).
    void PageLoaded(bool ok);

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWebEngineView *Engine(bool AEdge);
    void Navigate(const QString &AURL);
    void ShowAddress(const QString &AText);
    void Reload();
    void Refresh();
    void SetPageAreaSize(QSize ASize);
    void SizeChosen(int AIndex);
    void SetSizeItem(QSize ASize);
    void ShowEngineIcon();

    QWidget *FTop = nullptr;
    QStackedWidget *FPageArea = nullptr;
    QWebEngineView *FViews[2] = {nullptr, nullptr}; // classic, Edge
    TSitePage *FPages[2] = {nullptr, nullptr};
    QWebEngineProfile *FProfiles[2] = {nullptr, nullptr};
    QSize FStoredSize{1024, 768};
    bool FRefreshing = false;
    bool FSkipActivation = false; // the activation ShowWebPage asked for is still to come
    QElapsedTimer FShownAt;
};
