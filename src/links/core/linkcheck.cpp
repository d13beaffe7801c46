/*
 * Checks the references of a site's pages against the files on disk and, on request, against the
 * servers. Run gathers the files and lets several threads scan them through ReadPage; after that a
 * single thread takes each reference through Resolve, which tells what it points to, and Lookup,
 * which tells whether it is there. Server addresses are asked in one go and their answers added to
 * the pages' findings. Fragment targets are shared under a lock; the folder listings have none and
 * must stay in the single-threaded part. TLinkCheckJob runs the same check in the background.
 */
#include "links/core/linkcheck.h"

#include "app/core/backgroundrun.h"
#include "app/core/translation.h"
#include "document/core/textfile.h"
#include "links/core/pagerefs.h"
#include "search/core/anchors.h"
#include "search/core/filesearch.h"
#include "search/core/textfilter.h"
#include "template/core/processtemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <thread>

namespace {

const QStringList &pageSuffixes()
{
    static const QStringList s{QStringLiteral("htm"),  QStringLiteral("html"),  QStringLiteral("xhtml"),
                               QStringLiteral("shtml"), QStringLiteral("htt"),  QStringLiteral("php")};
    return s;
}

bool isPageName(const QString &name)
{
    const QString ext = TTextFilter::ExtensionOf(name).toLower();
    // The prefix test accepts the same names as "htm*" in DefaultLinkPageTypes.
    return pageSuffixes().contains(ext) || ext.startsWith(QLatin1String("htm"));
}

bool isCssName(const QString &name)
{
    return TTextFilter::ExtensionOf(name).compare(QLatin1String("css"), Qt::CaseInsensitive) == 0;
}

// Offsets at which lines begin, for LF, CR and CRLF alike. A CR before an LF is passed over so
// that the pair counts once: "a\r\nb\rc" gives 0, 3 and 5.
QList<qsizetype> lineStarts(QStringView t)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\n' || (c == u'\r' && (i + 1 >= t.size() || t[i + 1] != u'\n')))
            starts.append(i + 1);
    }
    return starts;
}

TBufferCoord coordOf(const QList<qsizetype> &starts, qsizetype pos)
{
    const auto it = std::upper_bound(starts.begin(), starts.end(), pos) - 1;
    return TBufferCoord{int(pos - *it) + 1, int(it - starts.begin()) + 1};
}

// A reference of a page, its position resolved, its text no longer needed.
struct TRef {
    TPageRef Ref;
    QString Value; // after template placeholders
    TTextBlockPos Pos;
};

// Written by a single thread in ReadPage and only read afterwards. Read stays false if the file
// could not be read, which Run reports instead of checking the page.
struct TPage {
    QString File;         // full name
    QString Rel;          // below the root
    bool Read = false;
    bool Base = false;
    QString BaseHref;
    TTextBlockPos BasePos;
    QList<TRef> Refs;
};

// On failure the text is empty and ok false; an empty file gives the same text with ok true.
QString readPageText(const QString &file, bool *ok)
{
    QByteArray data;
    QString error;
    *ok = ReadWholeFile(file, &data, &error);
    if (!*ok)
        return QString();
    return QString::fromUtf8(DecodeTextFile(std::move(data), nullptr));
}

// The file a template page is published as.
QString templateOutput(const QString &file)
{
    const QFileInfo fi(file);
    // Only the last extension is replaced: "a.b.htt" becomes "a.b.html".
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1String(".html");
}

// The state of one check. Run is meant to be called once per object, as the pages and both caches
// fill up during it.
class TLinkRun {
public:
    TLinkRun(const TLinkCheckRequest &r, TLinkCheckObserver *o, const std::atomic<bool> *c)
        : req(r), observer(o), cancel(c)
    {
    }

    TLinkCheckResult Run();

private:
    bool Cancelled() const { return cancel && cancel->load(); }
    void ReadPage(TPage &page);
    QSet<QString> Targets(const QString &abs);
    void Check(const TPage &page, TPageFindings &out);

