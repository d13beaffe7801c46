#include "preview/ui/sitepage.h"

#include "preview/core/previewlogic.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

void TLocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &AInfo)
{
    const bool given = AInfo.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
                       && AInfo.requestUrl() == FGiven;
    if (!LocalFileAllowed(AInfo.requestUrl(), FRoot, given))
        AInfo.block(true);
}

TSitePage::TSitePage(QWebEngineProfile *AProfile, QObject *AParent)
    : QWebEnginePage(AProfile, AParent), FGuard(new TLocalFileGuard(this))
{
    setUrlRequestInterceptor(FGuard);
    // Pages from the disk load their relative files; reaching out to the
    // network from a local page's scripts stays the engine's default (off).
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

void TSitePage::LoadGiven(const QUrl &AUrl, const QString &ARoot)
{
    if (AUrl.isLocalFile())
        FGuard->SetRoot(ARoot.isEmpty() ? QFileInfo(AUrl.toLocalFile()).absolutePath() : ARoot);
    FGuard->ExpectGivenAddress(AUrl);
    load(AUrl);
}

bool TSitePage::acceptNavigationRequest(const QUrl &AUrl, NavigationType AType, bool AIsMainFrame)
{
    // The page itself (links, scripts, forms) may not leave its site for
    // another local file; what the window loads, reloads or goes back to may.
    const bool given = AIsMainFrame
                       && (AType == NavigationTypeTyped || AType == NavigationTypeReload
                           || AType == NavigationTypeBackForward);
    if (given)
        FGuard->ExpectGivenAddress(AUrl);
    return LocalFileAllowed(AUrl, FGuard->Root(), given);
}

QWebEngineProfile *CreateWebProfile(bool APersistent, QObject *AOwner)
{
    if (!APersistent)
        return new QWebEngineProfile(AOwner); // off the record
    auto *profile = new QWebEngineProfile(QStringLiteral("Preview"), AOwner);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/WebEngine");
    QDir().mkpath(base);
    profile->setPersistentStoragePath(base + QStringLiteral("/Storage"));
    profile->setCachePath(base + QStringLiteral("/Cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    return profile;
}

QString WebEngineVersion() { return QString::fromLatin1(qWebEngineChromiumVersion()); }
