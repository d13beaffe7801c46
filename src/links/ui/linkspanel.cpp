/*
 * Runs link checks through one TLinkCheckJob and lists the findings by page. A project, folder or
 * page is first turned into a request, and all three go through Start, which keeps the request for
 * a repeat and locks the Check button. The job answers by signals: Progress moves the bar,
 * Finished leads to RunDone, which unlocks the button, fills the tree through ShowResult and only
 * then emits RunFinished.
 */
#include "links/ui/linkspanel.h"

#include "app/core/translation.h"
#include "search/core/filesearch.h"
#include "search/ui/resulttree.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString LinkEntryText(const TLinkFinding &f)
{
    // Reference and caption go in with one two-argument call, which substitutes in a single pass.
    // With chained calls a reference such as "a%3Fb.html" would have its own "%3" taken for the
    // caption's place.
    QString text = QStringLiteral("%1: |%2| %3").arg(f.Line).arg(f.Reference, LinkKindCaption(f.Kind));
    if (!f.Detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(f.Detail);
    return text;
}

QString LinkStatusText(const TLinkCheckResult &r)
{
    // A cancelled run is reported as such before anything else, as its counts cover only part of
    // the work.
    if (r.Cancelled)
        return tl("Link check was cancelled!");
    if (r.RootMissing)
        return r.Messages.value(0);
    // Counts pages with at least one broken link, since a page may be listed for other findings
    // alone. Two broken links in one page and one in another give "3 broken link(s) in 2 page(s)".
    int pages = 0;
    for (const TPageFindings &p : r.Pages)
        for (const TLinkFinding &f : p.Findings)
            if (IsBrokenLink(f.Kind)) {
                ++pages;
                break;
            }
    QString text = r.Broken ? tl("%1 broken link(s) in %2 page(s)").arg(r.Broken).arg(pages) : tl("No broken links");
    text += QLatin1Char('\n') + tl("%1 page(s), %2 reference(s) checked").arg(r.PagesChecked).arg(r.References);
    if (r.Redirects)
        text += QLatin1String(", ") + tl("%1 redirected").arg(r.Redirects);
    return text;
}

TLinksPanel::TLinksPanel(TLinksHost *host, QWidget *parent)
    : QWidget(parent), Host(host), FJob(std::make_unique<TLinkCheckJob>())
{
    setObjectName(QStringLiteral("LinksPanel"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(3);
    lblScope = new QLabel(tl("Check the links of the project, a folder or a page."), this);
    lblScope->setObjectName(QStringLiteral("lblLinksScope"));
    lblScope->setWordWrap(true);
    lay->addWidget(lblScope);
    cbExternal = new QCheckBox(tl("Also ask servers about http/https links"), this);
    cbExternal->setObjectName(QStringLiteral("cbLinksExternal"));
    lay->addWidget(cbExternal);
    auto *row = new QHBoxLayout;
    btnCheck = new QPushButton(tl("Check links"), this);
    btnCheck->setObjectName(QStringLiteral("btnCheckLinks"));
    btnCancel = new QPushButton(tl("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancelLinks"));
    btnCancel->setEnabled(false);
    row->addWidget(btnCheck);
    row->addWidget(btnCancel);
    lay->addLayout(row);
    pbLinks = new QProgressBar(this);
    pbLinks->setObjectName(QStringLiteral("pbLinks"));
    pbLinks->setTextVisible(false);
    pbLinks->setMaximumHeight(12);
    lay->addWidget(pbLinks);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblLinksStatus"));
    lblStatus->setWordWrap(true);
    lay->addWidget(lblStatus);
    tvLinks = new TResultTree(this);
    tvLinks->setObjectName(QStringLiteral("tvLinks"));
    tvLinks->SetEntryIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    lay->addWidget(tvLinks, 1);

    // The button repeats the last check, whatever its scope was; before the first one it checks
    // the project.
    connect(btnCheck, &QPushButton::clicked, this, [this] {
        if (FHaveLast)
            Start(FLastScope, FLast);
        else
            CheckProject();
    });
    connect(btnCancel, &QPushButton::clicked, this, &TLinksPanel::Cancel);
    connect(tvLinks, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    connect(FJob.get(), &TLinkCheckJob::Progress, this, [this](int phase, int done, int total) {
        // The maximum is set before the value because QProgressBar ignores a value outside its
        // range. It is at least 1, as a range of 0 to 0 would show the busy animation.
        pbLinks->setMaximum(std::max(1, total));
        pbLinks->setValue(done);
        lblStatus->setText(phase == 0 ? tl("Reading pages: %1 of %2").arg(done).arg(total)
                                      : tl("Asking servers: %1 of %2").arg(done).arg(total));
    });
    connect(FJob.get(), &TLinkCheckJob::Finished, this, &TLinksPanel::RunDone);
}

TLinksPanel::~TLinksPanel() = default;

QString TLinksPanel::RootFor(const QString &path) const
{
    const QString project = QDir::cleanPath(Host->ProjectFolder());
    const QString clean = QDir::cleanPath(path);
    // The emptiness test uses the raw folder: with an empty project the prefix would be just "/"
    // and match any absolute Unix path. The added "/" keeps "/www/site2" from counting as part of
    // "/www/site".
    if (!Host->ProjectFolder().isEmpty() && (clean == project || clean.startsWith(project + QLatin1Char('/'))))
        return project;
    return QFileInfo(clean).isDir() ? clean : QFileInfo(clean).path();
}

void TLinksPanel::CheckProject()
{
    const QString folder = Host->ProjectFolder();
    if (folder.isEmpty()) {
        lblStatus->setText(tl("No project is open."));
        return;
    }
    // Files stays empty, which stands for all pages under the root.
    TLinkCheckRequest req;
    req.Root = QDir::cleanPath(folder);
    req.PageTypes = Host->ProjectTextTypes();
    Start(tl("Project: %1").arg(QDir::toNativeSeparators(req.Root)), req);
}

void TLinksPanel::CheckFolder(const QString &folder)
{
    TLinkCheckRequest req;
    req.Root = RootFor(folder);
    // The root differs when the folder lies below the project: for "/www/docs" in project "/www"
    // the root is "/www" and only the pages of docs are listed. A folder that is its own root
    // needs no list.
    if (QDir::cleanPath(folder) != req.Root) {
        // The folder's pages, checked against the whole site.
        TTextFilter filter(false, true);
        filter.SetTypeList(DefaultLinkPageTypes());
        req.Files = CollectFiles(folder, filter, true);
        if (req.Files.isEmpty())
            req.Files << QStringLiteral("/"); // nothing to read, yet not the whole site
    }
    Start(tl("Folder: %1").arg(QDir::toNativeSeparators(QDir::cleanPath(folder))), req);
}

void TLinksPanel::CheckPage(const QString &fileName)
{
    TLinkCheckRequest req;
    req.Root = RootFor(fileName);
    req.Files = {fileName};
    Start(tl("Page: %1").arg(QDir::toNativeSeparators(fileName)), req);
}

void TLinksPanel::Start(const QString &scope, const TLinkCheckRequest &request)
{
    // A request made during a run is dropped, not queued, and does not replace the remembered one.
    if (FJob->IsRunning())
        return;
    Host->SaveAll();
    FLast = request;
    FLastScope = scope;
    FHaveLast = true;
    // The check box is read into a copy at each start, so a repeat follows its present state and
    // not that of the earlier run.
    TLinkCheckRequest req = request;
    req.External = cbExternal->isChecked();
    lblScope->setText(scope);
    lblStatus->setText(tl("Checking links ..."));
    tvLinks->clear();
    pbLinks->setValue(0);
    // The buttons change before the job starts, so that RunDone, which sets them back, comes
    // afterwards.
    btnCheck->setEnabled(false);
    btnCancel->setEnabled(true);
    FJob->Start(req);
}

void TLinksPanel::Cancel()
{
    FJob->Cancel();
}

bool TLinksPanel::IsRunning() const
{
    // The disabled button covers the gap between the end of the job and RunDone, when the result
    // is not yet shown.
    return FJob->IsRunning() || !btnCheck->isEnabled();
}

void TLinksPanel::WaitForRun()
{
    FJob->Wait();
}

void TLinksPanel::RunDone()
{
    btnCheck->setEnabled(true);
    btnCancel->setEnabled(false);
    ShowResult(FLastScope, FJob->Result());
    emit RunFinished();
}

void TLinksPanel::ShowResult(const QString &scope, const TLinkCheckResult &result)
{
    // FLast and FLastScope are left alone, so after a result passed in from outside the button
    // still repeats the panel's own last check.
    FResult = result;
    lblScope->setText(scope);
    tvLinks->clear();
    for (const TPageFindings &p : result.Pages) {
        QTreeWidgetItem *file = tvLinks->AddFile(QDir::toNativeSeparators(p.RelativeName));
        // The row shows the relative name; OpenSelected needs the full one and reads it from this
        // role.
        file->setData(0, FileRole, p.FileName);
        file->setToolTip(0, QDir::toNativeSeparators(p.FileName));
        for (const TLinkFinding &f : p.Findings)
            tvLinks->AddEntry(file, LinkEntryText(f), f.Pos)->setToolTip(0, LinkKindCaption(f.Kind));
    }
    tvLinks->expandAll();
    pbLinks->setValue(pbLinks->maximum());
    lblStatus->setText(LinkStatusText(result));
}

void TLinksPanel::OpenSelected()
{
    const QTreeWidgetItem *item = tvLinks->currentItem();
    if (!item)
        return;
    // Entries are children of their page's row. A page row has no position of its own and opens at
    // 1,1.
    const QTreeWidgetItem *file = item->parent() ? item->parent() : item;
    const TTextBlockPos pos = item->parent() ? item->data(0, TResultTree::PosRole).value<TTextBlockPos>()
                                             : TTextBlockPos(TBufferCoord{1, 1}, TBufferCoord{1, 1}, 0);
    Host->OpenFileAt(file->data(0, FileRole).toString(), pos);
}
