/*
 * Writes preview pages to disk and tracks them until no document needs them. Write picks the name,
 * asks about foreign files, then either expands the template or writes the text, with the cache as
 * a second place for plain text. Two tables carry the state: FOwned tells which files may be
 * replaced or deleted without asking, FUsers which documents hold a page. Release and RemoveAll
 * work from FUsers and delete through RemovePage, which keeps both tables in step.
 */
#include "preview/core/previewpages.h"

#include "app/core/atomicfile.h"
#include "app/core/translation.h"
#include "document/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

TPreviewPages::TPreviewPages(const QString &AProgName) : FProgName(AProgName) {}

// The key is the first 16 hex digits of the SHA-1 of the cleaned path, so "/a/b" and "/a/b/" share
// one page while other folders get their own. Only the name is made here; Write creates the
// folder.
QString TPreviewPages::CachedPageName(const QString &AFolder) const
{
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(QDir::cleanPath(AFolder).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/preview/~") + FProgName
           + u'-' + key + QStringLiteral(".html");
}

QString WithBaseFolder(const QString &AText, const QString &AFolder)
{
    // The slash at the end marks the address as a folder: without it "css/a.css" for "/docs/site"
    // would resolve to "/docs/css/a.css". Encoding turns a quote in the path into %22, so it
    // cannot end the attribute. SiteFolder looks for this form of the tag to find the document's
    // folder again.
    const QString base = QStringLiteral("<base href=\"")
                         + QString::fromLatin1(QUrl::fromLocalFile(QDir::cleanPath(AFolder) + u'/').toEncoded())
                         + QStringLiteral("\">");
    // A blank or ">" must follow the name, so "<header>" is not taken for the head.
    static const QRegularExpression head(QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(AText);
    if (!m.hasMatch())
        return base + AText;
    QString out = AText;
    out.insert(m.capturedEnd(), base);
    return out;
}

TPreviewPages::~TPreviewPages() { RemoveAll(); }

// The name depends on the folder alone, so all documents of one folder share a page.
QString TPreviewPages::PageName(const QString &ATextPath, const QString &AHtmPath) const
{
    const QDir folder(ATextPath.isEmpty() ? AHtmPath : ATextPath);
    return QDir::cleanPath(folder.absoluteFilePath(QLatin1Char('~') + FProgName + QStringLiteral(".html")));
}

bool TPreviewPages::IsForeign(const QString &AFileName) const
{
    const QFileInfo info(AFileName);
    // exists() follows links and is false for one whose target is gone; isSymLink() catches that
    // case too.
    return (info.exists() || info.isSymLink()) && !FOwned.contains(AFileName);
}

QString TPreviewPages::Write(const TPreviewSource &ASource, int ADocId, bool AExpand, const QString &AHtmPath,
                             const TTemplateReporter &AReport, const TReplaceAsk &AAsk)
{
    const QString page = PageName(ASource.textPath, AHtmPath);
    const bool expand = AExpand && IsTemplateName(ASource.textName);
    // Cuts the five characters of ".html": "/site/~Prog.html" leaves "/site/~Prog" for the working
    // names.
    const QString base = page.left(page.size() - 5);
    // The expansion also uses a working copy and moves the old page aside.
    QStringList touched{page};
    if (expand)
        touched << base + QStringLiteral(".htmp") << base + QStringLiteral(".tmp") << page + QStringLiteral(".bak");
    for (const QString &name : std::as_const(touched)) {
        if (!IsForeign(name))
            continue;
        // Without a callback, or on a refusal, Write stops before any file is written.
        if (!AAsk || !AAsk(name))
            return QString();
        // Once agreed, the file counts as ours, and later previews replace it without asking.
        FOwned.insert(name);
    }
    // Must be read before the expansion, which moves the old page aside.
    const bool hadPage = FOwned.contains(page) && QFileInfo::exists(page);

    QString result;
    if (expand) {
        const QString folder = ASource.textPath.isEmpty() ? AHtmPath : ASource.textPath;
        // Entered before the expansion, so a working copy it leaves behind does not count as
        // foreign at the next preview.
        FOwned.insert(base + QStringLiteral(".htmp"));
        FOwned.insert(base + QStringLiteral(".tmp"));
        result = WritePreviewPage(ASource, FProgName, folder, AReport);
        // Both tables compare names as plain text, so the path is brought to the same absolute,
        // clean form that PageName gives.
        if (!result.isEmpty())
            result = QDir::cleanPath(QFileInfo(result).absoluteFilePath());
        // The page moved aside is an older preview of ours: no user's file.
        if (!result.isEmpty() && hadPage)
            QFile::remove(page + QStringLiteral(".bak"));
    } else {
        QString error;
        // A page of ours, written again at every preview: replaced in one
        // step, but not waited for on the disk.
        const QString folder = QFileInfo(page).absolutePath();
        if (WriteScratchFile(page, EncodeText(ASource.text.toUtf8(), ASource.lineBreak, ASource.encoding, ASource.useBom),
                             &error)) {
            // The cache is tried only if the folder is not writable; another failure, such as a
            // full disk, goes straight to the report.
            result = page;
        } else if (!QFileInfo(folder).isWritable()) {
            // A folder the user may only read: the page goes to the cache,
            // its relative references still resolving in the document's folder.
            const QString cached = CachedPageName(folder);
            QDir().mkpath(QFileInfo(cached).absolutePath());
            const QString text = WithBaseFolder(ASource.text, folder);
            if (WriteScratchFile(cached, EncodeText(text.toUtf8(), ASource.lineBreak, ASource.encoding, ASource.useBom),
                                 &error))
                result = cached;
        }
        if (result.isEmpty() && AReport) {
            AReport({TTemplateReportKind::trProblem,
                     tl("Error writing \"%s\"").replace(QLatin1String("%s"), page) + QLatin1Char('\n') + error,
                     false});
        }
    }
    if (!result.isEmpty()) {
        FOwned.insert(result);
        // A set, so repeated previews of one document count once. Documents 3 and 5 of one folder
        // give {3, 5}, and the page stays until both are released.
        FUsers[result].insert(ADocId);
    }
    return result;
}

void TPreviewPages::Release(int ADocId)
{
    // The keys are copied because RemovePage takes entries out of FUsers during the loop. The
    // reference to the set is dead after that call and must not be used again.
    const QStringList pages = FUsers.keys();
    for (const QString &page : pages) {
        QSet<int> &users = FUsers[page];
        if (!users.remove(ADocId))
            continue;
        if (users.isEmpty())
            RemovePage(page);
    }
}

void TPreviewPages::RemoveAll()
{
    const QStringList pages = FUsers.keys();
    for (const QString &page : pages)
        RemovePage(page);
}

QStringList TPreviewPages::Pages() const { return FUsers.keys(); }

// APage must not refer to a key inside FUsers, as that entry goes first; both callers pass names
// from a copied list. After the call the name is no longer ours, so a file that appears there
// later is foreign again.
void TPreviewPages::RemovePage(const QString &APage)
{
    FUsers.remove(APage);
    if (FOwned.contains(APage))
        QFile::remove(APage);
    FOwned.remove(APage);
}
