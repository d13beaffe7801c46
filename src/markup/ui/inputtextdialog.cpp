/*
 * Asks for one line of text and keeps an optional history of earlier answers. Ask gets the text
 * from the hook or from a dialog filled by Prepare, then updates the caller's history the same way
 * for both.
 */
#include "markup/ui/inputtextdialog.h"

#include "app/core/translation.h"
#include "markup/ui/dialogplace.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TInputTextDialog::THook TInputTextDialog::Hook;

TInputTextDialog::TInputTextDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Edit text"));
    lblText = new QLabel(this);
    cbText = new QComboBox(this);
    cbText->setEditable(true);
    // Otherwise Enter would add the typed text to the list; the history is kept by Ask alone.
    cbText->setInsertPolicy(QComboBox::NoInsert);
    cbText->setMinimumWidth(300);
    lblText->setBuddy(cbText);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblText);
    lay->addWidget(cbText);
    lay->addWidget(OkCancelButtons(this));
}

void TInputTextDialog::Prepare(const TInputTextRequest &request, const QString &text)
{
    setWindowTitle(request.Title.isEmpty() ? tl("Edit text") : request.Title);
    lblText->setText(request.Label);
    cbText->clear();
    cbText->addItems(request.History);
    // Set after the items, because filling an empty combo box selects the first entry and shows
    // its text.
    cbText->setEditText(text);
    cbText->lineEdit()->selectAll();
    cbText->setFocus();
    FitWidthToTitle(this);
}

QString TInputTextDialog::Text() const
{
    return cbText->currentText();
}

bool TInputTextDialog::Ask(QWidget *parent, const TInputTextRequest &request, QString &text, QStringList *history,
                           int maxHistory)
{
    // The copy lets the caller's history replace the one in the const request.
    TInputTextRequest r = request;
    if (history)
        r.History = *history;
    bool ok = false;
    if (Hook) {
        ok = Hook(r, text);
    } else {
        TInputTextDialog dlg(parent);
        dlg.Prepare(r, text);
        PlaceDialogAt(&dlg, r.Pos);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok)
            text = dlg.Text();
    }
    if (ok && history && !text.isEmpty()) {
        // Removing first keeps the text unique: entering c with a, b, c stored gives c, a, b.
        history->removeAll(text);
        history->prepend(text);
        while (history->size() > maxHistory)
            history->removeLast();
    }
    return ok;
}
