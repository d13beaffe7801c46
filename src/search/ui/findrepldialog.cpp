/*
 * Runs the modeless find-and-replace window and the modal question asked before a replacement. The
 * check boxes and radio buttons write single bits into fOptions, and a button click adjusts the
 * bits for that one run, stores the texts in the histories and calls OnFind or OnReplace, whose
 * receiver can read the state through Options(), FindText() and ReplaceText(). After the callback
 * the one-time bits are cleared again, so the order of bits, callback and clean-up matters.
 * fFromCursor and fRepeat carry the start choice and a preceding "Continue" from one click to the
 * next. Histories, position and the keep-open box are loaded from an ini file and saved to the
 * same one.
 */
#include "search/ui/findrepldialog.h"

#include "app/core/historylist.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString sFind = QStringLiteral("Find");
const QString sReplace = QStringLiteral("Replace");
const QString sDialog = QStringLiteral("FindReplaceDialog");

// Reading and writing share these options, so the entries are found again under the names they
// were saved with.
TNumberedListOptions historyOptions()
{
    TNumberedListOptions o;
    o.Prefix = QStringLiteral("Text");
    o.MaxCount = TFindReplDialog::MaxHistory;
    o.EraseFirst = true;
    return o;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Clearing an editable box also empties its edit field, and filling it can put the first entry
// there, so the typed text is saved first and set again last. Entries beyond the first 20 are
// dropped.
void setItems(QComboBox *box, const QStringList &items)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(items.mid(0, TFindReplDialog::MaxHistory));
    box->setEditText(text);
}

QComboBox *historyBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // Without this, Enter in the edit field would add the text by itself; UpdateHistory alone
    // decides what enters the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxCount(TFindReplDialog::MaxHistory);
    box->setMinimumWidth(260);
    // Typed texts keep their case; the list is not a completion source.
    box->setCompleter(nullptr);
    return box;
}
} // namespace

