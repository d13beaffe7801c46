/*
 * Asks for a link and hands it back relative to the document's folder. A request without a hint
 * goes on to TLinkFileDialog, which does its own history entry and conversion. With a hint, either
 * the hook or the form supplies the link and the second text, and both ways then join for the
 * history and the conversion. On cancel the caller's link and text are left alone by the form.
 */
#include "markup/ui/linkdialog.h"

#include "app/core/translation.h"
#include "markup/core/attrcommands.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/markupshared.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLinkDialog::THook TLinkDialog::Hook;

TLinkDialog::TLinkDialog(QWidget *parent) : QDialog(parent)
{
    auto *lblLink = new QLabel(tl("Address or path:"), this);
    cbLink = new QComboBox(this);
    cbLink->setEditable(true);
    cbLink->setInsertPolicy(QComboBox::NoInsert);
    cbLink->setMinimumWidth(320);
    lblLink->setBuddy(cbLink);
    btnFile = new QPushButton(tl("..."), this);
    btnFile->setToolTip(tl("Select file"));
    lblText = new QLabel(this);
    edText = new QLineEdit(this);
    lblText->setBuddy(edText);
    auto *grid = new QGridLayout;
    grid->addWidget(lblLink, 0, 0, 1, 2);
    grid->addWidget(cbLink, 1, 0);
    grid->addWidget(btnFile, 1, 1);
    grid->addWidget(lblText, 2, 0, 1, 2);
    grid->addWidget(edText, 3, 0, 1, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(OkCancelButtons(this));
    // FRequest is read at the click, so Execute must fill it before the form runs. A cancelled
    // file dialog keeps what was typed.
    connect(btnFile, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, windowTitle(), FRequest.Path,
                                                          QtFileFilter(FRequest.Filter));
        if (!file.isEmpty())
            cbLink->setEditText(RelativeLink(file, FRequest.Path));
    });
}

bool TLinkDialog::Execute(QWidget *parent, const TLinkDialogRequest &request, QString &link, QString &text)
{
    if (request.Hint.isEmpty())
        return TLinkFileDialog::Execute(parent, {request.Title, request.Filter, request.Path}, link);
    QString chosen;
    // The hook replaces only the form; its answer still passes through the history and
    // RelativeLink below.
    if (Hook) {
        if (!Hook(request, chosen, text))
            return false;
    } else {
        TLinkDialog dlg(parent);
        dlg.FRequest = request;
        dlg.setWindowTitle(request.Title);
        dlg.cbLink->addItems(MarkupShared().LinkList.Items());
        dlg.cbLink->setEditText(QString());
        dlg.lblText->setText(request.Hint);
        dlg.edText->setText(text);
        dlg.cbLink->setFocus();
        FitWidthToTitle(&dlg);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        chosen = dlg.cbLink->currentText().trimmed();
        text = dlg.edText->text();
    }
    // The history gets the link as entered, before it is made relative to this request's folder.
    MarkupShared().LinkList.AddString(chosen);
    link = RelativeLink(chosen, request.Path);
    return true;
}
