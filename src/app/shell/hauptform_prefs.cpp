// The radio menus of "P&references": each shows its setting and stores the
// user's choice at once, so the settings written at shutdown are what the
// menus show.
#include "app/core/datapath.h"
#include "app/core/paths.h"
#include "app/core/programsettings.h"
#include "app/core/translation.h"
#include "app/shell/hauptform.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>

namespace {
THauptForm::TReferenceAsk gReferenceAsk;

// The start page of the online reference offered for "from Wiki ..".
const char *const kWikiStartPage = "https://wiki.selfhtml.org/wiki/Startseite";
} // namespace

void THauptForm::SetReferenceAsk(TReferenceAsk ask) { gReferenceAsk = std::move(ask); }

void THauptForm::ConnectPreferenceMenus()
{
    for (QAction *a : m_refGroup->actions())
        connect(a, &QAction::triggered, this, [this, a] { ChooseReference(a); });
    // The engine items belong to the preview (TPreviewController): a choice
    // is stored only when the engine can be used.
    for (QAction *a : {m_itmLogActive, m_itmLogOff})
        connect(a, &QAction::triggered, this, [this, a] {
            Settings().UseLogFile = a == m_itmLogActive;
            ShowPreferenceChecks();
        });
}

void THauptForm::ShowPreferenceChecks()
{
    const TProgramSettings &s = Settings();
    for (QAction *a : m_refGroup->actions())
        a->setChecked(a->data().toInt() == s.HTMLHelp);
    for (QAction *a : m_browserGroup->actions())
        a->setChecked((a->objectName() == QLatin1String("itmEdgeBrowser")) == s.EdgeBrowser);
    m_itmLogActive->setChecked(s.UseLogFile);
    m_itmLogOff->setChecked(!s.UseLogFile);
    for (QAction *a : m_dictGroup->actions())
        a->setChecked(a->data().toInt() == DictLangId);
}

void THauptForm::RebuildDictionaryMenu()
{
    for (QAction *a : m_dictGroup->actions()) {
        m_dictGroup->removeAction(a);
        delete a;
    }
    QList<QPair<QString, int>> entries{{tl("&None"), 0}};
    entries += DictLangList;
    for (const auto &[caption, id] : std::as_const(entries)) {
        QAction *a = m_menuDict->addAction(caption);
        a->setObjectName(id == 0 ? QStringLiteral("itmDictNone") : QStringLiteral("itmDict%1").arg(id));
        a->setCheckable(true);
        a->setData(id);
        m_dictGroup->addAction(a);
        const int langId = id;
        // The language given to new documents and new projects.
        connect(a, &QAction::triggered, this, [this, langId] {
            DictLangId = langId;
            Settings().DictionaryLanguage = langId;
            ShowPreferenceChecks();
        });
    }
    ShowPreferenceChecks();
}

void THauptForm::ChooseReference(QAction *item)
{
    TProgramSettings &s = Settings();
    const int kind = item->data().toInt();
    QString answer;
    if (kind == 3) {
        const QString title = tl("Insert URL of HTML reference");
        const QString preset = s.HTMLHelp == 3 ? s.HTMLRefPath : QString::fromLatin1(kWikiStartPage);
        if (gReferenceAsk) {
            answer = gReferenceAsk(kind, title, preset, QString());
        } else {
            QInputDialog dialog(this);
            dialog.setWindowTitle(title);
            dialog.setLabelText(tl("URL:"));
            dialog.setTextValue(preset);
            dialog.move(QCursor::pos() + QPoint(0, 20));
            if (dialog.exec() == QDialog::Accepted)
                answer = dialog.textValue();
        }
    } else {
        const QString title = tl("Search for HTML reference");
        const QString filter = kind == 1 ? tl("Windows help file") + QStringLiteral(" (*.chm)")
                                         : tl("HTML document") + QStringLiteral(" (*.htm *.html)");
        QString start =
            s.HTMLRefPath.isEmpty() ? paths::FindDataPath(Paths.ProgPath) : paths::ExtractFilePath(s.HTMLRefPath);
        if (kind == 2)
            start = paths::IncludeTrailingDelimiter(start) + QStringLiteral("index.htm");
        answer = gReferenceAsk ? gReferenceAsk(kind, title, start, filter)
                               : QFileDialog::getOpenFileName(this, title, start, filter);
    }
    // Cancelled: the kind and its check stay as they were.
    if (!answer.isEmpty()) {
        s.HTMLRefPath = answer;
        s.HTMLHelp = kind;
    }
    ShowPreferenceChecks();
}
