#pragma once
// The web engine's windows (preview and reference) come from a module that
// is loaded when they are first needed: a start that never previews neither
// loads the engine's libraries nor starts it. On Linux the module is a
// plugin library beside the program ("../lib/markloom/"); a program that
// links the windows in (tests, benchmarks, other systems) registers them
// instead.
#include <QString>
#include <QtPlugin>

class TfrmWebView;
class TWebBrowserWin;

class TWebModule {
public:
    virtual ~TWebModule() = default;
    virtual TfrmWebView *CreatePreviewWindow(bool canUseWebView) = 0;
    virtual TWebBrowserWin *CreateBrowserWindow() = 0;
};

#define TWebModule_iid "com.kestrel-works.markloom.WebModule/1"
Q_DECLARE_INTERFACE(TWebModule, TWebModule_iid)

namespace webmodule {

// The registered module, else the plugin (loaded once); nullptr with the
// reason in *error when there is none.
TWebModule *Get(QString *error = nullptr);
// Whether the engine's module has been asked for (and so loaded) yet.
bool Loaded();
// Whether the windows are linked into this program (nothing to load).
bool Linked();
// The plugin's file, found beside the program.
QString PluginFile();
// A module linked into the program.
void Register(TWebModule *module);

} // namespace webmodule
