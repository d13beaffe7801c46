/*
 * Lists planned copies and deletions in a dialog that is either a preview with Close or a question
 * with Yes and No. ShowPreview and Confirm set the text and the buttons, let Fill build the rows
 * and end in Run, which shows the dialog modally or asks the test hook instead. Rows reads the
 * table back as text, so a hook can check what the user would see.
 */
#include "transfer/ui/transferlistdialog.h"

#include "app/core/sizetext.h"
#include "app/core/translation.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
TTransferListDialog::THook &hook()
{
    static TTransferListDialog::THook h;
    return h;
}
} // namespace

// Run looks the hook up at each call, so a change also reaches dialogs that exist already.
void TTransferListDialog::SetHook(THook h) { hook() = std::move(h); }

QString PlannedKindText(TPlannedAction::Kind k)
{
    switch (k) {
    case TPlannedAction::paCopy:
        return tld("dialogs", "copy");
    case TPlannedAction::paDelete:
        return tld("dialogs", "delete");
    case TPlannedAction::paDeleteDir:
        return tld("dialogs", "delete folder");
    }
    // The switch has no default, so a compiler can warn about a kind added later; such a kind
    // would show as empty text.
    return QString();
}

TTransferListDialog::TTransferListDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TransferListDialog"));
    lblText = new QLabel(this);
    lblText->setWordWrap(true);
    // Questions are shown literally, so a "<" in one is not taken as markup.
    lblText->setTextFormat(Qt::PlainText);
    lvFiles = new QTreeWidget(this);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setUniformRowHeights(true);
    lvFiles->setHeaderLabels({tld("dialogs", "Action"), tld("dialogs", "File"), tld("dialogs", "Reason"),
                              tld("dialogs", "Size")});
    // The file column takes the spare width. Stretching the last section is switched off below, or
    // the size column would grow as well.
    lvFiles->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvFiles->header()->setStretchLastSection(false);
    auto *buttons = new QDialogButtonBox(this);
    btnYes = buttons->addButton(QDialogButtonBox::Yes);
    btnYes->setText(tld("dialogs", "&Yes"));
    btnNo = buttons->addButton(QDialogButtonBox::No);
    btnNo->setText(tld("dialogs", "&No"));
    btnClose = buttons->addButton(QDialogButtonBox::Close);
    btnClose->setText(tld("dialogs", "Close"));
    connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
    // No and Close both reject, as Escape does, so Run returns true only for Yes or a hook's true.
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(lvFiles, 1);
    layout->addWidget(buttons);
    resize(620, 420);
}

void TTransferListDialog::Fill(const std::vector<TPlannedAction> &AList)
{
    lvFiles->clear();
    // Collected first and added in one go, which spares the view an update for each row.
    QList<QTreeWidgetItem *> items;
    for (const TPlannedAction &a : AList) {
        // Only copies show a size; for a deletion the column stays empty.
        auto *item = new QTreeWidgetItem({PlannedKindText(a.kind), a.path, PlannedReasonText(a.reason),
                                          a.kind == TPlannedAction::paCopy ? SizeText(a.size, 1024) : QString()});
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (a.kind != TPlannedAction::paCopy)
            item->setForeground(0, QColor(200, 0, 0));
        items << item;
    }
    lvFiles->addTopLevelItems(items);
    // The widths are measured from the contents, so this has to come after the rows are added.
    lvFiles->resizeColumnToContents(0);
    lvFiles->resizeColumnToContents(2);
}

bool TTransferListDialog::Run()
{
    if (hook())
        return hook()(*this);
    return exec() == QDialog::Accepted;
}

void TTransferListDialog::ShowPreview(const QString &ATitle, const std::vector<TPlannedAction> &AList)
{
    FQuestion = false;
    setWindowTitle(ATitle);
    int copies = 0, deletions = 0;
    // Deleted folders count as deletions too: two copies, one file and one folder to delete give
    // "2" and "2".
    for (const TPlannedAction &a : AList)
        (a.kind == TPlannedAction::paCopy ? copies : deletions)++;
    lblText->setText(AList.empty() ? tld("dialogs", "Nothing to do!")
                                   : tld("dialogs", "Files to copy: %1, files to delete: %2")
                                         .arg(copies)
                                         .arg(deletions));
    Fill(AList);
    // All three buttons are set each time, as the same dialog may have asked a question before.
    btnYes->hide();
    btnNo->hide();
    btnClose->show();
    btnClose->setDefault(true);
    Run();
}

bool TTransferListDialog::Confirm(const QString &ATitle, const QString &AQuestion,
                                  const std::vector<TPlannedAction> &AList)
{
    FQuestion = true;
    setWindowTitle(ATitle);
    lblText->setText(AQuestion);
    Fill(AList);
    btnYes->show();
    btnNo->show();
    btnClose->hide();
    // Enter pressed without reading must not delete anything.
    btnNo->setDefault(true);
    btnNo->setFocus();
    return Run();
}

QStringList TTransferListDialog::Rows() const
{
    QStringList rows;
    for (int i = 0; i < lvFiles->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lvFiles->topLevelItem(i);
        rows << it->text(0) + QLatin1Char('\t') + it->text(1) + QLatin1Char('\t') + it->text(2) + QLatin1Char('\t')
                    + it->text(3);
    }
    return rows;
}
