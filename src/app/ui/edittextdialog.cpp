/*
 * Holds a line of text in an editable combo box and runs it as a modal question. The widgets are
 * built once and refilled on each Execute, so one dialog object can ask many questions. The
 * caller's text is the starting value and is written back after OK alone.
 */
#include "app/ui/edittextdialog.h"

#include "app/ui/dialogbuttons.h"
#include "app/core/translation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditTextDialog::TEditTextDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditTextDialog"));
    setWindowTitle(tld("dialogs", "Edit text"));
    auto *lay = new QVBoxLayout(this);
    FDescription = new QLabel(this);
    FEdit = new QComboBox(this);
    FEdit->setObjectName(QStringLiteral("edText"));
    FEdit->setEditable(true);
    FEdit->setInsertPolicy(QComboBox::NoInsert);
    FEdit->setMinimumWidth(300);
    FDescription->setBuddy(FEdit);
    auto *buttons = OkCancelButtons(this);
    lay->addWidget(FDescription);
    lay->addWidget(FEdit);
    lay->addWidget(buttons);
}

bool TEditTextDialog::Execute(const QString &title, const QString &description, QString &text,
                              const QStringList &offers, std::optional<QPoint> at)
{
    setWindowTitle(title);
    FDescription->setText(description);
    FEdit->clear();
    FEdit->addItems(offers);
    // Without offers there is nothing to drop down.
    FEdit->setMaxVisibleItems(offers.isEmpty() ? 1 : 10);
    // Must follow addItems: filling an empty combo box makes its first entry current, which would
    // otherwise stand in the line instead of the caller's text.
    FEdit->setEditText(text);
    FEdit->lineEdit()->selectAll();
    FEdit->setFocus();
    adjustSize();
    if (at)
        move(*at);
    if (exec() != QDialog::Accepted)
        return false;
    text = FEdit->currentText();
    return true;
}
