// markloom-cli search / anchors: search and replace in files and the named
// anchors of pages, with the engine of the "Search in files" and "Local
// anchors" tabs.
#include "cli/cli.h"
#include "search/core/anchors.h"
#include "search/core/filesearch.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char *const kSearchUsage =
    "usage: markloom-cli search ROOT --text T [--case] [--words] [--types \"htm*,css\"]\n"
    "                           [--no-subdirs] [--hidden] [--count | --hits]\n"
    "                           [--replace R [--dry-run]]\n\n"
    "Searches the files below ROOT (a folder, or one file) for the plain text T,\n"
    "ignoring case unless --case, whole words only with --words. --types takes\n"
    "the file-type masks of the search tab (default: every file). Folders and\n"
    "files whose names begin with \".\" are left out unless --hidden. Prints\n"
    "FILE:LINE:COLUMN: LINE per hit (of a long line the part around the hit,\n"
    "\"…\" marking what is left out), FILE:LINES per file with --count (the\n"
    "number of lines holding a hit, as grep -c counts), FILE:HITS per file with\n"
    "--hits, and a summary on standard error. --replace R replaces every hit by\n"
    "R and rewrites the files (encoding, byte-order mark and line breaks kept;\n"
    "a file of ASCII bytes only takes its charset header's encoding, else\n"
    "UTF-8, when R holds other characters); --dry-run only reports.\n"
    "Exit status: 0 hits found, 1 none, 2 errors.\n";

// Parses the arguments into a TFileSearchRequest, checks how they combine once all are read, and
// leaves the work to RunFileSearch, which reports back through the Observer below. Hits go to out,
// messages and the summary to err, so the hits can be piped on.
int runSearch(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << kSearchUsage;
        return 0;
    }
    TFileSearchRequest r;
    r.FileTypes = QString();
    r.Hidden = hfSkip;
    r.AsciiEncoding = seUTF8; // no project: the encoding of the system and of the web
    QString root;
    bool count = false, hits = false, haveText = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the argument after the option as its value and moves i on, so the loop does not
        // read it again as an option or root. The value is taken whatever it looks like: --text
        // --case searches for "--case". False, with target and i untouched, when the option comes
        // last.
        auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--text"))
            ok = haveText = value(r.SearchText);
        else if (a == QLatin1String("--replace")) {
            // The flag is kept apart from the text because R may be empty: --replace "" is still a
            // replacement, one that deletes the hits.
            ok = value(r.ReplaceText);
            r.Replace = true;
        } else if (a == QLatin1String("--types"))
            ok = value(r.FileTypes);
        else if (a == QLatin1String("--case"))
            r.MatchCase = true;
        else if (a == QLatin1String("--words"))
            r.WholeWord = true;
        else if (a == QLatin1String("--no-subdirs"))
            r.SubFolders = false;
        else if (a == QLatin1String("--hidden"))
            r.Hidden = hfAll;
        else if (a == QLatin1String("--count"))
            count = true;
        else if (a == QLatin1String("--hits"))
            hits = true;
        else if (a == QLatin1String("--dry-run"))
            r.DryRun = true;
        else if (a.startsWith(QLatin1String("--")) || !root.isEmpty()) {
            // Reached by an unknown -- option and by a second bare argument: in "search a b --text
            // x" a has become the root, so b ends the run.
            err << "markloom-cli search: unexpected argument \"" << a << "\"\n" << kSearchUsage;
            return 2;
        } else
            root = a;
        if (!ok) {
            err << "markloom-cli search: " << a << " needs a value\n";
            return 2;
        }
    }
    // The checks from here on wait for the end of the loop because options may come in any order.
    // --text "" sets haveText but is turned away like a missing text.
    if (root.isEmpty() || !haveText || r.SearchText.isEmpty()) {
        err << kSearchUsage;
        return 2;
    }
    if (r.DryRun && !r.Replace) {
        err << "markloom-cli search: --dry-run needs --replace\n";
        return 2;
    }
    if (count && hits) {
        err << "markloom-cli search: --count and --hits exclude each other\n";
        return 2;
    }
    const QFileInfo rootInfo(root);
    if (rootInfo.isFile()) {
        r.Scope = ssOpenFiles; // one named file, whatever its type
        r.OpenFiles = {{rootInfo.filePath(), false, QString()}};
        // A --types given beside a file is dropped, so its masks cannot leave out the one file
        // asked for.
        r.FileTypes = QString();
    } else if (rootInfo.isDir()) {
        r.Scope = ssFolder;
        r.Folder = root;
    } else {
        err << "markloom-cli search: " << root << ": no such file or folder\n";
        return 2;
    }
    // Both options want numbers instead of hits; CountLines tells them apart. Three lines with two
    // hits each give 3 with --count and 6 with --hits.
    r.CountOnly = count || hits;
    r.CountLines = count;
    // Every hit is printed as it is made and then forgotten: a file with a
    // hundred thousand hits needs no more memory than one with one.
    r.StreamHits = true;
    // A local struct cannot use the variables of the function around it, so the streams and flags
    // are handed over as members. out and err have no initial value and must be set before
    // RunFileSearch gets the object.
    struct Observer : TFileSearchObserver {
        QTextStream *out, *err;
        bool count = false, hits = false;
        // The copy is needed because replace() works in place; a CR LF within the text becomes a
        // space, so that it does not break the message line.
        void Message(const QString &text) override
        {
            *err << "markloom-cli search: " << QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")) << '\n';
        }
        void HitsFound(const QString &fileName, const QList<TSearchHit> &batch) override
        {
            const QString name = QDir::toNativeSeparators(fileName);
            const QChar ellipsis(0x2026);
            for (const TSearchHit &h : batch) {
                *out << name << ':' << h.Line << ':' << h.Column << ": ";
                if (h.CutBefore)
                    *out << ellipsis;
                *out << h.LineText;
                if (h.CutAfter)
                    *out << ellipsis;
                *out << '\n';
            }
        }
        // f may be null, hence the test before it is read. Without --count or --hits nothing is
        // printed here, as the hits themselves are left to HitsFound.
        void FileDone(int, int, const QString &fileName, const TFileHits *f) override
        {
            if (f && (count || hits))
                *out << QDir::toNativeSeparators(fileName) << ':' << (count ? f->HitLines : f->HitCount) << '\n';
        }
    } obs;
    obs.out = &out;
    obs.err = &err;
    obs.count = count;
    obs.hits = hits;
    const TFileSearchResult res = RunFileSearch(r, &obs);
    // Flushed ahead of the summary, so that on a terminal, where both streams meet, the summary
    // follows the hits.
    out.flush();
    if (r.Replace)
        err << (r.DryRun ? "would replace " : "replaced ") << res.Replaced << " hit(s) in " << res.FilesWithHits
            << " file(s)";
    else
        err << res.Hits << " hit(s) in " << res.FilesWithHits << " file(s)";
    err << "; " << res.FilesSearched << " file(s) searched, " << res.BinarySkipped << " binary skipped";
    if (res.Errors)
        err << ", " << res.Errors << " error(s)";
    err << '\n';
    err.flush();
    // Errors outrank hits: a run with five hits and one error gives 2, so a script does not take a
    // partial search for a full one.
    if (res.Errors || res.FolderMissing)
        return 2;
    return res.FilesWithHits ? 0 : 1;
}

