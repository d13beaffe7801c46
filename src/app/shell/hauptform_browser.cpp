// The file browser of the page "Project management": folder tree, path
// label and file list with their buttons and menus. The decisions are
// TFileBrowser's; this file only moves the widgets.
#include "app/core/folderops.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/filebrowser.h"
#include "app/shell/hauptform.h"
#include "app/shell/projectcontroller.h"
#include "app/shell/hauptform_p.h"
#include "app/ui/messagebox.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace {
// Puts the buttons, context menus and double click of the file browser in front of one set of
// Browser methods. m_browser holds the current folder; a command asks it or the list's selection,
// and a change of folder goes through ShowFolder, which moves tree and list together. The list
// shows m_fileProxy on top of m_fileModel, so its indexes are mapped before a path is read or a
// row selected, while the tree sits directly on m_folderModel. Both models load in the background,
// so the handlers in ConnectFileBrowser bring the views back to the folder as rows arrive.
QToolButton *browserButton(QWidget *parent, const char *name, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setFixedSize(26, 26);
    return b;
}

// A theme may lack the name, and an empty icon would leave the button blank, so the style's own
// pixmap stands in.
QIcon iconOf(const char *theme, QStyle::StandardPixmap fallback, const QWidget *w)
{
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme));
    return icon.isNull() ? w->style()->standardIcon(fallback) : icon;
}
} // namespace

