/*
 * Small dialogs for picking a list entry, composing a mail address, formatting a date and entering
 * a file size, and a function that asks for a file. Each dialog class has an entry method that
 * takes the caller's values by reference, builds a modal window and writes the answer back once it
 * is accepted. A set hook replaces only the window: for mail, date and size its answer still
 * passes through the joining, formatting or reading that follows.
 */
#include "markup/ui/valuedialogs.h"

#include "app/core/sizetext.h"
#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "markup/core/attrcommands.h"
#include "markup/core/insertcommands.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/markupshared.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSelectFromListDialog::THook TSelectFromListDialog::Hook;
TMailAdrDialog::THook TMailAdrDialog::Hook;
TDateDialog::THook TDateDialog::Hook;
TFileSizeDialog::THook TFileSizeDialog::Hook;
std::function<QString(const QString &, const QString &)> AskOpenFileHook;

// ---- list ---------------------------------------------------------------------------

TSelectFromListDialog::TSelectFromListDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Select item from list"));
    lblDescription = new QLabel(this);
    lbItems = new QListWidget(this);
    lbItems->setMinimumSize(320, 220);
    auto *box = OkCancelButtons(this);
    btnPrompt = box->addButton(tl("Prompt"), QDialogButtonBox::ActionRole);
    // done() ends exec() with srPrompt as its result. The value has to differ from QDialog's
    // Rejected (0) and Accepted (1), or Ask could not tell the three ways out apart.
    connect(btnPrompt, &QPushButton::clicked, this, [this] { done(srPrompt); });
    connect(lbItems, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblDescription);
    lay->addWidget(lbItems, 1);
    lay->addWidget(box);
}

void TSelectFromListDialog::Prepare(const TSelectFromListRequest &request)
{
    setWindowTitle(request.Title.isEmpty() ? tl("Select item from list") : request.Title);
    lblDescription->setText(request.Description);
    lbItems->clear();
    lbItems->addItems(request.Items);
    // An empty list has no row 0, so the current row stays -1 and Ask turns OK into srCancel.
    lbItems->setCurrentRow(0);
    btnPrompt->setVisible(request.AllowPrompt);
    FitWidthToTitle(this);
}

// Returns srOk, srPrompt or srCancel. The dialog writes index only for srOk and does not read it
// beforehand, so the list starts at its first row whatever the caller passes.
int TSelectFromListDialog::Ask(QWidget *parent, const TSelectFromListRequest &request, int &index)
{
    if (Hook)
        return Hook(request, index);
    TSelectFromListDialog dlg(parent);
    dlg.Prepare(request);
    const int r = dlg.exec();
    if (r == srPrompt)
        return srPrompt;
    if (r != QDialog::Accepted || dlg.lbItems->currentRow() < 0)
        return srCancel;
    index = dlg.lbItems->currentRow();
    return srOk;
}

// ---- mail ---------------------------------------------------------------------------

TMailAdrDialog::TMailAdrDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Mail address"));
    auto *l1 = new QLabel(tl("Name part of mail address:"), this);
    cbName = new QComboBox(this);
    auto *l2 = new QLabel(tl("Basic mail address:"), this);
    cbBase = new QComboBox(this);
    for (QComboBox *c : {cbName, cbBase}) {
        c->setEditable(true);
        // Otherwise Enter would add the typed text to the combo box's list. The histories are
        // updated by Execute, after acceptance.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(180);
    }
    l1->setBuddy(cbName);
    l2->setBuddy(cbBase);
    auto *grid = new QGridLayout;
    grid->addWidget(l1, 0, 0);
    grid->addWidget(l2, 0, 1);
    grid->addWidget(cbName, 1, 0);
    grid->addWidget(cbBase, 1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(OkCancelButtons(this));
}