    struct TLookup {
        enum { lkFound, lkCase, lkNotFound } State = lkNotFound;
        QString Actual; // relative, the names as on disk
        bool Dir = false;
        // Full name in the spelling of the disk. A page still to be made from a template gets one
        // too, although no such file need exist.
        QString Abs;
    };
    TLookup Lookup(const QStringList &segments);
    const QHash<QString, QString> &Listing(const QString &absDir);

    // What a reference points to. The default tSkip means there is nothing to check, so Resolve
    // can simply return early for addresses it does not judge.
    struct TTarget {
        enum { tSkip, tLocal, tExternal, tEmpty, tLocalFile, tOutside } Kind = tSkip;
        QStringList Segments;
        QString Fragment;
        bool HasFragment = false;
        // Set for tExternal only, without the fragment, so that links to different places of one
        // page lead to a single request.
        QString Url;
        QString Resolved; // shown when missing or outside
    };
    TTarget Resolve(const TPage &page, const QString &value, bool emptyAllowed);
    bool LooksLikeHomePath(const QString &path) const;

    // A reference, not a copy: the request must live until Run returns.
    const TLinkCheckRequest &req;
    TLinkCheckObserver *observer;
    const std::atomic<bool> *cancel;
    QString root; // absolute, no trailing "/"
    QHash<QString, QHash<QString, QString>> listings; // dir -> folded name -> name
    // Keyed by full name. A template's targets are stored under its own name and under that of the
    // page it produces, since links use the latter.
    QHash<QString, QSet<QString>> targets;            // page -> fragment targets
    QMutex targetsLock;
    QList<TPage> pages;
};

// Reads one page and stores its references with line and column. It runs on several threads at
// once, each with a page of its own; apart from that page it changes only the targets, under their
// lock.
void TLinkRun::ReadPage(TPage &page)
{
    bool ok = false;
    QString text = readPageText(page.File, &ok);
    if (!ok)
        return;
    page.Read = true;
    TTemplateView view;
    const bool tmpl = IsTemplateName(page.File);
    if (tmpl) {
        view = ReadTemplateView(text);
        text = view.Body;
    }
    const bool css = isCssName(page.File);
    TPageScan scan = css ? ScanCss(text) : ScanHtmlRefs(text);
    // Taken from the same text that was scanned, for a template its body, because the offsets of
    // the scan count in that text.
    const QList<qsizetype> starts = lineStarts(text);
    page.Refs.reserve(scan.Refs.size());
    for (TPageRef &r : scan.Refs) {
        TRef ref;
        ref.Pos.BBegin = coordOf(starts, r.Offset);
        ref.Pos.BEnd = coordOf(starts, r.Offset + r.Length);
        // Only the value to be resolved is expanded; findings quote the raw text as it stands in
        // the page.
        ref.Value = tmpl && r.Value.contains(QLatin1String("[%")) ? view.Expand(r.Value) : r.Value;
        // Moved last, as the lines above still read offset, length and value from r.
        ref.Ref = std::move(r);
        page.Refs.append(std::move(ref));
    }
    if (scan.HasBase) {
        page.Base = true;
        page.BaseHref = tmpl ? view.Expand(scan.BaseHref) : scan.BaseHref;
        page.BasePos.BBegin = page.BasePos.BEnd = coordOf(starts, scan.BaseOffset);
    }
    if (!css) {
        // The anchor reader's names and every id and <a name> of the page.
        QList<TAnchorEntry> anchors;
        ReadAnchors(text, anchors);
        for (const TAnchorEntry &a : std::as_const(anchors))
            scan.Targets.insert(a.Name);
        QMutexLocker lock(&targetsLock);
        if (tmpl)
            targets.insert(templateOutput(page.File), scan.Targets);
        // Has to follow the insert for the template's output, since it moves the set away.
        targets.insert(page.File, std::move(scan.Targets));
    }
}