TFindReplDialog::TFindReplDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindReplDialog"));
    setWindowTitle(tl("Search for text"));
    setModal(false);
    // It stays above the main window while the user edits there.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *texts = new QGridLayout;
    texts->addWidget(new QLabel(tl("Search for:"), this), 0, 0);
    cbxSearch = historyBox(this, "cbxSearch");
    texts->addWidget(cbxSearch, 0, 1);
    left->addLayout(texts);

    pnlReplace = new QWidget(this);
    pnlReplace->setObjectName(QStringLiteral("pnlReplace"));
    auto *rl = new QGridLayout(pnlReplace);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(tl("Replace by:"), pnlReplace), 0, 0);
    cbxReplace = historyBox(pnlReplace, "cbxReplace");
    rl->addWidget(cbxReplace, 0, 1);
    cbConfirm = new QCheckBox(tl("With confirmation"), pnlReplace);
    cbConfirm->setObjectName(QStringLiteral("cbConfirm"));
    cbConfirm->setChecked(true);
    rl->addWidget(cbConfirm, 1, 1);
    left->addWidget(pnlReplace);
    // Both labels take one width so the boxes line up.
    texts->setColumnMinimumWidth(0, 80);
    rl->setColumnMinimumWidth(0, 80);

    auto *groups = new QGridLayout;
    auto *gbOptions = new QGroupBox(tl("Options"), this);
    auto *ol = new QVBoxLayout(gbOptions);
    cbCase = new QCheckBox(tl("Case sensitive"), gbOptions);
    cbCase->setObjectName(QStringLiteral("cbCase"));
    cbWord = new QCheckBox(tl("Whole words"), gbOptions);
    cbWord->setObjectName(QStringLiteral("cbWord"));
    ol->addWidget(cbCase);
    ol->addWidget(cbWord);
    ol->addStretch();
    auto radioGroup = [this](const QString &title, const char *name, const QString &a, const QString &b,
                             QRadioButton *&ra, QRadioButton *&rb) {
        // Radio buttons exclude each other within one parent, so each pair needs a group box of
        // its own to be independent of the others.
        auto *g = new QGroupBox(title, this);
        g->setObjectName(QString::fromLatin1(name));
        auto *l = new QVBoxLayout(g);
        ra = new QRadioButton(a, g);
        rb = new QRadioButton(b, g);
        // The first choice matches the initial members (fFromCursor true, no bit for selection or
        // backwards). No handler is connected yet, so nothing is written to fOptions here.
        ra->setChecked(true);
        l->addWidget(ra);
        l->addWidget(rb);
        return g;
    };
    groups->addWidget(gbOptions, 0, 0);
    groups->addWidget(radioGroup(tl("Range"), "rgpRange", tl("Whole text"), tl("Selected text"), rbWholeText,
                                 rbSelectedText), 0, 1);
    groups->addWidget(radioGroup(tl("Direction"), "rgpDirection", tl("Forward"), tl("Backward"), rbForward,
                                 rbBackward), 1, 0);
    groups->addWidget(radioGroup(tl("Start "), "rgpStart", tl("from cursor"), tl("from beginning"),
                                 rbFromCursor, rbFromBeginning), 1, 1);
    left->addLayout(groups);
    cbAutoclose = new QCheckBox(tl("Keep this window opened"), this);
    cbAutoclose->setObjectName(QStringLiteral("cbAutoclose"));
    left->addWidget(cbAutoclose);
    outer->addLayout(left, 1);

    auto *buttons = new QVBoxLayout;
    btnSearch = new QPushButton(tl("&Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setDefault(true);
    btnRepeat = new QPushButton(tl("&Continue"), this);
    btnRepeat->setObjectName(QStringLiteral("btnRepeat"));
    btnReplAll = new QPushButton(tl("Replace &all"), this);
    btnReplAll->setObjectName(QStringLiteral("btnReplAll"));
    CancelBtn = new QPushButton(tl("Close"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton *b : {btnSearch, btnRepeat, btnReplAll, CancelBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    outer->addLayout(buttons);

    connect(btnSearch, &QPushButton::clicked, this, &TFindReplDialog::btnSearchClick);
    connect(btnRepeat, &QPushButton::clicked, this, &TFindReplDialog::btnRepeatClick);
    connect(btnReplAll, &QPushButton::clicked, this, &TFindReplDialog::btnReplAllClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFindReplDialog::CancelBtnClick);
    // This also runs for texts set by SetFindText, not just for typing.
    connect(cbxSearch, &QComboBox::editTextChanged, this, [this](const QString &text) {
        UpdateButtons();
        emit FindTextChanged(text);
    });
    connect(cbConfirm, &QCheckBox::toggled, this, [this](bool on) { SetOption(ssoPrompt, on); });
    connect(cbCase, &QCheckBox::toggled, this, [this](bool on) { SetOption(ssoMatchCase, on); });
    connect(cbWord, &QCheckBox::toggled, this, [this](bool on) { SetOption(ssoWholeWord, on); });
    // Watching one button of a pair is enough: it toggles off when its partner is chosen, which
    // clears the bit.
    connect(rbSelectedText, &QRadioButton::toggled, this, [this](bool on) { SetOption(ssoSelectedOnly, on); });
    connect(rbBackward, &QRadioButton::toggled, this, [this](bool on) { SetOption(ssoBackwards, on); });
    // "from beginning" makes the next search start at the beginning; the
    // bit is cleared after it, so later ones go on from the match.
    connect(rbFromCursor, &QRadioButton::toggled, this, [this](bool on) {
        // Runs for both directions of the change: on clears ssoEntireScope, off sets it.
        // AfterSearch shows the "Continue" button again only while "from beginning" is chosen.
        fFromCursor = on;
        SetOption(ssoEntireScope, !on);
        if (on)
            btnRepeat->hide();
    });
    // Choosing it again (it may be chosen already) arms it again.
    connect(rbFromBeginning, &QRadioButton::clicked, this, [this] { SetOption(ssoEntireScope, true); });
    UpdateButtons();
}

QString TFindReplDialog::FindText() const { return cbxSearch->currentText(); }
void TFindReplDialog::SetFindText(const QString &text) { cbxSearch->setEditText(text); }
QString TFindReplDialog::ReplaceText() const { return cbxReplace->currentText(); }
void TFindReplDialog::SetReplaceText(const QString &text) { cbxReplace->setEditText(text); }
QStringList TFindReplDialog::FindHistory() const { return itemsOf(cbxSearch); }
QStringList TFindReplDialog::ReplaceHistory() const { return itemsOf(cbxReplace); }

// Replaces all bits at once, including those without a control here such as ssoReplace. The
// blockers keep the toggled handlers from writing to fOptions while the controls are brought into
// line. The "Start" pair is left as it is, so ssoEntireScope and fFromCursor are set independently
// of each other.
void TFindReplDialog::SetOptions(TSynSearchOptions options)
{
    fOptions = options;
    const QSignalBlocker b1(cbConfirm), b2(cbCase), b3(cbWord), b4(rbSelectedText), b5(rbBackward);
    cbConfirm->setChecked(options & ssoPrompt);
    cbCase->setChecked(options & ssoMatchCase);
    cbWord->setChecked(options & ssoWholeWord);
    (options & ssoSelectedOnly ? rbSelectedText : rbWholeText)->setChecked(true);
    (options & ssoBackwards ? rbBackward : rbForward)->setChecked(true);
}

void TFindReplDialog::SetOption(TSynSearchOption bit, bool on)
{
    if (on)
        fOptions |= bit;
    else
        fOptions &= ~TSynSearchOptions(bit);
}

// Both modes share one window, so everything that depends on the mode is set on each call, also
// when the window is already open. A "Continue" from an earlier use is forgotten, and a left-over
// replace-all bit is cleared.
bool TFindReplDialog::Execute(bool AReplace)
{
    fReplace = AReplace;
    pnlReplace->setVisible(AReplace);
    setWindowTitle(AReplace ? tl("Replace text") : tl("Search for text"));
    btnSearch->setText(AReplace ? tl("&Replace") : tl("&Search"));
    SetOption(ssoReplace, AReplace);
    SetOption(ssoReplaceAll, false);
    fRepeat = false;
    btnRepeat->setVisible(AReplace);
    btnReplAll->setVisible(AReplace);
    UpdateButtons();
    // Find mode is shorter by the replacement panel.
    adjustSize();
    resize(sizeHint());
    show();
    raise();
    activateWindow();
    cbxSearch->setFocus();
    // With the old text selected, typing replaces it at once.
    cbxSearch->lineEdit()->selectAll();
    return true;
}

void TFindReplDialog::UpdateButtons()
{
    // Only a truly empty text disables the buttons; a single space can be searched for.
    const bool any = !cbxSearch->currentText().isEmpty();
    for (QPushButton *b : {btnSearch, btnRepeat, btnReplAll})
        b->setEnabled(any);
}

// Puts the current text at the top of the list unless it is there already. The comparison ignores
// case and a known text keeps its place: with "Foo" in the list, searching for "foo" changes
// nothing.
void TFindReplDialog::UpdateHistory(QComboBox *box)
{
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return;
    // Removing and inserting items can change the edit text for a moment; blocked, this does not
    // reach FindTextChanged.
    const QSignalBlocker block(box);
    // The box ignores an insertion once it holds its maximum, so the oldest entry goes first: with
    // 20 entries index 19 is removed, the new text becomes index 0 and the count is 20 again.
    if (box->count() >= MaxHistory)
        box->removeItem(box->count() - 1);
    box->insertItem(0, text);
    box->setEditText(text);
}

// Common end of "Search", "Replace" and "Replace all", run after the callback because it clears
// the bit that the callback reads. A checked cbAutoclose keeps the window open, contrary to what
// its name suggests.
void TFindReplDialog::AfterSearch()
{
    if (!fFromCursor) {
        // Later searches continue from the match.
        btnRepeat->show();
        SetOption(ssoEntireScope, false);
    }
    fRepeat = false;
    cbxSearch->setFocus();
    if (!cbAutoclose->isChecked())
        close();
}

// In find mode each click with "from beginning" sets ssoEntireScope anew, so "Search" starts over
// while "Continue" goes on from the match.
void TFindReplDialog::btnSearchClick()
{
    if (!fReplace) {
        UpdateHistory(cbxSearch);
        SetOption(ssoReplaceAll, false);
        if (!fFromCursor)
            SetOption(ssoEntireScope, true);
        if (OnFind)
            OnFind();
    } else {
        UpdateHistory(cbxSearch);
        UpdateHistory(cbxReplace);
        SetOption(ssoReplaceAll, false);
        SetOption(ssoReplace, true);
        // Not from the beginning again: each "Replace" goes on from the
        // last one. "Continue" selected a match with the caret behind it:
        // searching the other way once from there finds that very match.
        const TSynSearchOptions saved = fOptions;
        // Searching forward, the caret is behind the match, so the flipped bit makes this one run
        // go backward onto it; searching backward, the flip gives forward. ssoEntireScope must be
        // off as well, or the run would start at the text's beginning instead of at the match.
        if (fRepeat) {
            fOptions ^= ssoBackwards;
            fOptions &= ~TSynSearchOptions(ssoEntireScope);
        }
        if (OnReplace)
            OnReplace();
        // Only the direction is taken back from the saved value; the other bits stay as they are
        // after the callback.
        fOptions = (fOptions & ~TSynSearchOptions(ssoBackwards)) | (saved & ssoBackwards);
    }
    AfterSearch();
}

// In replace mode this only looks for the next match: ssoReplace is taken out for the call and
// stays out until "Replace" or "Replace all" sets it. fRepeat then tells the next "Replace" that a
// found match is waiting to be replaced.
void TFindReplDialog::btnRepeatClick()
{
    if (fReplace) {
        UpdateHistory(cbxSearch);
        SetOption(ssoReplace, false);
        SetOption(ssoReplaceAll, false);
        if (OnFind)
            OnFind();
        fRepeat = true;
    } else if (OnFind) {
        OnFind();
    }
    // A first search "from beginning" was this one; the next goes on.
    if (!fFromCursor)
        SetOption(ssoEntireScope, false);
    cbxSearch->setFocus();
}

// ssoReplaceAll is set just for the callback and cleared before AfterSearch, so that later single
// steps do not replace everything. A match waiting from "Continue" plays no part here, hence
// fRepeat is reset.
void TFindReplDialog::btnReplAllClick()
{
    UpdateHistory(cbxSearch);
    UpdateHistory(cbxReplace);
    SetOption(ssoReplace, true);
    SetOption(ssoReplaceAll, true);
    fRepeat = false;
    if (!fFromCursor)
        SetOption(ssoEntireScope, true);
    if (OnReplace)
        OnReplace();
    SetOption(ssoReplaceAll, false);
    AfterSearch();
}

void TFindReplDialog::CancelBtnClick()
{
    reject();
}

void TFindReplDialog::reject()
{
    // Escape, "Close" and the window's close button all end here.
    SetOption(ssoReplaceAll, false);
    QDialog::reject();
}

void TFindReplDialog::changeEvent(QEvent *event)
{
    // Searching() thus tells whether this dialog is the active window, not whether a search is
    // running.
    if (event->type() == QEvent::ActivationChange)
        fSearching = isActiveWindow();
    QDialog::changeEvent(event);
}

// Also remembers the file name for SaveToIni. A history that cannot be read leaves the box's
// present list untouched, and the window is moved only when both coordinates are stored.
void TFindReplDialog::LoadFromIni(const QString &AIniName)
{
    fIniFileName = AIniName;
    const auto ini = TUnicodeIniFile::CreateForRead(AIniName);
    QStringList list;
    if (ReadNumberedList(*ini, sFind, list, historyOptions()))
        setItems(cbxSearch, list);
    if (ReadNumberedList(*ini, sReplace, list, historyOptions()))
        setItems(cbxReplace, list);
    if (ini->ValueExists(sDialog, QStringLiteral("Left")) && ini->ValueExists(sDialog, QStringLiteral("Top")))
        move(ini->ReadInteger(sDialog, QStringLiteral("Left"), x()), ini->ReadInteger(sDialog, QStringLiteral("Top"), y()));
    cbAutoclose->setChecked(ini->ReadBool(sDialog, QStringLiteral("AutoClose"), false));
}

bool TFindReplDialog::SaveToIni() const
{
    // Without an earlier LoadFromIni there is no file to write to; this counts as success.
    if (fIniFileName.isEmpty())
        return true;
    auto ini = TUnicodeIniFile::CreateForWrite(fIniFileName, false);
    WriteNumberedList(*ini, sFind, FindHistory(), historyOptions());
    WriteNumberedList(*ini, sReplace, ReplaceHistory(), historyOptions());
    ini->WriteInteger(sDialog, QStringLiteral("Left"), pos().x());
    ini->WriteInteger(sDialog, QStringLiteral("Top"), pos().y());
    ini->WriteBool(sDialog, QStringLiteral("AutoClose"), cbAutoclose->isChecked());
    return ini->UpdateFile();
}

// ---------------------------------------------------------------- confirmation

TConfirmReplDialog::THook TConfirmReplDialog::Hook;

TConfirmReplDialog::TConfirmReplDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplDialog"));
    setWindowTitle(tl("Confirm replacement"));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblConfirmation"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setAlignment(Qt::AlignCenter);
    lblPrompt->setMinimumWidth(240);
    row->addWidget(lblPrompt, 1);
    outer->addLayout(row);
    auto *buttons = new QHBoxLayout;
    btnYes = new QPushButton(tl("&Yes"), this);
    btnNo = new QPushButton(tl("&No"), this);
    btnAll = new QPushButton(tl("&All"), this);
    btnCancel = new QPushButton(tl("Cancel"), this);
    btnYes->setDefault(true);
    // All four answers, "Cancel" included, end the dialog with accept(); which one it was is told
    // by FResult alone.
    const std::pair<QPushButton *, TSynReplaceAction> answers[] = {
        {btnYes, raReplace}, {btnNo, raSkip}, {btnAll, raReplaceAll}, {btnCancel, raCancel}};
    for (const auto &[b, a] : answers) {
        buttons->addWidget(b);
        const TSynReplaceAction action = a;
        connect(b, &QPushButton::clicked, this, [this, action] {
            FResult = action;
            accept();
        });
    }
    outer->addLayout(buttons);
}

TSynReplaceAction TConfirmReplDialog::Execute(const QPoint &APos, const QString &APrompt)
{
    lblPrompt->setText(APrompt);
    // The size depends on the wrapped prompt, so it is adjusted after the text is set and before
    // the window is placed.
    adjustSize();
    move(APos);
    // Clears the answer of an earlier run.
    FResult = raCancel;
    raise();
    btnYes->setFocus();
    return exec() == QDialog::Accepted ? FResult : raCancel;
}

TSynReplaceAction TConfirmReplDialog::Ask(QWidget *parent, const QPoint &pos, const QString &prompt)
{
    // Asked first, so that with a hook no window is created; otherwise each question gets a new
    // dialog that lives only for this call.
    if (Hook)
        return Hook(pos, prompt);
    TConfirmReplDialog dialog(parent);
    return dialog.Execute(pos, prompt);
}
