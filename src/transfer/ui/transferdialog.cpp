/*
 * Lets the user choose what a transfer publishes and how, and turns the controls into one mode
 * number with a folder and a filter. Execute fills the controls from its arguments, shows the
 * dialog or runs the test hook, and writes the arguments back only after an accepted choice.
 * SelectionClicked keeps the other controls in step with the radio buttons. Choice,
 * ChosenDirectory and ChosenFilter read the result, both for Execute and for the preview button.
 * Folders are typed relative to FPrPath, which Execute sets before anything else.
 */
#include "transfer/ui/transferdialog.h"

#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/ui/historycombo.h"
#include "app/ui/messagebox.h"
#include "app/ui/screenplace.h"
#include "app/ui/shelldirdialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One hook for all dialogs. As a static inside a function it is built at its first use, so it can
// be set however early the caller runs.
TTransferDialog::THook &hook()
{
    static TTransferDialog::THook h;
    return h;
}

// Stands for "no filter"; Execute compares with it to keep it out of the filter history.
const QString kAllFiles = QStringLiteral("*.*");

// An empty path stays empty, since a lone slash would mean the root of the file system.
QString withSlash(const QString &path)
{
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The folder of a file or a folder relative to the project folder: empty
// for the project folder itself, unchanged (absolute) outside it.
QString relativeTo(const QString &root, const QString &path)
{
    // The closing slash makes the prefix test end at a folder boundary: with the root "/a/site",
    // "/a/site/img/x.png" gives "img/x.png", while "/a/site2/x.png" counts as outside.
    const QString r = withSlash(QDir::cleanPath(root));
    const QString p = QDir::cleanPath(path);
    if (withSlash(p) == r)
        return QString();
    if (!r.isEmpty() && p.startsWith(r))
        return p.mid(r.size());
    return p;
}

QLabel *elidedLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(200);
    return l;
}

// Long paths shortened in their middle so the dialog keeps its width.
void setElided(QLabel *label, const QString &text, int width = 360)
{
    // Shortened once for a fixed width in pixels, not again when the dialog is resized; the
    // tooltip keeps the whole path.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
    label->setToolTip(text);
}

} // namespace

void TTransferDialog::SetHook(THook h) { hook() = std::move(h); }