// The fragment targets of a page, read from disk the first time a page that was not scanned is
// asked for. The lock is released while the file is read, so the set is looked up and stored in
// two separate steps.
QSet<QString> TLinkRun::Targets(const QString &abs)
{
    {
        QMutexLocker lock(&targetsLock);
        const auto it = targets.constFind(abs);
        if (it != targets.cend())
            return it.value();
    }
    // A page outside the pages checked (or the output of a template).
    QString file = abs;
    const QFileInfo fi(abs);
    const QString tmpl = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1String(".htt");
    if (fi.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0 && QFileInfo(tmpl).isFile())
        file = tmpl;
    bool ok = false;
    QString text = readPageText(file, &ok);
    if (IsTemplateName(file))
        text = ReadTemplateView(text).Body;
    TPageScan scan = ScanHtmlRefs(text);
    QList<TAnchorEntry> anchors;
    ReadAnchors(text, anchors);
    for (const TAnchorEntry &a : std::as_const(anchors))
        scan.Targets.insert(a.Name);
    QMutexLocker lock(&targetsLock);
    targets.insert(abs, scan.Targets);
    return scan.Targets;
}

// The names in a folder, read once per run. Each name is a key for itself, and its case-folded
// form is a key for it too. The reference returned is good only until the next new folder is
// added, as that can move the entries.
const QHash<QString, QString> &TLinkRun::Listing(const QString &absDir)
{
    auto it = listings.find(absDir);
    if (it != listings.end())
        return it.value();
    QHash<QString, QString> names;
    const QStringList entries =
        QDir(absDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        names.insert(e, e);
        const QString folded = e.toCaseFolded();
        // "Index.html" is entered as itself and under "index.html". If a real "index.html" exists
        // as well, its own entry wins, whichever of the two is read first.
        if (folded != e && !names.contains(folded))
            names.insert(folded, e);
    }
    return listings.insert(absDir, names).value();
}

// Walks down from the root one name at a time instead of asking the file system for the whole
// path, so a difference in letter case shows even on disks that ignore it. An empty list stands
// for the root itself and is found.
TLinkRun::TLookup TLinkRun::Lookup(const QStringList &segments)
{
    TLookup out;
    QString dir = root;
    QStringList actual;
    bool wrongCase = false;
    for (int i = 0; i < segments.size(); ++i) {
        const QHash<QString, QString> &names = Listing(dir);
        QString name;
        const auto exact = names.constFind(segments[i]);
        // The key alone proves nothing, as it may be the folded form of another name; only an
        // equal value is an exact match.
        if (exact != names.cend() && exact.value() == segments[i]) {
            name = segments[i];
        } else {
            const auto folded = names.constFind(segments[i].toCaseFolded());
            if (folded != names.cend()) {
                name = folded.value();
                wrongCase = true;
            }
        }
        // A page made from a template at publishing need not exist yet.
        if (name.isEmpty() && i == segments.size() - 1
            && segments[i].endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
            // For "news.html" the listing is searched for "news.htt". A template "News.htt" is
            // found through its folded name and gives "News.html" with the case marked as wrong.
            const QString tmpl = segments[i].chopped(5) + QLatin1String(".htt");
            const auto t = names.constFind(tmpl);
            const auto tf = names.constFind(tmpl.toCaseFolded());
            if (t != names.cend() && t.value() == tmpl)
                name = segments[i];
            else if (tf != names.cend()) {
                name = tf.value().chopped(4) + QLatin1String(".html");
                wrongCase = true;
            }
        }
        // A name that is missing at any level ends the search with lkNotFound, the initial state.
        if (name.isEmpty())
            return out;
        actual << name;
        // Goes on with the spelling found on disk, so one wrong letter in a folder name does not
        // hide everything below it.
        dir += QLatin1Char('/') + name;
    }
    out.State = wrongCase ? TLookup::lkCase : TLookup::lkFound;
    out.Actual = actual.join(QLatin1Char('/'));
    out.Abs = dir;
    out.Dir = segments.isEmpty() || QFileInfo(dir).isDir();
    return out;
}

