// markloom-cli expand: the template expansion of "Save as HTML" and of the
// transfer, for scripts and build steps.
#include "cli/cli.h"
#include "template/core/processtemplate.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Works in two passes: the arguments become one flat list of files, then each file is expanded. A
// bad argument or a failed page only sets failed, so the remaining files still get their turn.
int runExpand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        // With no arguments the usage text is an error (standard error, exit 2); when asked for,
        // it is the result (standard output, exit 0).
        QTextStream &s = args.isEmpty() ? err : out;
        s << "usage: markloom-cli expand FILE|FOLDER...\n\n"
             "Expands each HTT template into the .html file beside it (the previous\n"
             "page is kept as .html.bak). A folder stands for its *.htt files.\n"
             "Prints the name of each page written; exits with 1 when any fails.\n";
        return args.isEmpty() ? 2 : 0;
    }

    QStringList files;
    bool failed = false;
    for (const QString &arg : args) {
        const QFileInfo info(arg);
        if (info.isDir()) {
            // Hidden templates count too, sub-folders are not entered, and a folder without
            // templates adds nothing and is no failure.
            const QStringList names = QDir(arg).entryList(
                {QStringLiteral("*.htt")}, QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString &n : names)
                files << QDir(arg).filePath(n);
        } else if (info.isFile()) {
            files << arg;
        } else {
            err << "markloom-cli expand: " << arg << ": no such file or folder\n";
            failed = true;
        }
    }

    for (const QString &file : files) {
        const QString html = ProcessTemplate(file, false, [&](const TTemplateReport &r) {
            if (r.kind == TTemplateReportKind::trProblem)
                err << file << ": " << r.text << '\n';
        });
        // An empty page name is the sign of failure; the reasons have already been printed by the
        // callback above.
        if (html.isEmpty()) {
            failed = true;
            err << file << ": not expanded\n";
        } else
            out << html << '\n';
    }
    out.flush();
    err.flush();
    return failed ? 1 : 0;
}

const bool registered = RegisterCliCommand(
    {QStringLiteral("expand"), QStringLiteral("expand HTT templates into HTML pages"), runExpand});

} // namespace