// CreateLayout calls this after it has added the splitter, so the row ends up below the file list.
void THauptForm::CreateFileBrowserButtons(QWidget *page, QBoxLayout *layout)
{
    auto *row = new QWidget(page);
    row->setObjectName(QStringLiteral("pnlFileButtons"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    struct Def {
        const char *name, *hint, *theme;
        QStyle::StandardPixmap fallback;
        void (THauptForm::*run)();
    };
    // The hints stay untranslated in the table and pass through tl() only when the buttons are
    // made.
    const Def defs[] = {
        {"btnGoUp", TL_NOOP("Go one folder up"), "go-up", QStyle::SP_FileDialogToParent, &THauptForm::BrowserGoUp},
        {"btnGotoProject", TL_NOOP("Goto project folder"), "go-home", QStyle::SP_DirHomeIcon, &THauptForm::BrowserGotoProject},
        {"btnNewSubdir", TL_NOOP("New subdirectory"), "folder-new", QStyle::SP_FileDialogNewFolder, &THauptForm::BrowserNewSubdirectory},
        {"btnDeleteFile", TL_NOOP("Delete file"), "edit-delete", QStyle::SP_TrashIcon, &THauptForm::BrowserDeleteFile},
        {"btnOpenFile", TL_NOOP("Open file"), "document-open", QStyle::SP_DialogOpenButton, &THauptForm::BrowserOpenFile},
    };
    // Inside this loop d is the table entry and hides the window's member d.
    for (const Def &d : defs) {
        QToolButton *b = browserButton(row, d.name, tl(d.hint), iconOf(d.theme, d.fallback, this));
        connect(b, &QToolButton::clicked, this, d.run);
        h->addWidget(b);
    }
    h->addStretch(1);
    layout->addWidget(row);
}

// Needs the views, models and filter from CreateLayout. Run it once only: a second call would make
// new menus and connect every handler twice.
void THauptForm::ConnectFileBrowser()
{
    // Folder tree: "&Update view".
    m_folderMenu = new QMenu(m_folderTree);
    m_folderMenu->setObjectName(QStringLiteral("pmFolderTree"));
    m_folderMenu->addAction(tl("&Update view"), this, &THauptForm::BrowserUpdateView)
        ->setObjectName(QStringLiteral("itmTreeUpdate"));
    // The signal comes only because CreateLayout set the custom context menu policy. A scrolling
    // view reports the point relative to its viewport, so the viewport has to map it to the
    // screen.
    connect(m_folderTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_folderMenu->popup(m_folderTree->viewport()->mapToGlobal(p)); });

    // File list: "&Edit", "&Delete", "&Update view", "&Cancel".
    m_fileMenu = new QMenu(m_fileList);
    m_fileMenu->setObjectName(QStringLiteral("pmFileList"));
    m_fileMenu->addAction(tl("&Edit"), this, &THauptForm::BrowserOpenFile)->setObjectName(QStringLiteral("itmListEdit"));
    m_fileMenu->addAction(tl("&Delete"), this, &THauptForm::BrowserDeleteFile)->setObjectName(QStringLiteral("itmListDelete"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(tl("&Update view"), this, &THauptForm::BrowserUpdateView)
        ->setObjectName(QStringLiteral("itmListUpdate"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(tl("&Cancel"), m_fileMenu, &QMenu::close)->setObjectName(QStringLiteral("itmListCancel"));
    connect(m_fileList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_fileMenu->popup(m_fileList->viewport()->mapToGlobal(p)); });

    // The clicked index is not passed on; BrowserOpenFile reads the selection, as it does for the
    // button and the menu.
    connect(m_fileList, &QTreeView::doubleClicked, this, [this](const QModelIndex &) { BrowserOpenFile(); });

    // The models fill in the background and the filter may drop and bring
    // back the list's folder meanwhile; the list then falls back to the top,
    // so it is put back on its folder whenever the rows change.
    const auto keepRoot = [this] {
        const QString folder = m_browser->Folder();
        if (folder.isEmpty())
            return;
        // cleanPath drops the trailing "/" that Folder() carries. The result is invalid while the
        // model or the filter does not have the folder.
        const QModelIndex want = m_fileProxy->mapFromSource(m_fileModel->index(QDir::cleanPath(folder)));
        // An invalid root would show the top of the model, so the list is then left alone until a
        // later signal. The comparison saves resetting a root that is already right.
        if (want.isValid() && m_fileList->rootIndex() != want)
            m_fileList->setRootIndex(want);
    };
    connect(m_fileProxy, &QAbstractItemModel::rowsInserted, this, keepRoot);
    connect(m_fileProxy, &QAbstractItemModel::rowsRemoved, this, keepRoot);
    connect(m_fileProxy, &QAbstractItemModel::layoutChanged, this, keepRoot);
    connect(m_fileProxy, &QAbstractItemModel::modelReset, this, keepRoot);
    connect(m_fileModel, &QFileSystemModel::directoryLoaded, this, keepRoot);

    // Likewise the tree: a folder it did not know yet is selected once the
    // model has read its way down to it.
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, [this] {
        const QString folder = m_browser->Folder();
        if (folder.isEmpty())
            return;
        const QModelIndex idx = m_folderModel->index(QDir::cleanPath(folder));
        if (idx.isValid() && m_folderTree->currentIndex() != idx) {
            m_folderTree->setCurrentIndex(idx);
            m_folderTree->scrollTo(idx, QAbstractItemView::PositionAtCenter);
        }
    });
    // Moving through the tree with the arrow keys changes nothing else; the list follows only when
    // an entry is activated.
    connect(m_folderTree, &QTreeView::activated, this,
            [this](const QModelIndex &idx) { ShowFolder(m_folderModel->filePath(idx)); });
}

QString THauptForm::BrowserFolder() const { return m_browser->Folder(); }

void THauptForm::UpdatePathLabel()
{
    // Shortened to the panel's width, which changes with the side splitter.
    const int width = std::max(60, m_pathLabel->parentWidget()->width() - 6);
    // A parent 200 px wide leaves 194 px for the text, one of 50 px still gets 60. Cutting in the
    // middle keeps the start of the path and the last folder readable; the tool tip has it in
    // full.
    m_pathLabel->setText(fontMetrics().elidedText(QDir::toNativeSeparators(m_browser->Folder()), Qt::ElideMiddle, width));
    m_pathLabel->setToolTip(QDir::toNativeSeparators(m_browser->Folder()));
}

QString THauptForm::BrowserSelection() const
{
    const QModelIndex idx = m_fileList->currentIndex();
    // A view can keep a current entry after its selection was cleared. Without the second test,
    // "Delete file" could act on an entry that is not highlighted.
    if (!idx.isValid() || !m_fileList->selectionModel()->isSelected(idx))
        return QString();
    return m_fileModel->filePath(m_fileProxy->mapToSource(idx.siblingAtColumn(0)));
}

void THauptForm::ShowFileInBrowser(const QString &fileName)
{
    const QString folder = paths::ExtractFilePath(QFileInfo(fileName).absoluteFilePath());
    // Both sides are cleaned, so "/a/b/" and "/a/b" count as the same folder and the list is not
    // moved needlessly.
    if (QDir::cleanPath(folder) != QDir::cleanPath(m_browser->Folder()))
        ShowFolder(folder);
    const QModelIndex src = m_fileModel->index(QFileInfo(fileName).absoluteFilePath());
    const QModelIndex idx = m_fileProxy->mapFromSource(src);
    // A file that the filter hides or the model does not know has no row; the selection then stays
    // as it was.
    if (idx.isValid()) {
        m_fileList->setCurrentIndex(idx);
        m_fileList->scrollTo(idx);
    }
}

void THauptForm::BrowserGoUp()
{
    ShowFolder(m_browser->GoUp());
}

void THauptForm::BrowserGotoProject()
{
    ShowFolder(Paths.HtmPath);
}

void THauptForm::BrowserNewSubdirectory()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, tl("New subdirectory"), tl("New subdirectory:"),
                                               QLineEdit::Normal, QString(), &ok);
    // Only ok tells a cancelled dialog from an empty name; an empty name that was confirmed goes
    // on to NewSubdirectory.
    if (!ok)
        return;
    const TFileBrowser::TResult r = m_browser->NewSubdirectory(name);
    if (!r.Ok) {
        ShowMessage(r.Error, TMsgKind::mkError, QMessageBox::Ok, TFileBrowser::Title(ProjectName()));
        return;
    }
    BrowserUpdateView();
}

void THauptForm::BrowserDeleteFile()
{
    // The path is taken before the question, so the entry named there is the one deleted, even if
    // the selection changes meanwhile.
    const QString path = BrowserSelection();
    if (path.isEmpty())
        return;
    const QString title = TFileBrowser::Title(ProjectName());
    if (ShowMessage(TFileBrowser::DeleteQuestion(path), TMsgKind::mkConfirmation, QMessageBox::Yes | QMessageBox::No,
                    title)
        != QMessageBox::Yes)
        return;
    const TFileBrowser::TResult r = TFileBrowser::DeleteEntry(path);
    if (!r.Ok)
        ShowMessage(r.Error, TMsgKind::mkError, QMessageBox::Ok, title);
    // Runs after a failure too, so the list shows what is really left on disk.
    BrowserUpdateView();
}

void THauptForm::BrowserUpdateView()
{
    // The models watch their folders; a refresh re-reads them from disk.
    const QString folder = m_browser->Folder();
    // QFileSystemModel ignores a root path it already has, so the root is moved away before
    // ShowFolder goes back to the remembered folder.
    m_fileModel->setRootPath(QString());
    m_fileProxy->Refilter();
    ShowFolder(folder);
}

void THauptForm::BrowserOpenFile()
{
    const QString path = BrowserSelection();
    // With nothing selected the command becomes the ordinary open dialog; a selected folder is
    // entered instead of opened.
    if (path.isEmpty()) {
        m_docs->OpenDialog();
        return;
    }
    if (QFileInfo(path).isDir())
        ShowFolder(path);
    else
        m_docs->OpenDocumentFile(path);
}

QString THauptForm::ProjectName() const
{
    // Covers both the time before the project controller exists and the state without a current
    // project.
    const TProjectInfo *p = m_projects ? m_projects->ActProject : nullptr;
    return p ? p->ProjName : QString();
}