// Tells whether an absolute path looks like one from a disk rather than from the site: below a
// usual home or temporary folder, the user's home, or the full path of the site's root.
bool TLinkRun::LooksLikeHomePath(const QString &path) const
{
    static const char *const prefixes[] = {"/home/", "/Users/", "/root/", "/tmp/", "/mnt/", "/media/", "/var/www/"};
    for (const char *p : prefixes)
        if (path.startsWith(QLatin1String(p)))
            return true;
    const QString home = QDir::homePath();
    return (home.size() > 1 && path.startsWith(home + QLatin1Char('/'))) || path.startsWith(root + QLatin1Char('/'));
}

// Decides what an address points to without looking for the target itself. The order of the tests
// matters: placeholders, then drive and network paths, then schemes, then "//", and only what
// remains is taken as a path inside the site. Its segments count from the root.
TLinkRun::TTarget TLinkRun::Resolve(const TPage &page, const QString &value, bool emptyAllowed)
{
    TTarget t;
    // Browsers drop blanks and controls around an address and line breaks
    // and tabs inside it.
    QString v = value;
    qsizetype b = 0, e = v.size();
    while (b < e && v[b].unicode() <= 0x20)
        ++b;
    while (e > b && v[e - 1].unicode() <= 0x20)
        --e;
    v = v.mid(b, e - b);
    v.remove(u'\t');
    v.remove(u'\n');
    v.remove(u'\r');
    if (v.isEmpty()) {
        // An empty address is a fault only for attributes that may not be empty; the caller knows
        // which.
        t.Kind = emptyAllowed ? TTarget::tSkip : TTarget::tEmpty;
        return t;
    }
    // Addresses a server or a script fills in.
    for (const char *dyn : {"[%", "<?", "<%", "{{", "${"})
        if (v.contains(QLatin1String(dyn)))
            return t;
    // Comes before the scheme test, which would otherwise read "C:\x" as an address with the
    // scheme "c".
    if (v.size() >= 2 && v[0].isLetter() && v[0].unicode() < 128 && v[1] == u':'
        && (v.size() == 2 || v[2] == u'\\' || v[2] == u'/')) {
        t.Kind = TTarget::tLocalFile;
        return t;
    }
    // Two backslashes begin a network path. This must be tested before backslashes become slashes,
    // or the path would pass for a server address.
    if (v.startsWith(QLatin1String("\\\\"))) {
        t.Kind = TTarget::tLocalFile;
        return t;
    }
    qsizetype colon = 0;
    // Looks for a scheme: an ASCII letter, then letters, digits, "+", "-" or "." up to a colon. In
    // "img/a:b.png" the slash stops the search, so colon goes back to 0 and the address counts as
    // a path.
    if (v[0].isLetter() && v[0].unicode() < 128) {
        colon = 1;
        while (colon < v.size() && v[colon].unicode() < 128
               && (v[colon].isLetterOrNumber() || v[colon] == u'+' || v[colon] == u'-' || v[colon] == u'.'))
            ++colon;
        if (colon >= v.size() || v[colon] != u':')
            colon = 0;
    }
    if (colon > 0) {
        const QString scheme = v.left(colon).toLower();
        if (scheme == u"file")
            t.Kind = TTarget::tLocalFile;
        else if (scheme == u"http" || scheme == u"https") {
            t.Kind = TTarget::tExternal;
            QUrl u(v);
            u.setFragment(QString());
            t.Url = u.toString(QUrl::FullyEncoded);
        }
        // Any other scheme, such as mailto or javascript, leaves with tSkip.
        return t;
    }
    v.replace(u'\\', u'/');
    if (v.startsWith(QLatin1String("//"))) {
        t.Kind = TTarget::tExternal;
        // An address starting with "//" takes the scheme of its page; a page on disk has none, so
        // https is assumed.
        QUrl u(QLatin1String("https:") + v);
        u.setFragment(QString());
        t.Url = u.toString(QUrl::FullyEncoded);
        return t;
    }
    // The document references resolve against: the page, or its base.
    QStringList dir = page.Rel.split(QLatin1Char('/'));
    // Kept apart from the folder because an address of just "#x" or "?x" means the document
    // itself.
    QStringList document = dir;
    dir.removeLast();
    if (page.Base && !page.BaseHref.isEmpty()) {
        TPage plain = page;
        // The copy without a base stops the recursion after one level and makes the base resolve
        // against the page's own place.
        plain.Base = false;
        const TTarget base = Resolve(plain, page.BaseHref, false);
        if (base.Kind == TTarget::tExternal) {
            // With a base on a server, relative references lead to that server too, not to the
            // disk.
            QUrl u = QUrl(base.Url).resolved(QUrl(v));
            u.setFragment(QString());
            t.Kind = TTarget::tExternal;
            t.Url = u.toString(QUrl::FullyEncoded);
            return t;
        }
        if (base.Kind == TTarget::tLocal) {
            dir = base.Segments;
            document = base.Segments;
            // Without a closing slash the last part of the base is a file and does not belong to
            // the folder. For the page docs/a.html, the bases "img/" and "img/b.html" both make
            // docs/img the folder.
            if (!page.BaseHref.endsWith(QLatin1Char('/')) && !dir.isEmpty())
                dir.removeLast();
            else
                document << QString(); // the folder itself
        }
    }
    QString path = v;
    const qsizetype hash = path.indexOf(u'#');
    if (hash >= 0) {
        t.HasFragment = true;
        // The fragment is cut off before the query, as a "?" behind the "#" belongs to it:
        // "a.html?x#y" gives the fragment "y" and then the path "a.html".
        t.Fragment = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(hash + 1).toUtf8()));
        path.truncate(hash);
    }
    const qsizetype query = path.indexOf(u'?');
    if (query >= 0)
        path.truncate(query);
    // Decoded only after the cuts, so that "%23" or "%3F" in a file name is not mistaken for a
    // separator.
    path = QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
    QStringList segs;
    if (path.isEmpty()) {
        segs = document;
        // Drops the empty last part that marks a folder, as Lookup expects real names only.
        if (!segs.isEmpty() && segs.last().isEmpty())
            segs.removeLast();
        t.Kind = TTarget::tLocal;
        t.Segments = segs;
        t.Resolved = segs.join(QLatin1Char('/'));
        return t;
    }
    if (path.startsWith(QLatin1Char('/'))) {
        const QString first = path.section(QLatin1Char('/'), 1, 1);
        // A path like /home/me/a.png counts as one on the disk only if the site has no entry
        // "home" of its own, in any letter case.
        if (LooksLikeHomePath(path) && !Listing(root).contains(first.toCaseFolded())
            && !Listing(root).contains(first)) {
            t.Kind = TTarget::tLocalFile;
            return t;
        }
    } else {
        // A relative path starts from the folder; an absolute one leaves segs empty and so starts
        // at the site's root.
        segs = dir;
    }
    bool outside = false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &p : parts) {
        if (p.isEmpty() || p == u".")
            continue;
        // From docs/a.html, "../../x.png" first removes "docs" and then finds nothing left, so the
        // target is outside. The flag stays set even if later parts lead back down.
        if (p == u"..") {
            if (segs.isEmpty())
                outside = true;
            else
                segs.removeLast();
            continue;
        }
        segs << p;
    }
    t.Segments = segs;
    t.Resolved = segs.join(QLatin1Char('/'));
    t.Kind = outside ? TTarget::tOutside : TTarget::tLocal;
    return t;
}

