/*
 * Lets the user edit a working copy of the key assignments, which goes back to the caller only
 * when the dialog is accepted. Each row of the command list carries the index of its entry in
 * FList, so whatever replaces or changes entries calls FillCommands to rebuild the rows, and that
 * ends in RowSelected, which shows the current entry. A key pressed in the edit field is merely
 * recorded; ChangeCode checks it for conflicts and writes it to the entry. SetKind belongs before
 * Execute, because row texts are made with the current kind and a later change does not rebuild
 * them.
 */
#include "keyboard/ui/keyboarddialog.h"

#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/ui/messagebox.h"
#include "keyboard/ui/keytext.h"
#include "keyboard/ui/showkeycodes.h"

#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The one replacement for the file dialog, shared by all instances. It is empty until SetFileAsk
// sets it, and AskFile then opens the real dialog.
TKeyboardDialog::TFileAsk &fileAsk()
{
    static TKeyboardDialog::TFileAsk ask;
    return ask;
}

// Data role, on column 0 of each row, that holds the entry's index in FList.
constexpr int kEntryRole = Qt::UserRole;

// Turns CR LF pairs into single line feeds. It is applied to the finished message, so the text
// handed to tld for translation keeps its CR LF.
QString Crlf(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
} // namespace

// ---------------------------------------------------------------- THotKeyEdit

THotKeyEdit::THotKeyEdit(QWidget *parent) : QLineEdit(parent)
{
    // Read-only keeps typed characters out of the text, which is set from the recorded key by
    // SetKey alone.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void THotKeyEdit::SetKey(const TKeyStroke &key)
{
    // The command is dropped, so the field holds a bare key and Key() never carries the command of
    // the row it was filled from.
    FKey = TKeyStroke{key.Key, key.Shift, key.Key2, key.Shift2, 0};
    setText(KeyText(FKey, FKind));
}

bool THotKeyEdit::event(QEvent *e)
{
    // Every key is recorded: no shortcut fires, Tab does not move on.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        e->accept();
        return true;
    }
    // Key presses go straight to the handler, because the base class would use Tab and Backtab to
    // move the focus first. Return and Escape are recorded in the same way and do not close the
    // dialog while the field has the focus.
    if (e->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    }
    return QLineEdit::event(e);
}

void THotKeyEdit::keyPressEvent(QKeyEvent *e)
{
    // Pressing Ctrl+K begins with a press of Ctrl alone. Modifiers, lock keys and keys without a
    // usable code are passed over, so the field keeps its content until a real key arrives.
    switch (e->key()) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_Super_L: case Qt::Key_Super_R:
    case Qt::Key_unknown: case 0:
        return;
    default:
        break;
    }
    // A key that the file cannot hold, such as one with Meta, leaves the recorded key as it was;
    // the event is accepted all the same. A recorded key is always a single one, so two-key
    // sequences come only from existing entries.
    const auto vk = QtToVirtualKey(QKeyCombination(e->modifiers(), Qt::Key(e->key())), FKind);
    if (vk)
        SetKey(TKeyStroke{vk->Key, vk->Shift, 0, 0, 0});
    e->accept();
}

// ---------------------------------------------------------------- TKeyboardDialog

void TKeyboardDialog::SetFileAsk(TFileAsk ask) { fileAsk() = std::move(ask); }

