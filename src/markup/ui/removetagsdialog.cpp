/*
 * Lets the user choose which tags leave a line break behind and how the plain text is wrapped.
 * Execute copies the caller's options into the widgets with Prepare, runs the dialog modally and,
 * on OK only, reads them back through Options. A set Hook replaces the whole dialog and works on
 * the caller's options directly.
 */
#include "markup/ui/removetagsdialog.h"

#include "app/core/translation.h"
#include "markup/ui/dialogplace.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TRemoveTagsDialog::THook TRemoveTagsDialog::Hook;

TRemoveTagsDialog::TRemoveTagsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Options for removing HTML tags"));
    auto *keep = new QGroupBox(tl("Keep line breaks from"), this);
    cbParagraph = new QCheckBox(tl("Paragraphs <p>"), keep);
    cbNewline = new QCheckBox(tl("Newline <br>"), keep);
    cbHeadLine = new QCheckBox(tl("Headlines <h?>"), keep);
    cbListLine = new QCheckBox(tl("Lists <li, dt, dd>"), keep);
    cbTableData = new QCheckBox(tl("Tables <td>"), keep);
    auto *kl = new QVBoxLayout(keep);
    for (QCheckBox *c : {cbParagraph, cbNewline, cbHeadLine, cbListLine, cbTableData})
        kl->addWidget(c);
    auto *format = new QGroupBox(tl("Line formatting"), this);
    cbWrap = new QCheckBox(tl("Wrap lines"), format);
    seLineLength = new QSpinBox(format);
    seLineLength->setRange(20, 250);
    auto *lblLength = new QLabel(tl("Line length:"), format);
    lblLength->setBuddy(seLineLength);
    cbExtraLine = new QCheckBox(tl("Insert empty line after paragraph"), format);
    auto *fl = new QVBoxLayout(format);
    fl->addWidget(cbWrap);
    auto *row = new QHBoxLayout;
    row->addWidget(lblLength);
    row->addWidget(seLineLength);
    row->addStretch(1);
    fl->addLayout(row);
    fl->addWidget(cbExtraLine);
    fl->addStretch(1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(keep);
    groups->addWidget(format);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(groups);
    lay->addWidget(OkCancelButtons(this));
    connect(cbWrap, &QCheckBox::toggled, seLineLength, &QWidget::setEnabled);
}

void TRemoveTagsDialog::Prepare(const TRemoveTagsOptions &o)
{
    cbParagraph->setChecked(o.UseParagraph);
    cbNewline->setChecked(o.UseNewline);
    cbHeadLine->setChecked(o.UseHeadLine);
    cbListLine->setChecked(o.UseListLine);
    cbTableData->setChecked(o.UseTableData);
    cbWrap->setChecked(o.Wrap);
    // The spin box clamps to its range 20 to 250: a LineLength of 0 is shown, and later returned
    // by Options, as 20.
    seLineLength->setValue(o.LineLength);
    // setChecked emits toggled only on a change. A new, unchecked cbWrap given Wrap = false emits
    // nothing, and the length box would stay enabled without this line.
    seLineLength->setEnabled(o.Wrap);
    cbExtraLine->setChecked(o.ExtraLine);
    FitWidthToTitle(this);
}

TRemoveTagsOptions TRemoveTagsDialog::Options() const
{
    // Starts from a default object, not the caller's: a field added to TRemoveTagsOptions must be
    // handled here and in Prepare, or OK resets it to its default.
    TRemoveTagsOptions o;
    o.UseParagraph = cbParagraph->isChecked();
    o.UseNewline = cbNewline->isChecked();
    o.UseHeadLine = cbHeadLine->isChecked();
    o.UseListLine = cbListLine->isChecked();
    o.UseTableData = cbTableData->isChecked();
    o.Wrap = cbWrap->isChecked();
    o.LineLength = seLineLength->value();
    o.ExtraLine = cbExtraLine->isChecked();
    return o;
}

bool TRemoveTagsDialog::Execute(QWidget *parent, TRemoveTagsOptions &options)
{
    // The hook changes the caller's object itself, so its edits remain even when it returns false.
    if (Hook)
        return Hook(options);
    TRemoveTagsDialog dlg(parent);
    dlg.Prepare(options);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    options = dlg.Options();
    return true;
}