// Turns the references of one page into findings. It runs after the reading threads have ended,
// because Lookup fills the folder listings without a lock.
void TLinkRun::Check(const TPage &page, TPageFindings &out)
{
    auto add = [&](const TRef &r, TLinkKind kind, const QString &detail) {
        TLinkFinding f;
        f.Kind = kind;
        f.Reference = r.Ref.Raw;
        f.Detail = detail;
        f.Attribute = r.Ref.Attribute;
        f.Line = r.Pos.BBegin.Line;
        f.Column = r.Pos.BBegin.Char;
        f.Pos = r.Pos;
        out.Findings.append(f);
    };
    if (page.Base) {
        // A base on the author's disk or above the site misleads every
        // relative reference of the page.
        TPage plain = page;
        plain.Base = false;
        // The empty address is allowed here, so an empty base gives no finding.
        const TTarget base = Resolve(plain, page.BaseHref, true);
        if (base.Kind == TTarget::tLocalFile || base.Kind == TTarget::tOutside) {
            TRef r;
            r.Ref.Raw = page.BaseHref;
            r.Ref.Attribute = QStringLiteral("href");
            r.Pos = page.BasePos;
            // ReadPage knows only where the base begins, so the end is moved on by the length of
            // the address.
            r.Pos.BEnd.Char += int(page.BaseHref.size());
            add(r, base.Kind == TTarget::tLocalFile ? lkLocalFile : lkOutsideSite, base.Resolved);
        }
    }
    for (const TRef &r : page.Refs) {
        const TTarget t = Resolve(page, r.Value, r.Ref.EmptyAllowed);
        switch (t.Kind) {
        case TTarget::tSkip:
        // Server addresses are left to Run, which gathers them from all pages first.
        case TTarget::tExternal:
            break;
        case TTarget::tEmpty:
            add(r, lkEmpty, QString());
            break;
        case TTarget::tLocalFile:
            add(r, lkLocalFile, QString());
            break;
        case TTarget::tOutside:
            add(r, lkOutsideSite, t.Resolved);
            break;
        case TTarget::tLocal: {
            const TLookup l = Lookup(t.Segments);
            if (l.State == TLookup::lkNotFound) {
                add(r, lkMissing, t.Resolved);
                break;
            }
            // A wrong case does not end the check: the file is there, so its anchor is tested too
            // and one reference can give two findings.
            if (l.State == TLookup::lkCase)
                add(r, lkWrongCase, l.Actual);
            // "top" in any letter case means the start of the page and needs no element. Targets
            // comes last because it may have to read the file.
            if (t.HasFragment && !t.Fragment.isEmpty() && t.Fragment.compare(QLatin1String("top"), Qt::CaseInsensitive) != 0 && !l.Dir && isPageName(l.Abs)
                && !Targets(l.Abs).contains(t.Fragment))
                add(r, lkMissingAnchor, l.Actual + QLatin1Char('#') + t.Fragment);
            break;
        }
        }
    }
}

