// Menu entries of the main window that are more than an action: the
// "&Html file" entry of "&New" and the list of documents in "&Window".
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void THauptForm::CompleteMenus()
{
    // The menu names the HTML command "&Html file"; the command itself
    // keeps its caption for the tool bar and the keyboard layout.
    QAction *html = Actions["ActionNewHtml"];
    auto *item = new QAction(tl("&Html file"), m_menuNew);
    item->setObjectName(QStringLiteral("itmNewHtml"));
    item->setStatusTip(html->statusTip());
    item->setToolTip(html->toolTip());
    connect(item, &QAction::triggered, html, &QAction::trigger);
    m_menuNew->insertAction(html, item);
    m_menuNew->removeAction(html);

    // "&Window" lists the documents after its own entries.
    connect(m_menuWindow, &QMenu::aboutToShow, this, &THauptForm::FillWindowMenu);
}

void THauptForm::FillWindowMenu()
{
    for (QAction *a : m_menuWindow->actions())
        if (a->property("documentItem").toBool())
            delete a;
    delete m_menuWindow->findChild<QActionGroup *>(QStringLiteral("DocumentList"));
    if (!m_docs)
        return;
    TMDIForm *active = m_docs->ActiveDocument();
    auto *group = new QActionGroup(m_menuWindow);
    group->setObjectName(QStringLiteral("DocumentList"));
    for (int i = 0; i < m_docs->Count(); ++i) {
        TMDIForm *w = m_docs->Window(i);
        if (!w)
            continue;
        QAction *a = m_menuWindow->addAction(w->Caption());
        a->setProperty("documentItem", true);
        a->setCheckable(true);
        a->setChecked(w == active);
        group->addAction(a);
        const int id = w->DocId;
        connect(a, &QAction::triggered, this, [this, id] {
            if (TMDIForm *doc = m_docs->WindowOfId(id))
                m_docs->ActivateDocument(doc->WinIndex);
        });
    }
}

void THauptForm::DisableUnbuiltCommands()
{
    // A command whose feature is not built yet stays in its menu, disabled,
    // so the menus keep their shape; the feature enables it when it lands.
}
