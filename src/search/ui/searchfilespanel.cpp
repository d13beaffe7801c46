/*
 * Builds the search form and its results page, and drives one search or replace run at a time.
 * btnStartSearchClick gathers the settings into a request, creates a TFileSearchJob and connects
 * its signals: progress goes to the bar, hits to the tree, messages into FMessages. RunDone ends
 * the run, shows the outcome and tells the host which files were rewritten. FRunActive keeps a
 * second run out, and FLastFile with FLastNode lets successive batches of one file share a node.
 * LoadFromIni has to come before SaveToIni, which otherwise has no file to write to.
 */
#include "search/ui/searchfilespanel.h"

#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/ui/historycombo.h"
#include "app/ui/messagebox.h"
#include "search/ui/filereplacedialog.h"
#include "search/ui/resulttree.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString sFileSearch = QStringLiteral("FileSearch");

// Applied after translation: the key given to tl() keeps its CR LF, and the text to be shown is
// reduced to single line feeds.
QString lineBreaks(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

// Expanding and collapsing are connected here, as they need nothing but the tree. btnOpen is left
// to TSearchFilesPanel, which knows the host that opens files.
TSearchResultsPage::TSearchResultsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsSearchResults"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *group = new QGroupBox(tl("Search results:"), this);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(4, 4, 4, 4);
    tvSearchresults = new TResultTree(group);
    tvSearchresults->setObjectName(QStringLiteral("tvSearchresults"));
    row->addWidget(tvSearchresults, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [group, buttons](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(group);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(group->style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        buttons->addWidget(b);
        return b;
    };
    btnOpenTree = button("btnOpenTree", QStyle::SP_ArrowDown, tl("Expand all entries"));
    btnCloseTree = button("btnCloseTree", QStyle::SP_ArrowUp, tl("Collapse all entries"));
    btnOpen = button("btnOpen", QStyle::SP_DialogOpenButton, tl("Open selected file"));
    buttons->addStretch();
    row->addLayout(buttons);
    outer->addWidget(group);
    connect(btnOpenTree, &QToolButton::clicked, tvSearchresults, &QTreeWidget::expandAll);
    connect(btnCloseTree, &QToolButton::clicked, tvSearchresults, &QTreeWidget::collapseAll);
}

// Host and results page are kept as plain pointers and not deleted here. The page's button and
// tree are connected below, so results must not be null.
TSearchFilesPanel::TSearchFilesPanel(TSearchHost *host, TSearchResultsPage *results, QWidget *parent)
    : QWidget(parent), Results(results), Host(host)
{
    setObjectName(QStringLiteral("SearchFilesPanel"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(3);
    auto history = [this](const char *name) {
        auto *box = new THistoryCombo(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    lay->addWidget(new QLabel(tl("Search for:"), this));
    hcSearch = history("hcSearch");
    lay->addWidget(hcSearch);
    cbReplace = new QCheckBox(tl("Replace by:"), this);
    cbReplace->setObjectName(QStringLiteral("cbReplace"));
    lay->addWidget(cbReplace);
    hcReplace = history("hcReplace");
    // Disabled like cbConfirm because cbReplace starts unticked; ReplaceClicked keeps the three in
    // step from then on.
    hcReplace->setEnabled(false);
    lay->addWidget(hcReplace);
    cbCase = new QCheckBox(tl("Case sensitive"), this);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbWord = new QCheckBox(tl("Whole words"), this);
    cbWord->setObjectName(QStringLiteral("cbWord"));
    cbConfirm = new QCheckBox(tl("Confirm replacement"), this);
    cbConfirm->setObjectName(QStringLiteral("cbConfirm"));
    cbConfirm->setEnabled(false);
    for (QCheckBox *c : {cbCase, cbWord, cbConfirm})
        lay->addWidget(c);

    auto *group = new QGroupBox(tl("Search in"), this);
    auto *gl = new QVBoxLayout(group);
    rbSearchOpen = new QRadioButton(tl("All opened files"), group);
    rbSearchOpen->setObjectName(QStringLiteral("rbSearchOpen"));
    rbSearchOpen->setChecked(true);
    rbSearchProject = new QRadioButton(tl("All files of project"), group);
    rbSearchProject->setObjectName(QStringLiteral("rbSearchProject"));
    rbSearchFolder = new QRadioButton(tl("This directory"), group);
    rbSearchFolder->setObjectName(QStringLiteral("rbSearchFolder"));
    gl->addWidget(rbSearchOpen);
    gl->addWidget(rbSearchProject);
    gl->addWidget(rbSearchFolder);
    auto *dirRow = new QHBoxLayout;
    hcSearchDir = history("hcSearchDir");
    btnSearchDir = new QToolButton(group);
    btnSearchDir->setObjectName(QStringLiteral("btnSearchDir"));
    btnSearchDir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    dirRow->addWidget(hcSearchDir, 1);
    dirRow->addWidget(btnSearchDir);
    gl->addLayout(dirRow);
    cbSearchSubDir = new QCheckBox(tl("Include subdirectories"), group);
    cbSearchSubDir->setObjectName(QStringLiteral("cbSearchSubDir"));
    cbSearchSubDir->setChecked(true);
    // Subfolders matter to the folder scope alone, and the form starts with the open files.
    cbSearchSubDir->setEnabled(false);
    gl->addWidget(cbSearchSubDir);
    lay->addWidget(group);

    lay->addWidget(new QLabel(tl("File types:"), this));
    hcSearchTypes = history("hcSearchTypes");
    lay->addWidget(hcSearchTypes);
    auto *runRow = new QHBoxLayout;
    btnStartSearch = new QPushButton(tl("Start search"), this);
    btnStartSearch->setObjectName(QStringLiteral("btnStartSearch"));
    btnCancelSearch = new QPushButton(tl("Cancel"), this);
    btnCancelSearch->setObjectName(QStringLiteral("btnCancelSearch"));
    btnCancelSearch->setEnabled(false);
    runRow->addWidget(btnStartSearch, 1);
    runRow->addWidget(btnCancelSearch);
    lay->addLayout(runRow);
    pbSearch = new QProgressBar(this);
    pbSearch->setObjectName(QStringLiteral("pbSearch"));
    pbSearch->setTextVisible(false);
    // The range ends up as 0 to 1 with value 0, an idle bar. A range left at 0 to 0 would make Qt
    // show its busy animation.
    pbSearch->setRange(0, 0);
    pbSearch->setMaximum(1);
    pbSearch->setValue(0);
    lay->addWidget(pbSearch);
    lblSearchStatus = new QLabel(this);
    lblSearchStatus->setObjectName(QStringLiteral("lblSearchStatus"));
    lblSearchStatus->setWordWrap(true);
    // Reserves two lines of text, so a status that wraps once does not push the layout about.
    lblSearchStatus->setMinimumHeight(2 * fontMetrics().lineSpacing() + 4);
    lblSearchStatus->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lay->addWidget(lblSearchStatus);
    lay->addStretch();

    FReplaceDialog = new TFileReplaceDialog(this);
    // Qt emits clicked for user actions but not for setChecked, so code that ticks these boxes has
    // to call ReplaceClicked or ScopeClicked itself, as LoadFromIni and ChooseFolder do.
    connect(cbReplace, &QCheckBox::clicked, this, &TSearchFilesPanel::ReplaceClicked);
    for (QRadioButton *rb : {rbSearchOpen, rbSearchProject, rbSearchFolder})
        connect(rb, &QRadioButton::clicked, this, &TSearchFilesPanel::ScopeClicked);
    // Picking a remembered folder implies the folder scope, so the user need not click the radio
    // button too.
    connect(hcSearchDir, &QComboBox::activated, this, [this] {
        rbSearchFolder->setChecked(true);
        ScopeClicked();
    });
    connect(btnSearchDir, &QToolButton::clicked, this, &TSearchFilesPanel::ChooseFolder);
    connect(btnStartSearch, &QPushButton::clicked, this, &TSearchFilesPanel::btnStartSearchClick);
    connect(btnCancelSearch, &QPushButton::clicked, this, &TSearchFilesPanel::Cancel);
    connect(hcSearch->lineEdit(), &QLineEdit::returnPressed, this, &TSearchFilesPanel::btnStartSearchClick);
    connect(Results->btnOpen, &QToolButton::clicked, this, &TSearchFilesPanel::btnOpenClick);
    // The lambda drops the signal's item and column, since btnOpenClick takes its target from the
    // tree's selection.
    connect(Results->tvSearchresults, &QTreeWidget::itemDoubleClicked, this, [this] { btnOpenClick(); });
}

// Asks a run still under way to stop; the job itself is destroyed afterwards together with the
// other members.
TSearchFilesPanel::~TSearchFilesPanel()
{
    if (FJob)
        FJob->Cancel();
}

void TSearchFilesPanel::LoadFromIni(const QString &iniName)
{
    FIniName = iniName;
    hcSearch->LoadFromIni(iniName, QStringLiteral("FileFind"));
    hcReplace->LoadFromIni(iniName, QStringLiteral("FileReplace"));
    hcSearchDir->LoadFromIni(iniName, QStringLiteral("FindDirs"));
    hcSearchTypes->LoadFromIni(iniName, QStringLiteral("FindTypes"));
    // A missing switch reads as off. ReplaceClicked then brings hcReplace and cbConfirm in line
    // with the value just read.
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    cbReplace->setChecked(ini->ReadBool(sFileSearch, QStringLiteral("FileReplace"), false));
    ReplaceClicked();
}

bool TSearchFilesPanel::SaveToIni() const
{
    if (FIniName.isEmpty())
        return true;
    bool ok = true;
    // The call stands left of && so that each box is saved even after another one has failed.
    for (THistoryCombo *box : {hcSearch, hcReplace, hcSearchDir, hcSearchTypes})
        ok = box->SaveToIni() && ok;
    return ok;
}

void TSearchFilesPanel::TabShown()
{
    hcSearchDir->setEditText(Host->HtmPath());
    UpdateSearchScope();
    if (hcSearch->History().Count() > 0)
        hcSearch->setEditText(hcSearch->History()[0]);
    if (hcReplace->History().Count() > 0)
        hcReplace->setEditText(hcReplace->History()[0]);
}

// Passes on the bare file name without its folder. The result is empty without an active file; the
// callers test for that case themselves and offer "htm*" instead.
QString TSearchFilesPanel::ActiveExtension() const
{
    const QString name = Host->ActiveFileName();
    return name.isEmpty() ? QString() : TTextFilter::ExtensionOf(QFileInfo(name).fileName());
}

// Enables the scopes that have something to search. When no open document has a file, the choice
// goes to the project scope if there are projects, unless the folder was chosen; with neither
// available it goes to the folder.
void TSearchFilesPanel::UpdateSearchScope()
{
    // Documents still marked tsNew do not count, just as btnStartSearchClick leaves them out of a
    // run.
    int withFile = 0;
    for (const TSearchHost::TOpenDocument &d : Host->OpenDocuments(false))
        if (d.Status != tsNew)
            ++withFile;
    rbSearchOpen->setEnabled(withFile > 0);
    rbSearchProject->setEnabled(Host->HasProjects());
    if (rbSearchProject->isEnabled() && !rbSearchOpen->isEnabled() && !rbSearchFolder->isChecked())
        rbSearchProject->setChecked(true);
    if (!rbSearchOpen->isEnabled() && !rbSearchProject->isEnabled())
        rbSearchFolder->setChecked(true);
    // The proposed types follow the scope: the active file's extension, the project's types, or
    // "htm*" for the rest. This replaces what was typed in the box.
    if (rbSearchOpen->isChecked() && !Host->ActiveFileName().isEmpty())
        hcSearchTypes->setEditText(ActiveExtension());
    else if (rbSearchProject->isChecked())
        hcSearchTypes->setEditText(Host->ProjectTextTypes());
    else
        hcSearchTypes->setEditText(QStringLiteral("htm*"));
    cbSearchSubDir->setEnabled(rbSearchFolder->isChecked());
}

// Sets the types for the scope just picked, without changing which scopes are enabled or chosen.
// Under the project scope the box keeps its text if there are no projects.
void TSearchFilesPanel::ScopeClicked()
{
    if (rbSearchOpen->isChecked()) {
        const QString ext = ActiveExtension();
        hcSearchTypes->setEditText(Host->ActiveFileName().isEmpty() ? QStringLiteral("htm*") : ext);
    } else if (rbSearchProject->isChecked()) {
        if (Host->HasProjects())
            hcSearchTypes->setEditText(Host->ProjectTextTypes());
    } else {
        hcSearchTypes->setEditText(QStringLiteral("htm*"));
    }
    cbSearchSubDir->setEnabled(rbSearchFolder->isChecked());
}

// cbConfirm is ticked anew when replacing is switched on, so a run asks before replacing unless
// the user unticks it afterwards.
void TSearchFilesPanel::ReplaceClicked()
{
    const bool on = cbReplace->isChecked();
    cbConfirm->setEnabled(on);
    cbConfirm->setChecked(on);
    hcReplace->setEnabled(on);
    // The focus moves only if the panel is visible in the active window, so loading the settings
    // in the background does not steal it.
    if (on && window()->isActiveWindow() && isVisible())
        hcReplace->setFocus();
}

void TSearchFilesPanel::ChooseFolder()
{
    const QString chosen =
        Host->AskFolder(tl("Directory for search and replace"), hcSearchDir->currentText(), Host->HtmPath());
    if (chosen.isEmpty())
        return;
    // Gives the folder the same form as HtmPath, with a slash at the end: "/a/b" becomes "/a/b/".
    hcSearchDir->setEditText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
    rbSearchFolder->setChecked(true);
    ScopeClicked();
}

bool TSearchFilesPanel::IsRunning() const { return FRunActive; }

// Just passes the wish on. Flag and buttons change back in RunDone, so the run counts as active
// until the job reports its end.
void TSearchFilesPanel::Cancel()
{
    if (FJob)
        FJob->Cancel();
}

// The end of a run is reported through a signal handled on this thread, so the loop must process
// events and not merely sleep. The extra round at the end delivers what is still queued when the
// flag falls.
void TSearchFilesPanel::WaitForRun()
{
    while (IsRunning())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
}

void TSearchFilesPanel::btnStartSearchClick()
{
    // One run at a time: the window stays usable while one is under way.
    if (IsRunning())
        return;
    // Where this run's questions appear.
    FDialogPos = QCursor::pos() + QPoint(50, -(FReplaceDialog->sizeHint().height() + 20));
    const QString search = hcSearch->currentText();
    if (search.isEmpty())
        return;
    // Fixed for the whole run: the tick box stays usable while the job works, and RunDone must
    // know how the run was started.
    FReplaceRun = cbReplace->isChecked();
    if (FReplaceRun) {
        TMessageRequest r;
        r.text = tl("Are you sure to change the selected files?");
        r.kind = TMsgKind::mkConfirmation;
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        r.title = QStringLiteral("Markloom");
        // The replace dialogs of this run appear at the same point. With a dialog height of 150 it
        // lies 170 pixels above the cursor and 50 to its right.
        r.at = FDialogPos;
        if (ShowMessage(r) != QMessageBox::Yes)
            return;
        // The files on disk are what gets changed: the documents go there
        // first. One that is still modified afterwards (a failed or
        // declined save) keeps its file out of the run.
        Host->SaveAll();
    }
    // The histories grow after the question above, so a declined replacement leaves them
    // unchanged.
    hcSearch->AddItem(search);
    if (FReplaceRun)
        hcReplace->AddItem(hcReplace->currentText());
    lblSearchStatus->setText(tl("Start searching"));
    const QString types = hcSearchTypes->currentText();
    hcSearchTypes->AddItem(types);

    TFileSearchRequest request;
    request.SearchText = search;
    request.MatchCase = cbCase->isChecked();
    request.WholeWord = cbWord->isChecked();
    request.Replace = FReplaceRun;
    request.ReplaceText = hcReplace->currentText();
    request.Confirm = FReplaceRun && cbConfirm->isChecked();
    request.FileTypes = types;
    request.AsciiEncoding = Host->AsciiEncoding();
    request.StreamHits = true;
    // Which documents were saved is read from their state and not from SaveAll's single result, so
    // one failed save holds back its own file and not the whole run.
    if (FReplaceRun)
        for (const TSearchHost::TOpenDocument &d : Host->OpenDocuments())
            if (d.Status != tsNew && d.Modified)
                request.KeepFiles << d.FileName;
    bool folderMissing = false;
    if (rbSearchOpen->isChecked()) {
        request.Scope = ssOpenFiles;
        for (const TSearchHost::TOpenDocument &d : Host->OpenDocuments(!FReplaceRun)) {
            if (d.Status == tsNew || d.FileName.isEmpty())
                continue;
            TSearchSource source;
            source.FileName = d.FileName;
            // A search reads what the user sees; a replacement works on the
            // files, which "Save all" has just brought up to date.
            source.HasText = !FReplaceRun;
            if (source.HasText)
                source.Text = d.Text;
            request.OpenFiles << source;
        }
    } else if (rbSearchProject->isChecked()) {
        request.Scope = ssProjectFiles;
        request.Folder = Host->HtmPath();
    } else {
        request.Scope = ssFolder;
        const QString folder = hcSearchDir->currentText();
        request.Folder = folder;
        request.SubFolders = cbSearchSubDir->isChecked();
        // A folder enters the history once it is known to exist. Otherwise the attempt ends below,
        // after the old results have been cleared.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            hcSearchDir->AddItem(folder);
        } else {
            TMessageRequest r;
            r.text = lineBreaks(FormatS(tl("Directory:\r\n%s\r\nnot found!"), {folder}));
            r.kind = TMsgKind::mkError;
            r.title = QStringLiteral("Markloom");
            ShowMessage(r);
            folderMissing = true;
        }
    }

    // Clearing deletes the nodes, including the one FLastNode may point to; that pointer is reset
    // below before the new job's HitsFound is connected.
    Results->tvSearchresults->clear();
    pbSearch->setRange(0, 0);
    pbSearch->setMaximum(1);
    pbSearch->setValue(0);
    FMessages.clear();
    // No job is made here and the run flag was not set, but RunFinished is still emitted, so a
    // listener sees the end of the attempt.
    if (folderMissing) {
        lblSearchStatus->setText(tl("Found no matches"));
        emit RunFinished();
        return;
    }

    // The previous job is destroyed here and not in RunDone, which is called in response to that
    // job's own signal.
    FJob = std::make_unique<TFileSearchJob>();
    // The dialog's answer becomes a TReplaceReply by a plain cast, so the numeric values of the
    // two must correspond.
    FJob->ConfirmHandler = [this](const TReplaceQuestion &q) {
        TFileReplaceRequest r;
        r.Pos = FDialogPos;
        r.File = q.FileName;
        r.Line = q.LineText;
        r.From = q.SearchText;
        r.To = q.ReplaceText;
        return TReplaceReply(FReplaceDialog->Ask(r));
    };
    connect(FJob.get(), &TFileSearchJob::Started, this, [this](int total) {
        // With a total of 10 the maximum is 9, so an index of 9 shows a full bar. A total of 0
        // gives 0 instead of -1.
        pbSearch->setMaximum(std::max(0, total - 1));
    });
    connect(FJob.get(), &TFileSearchJob::Progress, this, [this](int index, int, const QString &) {
        pbSearch->setValue(index);
    });
    FLastFile.clear();
    FLastNode = nullptr;
    // RunDone reads the result for the status and the written files but adds no hits, so what the
    // tree shows depends on this signal.
    connect(FJob.get(), &TFileSearchJob::HitsFound, this, [this](const QString &fileName, const QList<TSearchHit> &hits) {
        if (hits.isEmpty())
            return;
        // Batches of one file in a row share its node; a change of file starts a new one. The
        // order A, A, B makes two nodes, A, B, A makes three.
        if (!FLastNode || fileName != FLastFile) {
            FLastFile = fileName;
            FLastNode = Results->tvSearchresults->AddFile(QDir::toNativeSeparators(fileName));
        }
        QList<std::pair<QString, TTextBlockPos>> entries;
        entries.reserve(hits.size());
        for (const TSearchHit &h : hits)
            entries.append({h.EntryText(), h.Pos});
        Results->tvSearchresults->AddEntries(FLastNode, entries);
    });
    connect(FJob.get(), &TFileSearchJob::Message, this, [this](const QString &text) { FMessages << text; });
    connect(FJob.get(), &TFileSearchJob::Finished, this, &TSearchFilesPanel::RunDone);
    btnStartSearch->setEnabled(false);
    btnCancelSearch->setEnabled(true);
    // Set before Start, so that a RunDone reached during that call is not overwritten by a later
    // true.
    FRunActive = true;
    // When Start refuses, RunDone is called directly to bring flag and buttons back to idle.
    if (!FJob->Start(request))
        RunDone();
}

void TSearchFilesPanel::RunDone()
{
    FRunActive = false;
    btnStartSearch->setEnabled(true);
    btnCancelSearch->setEnabled(false);
    const TFileSearchResult &result = FJob->Result();
    lblSearchStatus->setText(lineBreaks(result.StatusText()));
    if (!FMessages.isEmpty())
        ShowMessage(FMessages.join(QLatin1Char('\n')), TMsgKind::mkWarning);
    // FReplaceRun still holds the mode of this run. The host is told after each replace run, with
    // an empty list if nothing was written.
    if (FReplaceRun) {
        QStringList written;
        for (const TFileHits &f : result.Files)
            if (f.Written)
                written << f.FileName;
        Host->FilesRewritten(written);
    }
    // Comes last, after the host has dealt with the rewritten files, so a listener sees the final
    // state.
    emit RunFinished();
}

void TSearchFilesPanel::btnOpenClick()
{
    QString file;
    TTextBlockPos pos;
    if (!Results->tvSearchresults->Selected(&file, &pos))
        return;
    // Undoes the conversion to native separators made when the node was added, since the name is
    // taken from the node's text.
    Host->OpenFileAt(QDir::fromNativeSeparators(file), pos);
}
