/*
 * Collects the anchors of the chosen files into a tree and lets the user open or export them. A
 * search takes its file list from the host or from a folder scan, reads each file from disk and
 * adds a node for each file with anchors. The tree is then the only store of the result: double
 * click and export read names and entries back from it. File names are shown relative to the
 * project folder, so they must be turned back into full names before the host gets them.
 */
#include "search/ui/anchorpanel.h"

#include "app/core/atomicfile.h"
#include "app/core/cp1252.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "search/core/anchors.h"
#include "search/core/textfilter.h"
#include "search/ui/resulttree.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

// Shared by all panels and empty at first; while it is empty the export opens a QFileDialog.
TAnchorPanel::TSaveAsk TAnchorPanel::SaveAsk;

// The panel keeps host as a plain pointer and does not delete it, so the host must outlive the
// panel. The widgets have Qt parents and are deleted with them.
TAnchorPanel::TAnchorPanel(TSearchHost *host, QWidget *parent) : QWidget(parent), Host(host)
{
    setObjectName(QStringLiteral("AnchorPanel"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(3);
    auto *scope = new QGroupBox(tl("Search local anchors in"), this);
    auto *sl = new QVBoxLayout(scope);
    rbAnchorCurrent = new QRadioButton(tl("Active file"), scope);
    rbAnchorCurrent->setObjectName(QStringLiteral("rbAnchorCurrent"));
    rbAnchorCurrent->setChecked(true);
    rbAnchorOpen = new QRadioButton(tl("All opened files"), scope);
    rbAnchorOpen->setObjectName(QStringLiteral("rbAnchorOpen"));
    rbAnchorProject = new QRadioButton(tl("All files of project"), scope);
    rbAnchorProject->setObjectName(QStringLiteral("rbAnchorProject"));
    for (QRadioButton *rb : {rbAnchorCurrent, rbAnchorOpen, rbAnchorProject})
        sl->addWidget(rb);
    lay->addWidget(scope);
    // Qt makes radio buttons with the same parent exclusive; the separate group boxes keep the
    // sort choice independent of the scope choice.
    auto *sort = new QGroupBox(tl("Sort anchors"), this);
    sort->setObjectName(QStringLiteral("rbAnchorSort"));
    auto *so = new QHBoxLayout(sort);
    rbSortLines = new QRadioButton(tl("by lines"), sort);
    rbSortLines->setChecked(true);
    rbSortAlpha = new QRadioButton(tl("alphabetical"), sort);
    so->addWidget(rbSortLines);
    so->addWidget(rbSortAlpha);
    lay->addWidget(sort);
    lay->addWidget(new QLabel(tl("Local anchors in selected files:"), this));
    tvAnchors = new TResultTree(this);
    tvAnchors->setObjectName(QStringLiteral("tvAnchors"));
    tvAnchors->SetEntryIcon(style()->standardIcon(QStyle::SP_CommandLink));
    lay->addWidget(tvAnchors, 1);
    auto *row = new QHBoxLayout;
    btnAnchorSearch = new QPushButton(tl("Search anchors"), this);
    btnAnchorSearch->setObjectName(QStringLiteral("btnAnchorSearch"));
    btnAnchorExport = new QToolButton(this);
    btnAnchorExport->setObjectName(QStringLiteral("btnAnchorExport"));
    btnAnchorExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnAnchorExport->setToolTip(tl("Save anchor list to file"));
    btnAnchorExport->setStatusTip(tl("Save anchor list to file"));
    row->addWidget(btnAnchorSearch, 1);
    row->addWidget(btnAnchorExport);
    lay->addLayout(row);
    pbAnchor = new QProgressBar(this);
    pbAnchor->setObjectName(QStringLiteral("pbAnchor"));
    pbAnchor->setTextVisible(false);
    pbAnchor->setRange(0, 1);
    pbAnchor->setValue(0);
    lay->addWidget(pbAnchor);
    lblAnchorStatus = new QLabel(this);
    lblAnchorStatus->setObjectName(QStringLiteral("lblAnchorStatus"));
    lblAnchorStatus->setWordWrap(true);
    lay->addWidget(lblAnchorStatus);

    connect(btnAnchorSearch, &QPushButton::clicked, this, &TAnchorPanel::btnAnchorSearchClick);
    connect(btnAnchorExport, &QToolButton::clicked, this, &TAnchorPanel::btnAnchorExportClick);
    // The clicked item is dropped; the handler asks the tree for its selection instead.
    connect(tvAnchors, &QTreeWidget::itemDoubleClicked, this, [this] { tvAnchorsDblClick(); });
}

QString TAnchorPanel::DisplayName(const QString &file) const
{
    // With the root "/site/" the file "/site/sub/a.htm" is shown as "sub/a.htm". The root has to
    // end in a slash: otherwise the rest would start with one and FullName would take it for a
    // full name. Files outside the root keep their whole path.
    const QString root = Host->ProjectFolder();
    if (!root.isEmpty() && file.startsWith(root))
        return QDir::toNativeSeparators(file.mid(root.size()));
    return QDir::toNativeSeparators(file);
}

QString TAnchorPanel::FullName(const QString &shown) const
{
    // Undoes DisplayName, which works only while the project folder is still the one used for the
    // search. The colon test catches names with a drive letter.
    const QString root = Host->ProjectFolder();
    // A name shown relative to the project: unless it is a full name already.
    if (root.isEmpty() || shown.startsWith(QLatin1Char('\\')) || shown.startsWith(QLatin1Char('/'))
        || shown.contains(QLatin1Char(':')))
        return QDir::fromNativeSeparators(shown);
    return root + QDir::fromNativeSeparators(shown);
}

void TAnchorPanel::btnAnchorSearchClick()
{
    // processEvents in the loop below can deliver another click on the button. Without this guard
    // a nested search would clear and refill the tree in the middle of the outer one.
    if (FRunning)
        return;
    FRunning = true;
    // Must come before the reading, because the anchors are taken from the files on disk and not
    // from the editors.
    Host->SaveAll();
    TTextFilter filter;
    // The filter is tested against the extension alone, so this takes in "htm" and "html".
    filter.SetTypeList(QStringLiteral("htm*"));
    QStringList files;
    if (rbAnchorCurrent->isChecked()) {
        const QString active = Host->ActiveFileName();
        // With no active file, or one of another type, the list stays empty and the search ends
        // with "Found no anchors".
        if (!active.isEmpty() && filter.MatchesFileName(QFileInfo(active).fileName()))
            files << active;
    } else if (rbAnchorOpen->isChecked()) {
        for (const TSearchHost::TOpenDocument &d : Host->OpenDocuments())
            if (d.Status != tsNew && filter.MatchesFileName(QFileInfo(d.FileName).fileName()))
                files << d.FileName;
    } else {
        // The scan starts at HtmPath, while the shown names are shortened by ProjectFolder.
        files = CollectFiles(Host->HtmPath(), filter, true);
    }
    tvAnchors->clear();
    pbAnchor->setRange(0, std::max(0, int(files.size()) - 1));
    pbAnchor->setValue(0);
    int withAnchors = 0, anchors = 0;
    // Read once before the loop, as the user can switch the button while events are processed; all
    // files of one run are thus ordered alike.
    const bool sorted = rbSortAlpha->isChecked();
    for (int i = 0; i < files.size(); ++i) {
        QList<TAnchorEntry> list;
        // Files that are gone, unreadable or without anchors get no node, so an empty tree means
        // that nothing was found.
        if (QFileInfo::exists(files[i]) && ReadAnchorsFromFile(files[i], list) && !list.isEmpty()) {
            if (sorted) {
                // By the whole entry without regard to case; equal entries once.
                std::map<QString, TAnchorEntry> byText;
                // emplace keeps the first of equal keys: "Top", "intro", "top" become "intro",
                // "Top", with the position of the first "Top".
                for (const TAnchorEntry &e : std::as_const(list))
                    byText.emplace(e.Entry.toCaseFolded(), e);
                list.clear();
                for (const auto &[key, e] : byText)
                    list << e;
            }
            QTreeWidgetItem *node = tvAnchors->AddFile(DisplayName(files[i]));
            for (const TAnchorEntry &e : std::as_const(list))
                tvAnchors->AddEntry(node, e.Entry, e.Pos);
            ++withAnchors;
            // Counted after the merging, so the total can be lower when sorted alphabetically than
            // when sorted by lines.
            anchors += int(list.size());
        }
        pbAnchor->setValue(i);
        QApplication::processEvents();
    }
    QString status = tl("Found no anchors");
    if (withAnchors > 0) {
        status = tl("%u anchor(s) found in %u file(s)!");
        // The placeholders are filled from left to right: 12 anchors in 3 files give "12 anchor(s)
        // found in 3 file(s)!". A translation must keep this order; a missing placeholder is
        // passed over.
        for (const int n : {anchors, withAnchors}) {
            const qsizetype at = status.indexOf(QLatin1String("%u"));
            if (at >= 0)
                status.replace(at, 2, QString::number(n));
        }
    }
    lblAnchorStatus->setText(status);
    if (rbAnchorCurrent->isChecked() && tvAnchors->topLevelItemCount() > 0)
        tvAnchors->topLevelItem(0)->setExpanded(true);
    // A return added anywhere above must also clear this flag, or the search button stops
    // responding.
    FRunning = false;
}

void TAnchorPanel::tvAnchorsDblClick()
{
    QString shown;
    TTextBlockPos pos;
    if (!tvAnchors->Selected(&shown, &pos))
        return;
    Host->OpenFileAt(FullName(shown), pos);
}

QStringList TAnchorPanel::ExportLines() const
{
    QStringList out;
    // Everything comes from the tree, so order and merged duplicates are as shown on screen. The
    // underlines take their length from the translated headings: "Project: Demo" gets 13 signs.
    const QString head = tl("Project: ") + Host->ProjectName();
    out << head << QString(head.size(), QLatin1Char('='));
    out << tl("Directory: ") + QDir::toNativeSeparators(Host->ProjectFolder()) << QString();
    const QString title = tl("Local anchors:");
    out << title << QString(title.size(), QLatin1Char('-'));
    for (int i = 0; i < tvAnchors->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *file = tvAnchors->topLevelItem(i);
        if (i > 0)
            out << QString();
        out << QStringLiteral("  ") + tl("File: ") + file->text(0);
        // The bars are removed from a copy of the text; the tree entry keeps them.
        for (int k = 0; k < file->childCount(); ++k)
            out << QStringLiteral("    -> ") + file->child(k)->text(0).remove(QLatin1Char('|'));
    }
    return out;
}

void TAnchorPanel::btnAnchorExportClick()
{
    // A filled tree is exported as it stands, even if scope or sorting was switched since; only an
    // empty one starts a search.
    if (tvAnchors->topLevelItemCount() == 0)
        btnAnchorSearchClick();
    if (tvAnchors->topLevelItemCount() == 0) {
        ShowError(tl("Found no anchors"));
        return;
    }
    // For the active file "index.html" the proposal is "index.txt"; in the other scopes, or
    // without an active file, it is the project name with ".txt" added unless already there.
    QString proposed;
    const QString active = Host->ActiveFileName();
    if (rbAnchorCurrent->isChecked() && !active.isEmpty())
        proposed = QFileInfo(active).completeBaseName() + QStringLiteral(".txt");
    if (proposed.isEmpty()) {
        proposed = Host->ProjectName();
        if (!proposed.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            proposed += QStringLiteral(".txt");
    }
    const QString title = tl("Save anchor list to");
    const QString folder = Host->ProjectFolder();
    QString target;
    if (SaveAsk) {
        target = SaveAsk(title, folder, proposed);
    } else {
        QFileDialog dialog(window(), title, folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({tl("Text document") + QStringLiteral(" (*.txt)"), tl("all") + QStringLiteral(" (*)")});
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            target = dialog.selectedFiles().first();
    }
    // Both ways of asking leave target empty when the user cancels, and nothing is written.
    if (target.isEmpty())
        return;
    // join puts breaks only between the lines, so the last line gets its own.
    const QByteArray bytes = cp1252::encode(ExportLines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!WriteFileAtomic(target, bytes)) {
        ShowError(tl("Error saving anchor list to file!"));
        return;
    }
    // Reported only after a successful write, and as an absolute path, since SaveAsk may return a
    // relative one.
    Host->FilesRewritten({QFileInfo(target).absoluteFilePath()});
}
