#pragma once
// What the preview and the reference decide without a window: whether an
// activation reloads or navigates, how the external browser is started,
// where each kind of reference is shown, and how the web engine is set up
// before the first window exists.
#include <QString>
#include <QStringList>

class QUrl;

// ---- preview window refresh

enum class TRefreshStep {
    rsNothing,  // no page to show (no document, or not an HTML document)
    rsReload,   // the same document again: reload the page shown
    rsNavigate, // another document: go to its page
};

// AShownOrg: the document shown last (FOrg); AOrg and AURL: what the owner
// answered. File names are compared exactly, as the file system does.
TRefreshStep RefreshStep(const QString &AShownOrg, const QString &AURL, const QString &AOrg);

// ---- external browser

struct TBrowserCommand {
    QString program;        // empty: the desktop's default browser opens the page
    QStringList arguments;  // the page as one argument, blanks and all
};

TBrowserCommand ExternalBrowserCommand(const QString &ABrowser, const QString &APage);

// Starts the program directly (never through a shell). False with a text
// for the user when it could not be started.
bool StartExternalBrowser(const TBrowserCommand &ACommand, QString *AError);

// ---- HTML reference

enum THtmlHelp { hhOff = 0, hhChm = 1, hhHtml = 2, hhWiki = 3 };

// The address a reference window goes to: addresses with "://" as they
// are, a local name as a "file:" address ("\\" read as "/").
QString ReferenceUrl(const QString &APath);

// The reference command works for this kind and place: a help file or start
// page must exist; a wiki address is not checked.
bool ReferenceUsable(int AKind, const QString &APath);

// The program's own help page in the data folder: the translated name
// (ATranslatedName) when that file exists, else the shipped default.
QString HelpPageFile(const QString &ADataPath, const QString &ATranslatedName);

// The site folder a page may load local files from: the project folder when
// the page lies inside it; else the page's own folder, raised by as many
// levels as the page's relative references climb ("../css/site.css"), so
// that its style sheets, pictures and links load as on the site.
QString SiteFolder(const QString &APage, const QString &AProjectFolder);
// The most "../" steps a relative reference of the page takes
// (src, href and similar attributes, and "url(...)" in styles).
int ReferenceClimb(QStringView AHtml);
// A local file below AFolder (or AFolder itself).
bool InsideFolder(const QString &AFile, const QString &AFolder);
// A page may load a local file only from its site folder ARoot; an address
// the user typed (or the program gave) for the page itself may go anywhere.
// Other addresses are not local files and are left to the engine.
bool LocalFileAllowed(const QUrl &AUrl, const QString &ARoot, bool AGivenAddress);

// ---- web engine

// The engine's helper program is installed: the internal browser can run.
bool WebEngineInstalled();
// Run before the application object exists: the engine's sandbox cannot
// work for the superuser (a CI run as root), so only there it is switched
// off; everybody else keeps it.
void PrepareWebEngine();