// Carries out the whole check: gather files, read them on several threads, check them on one, ask
// the servers, then sort and count. After a cancel the result has only the Cancelled flag set in
// earnest; callers should not rely on its numbers.
TLinkCheckResult TLinkRun::Run()
{
    TLinkCheckResult res;
    const QFileInfo rootInfo(req.Root);
    if (!rootInfo.isDir()) {
        res.RootMissing = true;
        res.Messages << tl("Directory:\r\n%1\r\nnot found!").arg(req.Root);
        return res;
    }
    root = QDir::cleanPath(rootInfo.absoluteFilePath());
    QStringList files;
    TTextFilter filter(false, true);
    // The types choose files in a folder scan; a list of files given in the request is taken as it
    // is.
    filter.SetTypeList(req.PageTypes.isEmpty() ? DefaultLinkPageTypes() : req.PageTypes);
    if (req.Files.isEmpty()) {
        files = CollectFiles(root, filter, true, cancel);
    } else {
        for (const QString &f : req.Files)
            files << QDir::cleanPath(QFileInfo(f).absoluteFilePath());
    }
    // Only what a browser reads: pages and style sheets. The page a
    // template makes is checked in the template.
    QSet<QString> templates;
    // Gathered in a loop of its own, since a page may come before its template in the list.
    for (const QString &f : std::as_const(files))
        if (IsTemplateName(f))
            templates.insert(templateOutput(f));
    for (const QString &f : std::as_const(files)) {
        if (!(isPageName(f) || isCssName(f)) || templates.contains(f))
            continue;
        TPage p;
        p.File = f;
        p.Rel = f.startsWith(root + QLatin1Char('/')) ? f.mid(root.size() + 1) : QFileInfo(f).fileName();
        pages.append(p);
    }
    if (observer)
        observer->Started(int(pages.size()));

    // Reading and scanning is most of the time: spread over threads.
    std::atomic<int> next{0}, done{0};
    // No more threads than pages, but at least one: 3 pages on 8 cores use 3 threads, and an empty
    // site still gets 1.
    const int threads =
        std::max(1, std::min<int>(req.Threads > 0 ? req.Threads : QThread::idealThreadCount(), int(pages.size())));
    auto work = [&] {
        // fetch_add hands each index to exactly one thread, so pages need no lock. The list must
        // not grow or shrink while the threads run.
        for (int i; (i = next.fetch_add(1)) < pages.size();) {
            if (Cancelled())
                return;
            ReadPage(pages[i]);
            const int d = done.fetch_add(1) + 1;
            // Called from several threads at once. Each number comes once, but a higher one may
            // arrive before a lower one.
            if (observer)
                observer->PageRead(d, int(pages.size()));
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does its share as well.
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread &th : pool)
        th.join();
    if (Cancelled()) {
        res.Cancelled = true;
        return res;
    }

    // Remembers a reference by page and position, so that one answer can later be given to each
    // place that uses the address.
    struct TExternalRef {
        int Page;
        int Ref;
        QString Url;
    };
    QList<TExternalRef> external;
    QList<TPageFindings> found;
    for (int i = 0; i < pages.size(); ++i) {
        const TPage &p = pages[i];
        TPageFindings f;
        f.FileName = p.File;
        f.RelativeName = p.Rel;
        if (!p.Read) {
            ++res.Unreadable;
            res.Messages << tl("Error reading \"%1\"").arg(p.File);
        } else {
            ++res.PagesChecked;
            res.References += int(p.Refs.size());
            Check(p, f);
            if (req.External)
                for (int k = 0; k < p.Refs.size(); ++k) {
                    // The flag for empty addresses makes no difference here, as only tExternal is
                    // looked at.
                    const TTarget t = Resolve(p, p.Refs[k].Value, true);
                    if (t.Kind == TTarget::tExternal)
                        external.append({i, k, t.Url});
                }
        }
        // Added for unreadable pages too: found and pages must keep the same indexes, which the
        // server answers use below.
        found.append(std::move(f));
    }

    if (req.External && !external.isEmpty()) {
        QStringList urls;
        QSet<QString> seen;
        for (const TExternalRef &e : std::as_const(external))
            if (!seen.contains(e.Url)) {
                // Keeps the addresses in order of appearance; the set only tells which have been
                // seen.
                seen.insert(e.Url);
                urls << e.Url;
            }
        res.ExternalChecked = int(urls.size());
        const QHash<QString, TExternalResult> answers = CheckExternalLinks(
            urls, req.ExternalOptions,
            [this](int d, int total) {
                if (observer)
                    observer->ExternalProgress(d, total);
            },
            cancel);
        if (Cancelled()) {
            res.Cancelled = true;
            return res;
        }
        for (const TExternalRef &e : std::as_const(external)) {
            const auto it = answers.constFind(e.Url);
            // An address without an answer gives no finding, just like one that is fine.
            if (it == answers.cend() || it->State == TExternalResult::esOk)
                continue;
            const TRef &r = pages[e.Page].Refs[e.Ref];
            TLinkFinding f;
            f.Kind = it->State == TExternalResult::esBroken ? lkExternalBroken : lkRedirect;
            f.Detail = it->State == TExternalResult::esBroken
                           ? it->Detail
                           : it->FinalUrl + QStringLiteral(" (%1 redirect(s))").arg(it->Redirects);
            f.Reference = r.Ref.Raw;
            f.Attribute = r.Ref.Attribute;
            f.Line = r.Pos.BBegin.Line;
            f.Column = r.Pos.BBegin.Char;
            f.Pos = r.Pos;
            found[e.Page].Findings.append(f);
        }
    }
    for (TPageFindings &f : found) {
        if (f.Findings.isEmpty())
            continue;
        // Puts the server findings, added last, among the others by position. The stable sort
        // keeps the order for one reference, so a wrong case stays before its missing anchor.
        std::stable_sort(f.Findings.begin(), f.Findings.end(), [](const TLinkFinding &a, const TLinkFinding &b) {
            return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
        });
        for (const TLinkFinding &x : std::as_const(f.Findings)) {
            if (IsBrokenLink(x.Kind))
                ++res.Broken;
            else
                ++res.Redirects;
        }
        // Only pages with findings reach the result; the others show in the totals alone. The
        // counting comes first because f is moved away here.
        res.Pages.append(std::move(f));
    }
    return res;
}

} // namespace