// Turns each argument into a list of files and prints their anchors file by file. A bad argument
// or file is reported and passed over, and the rest still gets its turn.
int runAnchors(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        QTextStream &s = args.isEmpty() ? err : out;
        s << "usage: markloom-cli anchors FILE|FOLDER...\n\n"
             "Prints the named anchors (<a name=\"...\">) of each page as\n"
             "FILE:LINE:COLUMN: NAME: LINK TEXT. A folder stands for its pages\n"
             "(htm*, htt, php) and those of its subfolders. Exit status: 0 anchors\n"
             "found, 1 none, 2 errors.\n";
        return args.isEmpty() ? 2 : 0;
    }
    // Filters folders only: a file named on the command line is read whatever its extension.
    TTextFilter pages;
    pages.SetTypeList(QStringLiteral("htm*,htt,php"));
    bool failed = false, any = false;
    for (const QString &arg : args) {
        QStringList files;
        const QFileInfo info(arg);
        if (info.isDir())
            files = CollectFiles(arg, pages, true);
        else if (info.isFile())
            files << arg;
        else {
            // files stays empty here, so the loop below has nothing to do for this argument.
            err << "markloom-cli anchors: " << arg << ": no such file or folder\n";
            failed = true;
        }
        for (const QString &f : std::as_const(files)) {
            QList<TAnchorEntry> list;
            if (!ReadAnchorsFromFile(f, list)) {
                err << "markloom-cli anchors: " << f << ": cannot be read\n";
                failed = true;
                continue;
            }
            for (const TAnchorEntry &e : std::as_const(list)) {
                out << QDir::toNativeSeparators(f) << ':' << e.Line << ':' << e.Pos.BBegin.Char << ": " << e.Name
                    << ": " << e.LinkText << '\n';
                any = true;
            }
        }
    }
    out.flush();
    err.flush();
    // One failure gives 2 even when anchors of other pages were printed.
    return failed ? 2 : any ? 0 : 1;
}

// The registration happens in the initialiser, while static objects are set up; the constant is
// there to have it run.
const bool registeredSearch = RegisterCliCommand(
    {QStringLiteral("search"), QStringLiteral("search (and replace) a text in files"), runSearch});
const bool registeredAnchors = RegisterCliCommand(
    {QStringLiteral("anchors"), QStringLiteral("list the named anchors of pages"), runAnchors});

} // namespace
