#include "preview/core/webmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QtDebug>

// Exported by Qt's GUI library without a public declaration; the web engine
// reads the same context.
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {
TWebModule *gRegistered = nullptr;
TWebModule *gLoaded = nullptr;
bool gAsked = false;
} // namespace

namespace webmodule {

void Register(TWebModule *module) { gRegistered = module; }

bool Loaded() { return gAsked; }

bool Linked() { return gRegistered != nullptr; }

QString PluginFile()
{
    const QString override = qEnvironmentVariable("MARKLOOM_WEB_MODULE");
    if (!override.isEmpty())
        return override;
    // Built: bin/ and lib/markloom/ side by side; installed the same below
    // the prefix.
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../lib/markloom/libmarkloom_webengine.so"));
}

// The engine's views share one OpenGL context with the program. Asked for
// before the application object exists, Qt makes that context at start,
// which loads the system's whole OpenGL stack (tens of megabytes, a good
// part of a start's time) into every run, most of which never preview.
// Made here instead, once, right before the engine is first used.
static void ShareOpenGLContexts()
{
    if (qt_gl_global_share_context())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Set even when it cannot be made (no OpenGL at all), as Qt does at
    // start: the engine then draws in software instead of waiting for one.
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

TWebModule *Get(QString *error)
{
    if (!gAsked && QCoreApplication::instance())
        ShareOpenGLContexts();
    gAsked = true;
    if (gRegistered)
        return gRegistered;
    if (gLoaded)
        return gLoaded;
    const QString file = PluginFile();
    QPluginLoader loader(file);
    QObject *instance = loader.instance();
    gLoaded = instance ? qobject_cast<TWebModule *>(instance) : nullptr;
    if (!gLoaded) {
        const QString why = QFileInfo::exists(file) ? loader.errorString()
                                                    : QStringLiteral("%1 is missing").arg(file);
        qWarning().noquote() << "web engine module:" << why;
        if (error)
            *error = why;
    }
    return gLoaded;
}

} // namespace webmodule