// Fixed names that are not translated, unlike those of LinkKindCaption. A value outside the
// enumeration gives an empty string.
QString LinkKindName(TLinkKind kind)
{
    switch (kind) {
    case lkMissing: return QStringLiteral("missing");
    case lkWrongCase: return QStringLiteral("wrong-case");
    case lkMissingAnchor: return QStringLiteral("missing-anchor");
    case lkOutsideSite: return QStringLiteral("outside-site");
    case lkLocalFile: return QStringLiteral("local-file");
    case lkEmpty: return QStringLiteral("empty");
    case lkExternalBroken: return QStringLiteral("broken-external");
    case lkRedirect: return QStringLiteral("redirect");
    }
    return QString();
}

// The wording for the user in the language of the program. A new kind needs a case here and in
// LinkKindName, or it shows as empty text.
QString LinkKindCaption(TLinkKind kind)
{
    switch (kind) {
    case lkMissing: return tl("Target missing");
    case lkWrongCase: return tl("Other letter case on disk");
    case lkMissingAnchor: return tl("Anchor missing");
    case lkOutsideSite: return tl("Outside the site's folder");
    case lkLocalFile: return tl("Points to your own disk");
    case lkEmpty: return tl("Empty reference");
    case lkExternalBroken: return tl("Server link broken");
    case lkRedirect: return tl("Server link redirected");
    }
    return QString();
}

