/*
 * Runs the template engine for the window and shows its problems. Each action gives the engine a
 * collecting reporter, then opens one error box only when no page came back; problems reported
 * beside a page that was produced are not shown.
 */
#include "template/ui/templatecommands.h"

#include "app/ui/messagebox.h"

#include <QStringList>

namespace {
// Several problems of one run go into one box rather than a string of boxes.
struct TProblemCollector {
    QStringList texts;
    TTemplateReporter reporter()
    {
        // The lambda holds a pointer to the collector, so the collector must outlive each use of
        // the reporter.
        return [this](const TTemplateReport &r) {
            if (r.kind == TTemplateReportKind::trProblem)
                texts << r.text;
        };
    }
    void show() const
    {
        if (!texts.isEmpty())
            ShowError(texts.join(QLatin1Char('\n')));
    }
};
} // namespace

QString ActionSaveHtmlRun(const QString &ATextName)
{
    TProblemCollector problems;
    const QString result = SaveTemplateAsHtml(ATextName, problems.reporter());
    if (result.isEmpty())
        problems.show();
    return result;
}

QString PreparePreviewPage(const TPreviewSource &ASource, const QString &AProgName,
                           const QString &AHtmPath)
{
    TProblemCollector problems;
    const QString result = WritePreviewPage(ASource, AProgName, AHtmPath, problems.reporter());
    if (result.isEmpty())
        problems.show();
    return result;
}
