#pragma once
// TWebBrowserWin: the window of the HTML reference and the program's help.
// It is separate from the preview window, keeps its browser and history
// while hidden, and opens without blocking when a key brings the caller
// back (that key then works in it too), otherwise modally.
#include <QKeySequence>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;
class QEventLoop;
class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;
class TSitePage;

class TWebBrowserWin : public QWidget {
    Q_OBJECT
public:
    explicit TWebBrowserWin(QWidget *AParent = nullptr);
    ~TWebBrowserWin() override;

    QString FIniName, FSection;
    QPointer<QWidget> FCaller;
    QWebEngineView *WebBrowser = nullptr; // created on first use
    bool Available = true;                // false for good once the browser could not be made
    QString Home;
    int WSt = 0;  // window state from the settings: 0 normal, 1 minimised, 2 maximised
    QRect HForm;  // place and size from the settings

    // Virtual: the main window calls them across the plugin (webmodule.h).
    virtual void LoadFromIni(const QString &AIniname, const QString &ASection);
    // Place and size only in the normal state, the state always.
    virtual bool SaveToIni() const;
    // Shows URL (a local name becomes a "file:" address). With ShCut empty
    // the window is modal and the result is whether it ended with OK.
    virtual bool Execute(QWidget *ACaller, const QString &Title, const QString &URL, const QString &Org, bool ShowOk,
                 const QKeySequence &ShCut);

    QLineEdit *edURL = nullptr;
    QAction *ActionRefresh = nullptr, *ActionBack = nullptr, *ActionHome = nullptr, *ActionFwd = nullptr,
            *ActionEdit = nullptr, *ActionExit = nullptr, *ActionCancel = nullptr;

    // Tests: the browser cannot be made (as without an installed engine).
    static void SetEngineMissing(bool missing);

signals:
    void PageLoaded(bool ok);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool CreateBrowser();
    void Navigate(const QString &AURL);
    void Finish(bool AOk);
    void SetClientSize(int AWidth, int AHeight);

    QWidget *FTop = nullptr;
    TSitePage *FPage = nullptr;
    QWebEngineProfile *FProfile = nullptr;
    QEventLoop *FLoop = nullptr;
    bool FResult = false;
};