QString DefaultLinkPageTypes()
{
    // Run also tests each name with isPageName and isCssName, so a new type has to be added there
    // as well to have any effect.
    return QStringLiteral("htm*,xhtml,shtml,htt,php,css");
}

TLinkCheckResult RunLinkCheck(const TLinkCheckRequest &request, TLinkCheckObserver *observer,
                              const std::atomic<bool> *cancel)
{
    // The check is finished when this returns, so the temporary object can refer to the caller's
    // request, observer and flag.
    return TLinkRun(request, observer, cancel).Run();
}

// Stands between the check and the job: as the observer it turns progress calls into signals, with
// 0 for reading pages and 1 for asking servers.
struct TLinkCheckJob::TImpl : TLinkCheckObserver {
    TLinkCheckJob *Job = nullptr;
    TBackgroundRun Run;
    TLinkCheckRequest Request;
    // Emitted on the thread that read the page, so receivers on another thread need a queued
    // connection, which Qt's automatic type provides.
    void PageRead(int done, int total) override { Q_EMIT Job->Progress(0, done, total); }
    void ExternalProgress(int done, int total) override { Q_EMIT Job->Progress(1, done, total); }
};

TLinkCheckJob::TLinkCheckJob(QObject *parent) : QObject(parent), d(std::make_unique<TImpl>())
{
    d->Job = this;
}

TLinkCheckJob::~TLinkCheckJob()
{
    // Stopped here, not in the run's destructor: the worker writes the
    // result and signals this object, both gone by then.
    Cancel();
    Wait();
}

bool TLinkCheckJob::Start(const TLinkCheckRequest &request)
{
    // Must come first: a running check still reads Request by reference and writes FResult.
    if (IsRunning())
        return false;
    d->Request = request;
    // Clears the last result, so that it can't be taken for that of the new run.
    FResult = TLinkCheckResult();
    // The worker writes FResult directly and without a lock, so it should be read only once the
    // run has ended.
    return d->Run.Start(
        this, [this] { FResult = RunLinkCheck(d->Request, d.get(), d->Run.CancelFlag()); }, [this] { Q_EMIT Finished(); });
}

void TLinkCheckJob::Cancel()
{
    d->Run.Cancel();
}

bool TLinkCheckJob::IsRunning() const
{
    return d->Run.IsRunning();
}

void TLinkCheckJob::Wait()
{
    d->Run.Wait();
}