// Splits text at its first "@", lets the user edit both halves and joins them again. The "@" stays
// with the second half: "a@b" gives "a" and "@b", while a text without "@" is all name.
bool TMailAdrDialog::Execute(QWidget *parent, const QPoint &pos, QStringList &names, QStringList &bases,
                             QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    QString name = at < 0 ? text : text.left(at);
    QString base = at < 0 ? QString() : text.mid(at);
    // Blank entries are dropped from these copies only. The caller's histories stay unchanged
    // until the answer is accepted.
    QStringList offeredNames = names, offeredBases = bases;
    offeredNames.removeAll(QString());
    offeredBases.removeAll(QString());
    if (Hook) {
        if (!Hook(offeredNames, offeredBases, name, base))
            return false;
    } else {
        TMailAdrDialog dlg(parent);
        dlg.cbName->addItems(offeredNames);
        dlg.cbBase->addItems(offeredBases);
        // Must follow addItems: filling an empty combo box makes its first item current, which
        // would overwrite the edit text.
        dlg.cbName->setEditText(name);
        dlg.cbBase->setEditText(base);
        FitWidthToTitle(&dlg);
        PlaceDialogAt(&dlg, pos);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        name = dlg.cbName->currentText().trimmed();
        base = dlg.cbBase->currentText().trimmed();
    }
    // A base typed as "b" becomes "@b". An empty one stays empty, so the result is then the name
    // alone, without a trailing "@".
    if (!base.isEmpty() && !base.startsWith(u'@'))
        base.prepend(u'@');
    text = name + base;
    AddToHistory(names, name);
    // The base is remembered with its "@", the same form the split above produces.
    AddToHistory(bases, base);
    return true;
}

// ---- date ---------------------------------------------------------------------------

TDateDialog::TDateDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Select date and format"));
    auto *l1 = new QLabel(tl("Date:"), this);
    dpDate = new QDateEdit(this);
    dpDate->setCalendarPopup(true);
    auto *l2 = new QLabel(tl("Select format:"), this);
    lbFormats = new QListWidget(this);
    lbFormats->setMinimumSize(300, 160);
    l1->setBuddy(dpDate);
    l2->setBuddy(lbFormats);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(l1);
    lay->addWidget(dpDate);
    lay->addWidget(l2);
    lay->addWidget(lbFormats, 1);
    lay->addWidget(OkCancelButtons(this));
    connect(dpDate, &QDateEdit::dateChanged, this, [this] { FillFormats(); });
    connect(lbFormats, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// Rebuilds the examples for the date now in dpDate and keeps the chosen row. The row is read first
// because clear() resets it to -1; a list that had no row yet starts at 0.
void TDateDialog::FillFormats()
{
    const int row = std::max(0, lbFormats->currentRow());
    lbFormats->clear();
    const QStringList formats = DateFormats();
    for (int i = 0; i < formats.size(); ++i) {
        QString f = formats[i];
        // Only the displayed pattern loses its quotes; FormatDate works from the index i.
        f.remove(u'"');
        lbFormats->addItem(FormatDate(dpDate->date(), i, QLocale()) + QStringLiteral(" (") + f + u')');
    }
    lbFormats->setCurrentRow(row);
}

bool TDateDialog::Execute(QWidget *parent, int &format, const QString &date, QString &text)
{
    // The local short format is tried first, then ISO as in 2024-03-05. A date that neither can
    // read, an empty one included, becomes today.
    QDate d = QLocale().toDate(date, QLocale::ShortFormat);
    if (!d.isValid())
        d = QDate::fromString(date, Qt::ISODate);
    if (!d.isValid())
        d = QDate::currentDate();
    // An index outside the list falls back to the first format: -1 becomes 0.
    int index = (format >= 0 && format < DateFormats().size()) ? format : 0;
    if (Hook) {
        if (!Hook(index, d))
            return false;
    } else {
        TDateDialog dlg(parent);
        dlg.dpDate->setDate(d);
        // setDate emits dateChanged only if the date differs from the one the widget started with,
        // so the list is filled explicitly. The row can be set only after that, since it needs the
        // entries.
        dlg.FillFormats();
        dlg.lbFormats->setCurrentRow(index);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        d = dlg.dpDate->date();
        // The list may have no current row, reported as -1, which is no valid format index.
        index = std::max(0, dlg.lbFormats->currentRow());
    }
    format = index;
    text = FormatDate(d, index, QLocale());
    return true;
}

// ---- file size ----------------------------------------------------------------------

namespace {
QChar Separator(bool comma)
{
    return comma ? QLatin1Char(',') : QLatin1Char('.');
}
} // namespace

TFileSizeDialog::TFileSizeDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Insert file size value"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tl("Filename"), this), 0, 0);
    edFile = new QLineEdit(this);
    edFile->setMinimumWidth(320);
    auto *btnFile = new QPushButton(tl("..."), this);
    grid->addWidget(edFile, 1, 0);
    grid->addWidget(btnFile, 1, 1);
    grid->addWidget(new QLabel(tl("File size"), this), 2, 0);
    edSize = new QLineEdit(this);
    auto *btnCopy = new QPushButton(tl("Copy"), this);
    btnCopy->setToolTip(tl("Copy to clipboard"));
    grid->addWidget(edSize, 3, 0);
    grid->addWidget(btnCopy, 3, 1);
    auto *units = new QGroupBox(tl("Unit prefix format"), this);
    rbDecimal = new QRadioButton(tl("Decimal"), units);
    rbBinary = new QRadioButton(tl("Binary"), units);
    auto *ul = new QHBoxLayout(units);
    ul->addWidget(rbDecimal);
    ul->addWidget(rbBinary);
    auto *seps = new QGroupBox(tl("Decimal separator"), this);
    rbComma = new QRadioButton(tl("Comma"), seps);
    rbPoint = new QRadioButton(tl("Point"), seps);
    auto *sl = new QHBoxLayout(seps);
    sl->addWidget(rbComma);
    sl->addWidget(rbPoint);
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(units);
    boxes->addWidget(seps);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tl("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(tl("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal leads to a check rather than straight to accept(), so after an error the dialog
    // stays open with the text still there to correct.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // A text the program cannot read back would insert a wrong size.
        if (!ReadSizeText(edSize->text(), Separator(rbComma->isChecked()))) {
            ShowError(tl("Invalid file size format!"));
            return;
        }
        accept();
    });
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(boxes);
    lay->addWidget(buttons);
    for (QRadioButton *b : {rbDecimal, rbBinary, rbComma, rbPoint})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // A change within a group toggles two buttons, one off and one on. Reacting to the one
            // switched on computes the size once, with the new choice already in effect.
            if (on)
                UpdateSize();
        });
    connect(btnFile, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, tl("Select file"), QFileInfo(edFile->text()).path());
        if (!f.isEmpty()) {
            edFile->setText(f);
            UpdateSize();
        }
    });
    // Copies the field as it stands; the format check belongs to OK alone.
    connect(btnCopy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(edSize->text()); });
}

