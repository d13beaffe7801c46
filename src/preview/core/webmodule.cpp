#include "preview/core/webmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtDebug>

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

TWebModule *Get(QString *error)
{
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