// The catalogue is kept as a pointer and read on every fill, so it has to outlive the use of the
// dialog. The complete function may be empty; LoadLayout checks for that.
TKeyboardDialog::TKeyboardDialog(const TTesselCommands *catalogue, std::function<void(TKeyStrokeList &)> complete,
                                 const QString &settingsFolder, QWidget *parent)
    : QDialog(parent), FCatalogue(catalogue), FComplete(std::move(complete)), FFolder(settingsFolder)
{
    setObjectName(QStringLiteral("KeyboardDialog"));
    setWindowTitle(tld("dialogs", "Keyboard layout"));

    cbKat = new QComboBox(this);
    cbKat->setObjectName(QStringLiteral("cbKat"));
    auto *laKat = new QLabel(tld("dialogs", "Category:"), this);
    laKat->setBuddy(cbKat);
    KeyCmdList = new QTreeWidget(this);
    KeyCmdList->setObjectName(QStringLiteral("KeyCmdList"));
    KeyCmdList->setColumnCount(2);
    KeyCmdList->setHeaderLabels({tld("dialogs", "Command"), tld("dialogs", "Key code")});
    KeyCmdList->setRootIsDecorated(false);
    KeyCmdList->setUniformRowHeights(true);
    KeyCmdList->setAllColumnsShowFocus(true);
    KeyCmdList->setMinimumSize(420, 300);
    // The command column takes up the spare width. Stretching of the last section has to be off,
    // or the key column would not keep its 150 pixels.
    KeyCmdList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    KeyCmdList->header()->setStretchLastSection(false);
    KeyCmdList->header()->resizeSection(1, 150);

    stxCommand = new QLabel(this);
    stxCommand->setObjectName(QStringLiteral("stxCommand"));
    stxCommand->setFrameShape(QFrame::StyledPanel);
    // Command names hold tags ("Bold font <b>"), never markup.
    stxCommand->setTextFormat(Qt::PlainText);
    stxCommand->setMinimumWidth(220);
    stxCommand->setWordWrap(true);
    hkKey = new THotKeyEdit(this);
    hkKey->setObjectName(QStringLiteral("hkKey"));
    auto *laKey = new QLabel(tld("dialogs", "Key code:"), this);
    laKey->setBuddy(hkKey);

    btnChange = new QPushButton(tld("dialogs", "Change code"), this);
    btnDelete = new QPushButton(tld("dialogs", "Delete code"), this);
    btnLoad = new QPushButton(tld("dialogs", "   Load   "), this);
    btnSave = new QPushButton(tld("dialogs", "Save"), this);
    btnOverview = new QPushButton(tld("dialogs", "Overview"), this);
    btnOk = new QPushButton(tld("dialogs", "OK"), this);
    btnCancel = new QPushButton(tld("dialogs", "Cancel"), this);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnOverview->setObjectName(QStringLiteral("btnOverview"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Buttons in a dialog are auto-default unless told otherwise, and the focused one would then
    // answer Enter. With this off, OK remains the default button.
    for (QPushButton *b : {btnChange, btnDelete, btnLoad, btnSave, btnOverview, btnCancel})
        b->setAutoDefault(false);
    btnOk->setDefault(true);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(tld("dialogs", "Command:"), this));
    right->addWidget(stxCommand);
    right->addSpacing(8);
    right->addWidget(laKey);
    right->addWidget(hkKey);
    auto *codeButtons = new QHBoxLayout;
    codeButtons->addWidget(btnChange);
    codeButtons->addWidget(btnDelete);
    right->addLayout(codeButtons);
    right->addStretch(1);
    auto *fileButtons = new QHBoxLayout;
    fileButtons->addWidget(btnLoad);
    fileButtons->addWidget(btnSave);
    right->addLayout(fileButtons);
    right->addWidget(btnOverview);
    right->addSpacing(12);
    auto *closeButtons = new QHBoxLayout;
    closeButtons->addWidget(btnOk);
    closeButtons->addWidget(btnCancel);
    right->addLayout(closeButtons);

    auto *left = new QVBoxLayout;
    left->addWidget(laKat);
    left->addWidget(cbKat);
    left->addWidget(KeyCmdList, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // One overview window is created here and reused; SetKind and ShowOverview rely on it being
    // there.
    FOverview = new TShowKeyCodes(FCatalogue, this);

    // The signals are connected once all widgets exist, so the slots can use every member without
    // checking it.
    connect(cbKat, &QComboBox::currentIndexChanged, this, &TKeyboardDialog::FillCommands);
    connect(KeyCmdList, &QTreeWidget::currentItemChanged, this, &TKeyboardDialog::RowSelected);
    connect(btnChange, &QPushButton::clicked, this, &TKeyboardDialog::ChangeCode);
    connect(btnDelete, &QPushButton::clicked, this, &TKeyboardDialog::DeleteCode);
    connect(btnLoad, &QPushButton::clicked, this, &TKeyboardDialog::LoadLayout);
    connect(btnSave, &QPushButton::clicked, this, &TKeyboardDialog::SaveLayout);
    connect(btnOverview, &QPushButton::clicked, this, &TKeyboardDialog::ShowOverview);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TKeyboardDialog::~TKeyboardDialog() = default;

// The dialog, the edit field and the overview each keep the kind, and the three must agree: the
// field turns key presses into codes with its own, while the dialog uses FKind for texts and for
// checking fixed keys.
void TKeyboardDialog::SetKind(TKeyboardKind kind)
{
    FKind = kind;
    hkKey->SetKind(kind);
    FOverview->SetKind(kind);
}

bool TKeyboardDialog::Execute(TKeyStrokeList &keys)
{
    // All editing happens on this copy, so cancelling leaves the caller's list as it was.
    FList = keys;
    {
        // Clearing and filling the box changes its index, which would run FillCommands on a
        // half-filled list of categories. The call below does it once instead.
        const QSignalBlocker block(cbKat);
        cbKat->clear();
        for (const QString &c : FCatalogue->Categories())
            cbKat->addItem(CategoryCaption(c), c);
        cbKat->setCurrentIndex(0);
    }
    // Rows from an earlier run hold indexes into the old list. Removing them also leaves no
    // current row, so FillCommands starts from the top.
    KeyCmdList->clear();
    FillCommands();
    if (KeyCmdList->topLevelItemCount() > 0)
        KeyCmdList->setCurrentItem(KeyCmdList->topLevelItem(0));
    if (exec() != QDialog::Accepted)
        return false;
    keys = FList;
    return true;
}

// Rebuilds the rows of the chosen category from FList. It has to run after every change to the
// list, because the rows hold copies of the key texts and indexes of the entries.
void TKeyboardDialog::FillCommands()
{
    // The position is remembered before the rows are deleted, so that the selection stays in the
    // same place after a change of code.
    const int previous = KeyCmdList->currentItem() ? KeyCmdList->indexOfTopLevelItem(KeyCmdList->currentItem()) : 0;
    const QString category = cbKat->currentData().toString();
    // The pointer stays null when no catalogue item has the category, and the list then ends up
    // empty.
    const TCategoryItem *item = nullptr;
    for (int i = 0; i < FCatalogue->Count(); ++i)
        if (FCatalogue->Item(i).FCategory == category)
            item = &FCatalogue->Item(i);
    struct TRow {
        QString Name;
        int Entry;
    };
    QList<TRow> rows;
    // Rows come from the entries rather than from the commands: a command with two entries gets
    // two rows, each with its own key. Commands with an empty name are not shown, and the break
    // keeps an entry from appearing twice.
    if (item)
        for (int i = 0; i < FList.size(); ++i)
            for (const auto &c : item->FCommands)
                if (c.first == FList[i].Command && !c.second.isEmpty()) {
                    rows.append({c.second, i});
                    break;
                }
    // Rows of the same name keep the order of their entries, as the sort is stable; a command with
    // several keys therefore does not change its row order between fills.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        return QString::localeAwareCompare(a.Name, b.Name) < 0;
    });
    // Without the blocker, rebuilding would call RowSelected for passing states. The signals are
    // held back to the end, so RowSelected is called directly.
    const QSignalBlocker block(KeyCmdList);
    KeyCmdList->clear();
    for (const TRow &r : rows) {
        const QString key = KeyText(FList[r.Entry], FKind);
        auto *row = new QTreeWidgetItem(KeyCmdList, {r.Name, key.isEmpty() ? tld("dialogs", "(none)") : key});
        row->setData(0, kEntryRole, r.Entry);
    }
    const int n = KeyCmdList->topLevelItemCount();
    if (n > 0) {
        // A position beyond the new list falls back to the first row: coming from row 7 to a
        // category of five rows selects row 0.
        KeyCmdList->setCurrentItem(KeyCmdList->topLevelItem(previous < n ? previous : 0));
        KeyCmdList->scrollToItem(KeyCmdList->currentItem());
    }
    RowSelected();
}

// The index refers to FList, not to the position in the sorted view; -1 means that no row is
// current.
int TKeyboardDialog::SelectedEntry() const
{
    const QTreeWidgetItem *row = KeyCmdList->currentItem();
    return row ? row->data(0, kEntryRole).toInt() : -1;
}

// Shows the stored key of the current entry and thereby drops a key that was recorded but not
// applied.
void TKeyboardDialog::RowSelected()
{
    const int entry = SelectedEntry();
    if (entry < 0 || entry >= FList.size()) {
        stxCommand->clear();
        hkKey->SetKey(TKeyStroke());
        return;
    }
    stxCommand->setText(KeyCmdList->currentItem()->text(0));
    hkKey->SetKey(FList[entry]);
    // The focus goes to the edit field so that the next key press is recorded for the chosen
    // command.
    hkKey->setFocus();
    hkKey->deselect();
}

void TKeyboardDialog::SelectCategory(const QString &category)
{
    // The search goes by the category stored as item data, not by the displayed caption. An
    // unknown category changes nothing; a new index refills the list through the box's signal.
    const int i = cbKat->findData(category);
    if (i >= 0)
        cbKat->setCurrentIndex(i);
}

// Searches only the rows of the category shown, by displayed name, and takes the first match.
// Choosing the row fills the edit field through RowSelected.
bool TKeyboardDialog::SelectCommand(const QString &name)
{
    for (int i = 0; i < KeyCmdList->topLevelItemCount(); ++i)
        if (KeyCmdList->topLevelItem(i)->text(0) == name) {
            KeyCmdList->setCurrentItem(KeyCmdList->topLevelItem(i));
            return true;
        }
    return false;
}

// Applies the recorded key to the selected entry. Fixed keys are checked first and end the
// attempt; keys held by other entries can be taken over after a question. Nothing in FList changes
// until both checks are through. An empty key skips them, which is how DeleteCode removes an
// assignment.
void TKeyboardDialog::ChangeCode()
{
    const int entry = SelectedEntry();
    if (entry < 0 || entry >= FList.size())
        return;
    const TKeyStroke key = hkKey->Key();
    if (key.HasKey()) {
        for (const auto &[fixed, command] : std::as_const(FFixedKeys)) {
            const std::optional<TVirtualKey> v = QtToVirtualKey(fixed, FKind);
            // Only the three modifier bits count, since a loaded entry may carry others: a Shift
            // of 12 masked with 7 is 4, plain Ctrl. A two-key sequence never collides with a fixed
            // key.
            if (!v || v->Key != key.Key || (v->Shift & ksModifierMask) != (key.Shift & ksModifierMask) || key.Key2)
                continue;
            ShowMessage(TMessageRequest{tld("dialogs", "Keyboard layout"),
                                        Crlf(FormatS(tld("dialogs", "Key code \"%s\" is used for command\r\n%s"),
                                                     {KeyText(key, FKind), command})),
                                        TMsgKind::mkWarning, QMessageBox::Ok, QCursor::pos()});
            return;
        }
        // A loaded file may give the same key to several entries, so all holders are collected.
        // The question names the first one, but consent clears every one of them.
        QList<int> holders;
        for (int i = 0; i < FList.size(); ++i)
            if (i != entry && FList[i].SameKey(key))
                holders << i;
        if (!holders.isEmpty()) {
            QString name = FCatalogue->CommandName(FList[holders.first()].Command);
            // A command the catalogue has no name for is shown by its number, for example "#1234".
            if (name.isEmpty())
                name = QLatin1Char('#') + QString::number(FList[holders.first()].Command);
            const QString text = Crlf(FormatS(tld("dialogs", "Key code \"%s\" is used for command\r\n%s\r\nOverwrite?"),
                                              {KeyText(key, FKind), name}));
            if (ShowMessage(TMessageRequest{tld("dialogs", "Keyboard layout"), text, TMsgKind::mkConfirmation,
                                            QMessageBox::Yes | QMessageBox::No, QCursor::pos()})
                != QMessageBox::Yes)
                return;
            for (int i : holders)
                FList[i].ClearKey();
        }
    }
    // Only the key fields are written; the entry keeps its command and its index.
    TKeyStroke &e = FList[entry];
    e.Key = key.Key;
    e.Shift = key.Shift;
    e.Key2 = key.Key2;
    e.Shift2 = key.Shift2;
    // The refill also updates the rows of entries that have just lost their key.
    FillCommands();
}

void TKeyboardDialog::DeleteCode()
{
    // Clearing the field first makes ChangeCode write an empty key; the entry itself stays in the
    // list and shows "(none)".
    hkKey->SetKey(TKeyStroke());
    ChangeCode();
}

namespace {
// An empty result means that the user cancelled, and both callers then stop without a message.
QString AskFile(QWidget *parent, bool save, const QString &title, const QString &folder)
{
    if (fileAsk())
        return fileAsk()(save, title, folder);
    QFileDialog d(parent, title, folder);
    d.setNameFilters({tld("dialogs", "Keyboard layout") + QStringLiteral(" (*.key)"),
                      tld("dialogs", "all") + QStringLiteral(" (*.*)")});
    // A name typed without extension gets one: "mine" is returned as "mine.key".
    d.setDefaultSuffix(QStringLiteral("key"));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().first();
}
} // namespace

void TKeyboardDialog::LoadLayout()
{
    const QString name = AskFile(this, false, tld("dialogs", "Load keyboard layout"), FFolder);
    if (name.isEmpty())
        return;
    // The file is read into a separate list, so a refused file leaves the current assignments in
    // place.
    TKeyStrokeList list;
    QString error;
    const TKeyFileResult r = ReadKeyFile(name, list, &error);
    if (r != kfOk) {
        // KeyFileErrorText has no text for a missing file, so that case is reported as unreadable
        // with a reason of its own.
        ShowError(r == kfMissing ? KeyFileErrorText(kfUnreadable, name, tl("The file does not exist."))
                                 : KeyFileErrorText(r, name, error));
        return;
    }
    // Completion comes before the list is taken over, so commands that the file does not mention
    // appear in the rows and can be given a key.
    if (FComplete)
        FComplete(list);
    // This replaces the working copy only; the caller's list follows when the dialog is accepted.
    FList = list;
    FillCommands();
}

// Writes the working copy, including changes not yet confirmed with OK; cancelling the dialog
// later does not undo the file. A key that is only recorded in the field is not part of it.
void TKeyboardDialog::SaveLayout()
{
    const QString name = AskFile(this, true, tld("dialogs", "Save keyboard layout"), FFolder);
    if (name.isEmpty())
        return;
    QString error;
    if (!WriteKeyFile(name, FList, &error))
        ShowError(IniWriteErrorText(name) + (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
}

void TKeyboardDialog::ShowOverview()
{
    // The overview gets the working copy, so it shows changes before they are accepted.
    FOverview->Show(FList);
}