// Writes the size of the named file in the chosen unit and separator, replacing a size typed by
// hand. If the name is not an existing file, the typed size is kept.
void TFileSizeDialog::UpdateSize()
{
    const QFileInfo fi(edFile->text());
    if (fi.isFile())
        edSize->setText(SizeText(fi.size(), rbDecimal->isChecked() ? 1000 : 1024, Separator(rbComma->isChecked())));
}

// Yields the size as read from the text, not the file's exact length, so a value typed by hand
// counts. In the dialog the caller's variables change only after OK; a hook works on fileName,
// decimal and comma directly, and its changes remain even when it returns false.
bool TFileSizeDialog::Execute(QWidget *parent, QString &fileName, bool &decimal, bool &comma, qint64 &size)
{
    const QFileInfo fi(fileName);
    // QFileInfo reports 0 for a missing file, so the text then starts as a size of zero. The base
    // is 1000 or 1024: 2048 bytes are 2.048 times the first and exactly twice the second.
    QString text = SizeText(fi.size(), decimal ? 1000 : 1024, Separator(comma));
    if (Hook) {
        if (!Hook(fileName, decimal, comma, text))
            return false;
        // Reads with comma as the hook left it, so a hook that changes the separator must write
        // its text to match.
        const std::optional<qint64> v = ReadSizeText(text, Separator(comma));
        if (!v) {
            ShowError(tl("Invalid file size format!"));
            return false;
        }
        size = *v;
        return true;
    }
    TFileSizeDialog dlg(parent);
    dlg.edFile->setText(fileName);
    (decimal ? dlg.rbDecimal : dlg.rbBinary)->setChecked(true);
    (comma ? dlg.rbComma : dlg.rbPoint)->setChecked(true);
    // For an existing file the radio buttons set above have already filled the field through
    // UpdateSize. For any other name they write nothing, and the starting text comes from here.
    dlg.edSize->setText(text);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    fileName = dlg.edFile->text();
    decimal = dlg.rbDecimal->isChecked();
    comma = dlg.rbComma->isChecked();
    // The OK handler has already read this same text with the same separator before closing, so
    // the fallback 0 is not expected to be used.
    size = ReadSizeText(dlg.edSize->text(), Separator(comma)).value_or(0);
    return true;
}

// ---- the file question ----------------------------------------------------------------

QString AskOpenFile(QWidget *parent, const QString &title, const QString &filter, const QString &start)
{
    // The hook receives the title and the start path but not the filter, and its return value is
    // passed on unchecked.
    if (AskOpenFileHook)
        return AskOpenFileHook(title, start);
    return QFileDialog::getOpenFileName(parent, title, start, QtFileFilter(filter));
}
