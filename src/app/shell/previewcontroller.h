#pragma once
// Preview and reference from the main window: "Pre&view" (F12) in the
// program's preview window, "&ext. preview" (F10) in the external browser,
// the engine and browser choices of "P&references", "Html &reference"
// (F11) and "&Help" (F1) in the reference window, and the temporary pages
// they write beside the documents.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QUrl;
class THauptForm;
class TMDIForm;
class TPreviewPages;
class TWebBrowserWin;
class TfrmWebView;
struct TPreviewSource;

class TPreviewController : public QObject {
    Q_OBJECT
public:
    explicit TPreviewController(THauptForm *host);
    ~TPreviewController() override;

    void ActionPreviewExecute();
    void ActionExtPreviewExecute();
    void ActionShowRefExecute();
    void ActionShowHelpExecute();
    void ChooseExternalBrowser();
    void ChooseEngine(bool edge);

    // Made on first use (the web engine is loaded then); nullptr before.
    TfrmWebView *PreviewWindow() const { return FView; }
    TWebBrowserWin *HelpWin() const { return FHelpWin; }
    TPreviewPages &Pages() const { return *FPages; }

    // What the desktop does with a file or address (the default browser,
    // the viewer of help files); false when nothing could open it. Tests
    // replace it.
    using TDesktopOpen = std::function<bool(const QUrl &url)>;
    static void SetDesktopOpen(TDesktopOpen open);
    // The question for the external browser program; empty when cancelled.
    using TProgramAsk = std::function<QString(const QString &title, const QString &start)>;
    static void SetProgramAsk(TProgramAsk ask);

private:
    // The preview and reference windows, made the first time they are
    // needed; false (the user told) when the engine's module is missing.
    bool EnsureWindows();
    TPreviewSource SourceOf(const TMDIForm *w) const;
    // The page of w for a preview (templates expanded when asked); empty
    // after the user was told why.
    QString WritePage(const TMDIForm *w, bool expandTemplates);
    void Refresh(QString &title, QString &url, QString &org);
    void UpdateCommands();
    void ShowEngineChoice();
    void SaveWindows();
    bool OpenOnDesktop(const QUrl &url, const QString &what);

    THauptForm *Host;
    std::unique_ptr<TPreviewPages> FPages;
    TfrmWebView *FView = nullptr;
    TWebBrowserWin *FHelpWin = nullptr;
    bool FEngine = false; // the web engine is installed
};
