/*
 * Builds the OK and Cancel row for a dialog. The box is a child of the dialog, which deletes it,
 * but the caller still has to add it to a layout.
 */
#include "app/ui/dialogbuttons.h"

#include "app/core/translation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton *ok = box->button(QDialogButtonBox::Ok);
    ok->setText(tld("dialogs", "OK"));
    ok->setDefault(true);
    box->button(QDialogButtonBox::Cancel)->setText(tld("dialogs", "Cancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}
