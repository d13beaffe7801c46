/*
 * Answers questions about pages, folders and programs from its arguments, the disk and the
 * environment, and keeps no state between calls. For local files, SiteFolder reads a page and
 * works out its root folder, with ReferenceClimb giving the levels to go up and InsideFolder
 * testing against the project; LocalFileAllowed then checks single addresses against such a root.
 * For the external browser, ExternalBrowserCommand builds the command that StartExternalBrowser
 * runs.
 */
#include "preview/core/previewlogic.h"

#include "app/core/translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// An empty address is tested first, so a document without a page gives rsNothing even if it was
// the one shown last.
TRefreshStep RefreshStep(const QString &AShownOrg, const QString &AURL, const QString &AOrg)
{
    if (AURL.isEmpty())
        return TRefreshStep::rsNothing;
    return AOrg == AShownOrg ? TRefreshStep::rsReload : TRefreshStep::rsNavigate;
}

TBrowserCommand ExternalBrowserCommand(const QString &ABrowser, const QString &APage)
{
    if (ABrowser.trimmed().isEmpty())
        return {QString(), {APage}};
    return {ABrowser, {APage}};
}

// True means only that the detached program started; what it does afterwards is not seen here.
// AError may be null and stays untouched on success.
bool StartExternalBrowser(const TBrowserCommand &ACommand, QString *AError)
{
    QProcess process;
    process.setProgram(ACommand.program);
    process.setArguments(ACommand.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (AError)
        *AError = tl("The external browser \"%s\" could not be started.").replace(QLatin1String("%s"), ACommand.program)
                  + QLatin1Char('\n') + process.errorString();
    return false;
}

QString ReferenceUrl(const QString &APath)
{
    if (APath.contains(QLatin1String("://")))
        return APath;
    QString path = APath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(path).toString();
    return QStringLiteral("file:///") + path;
}

bool ReferenceUsable(int AKind, const QString &APath)
{
    switch (AKind) {
    case hhChm:
    case hhHtml:
        return !APath.isEmpty() && QFileInfo(APath).isFile();
    case hhWiki:
        return true;
    default:
        return false;
    }
}

// Only the translated name is tested on disk; the default is returned whether or not it exists.
QString HelpPageFile(const QString &ADataPath, const QString &ATranslatedName)
{
    const QDir data(ADataPath);
    const QString translated = data.filePath(ATranslatedName);
    if (!ATranslatedName.isEmpty() && QFileInfo(translated).isFile())
        return translated;
    return data.filePath(QStringLiteral("tsl-help.html"));
}

bool InsideFolder(const QString &AFile, const QString &AFolder)
{
    // Without this test an empty folder would turn into the prefix "/" below and match every
    // absolute path.
    if (AFolder.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(AFolder);
    const QString file = QDir::cleanPath(AFile);
    if (file == folder)
        return true;
    // The closing slash keeps neighbours apart: "/site2/a.html" does not lie in "/site". The root
    // "/" already ends in one and gets no second.
    return file.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

bool LocalFileAllowed(const QUrl &AUrl, const QString &ARoot, bool AGivenAddress)
{
    if (!AUrl.isLocalFile() || AGivenAddress)
        return true;
    return InsideFolder(AUrl.toLocalFile(), ARoot);
}

// The pattern captures the run of "./" and "../" that starts a reference, and the "../" in it are
// counted: "./../../a.css" gives 2, "css/a.css" does not match. The result is the largest count,
// or 0.
int ReferenceClimb(QStringView AHtml)
{
    static const QRegularExpression reference(
        QStringLiteral("(?:\\b(?:src|href|srcset|poster|data|background|action)\\s*=\\s*[\"']?|url\\(\\s*[\"']?)"
                       "((?:\\./)*(?:\\.\\./)+)"),
        QRegularExpression::CaseInsensitiveOption);
    int climb = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(AHtml);
    while (it.hasNext())
        climb = std::max(climb, int(it.next().capturedView(1).count(u"../")));
    return climb;
}

// The project folder wins if it holds the page. Otherwise "/home/u/site/pages/a.html" with a
// reference to "../css/site.css" has climb 1 and gives "/home/u/site". A page that cannot be
// opened keeps climb 0 and so its own folder.
QString SiteFolder(const QString &APage, const QString &AProjectFolder)
{
    const QString pageFolder = QFileInfo(APage).absolutePath();
    if (!AProjectFolder.isEmpty() && InsideFolder(pageFolder, AProjectFolder))
        return QDir::cleanPath(AProjectFolder);
    QFile page(APage);
    int climb = 0;
    QString folder = pageFolder;
    // The head and the first screens of a page name its style sheets and pictures.
    if (page.open(QIODevice::ReadOnly)) {
        // At most 4 MiB are read, which bounds the work on a huge page.
        const QString text = QString::fromUtf8(page.read(4 << 20));
        climb = ReferenceClimb(text);
        // A page written elsewhere for its document names the document's folder.
        static const QRegularExpression base(QStringLiteral("<base\\s+href=\"(file:[^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = base.match(text);
        if (m.hasMatch()) {
            const QUrl url(m.captured(1));
            if (url.isLocalFile())
                folder = QDir::cleanPath(url.toLocalFile());
            // The first project test saw only the place of the written page, such as the cache;
            // the document's folder is known only now, so the test is repeated.
            if (!AProjectFolder.isEmpty() && InsideFolder(folder, AProjectFolder))
                return QDir::cleanPath(AProjectFolder);
        }
    }
    QDir root(folder);
    // Never the whole disk: the last step below the file system's root is kept.
    while (climb-- > 0 && !root.isRoot()) {
        // The step is tried on a copy, so root keeps its last good value: from "/docs" with climb
        // 2, the parent is "/" and "/docs" stays.
        QDir up = root;
        if (!up.cdUp() || up.isRoot())
            break;
        root = up;
    }
    return QDir::cleanPath(root.absolutePath());
}

bool WebEngineInstalled()
{
    // A path set in the environment replaces the default one; if it is wrong, the default is not
    // tried.
    QString helper = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (helper.isEmpty())
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    const QFileInfo info(helper);
    return info.isFile() && info.isExecutable();
}

void PrepareWebEngine()
{
#ifdef Q_OS_UNIX
    // A value already set in the environment is left as it is.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}
