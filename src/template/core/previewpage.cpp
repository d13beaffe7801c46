#include "template/core/previewpage.h"

#include "app/core/translation.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
bool saveBytes(const QString &name, const QByteArray &bytes)
{
    QSaveFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
} // namespace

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
    const QByteArray bytes = tpltext::encodeText(ASource.text, ASource.encoding, ASource.useBom);

    if (!IsTemplateName(ASource.textName)) {
        if (!saveBytes(page, bytes)) {
            problem(tl("Error writing \"%s\"").replace(QLatin1String("%s"), page));
            return QString();
        }
        return page;
    }

    const QString work = base + QStringLiteral(".htmp");
    QString result;
    if (saveBytes(work, bytes))
        result = ProcessTemplate(work, false, AReport);
    QFile::remove(work);
    if (result.isEmpty())
        problem(tl("Error in HTT template"));
    return result;
}
