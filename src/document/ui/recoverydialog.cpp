/*
 * Shows one checkable row per safety copy and turns the user's answer into an action plus row
 * indices. The constructor builds the widgets once, and each Execute call refills the list, runs
 * the dialog modally and reads the check marks afterwards. The buttons record their action in
 * FAction before closing, which is how it reaches Execute. Restoring and discarding themselves are
 * left to the caller.
 */
#include "document/ui/recoverydialog.h"

#include "app/core/translation.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TRecoveryDialog::TRecoveryDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RecoveryDialog"));
    setWindowTitle(tl("Recover unsaved work"));
    auto *lay = new QVBoxLayout(this);
    auto *text = new QLabel(tl("The program did not end normally last time. Safety copies of documents with "
                               "unsaved changes were found.\nChecked documents are restored (opened with the "
                               "copy's text, not saved yet) or discarded; the others are offered again at the "
                               "next start."),
                            this);
    text->setWordWrap(true);
    lay->addWidget(text);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("lvCopies"));
    FList->setRootIsDecorated(false);
    FList->setHeaderLabels({tl("Document"), tl("File"), tl("Copy written"), tl("File changed")});
    FList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FList->setMinimumSize(560, 160);
    lay->addWidget(FList);
    auto *buttons = new QDialogButtonBox(this);
    FRestore = buttons->addButton(tl("&Restore"), QDialogButtonBox::AcceptRole);
    FRestore->setObjectName(QStringLiteral("btnRestore"));
    FDiscard = buttons->addButton(tl("&Discard"), QDialogButtonBox::DestructiveRole);
    FDiscard->setObjectName(QStringLiteral("btnDiscard"));
    FLater = buttons->addButton(tl("Decide &later"), QDialogButtonBox::RejectRole);
    FLater->setObjectName(QStringLiteral("btnLater"));
    FRestore->setDefault(true);
    lay->addWidget(buttons);
    // FAction must be set before accept(), because accept() ends the exec() in Execute, which then
    // reads it.
    connect(FRestore, &QPushButton::clicked, this, [this] {
        FAction = raRestore;
        accept();
    });
    // Connected to the button itself, since a button box emits neither accepted nor rejected for a
    // destructive role.
    connect(FDiscard, &QPushButton::clicked, this, [this] {
        FAction = raDiscard;
        accept();
    });
    connect(FLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(FList, &QTreeWidget::itemChanged, this, &TRecoveryDialog::UpdateButtons);
}

QStringList TRecoveryDialog::RowTexts(const TRecoveryEntry &entry)
{
    QString document, file;
    // An untitled document has no path of its own: File serves as its display name and Folder says
    // where it belongs.
    if (entry.Untitled) {
        document = entry.File;
        file = entry.Folder + QLatin1Char(' ') + tl("(not saved yet)");
    } else {
        document = QFileInfo(entry.File).fileName();
        file = entry.File;
    }
    const QString time = QLocale().toString(entry.Written.toLocalTime(), QLocale::ShortFormat);
    QString fileTime;
    const QFileInfo fi(entry.File);
    // The Untitled test comes first so that a file that happens to have the same name in the
    // working directory is not taken for the document.
    if (!entry.Untitled && fi.isFile()) {
        fileTime = QLocale().toString(fi.lastModified(), QLocale::ShortFormat);
        if (FileNewerThanCopy(entry))
            fileTime += QLatin1Char(' ') + tl("(newer than the copy)");
    } else if (!entry.Untitled) {
        fileTime = tl("(file gone)");
    }
    // The order must match the header labels; Execute also relies on it when it puts the warning
    // icon in column 3.
    return {document, file, time, fileTime};
}

// Restore and Discard need at least one checked row; with none checked, only deciding later
// remains.
void TRecoveryDialog::UpdateButtons()
{
    bool any = false;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        any = any || FList->topLevelItem(i)->checkState(0) == Qt::Checked;
    FRestore->setEnabled(any);
    FDiscard->setEnabled(any);
}

TRecoveryChoice TRecoveryDialog::Execute(const QList<TRecoveryEntry> &entries)
{
    // Lets the same dialog be executed again without rows of an earlier call.
    FList->clear();
    bool anyNewer = false;
    for (const TRecoveryEntry &e : entries) {
        auto *item = new QTreeWidgetItem(FList, RowTexts(e));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setToolTip(1, e.File);
        // Restoring such a copy would bring back older text over work done
        // since: only on purpose.
        const bool newer = FileNewerThanCopy(e);
        anyNewer = anyNewer || newer;
        item->setCheckState(0, newer ? Qt::Unchecked : Qt::Checked);
        if (newer) {
            item->setIcon(3, style()->standardIcon(QStyle::SP_MessageBoxWarning));
            // Replaces the path tooltip of column 1 as well, so a newer file's row shows the
            // warning everywhere.
            for (int c = 0; c < item->columnCount(); ++c)
                item->setToolTip(c, tl("The file was changed after this copy was written; restoring the copy "
                                       "would bring back the older text."));
        }
    }
    // With one newer file among the entries, Enter means deciding later instead of restoring.
    FRestore->setDefault(!anyNewer);
    FLater->setDefault(anyNewer);
    // An empty list emits no itemChanged, so the buttons are set here explicitly.
    UpdateButtons();
    FAction = raLater;
    TRecoveryChoice choice;
    // Escape and closing the window end here too, giving raLater and no selection.
    if (exec() != QDialog::Accepted)
        return choice;
    choice.Action = FAction;
    // Row i stands for entries[i] because rows are added in order and the list is not sorted;
    // turning on sorting would break these indices.
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (FList->topLevelItem(i)->checkState(0) == Qt::Checked)
            choice.Selected << i;
    return choice;
}
