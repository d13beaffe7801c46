/*
 * Adds a link-check page to the side tabs and connects the commands that check a project, a page,
 * or a folder or file chosen in the browser. Those commands hand the work to FPanel and do nothing
 * while it is running. ConfirmPublish takes another path: the transfer controller calls it through
 * a hook, and it runs the check itself and asks the user only when links are broken.
 */
#include "app/shell/linkscontroller.h"

#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/shell/searchcontroller.h"
#include "app/shell/transfercontroller.h"
#include "app/ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

TLinksController::TLinksController(THauptForm *host) : QObject(host), Host(host)
{
    auto *side = Host->findChild<QTabWidget *>(QStringLiteral("pcLeft"));
    QWidget *search = side ? side->findChild<QWidget *>(QStringLiteral("tsSearch")) : nullptr;
    if (side) {
        auto *page = new QWidget(side);
        page->setObjectName(QStringLiteral("tsLinks"));
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        FPanel = new TLinksPanel(this, page);
        l->addWidget(FPanel);
        // The page goes right after the search page: with that at index 2 it gets index 3. Without
        // a search page it goes last.
        side->insertTab(search ? side->indexOf(search) + 1 : side->count(), page, tl("Check links"));
    }
    if (QAction *a = Host->Actions["ActionCheckLinks"]) {
        connect(a, &QAction::triggered, this, &TLinksController::ActionCheckLinksExecute);
        if (auto *menu = Host->findChild<QMenu *>(QStringLiteral("mnuProject")))
            menu->addAction(a);
    }
    if (auto *menu = Host->findChild<QMenu *>(QStringLiteral("pmFolderTree")))
        menu->addAction(tl("Check &links"), this, &TLinksController::CheckBrowserFolder)
            ->setObjectName(QStringLiteral("itmTreeCheckLinks"));
    if (auto *menu = Host->findChild<QMenu *>(QStringLiteral("pmFileList"))) {
        // before "&Update view" and "&Cancel"
        QAction *before = menu->actions().value(2);
        auto *item = new QAction(tl("Check &links"), menu);
        item->setObjectName(QStringLiteral("itmListCheckLinks"));
        connect(item, &QAction::triggered, this, &TLinksController::CheckBrowserSelection);
        // With fewer than three entries in the menu, value(2) yields null and insertAction then
        // appends the item.
        menu->insertAction(before, item);
    }
    // The lookup happens once, so the transfer controller must already exist below the host when
    // this constructor runs.
    if (auto *transfer = Host->findChild<TTransferController *>())
        transfer->BeforePublish = [this] { return ConfirmPublish(); };
}

QString TLinksController::ProjectFolder() const
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    // An empty result stands for "no project", which ActionCheckLinksExecute uses to fall back to
    // the active document.
    return p ? p->ProjPath : QString();
}

QString TLinksController::ProjectTextTypes() const
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    return p ? p->TextTypes : QString();
}

void TLinksController::SaveAll() { Host->Documents()->SaveAll(); }

bool TLinksController::OpenFileAt(const QString &fileName, const TTextBlockPos &pos)
{
    return Host->Search()->OpenFileAt(fileName, pos);
}

void TLinksController::ShowTab()
{
    auto *side = Host->findChild<QTabWidget *>(QStringLiteral("pcLeft"));
    // The tab widget knows the page, not the panel laid out inside it, hence the parent.
    if (side && FPanel)
        side->setCurrentWidget(FPanel->parentWidget());
}

void TLinksController::ActionCheckLinksExecute()
{
    if (!FPanel || FPanel->IsRunning())
        return;
    ShowTab();
    if (!ProjectFolder().isEmpty()) {
        FPanel->CheckProject();
        return;
    }
    TMDIForm *doc = Host->Documents()->ActiveDocument();
    // A document with status tsNew is not checked; the others are checked by their TextName.
    if (doc && doc->Status != tsNew)
        FPanel->CheckPage(doc->TextName);
}

void TLinksController::CheckBrowserFolder()
{
    const QString folder = Host->BrowserFolder();
    if (!FPanel || folder.isEmpty() || FPanel->IsRunning())
        return;
    ShowTab();
    FPanel->CheckFolder(folder);
}

void TLinksController::CheckBrowserSelection()
{
    const QString path = Host->BrowserSelection();
    if (!FPanel || FPanel->IsRunning())
        return;
    if (path.isEmpty()) {
        CheckBrowserFolder();
        return;
    }
    ShowTab();
    // A path that no longer exists is not a directory either, so it goes to CheckPage.
    if (QFileInfo(path).isDir())
        FPanel->CheckFolder(path);
    else
        FPanel->CheckPage(path);
}

bool TLinksController::ConfirmPublish()
{
    const TProjectInfo *p = Host->Projects()->ActProject;
    // With no project, no project path, no panel or the project's CheckLinks off, publishing goes
    // ahead unchecked.
    if (!p || !p->CheckLinks || !FPanel || p->ProjPath.isEmpty())
        return true;
    TLinkCheckRequest req;
    req.Root = p->ProjPath;
    req.PageTypes = p->TextTypes;
    // Override cursors stack, so each set needs its restore; a return added between the two would
    // leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TLinkCheckResult res = RunLinkCheck(req);
    QApplication::restoreOverrideCursor();
    if (res.Broken == 0)
        return true;
    // The panel is filled before the question, so that after a "No" ShowTab reveals the finished
    // list.
    FPanel->ShowResult(tl("Project: %1").arg(p->ProjPath), res);
    const int answer = ShowMessage(LinkStatusText(res) + QStringLiteral("\r\n\r\n") + tl("Publish anyway?"),
                                   TMsgKind::mkConfirmation, QMessageBox::Yes | QMessageBox::No,
                                   QStringLiteral("Markloom"));
    // Only an explicit "Yes" lets publishing continue; any other answer returns false.
    if (answer == QMessageBox::Yes)
        return true;
    ShowTab();
    return false;
}
