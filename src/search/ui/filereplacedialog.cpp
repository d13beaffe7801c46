/*
 * Builds the modal question shown before one replacement and turns the pressed button into a
 * result number. A caller goes through Ask, which either lets Hook answer or hands the request's
 * fields to Execute; that fills the read-only boxes, runs the modal loop and returns the number
 * given to done(). The full path stays in FFile, because the box shows only a shortened copy that
 * is made anew at each width.
 */
#include "search/ui/filereplacedialog.h"

#include "app/core/translation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFileReplaceDialog::THook TFileReplaceDialog::Hook;

TFileReplaceDialog::TFileReplaceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileReplaceDialog"));
    setWindowTitle(tl("Replace file"));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    edFile = new QLineEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    edFile->setReadOnly(true);
    outer->addWidget(edFile);
    outer->addWidget(new QLabel(tl("In line:"), this));
    edLine = new QPlainTextEdit(this);
    edLine->setObjectName(QStringLiteral("edLine"));
    edLine->setReadOnly(true);
    edLine->setFixedHeight(edLine->fontMetrics().lineSpacing() * 3 + 12);
    outer->addWidget(edLine);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tl("Replace"), this), 0, 0);
    edFrom = new QLineEdit(this);
    edFrom->setReadOnly(true);
    grid->addWidget(edFrom, 0, 1);
    grid->addWidget(new QLabel(tl("by:"), this), 1, 0);
    edTo = new QLineEdit(this);
    edTo->setReadOnly(true);
    grid->addWidget(edTo, 1, 1);
    outer->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    btnYes = new QPushButton(tl("Yes"), this);
    btnNo = new QPushButton(tl("No"), this);
    btnAll = new QPushButton(tl("All in this file"), this);
    btnCancel = new QPushButton(tl("Cancel"), this);
    const std::pair<QPushButton *, int> results[] = {
        {btnYes, mrYes}, {btnNo, mrNo}, {btnAll, mrAllInFile}, {btnCancel, mrCancel}};
    for (const auto &[b, r] : results) {
        // With auto-default off, focus does not carry the default role along: Enter presses "No"
        // even while "Yes" has the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        const int result = r;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    btnNo->setDefault(true);
    outer->addLayout(buttons);
    setMinimumWidth(420);
}

void TFileReplaceDialog::ShowFileName()
{
    // A box 300 pixels wide leaves 288 for the text; one of 30 would leave 18, so the lower limit
    // of 40 applies.
    const int room = edFile->width() - 12;
    edFile->setText(edFile->fontMetrics().elidedText(FFile, Qt::ElideMiddle, std::max(room, 40)));
    edFile->setToolTip(FFile);
}

void TFileReplaceDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ShowFileName();
}

int TFileReplaceDialog::Execute(const QPoint &APos, const QString &AFile, const QString &ALine,
                                const QString &AFrom, const QString &ATo)
{
    FFile = AFile;
    ShowFileName();
    edLine->setPlainText(ALine);
    edFrom->setText(AFrom);
    edTo->setText(ATo);
    move(APos);
    // The dialog can be run again for the next question, so the focus is put back on "No" each
    // time.
    btnNo->setFocus();
    // Escape ends the loop with 0, which becomes 2 below; the buttons' 6, 7, 12 and 2 pass
    // unchanged.
    const int r = exec();
    // Escape and the close button give "Cancel".
    return r == QDialog::Rejected ? int(mrCancel) : r;
}

int TFileReplaceDialog::Ask(const TFileReplaceRequest &request)
{
    if (Hook)
        return Hook(request);
    return Execute(request.Pos, request.File, request.Line, request.From, request.To);
}
