/*
 * Shows a short list under a prompt and hands back the text of the chosen entry. Both Execute
 * forms end in Run, which fills the list through Prepare, sizes and places the window, and writes
 * the answer only after OK with a current item. Ask gives the question to Hook when one is set and
 * otherwise builds a dialog for it.
 */
#include "markup/ui/styledialog.h"

#include "app/core/translation.h"
#include "markup/core/attrcommands.h"
#include "markup/ui/dialogplace.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TStyleDialog::THook TStyleDialog::Hook;

TStyleDialog::TStyleDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tl("Select property"));
    lblPrompt = new QLabel(this);
    lbItems = new QListWidget(this);
    lbItems->setMinimumSize(200, 120);
    lblPrompt->setBuddy(lbItems);
    connect(lbItems, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    btnOK = new QPushButton(tl("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tl("Cancel"), this);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblPrompt);
    lay->addWidget(lbItems, 1);
    lay->addLayout(buttons);
}

void TStyleDialog::Prepare(const QString &ACaption, const QString &AItems)
{
    lblPrompt->setText(ACaption);
    lbItems->clear();
    lbItems->addItems(SplitCommaText(AItems));
    // Without items there is no current row; Selected then returns an empty string and Run reports
    // false even on OK.
    if (lbItems->count() > 0)
        lbItems->setCurrentRow(0);
    lbItems->setFocus();
    FitWidthToTitle(this);
}

QString TStyleDialog::Selected() const
{
    const QListWidgetItem *it = lbItems->currentItem();
    return it ? it->text() : QString();
}

bool TStyleDialog::Run(std::optional<QPoint> pos, const QString &ACaption, const QString &AItems, QString &AStyle)
{
    Prepare(ACaption, AItems);
    // The placement below depends on the window's size, so the new prompt and items must be laid
    // out first.
    adjustSize();
    if (pos) {
        PlaceDialogAt(this, *pos);
    } else if (QScreen *s = QGuiApplication::primaryScreen()) {
        // Only the position changes, not the size. A 300 x 200 frame on an available area of 1920
        // x 1040 at the origin has its centre moved to (959, 519), which puts the top left corner
        // at (810, 420).
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    if (exec() != QDialog::Accepted || !lbItems->currentItem())
        return false;
    AStyle = Selected();
    return true;
}

bool TStyleDialog::Execute(const QString &ACaption, const QString &AItems, QString &AStyle)
{
    return Run(std::nullopt, ACaption, AItems, AStyle);
}

bool TStyleDialog::Execute(const QPoint &APos, const QString &ACaption, const QString &AItems, QString &AStyle)
{
    return Run(APos, ACaption, AItems, AStyle);
}

bool TStyleDialog::Ask(QWidget *parent, std::optional<QPoint> pos, const QString &caption, const QString &items,
                       QString &style)
{
    if (Hook)
        return Hook(pos, caption, items, style);
    TStyleDialog dlg(parent);
    return pos ? dlg.Execute(*pos, caption, items, style) : dlg.Execute(caption, items, style);
}
