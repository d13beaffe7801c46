// The web engine's windows as a plugin the program loads on first use.
#include "preview/core/webmodule.h"
#include "preview/ui/webbrowserwin.h"
#include "preview/ui/webview.h"

#include <QObject>

class TWebEnginePlugin : public QObject, public TWebModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TWebModule_iid)
    Q_INTERFACES(TWebModule)
public:
    TfrmWebView *CreatePreviewWindow(bool canUseWebView) override { return new TfrmWebView(canUseWebView); }
    TWebBrowserWin *CreateBrowserWindow() override { return new TWebBrowserWin(); }
};

#include "webplugin.moc"
