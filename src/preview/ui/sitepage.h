#pragma once
// The web engine as both browser windows use it: a page that keeps to its
// site's folder on the local disk, and the two profiles behind the engines.
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

// Local files a page asks for (images, styles, scripts, frames, links) load
// only from the site folder; the address given to the window may be any.
class TLocalFileGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void SetRoot(const QString &AFolder) { FRoot = AFolder; }
    QString Root() const { return FRoot; }
    // The next main-frame load is one the window asked for.
    void ExpectGivenAddress(const QUrl &AUrl) { FGiven = AUrl; }
    void interceptRequest(QWebEngineUrlRequestInfo &AInfo) override;

private:
    QString FRoot;
    QUrl FGiven;
};

class TSitePage : public QWebEnginePage {
    Q_OBJECT
public:
    TSitePage(QWebEngineProfile *AProfile, QObject *AParent);
    TLocalFileGuard *Guard() const { return FGuard; }
    // Loads an address the user or the program gave; its folder becomes the
    // site folder unless ARoot names one.
    void LoadGiven(const QUrl &AUrl, const QString &ARoot = QString());

protected:
    bool acceptNavigationRequest(const QUrl &AUrl, NavigationType AType, bool AIsMainFrame) override;
    // Links asking for a new window open in this one.
    QWebEnginePage *createWindow(WebWindowType) override { return this; }

private:
    TLocalFileGuard *FGuard;
};

// The profile of the "Edge" engine keeps its storage and cache below the
// user's cache folder; the classic one keeps everything in memory. Owned by
// AOwner, which must delete its pages first.
QWebEngineProfile *CreateWebProfile(bool APersistent, QObject *AOwner);
// The version of the engine ("Chromium" version) for hints.
QString WebEngineVersion();
