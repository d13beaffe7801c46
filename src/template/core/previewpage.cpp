/*
 * Writes the editor text to a working page for the preview, expanding it first when the document's
 * name is a template's. An empty name comes back on failure, and the reporter, if set, gets the
 * reason.
 */
#include "template/core/previewpage.h"

#include "app/core/atomicfile.h"
#include "app/core/translation.h"
#include "document/core/textfile.h"

#include <QDir>
#include <QFile>

QString WritePreviewPage(const TPreviewSource &ASource, const QString &AProgName,
                         const QString &AHtmPath, const TTemplateReporter &AReport)
{
    const auto problem = [&](const QString &text) {
        if (AReport)
            AReport({TTemplateReportKind::trProblem, text, false});
    };
    const QDir folder(ASource.textPath.isEmpty() ? AHtmPath : ASource.textPath);
    const QString base = folder.filePath(QLatin1Char('~') + AProgName);
    const QString page = base + QStringLiteral(".html");
    const QByteArray utf8 = ASource.text.toUtf8();
    QString error;
    const auto save = [&](const QString &name) {
        // Working files written again at every preview: replaced in one
        // step, but not waited for on the disk.
        if (WriteScratchFile(name, EncodeText(utf8, ASource.lineBreak, ASource.encoding, ASource.useBom), &error))
            return true;
        problem(tl("Error writing \"%s\"").replace(QLatin1String("%s"), name) + QLatin1Char('\n') + error);
        return false;
    };

    if (!IsTemplateName(ASource.textName))
        return save(page) ? page : QString();

    // ProcessTemplate swaps the extension, so "~Name.htmp" expands to "~Name.html", the same name
    // a plain page gets.
    const QString work = base + QStringLiteral(".htmp");
    QString result;
    if (save(work))
        result = ProcessTemplate(work, false, AReport);
    // Reached after a failed save too; result is then still empty, so the template message follows
    // the write error.
    QFile::remove(work);
    if (result.isEmpty())
        problem(tl("Error in HTT template"));
    return result;
}