TTransferDialog::TTransferDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TransferDialog"));
    setWindowTitle(tld("dialogs", "File transfer"));
    // Set in the constructor so that a caller can replace it afterwards; ChooseFolder does without
    // a picker when it is empty.
    PickFolder = [](const QString &title, const QString &home, QString &dir) {
        return SelectFolder(title, false, true, home, dir);
    };

    // Where the files go.
    auto *header = new QGridLayout;
    lblServerCaption = new QLabel(this);
    lblServer = elidedLabel(this);
    lblDirCaption = new QLabel(tld("dialogs", "Dir.:"), this);
    lblRemoteDir = elidedLabel(this);
    QFont bold = lblServer->font();
    bold.setBold(true);
    lblServer->setFont(bold);
    lblRemoteDir->setFont(bold);
    header->addWidget(lblServerCaption, 0, 0);
    header->addWidget(lblServer, 0, 1);
    header->addWidget(lblDirCaption, 1, 0);
    header->addWidget(lblRemoteDir, 1, 1);
    header->setColumnStretch(1, 1);

    // What goes.
    auto *choices = new QGroupBox(tld("dialogs", "Transfer"), this);
    FChoices = new QButtonGroup(this);
    rbCurrent = new QRadioButton(tld("dialogs", "Only current file:"), choices);
    rbCurDir = new QRadioButton(tld("dialogs", "All project files in current directory:"), choices);
    rbAll = new QRadioButton(tld("dialogs", "All project files"), choices);
    rbDir = new QRadioButton(tld("dialogs", "All files in"), choices);
    rbChanged = new QRadioButton(tld("dialogs", "All changed files"), choices);
    // The button ids are the selection values themselves, so Selection can return checkedId() and
    // Choice can add its flags to it.
    FChoices->addButton(rbCurrent, tsCurrentFile);
    FChoices->addButton(rbCurDir, tsCurrentDir);
    FChoices->addButton(rbAll, tsAllFiles);
    FChoices->addButton(rbDir, tsFolder);
    FChoices->addButton(rbChanged, tsChangedFiles);
    lblFile = elidedLabel(choices);
    lblDir = elidedLabel(choices);
    edPath = new QComboBox(choices);
    edPath->setEditable(true);
    edPath->setMaxCount(kMaxFolders);
    // Pressing Enter in the box must not add entries; AddFolder alone puts new folders into the
    // list, without duplicates and within the limit.
    edPath->setInsertPolicy(QComboBox::NoInsert);
    edPath->setMinimumWidth(240);
    btnDir = new QToolButton(choices);
    btnDir->setText(QStringLiteral("..."));
    btnDir->setToolTip(tld("dialogs", "Select directory"));
    cbSubDirs = new QCheckBox(tld("dialogs", "Include subdirectories"), choices);
    edFilter = new THistoryCombo(choices);
    edFilter->setEditable(true);

    auto *grid = new QGridLayout(choices);
    grid->addWidget(rbCurrent, 0, 0);
    grid->addWidget(lblFile, 0, 1, 1, 2);
    grid->addWidget(rbCurDir, 1, 0);
    grid->addWidget(lblDir, 1, 1, 1, 2);
    grid->addWidget(rbAll, 2, 0);
    grid->addWidget(rbDir, 3, 0);
    grid->addWidget(edPath, 3, 1);
    grid->addWidget(btnDir, 3, 2);
    grid->addWidget(cbSubDirs, 4, 1, 1, 2);
    grid->addWidget(new QLabel(tld("dialogs", "Filter:"), choices), 5, 0, Qt::AlignRight);
    grid->addWidget(edFilter, 5, 1, 1, 2);
    grid->addWidget(rbChanged, 6, 0);
    grid->setColumnStretch(1, 1);

    // How.
    cbSync = new QCheckBox(tld("dialogs", "Synchronize remote files"), this);
    cbSync->setToolTip(tld("dialogs", "Delete files at the destination that no longer exist in the project"));
    cbOverwrite = new QCheckBox(tld("dialogs", "Overwrite all"), this);
    auto *options = new QHBoxLayout;
    options->addWidget(cbSync);
    options->addWidget(cbOverwrite);
    options->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    btnPreview = buttons->addButton(tld("dialogs", "Preview"), QDialogButtonBox::ActionRole);
    btnPreview->setToolTip(tld("dialogs", "List what would be copied or deleted, without changing anything"));
    btnStart = buttons->addButton(tld("dialogs", "Start"), QDialogButtonBox::AcceptRole);
    btnStart->setDefault(true);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(tld("dialogs", "Cancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(choices);
    layout->addLayout(options);
    layout->addWidget(buttons);

    // idClicked comes only from real clicks, not from setChecked(); this is why SetSelection calls
    // SelectionClicked itself.
    connect(FChoices, &QButtonGroup::idClicked, this, &TTransferDialog::SelectionClicked);
    connect(btnDir, &QToolButton::clicked, this, &TTransferDialog::ChooseFolder);
    // FullFolder reads the box's text and not its index, so a picked entry has to end up in the
    // text.
    connect(edPath, &QComboBox::activated, this, [this](int index) { edPath->setEditText(edPath->itemText(index)); });
    // Start is connected to the check and not directly to accept(), so a missing folder keeps the
    // dialog open.
    connect(btnStart, &QPushButton::clicked, this, &TTransferDialog::CheckAndAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Reads the controls at the moment of the click, through the same functions Execute uses for
    // its result. Without a callback the button does nothing.
    connect(btnPreview, &QPushButton::clicked, this, [this] {
        if (OnPreview)
            OnPreview(Choice(), ChosenDirectory(), ChosenFilter());
    });
}

TTransferDialog::~TTransferDialog() = default;

void TTransferDialog::LoadFromIni(const QString &IniName)
{
    edFilter->LoadFromIni(IniName, QStringLiteral("TransferFilter"));
}

// checkedId() is -1 when no button is checked. That would have all bits set and so look like every
// flag in Choice, hence the lower limit of 0.
int TTransferDialog::Selection() const { return std::max(0, FChoices->checkedId()); }

void TTransferDialog::SetSelection(int selection)
{
    // A number without a button is ignored and leaves the selection as it was.
    if (QAbstractButton *b = FChoices->button(selection)) {
        b->setChecked(true);
        SelectionClicked(selection);
    }
}

void TTransferDialog::SelectionClicked(int selection)
{
    const bool folder = selection == tsFolder;
    edPath->setEnabled(folder);
    cbSubDirs->setEnabled(folder);
    edFilter->setEnabled(folder);
    cbSync->setEnabled(selection != tsCurrentFile);
    // Synchronising is unticked for a single file and for a chosen folder. For the folder the box
    // stays enabled and can be ticked again; going on to another selection does not bring the old
    // tick back.
    if (selection == tsCurrentFile || folder)
        cbSync->setChecked(false);
    // Only a dialog on screen drops its list down, so a test hook that selects the folder choice
    // gets no popup.
    if (folder && isVisible() && edPath->count() > 0)
        edPath->showPopup();
}

QString TTransferDialog::FullFolder() const
{
    const QString typed = edPath->currentText().trimmed();
    // An empty box means the project folder itself. With the project in "/a/site", the text "img"
    // gives "/a/site/img".
    if (typed.isEmpty())
        return FPrPath;
    return withSlash(FPrPath) + typed;
}

// Moves the folder to the front of the list: adding "b" to "a, b, c" gives "b, a, c". The project
// folder comes in as an empty name; it gets an entry too, but Execute skips empty parts when it
// reads the list the next time.
void TTransferDialog::AddFolder(const QString &relative)
{
    // Whole names are compared with their case, so "Img" and "img" stay two entries.
    const int old = edPath->findText(relative, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (old >= 0)
        edPath->removeItem(old);
    edPath->insertItem(0, relative);
    // The list is ordered by last use, so what falls off the end is the folder not picked for the
    // longest time.
    while (edPath->count() > kMaxFolders)
        edPath->removeItem(edPath->count() - 1);
    edPath->setCurrentIndex(0);
    edPath->setEditText(relative);
}

void TTransferDialog::ChooseFolder()
{
    // Done before the picker opens, so the folder choice stays selected even when the picker is
    // cancelled.
    SetSelection(tsFolder);
    QString dir = FullFolder();
    if (!PickFolder || !PickFolder(tld("dialogs", "Select directory"), FPrPath, dir))
        return;
    AddFolder(relativeTo(FPrPath, dir));
}

int TTransferDialog::Choice() const
{
    int choice = Selection();
    // The whole project always includes its sub-folders, whatever the disabled check box shows;
    // for a chosen folder the box decides.
    if (choice == tsAllFiles)
        choice |= tcSubDirs;
    else if (choice == tsFolder && cbSubDirs->isChecked())
        choice |= tcSubDirs;
    // Asks Selection() again because choice may already carry the sub-folder flag and would no
    // longer compare equal to a plain selection.
    if (Selection() != tsCurrentFile && cbSync->isChecked())
        choice |= tcSync;
    if (cbOverwrite->isChecked())
        choice |= tcOverwrite;
    return choice;
}

QString TTransferDialog::ChosenDirectory() const { return FullFolder(); }

QString TTransferDialog::ChosenFilter() const
{
    // The filter box belongs to the folder choice alone; its text is ignored for the others even
    // though it stays visible.
    if (Selection() != tsFolder)
        return kAllFiles;
    const QString f = edFilter->currentText().trimmed();
    return f.isEmpty() ? kAllFiles : f;
}

bool TTransferDialog::CheckAndAccept()
{
    // The folder is checked whatever the selection, since Execute returns it in each case.
    const QString folder = FullFolder();
    if (!QFileInfo(folder).isDir()) {
        ShowMessage(FormatS(tld("dialogs", "Directory:\r\n%s\r\nnot found!"), {folder}),
                    TMsgKind::mkError);
        edPath->setFocus();
        return false;
    }
    // Under a hook the dialog does not run in exec(), so there is nothing to accept; the flag
    // tells Execute that Start was pressed and the check passed.
    if (hook())
        FHookAccepted = true;
    else
        accept();
    return true;
}

void TTransferDialog::PlaceAt(const QPoint &pos)
{
    // The size must be final before frameGeometry() is used to fit the dialog into the screen.
    adjustSize();
    // A position of (600, 300) puts the corner at (400, 325). The screen is looked up with the
    // unshifted position, because the shifted one may already lie on the neighbouring screen.
    const QPoint at = pos + QPoint(-200, 25);
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    move(KeepInsideArea(QRect(at, frameGeometry().size()), screen->availableGeometry()).topLeft());
}

bool TTransferDialog::Execute(const QString &ADest, const QString &APrPath, const QPoint &Pos, int &ATransferMode,
                              QString &ADirectory, QString &ASubDirs, QString &AFilter)
{
    FPrPath = APrPath;
    // "host|/www" is split at the first bar into server and remote folder. Without a bar the text
    // is a plain destination folder and the second row is hidden.
    const int bar = ADest.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        lblServerCaption->setText(tld("dialogs", "Server:"));
        setElided(lblServer, ADest.left(bar));
        setElided(lblRemoteDir, ADest.mid(bar + 1));
    } else {
        lblServerCaption->setText(tld("dialogs", "Path:"));
        setElided(lblServer, ADest);
    }
    lblDirCaption->setVisible(bar >= 0);
    lblRemoteDir->setVisible(bar >= 0);

    // ADirectory comes in as the document and goes out as a folder, so its first meaning is kept
    // under a name of its own.
    const QString current = ADirectory;
    const bool hasFile = !current.isEmpty();
    const QString relFolder = hasFile ? relativeTo(APrPath, QFileInfo(current).absolutePath()) : QString();
    setElided(lblFile, hasFile ? relativeTo(APrPath, current) : QString());
    setElided(lblDir, relFolder.isEmpty() ? tld("dialogs", "<root>") : relFolder);
    rbCurrent->setEnabled(hasFile);
    rbCurDir->setEnabled(hasFile);

    edPath->clear();
    for (const QString &dir : ASubDirs.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (edPath->count() < kMaxFolders)
            edPath->addItem(dir);
    // Set after the list is filled, because the first entry added to an empty combo box becomes
    // current and would show instead.
    edPath->setEditText(relFolder);

    if (!AFilter.isEmpty())
        edFilter->setEditText(AFilter);
    else if (edFilter->currentText().trimmed().isEmpty())
        edFilter->setEditText(kAllFiles);

    cbSubDirs->setChecked(ATransferMode & tcSubDirs);
    cbSync->setChecked(ATransferMode & tcSync);
    cbOverwrite->setChecked(ATransferMode & tcOverwrite);
    // Must follow the check boxes: with a current document this selects the single file, and
    // SelectionClicked then unticks the synchronising that ATransferMode may just have ticked.
    SetSelection(hasFile ? tsCurrentFile : tsChangedFiles);
    btnStart->setFocus();
    PlaceAt(Pos);

    bool ok;
    if (hook()) {
        // Cleared for each call, or a Start pressed in an earlier run would still count.
        FHookAccepted = false;
        // A hook that returns false cancels even if it clicked Start. One that returns true
        // without a successful click has Start pressed for it here, so the folder is checked in
        // both cases.
        ok = hook()(*this) && (FHookAccepted || CheckAndAccept());
    } else {
        ok = exec() == QDialog::Accepted;
    }
    // A cancelled dialog leaves all the caller's arguments untouched.
    if (!ok)
        return false;

    ATransferMode = Choice();
    ADirectory = ChosenDirectory();
    QStringList folders;
    for (int i = 0; i < edPath->count(); ++i)
        folders << edPath->itemText(i);
    ASubDirs = folders.join(QLatin1Char(','));
    AFilter = ChosenFilter();
    // Only a filter that was really used for a folder goes into the history.
    if (Selection() == tsFolder && AFilter != kAllFiles)
        edFilter->AddItem(AFilter);
    return true;
}
