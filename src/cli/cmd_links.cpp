// markloom-cli check-links: the link check of the window's "Check links",
// for scripts and for a last look before a site goes up.
#include "cli/cli.h"
#include "links/core/linkcheck.h"
#include "project/core/projectinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const kUsage =
    "usage: markloom-cli check-links ROOT|--project FILE.prj [--external] [--format text|json]\n\n"
    "Checks every reference of the pages below ROOT (or of the project's root\n"
    "folder, reading the project's text file types): href, src, srcset, action,\n"
    "poster, object data, CSS url() and @import, #anchors. One finding per line,\n"
    "FILE:LINE:COLUMN: KIND: REFERENCE, with what is on disk or what the server\n"
    "said in parentheses. Kinds: missing, wrong-case, missing-anchor,\n"
    "outside-site, local-file, empty; with --external also broken-external and\n"
    "redirect (http and https links asked with HEAD, GET where HEAD is refused).\n"
    "--format json writes one JSON document instead. Exit status: 0 nothing\n"
    "broken (redirects are not), 1 something broken, 2 a usage error.\n";

// Settles first on one root folder, given directly or read from a project, then runs the check
// once and prints the result as text or JSON. Findings go to standard output, messages and the
// closing summary to standard error, so piped JSON stays a single valid document.
int runCheckLinks(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // A call without arguments is not caught here; it ends at the test for root and project below,
    // with the usage text and status 2.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << kUsage;
        return 0;
    }
    QString root, project, format = QStringLiteral("text");
    bool external = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--external")) {
            external = true;
        } else if (a == QLatin1String("--project") || a == QLatin1String("--format")) {
            if (i + 1 >= args.size()) {
                err << "markloom-cli check-links: " << a << " needs a value\n";
                return 2;
            }
            (a == QLatin1String("--project") ? project : format) = args[++i];
        } else if (a.startsWith(QLatin1String("--")) || !root.isEmpty()) {
            // Reached by an unknown option and by a second plain argument; the first plain
            // argument has become the root.
            err << "markloom-cli check-links: unexpected argument \"" << a << "\"\n" << kUsage;
            return 2;
        } else {
            root = a;
        }
    }
    // Equal emptiness means that either both or neither were given, and exactly one is needed.
    // "check-links site" compares false with true and goes on; adding --project compares false
    // with false and is refused.
    if (root.isEmpty() == project.isEmpty() || (format != QLatin1String("text") && format != QLatin1String("json"))) {
        err << kUsage;
        return 2;
    }
    TLinkCheckRequest req;
    req.External = external;
    if (!project.isEmpty()) {
        if (!QFileInfo(project).isFile()) {
            err << "markloom-cli check-links: " << project << ": no such project file\n";
            return 2;
        }
        // The object is created with the absolute path of the project file, and ReadProjectFile
        // then fills in the rest.
        TProjectInfo info(QFileInfo(project).absoluteFilePath());
        ReadProjectFile(0, info, 0);
        // From here on a project run looks like a run with ROOT. Only the page types differ: they
        // come from the project here, while a plain ROOT leaves the request's default in place.
        root = info.ProjPath;
        req.PageTypes = info.TextTypes;
        if (root.isEmpty()) {
            err << "markloom-cli check-links: " << project << ": the project names no root folder\n";
            return 2;
        }
    }
    // Serves both ways in, since the folder a project names may be gone or not be mounted on this
    // computer.
    if (!QFileInfo(root).isDir()) {
        err << "markloom-cli check-links: " << root << ": no such folder\n";
        return 2;
    }
    req.Root = root;
    const TLinkCheckResult res = RunLinkCheck(req);
    // Messages may contain Windows line breaks; joining them with a blank keeps one message on one
    // line.
    for (const QString &m : res.Messages)
        err << "markloom-cli check-links: " << QString(m).replace(QLatin1String("\r\n"), QLatin1String(" ")) << '\n';
    const QDir dir(root);
    if (format == QLatin1String("json")) {
        QJsonArray findings;
        // The findings, grouped by page in the result, become one flat array in which each entry
        // repeats its file. Names are the root joined with the page's relative name, so a relative
        // ROOT gives relative names. Unlike the text format, they keep forward slashes on every
        // platform.
        for (const TPageFindings &p : res.Pages)
            for (const TLinkFinding &f : p.Findings)
                findings.append(QJsonObject{{QStringLiteral("file"), dir.filePath(p.RelativeName)},
                                            {QStringLiteral("line"), f.Line},
                                            {QStringLiteral("column"), f.Column},
                                            {QStringLiteral("kind"), LinkKindName(f.Kind)},
                                            {QStringLiteral("reference"), f.Reference},
                                            {QStringLiteral("attribute"), f.Attribute},
                                            {QStringLiteral("detail"), f.Detail},
                                            {QStringLiteral("broken"), IsBrokenLink(f.Kind)}});
        const QJsonObject doc{{QStringLiteral("root"), root},
                              {QStringLiteral("pages"), res.PagesChecked},
                              {QStringLiteral("references"), res.References},
                              {QStringLiteral("external"), res.ExternalChecked},
                              {QStringLiteral("broken"), res.Broken},
                              {QStringLiteral("redirects"), res.Redirects},
                              {QStringLiteral("findings"), findings}};
        out << QJsonDocument(doc).toJson(QJsonDocument::Indented);
    } else {
        for (const TPageFindings &p : res.Pages) {
            const QString name = QDir::toNativeSeparators(dir.filePath(p.RelativeName));
            for (const TLinkFinding &f : p.Findings) {
                out << name << ':' << f.Line << ':' << f.Column << ": " << LinkKindName(f.Kind) << ": " << f.Reference;
                // The parentheses appear only when there is something to put in them.
                if (!f.Detail.isEmpty())
                    out << " (" << f.Detail << ')';
                out << '\n';
            }
        }
    }
    // Standard output is flushed before the summary is written, so on a terminal that shows both
    // streams the summary comes after the findings.
    out.flush();
    err << res.PagesChecked << " page(s), " << res.References << " reference(s) checked";
    if (external)
        err << ", " << res.ExternalChecked << " server address(es)";
    err << "; " << res.Broken << " broken, " << res.Redirects << " redirected\n";
    err.flush();
    // A page that could not be read also fails the run, because its links are unknown. With 0
    // broken, 3 redirects and 0 unreadable the status is 0; a single unreadable page makes it 1.
    return res.Broken > 0 || res.Unreadable > 0 ? 1 : 0;
}

const bool registered = RegisterCliCommand(
    {QStringLiteral("check-links"), QStringLiteral("check the links of a site before it goes up"), runCheckLinks});

} // namespace
