/*
 * Execute takes the texts, markers and options of a call, and LoadFile then reads the file into
 * FDoc and copies its text into the memo. From then on the memo and FDoc must hold the same text,
 * because searches run on FDoc while their hits are selected in the memo by the same character
 * offsets. Buttons, shortcuts and the key filter all end in the same few methods, which start from
 * the memo's cursor or selection. Deleting changes the file through FDoc and then refills the
 * memo; printing lays out FDoc's lines and ignores the memo's font.
 */
#include "app/ui/showtextdialog.h"

#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/ui/messagebox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
// Shared by all dialogs of the program. While it is empty, PrintClicked opens a QPrintDialog
// instead.
TShowTextDialog::TPrintAsk gPrintAsk;

// The name becomes the object name by which Button finds the button, and the flag is the bit that
// ArrangeButtons tests. Two buttons may share a flag and are then shown or hidden together, as
// Open and Update are.
struct TButtonDef {
    const char *name;
    const char *caption;
    int flag;
};
const TButtonDef kButtons[] = {
    {"btnOpen", TL_NOOP("&Open"), sbOpen},
    {"btnUpdate", TL_NOOP("Update"), sbOpen},
    {"btnDelete", TL_NOOP("&Delete"), sbErase},
    {"btnPrint", TL_NOOP("&Print"), sbPrint},
    {"btnSearch", TL_NOOP("&Search"), sbSearch},
    {"btnPrevSection", "<<", sbSection},
    {"btnNextSection", ">>", sbSection},
    {"btnPrevError", "<!", sbError},
    {"btnNextError", "!>", sbError},
    {"btnFont", TL_NOOP("Select font"), sbFont},
    {"btnCodepage", TL_NOOP("Select codepage"), sbCodepage},
};
} // namespace

void TShowTextDialog::SetPrintAsk(TPrintAsk ask) { gPrintAsk = std::move(ask); }

TShowTextDialog::TShowTextDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ShowTextDialog"));
    setSizeGripEnabled(true);
    resize(760, 520);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 0);
    FButtonRow = new QWidget(this);
    auto *row = new QHBoxLayout(FButtonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (const TButtonDef &b : kButtons) {
        // Captions made of arrows or an exclamation mark are symbols and bypass the translation;
        // the others are marked with TL_NOOP in the table and looked up here.
        const bool translated = b.caption[0] != '<' && b.caption[0] != '>' && b.caption[0] != '!';
        auto *btn = new QPushButton(translated ? tl(b.caption) : QString::fromLatin1(b.caption), FButtonRow);
        btn->setObjectName(QString::fromLatin1(b.name));
        // ArrangeButtons reads this property back, so its name must stay the same in both places.
        btn->setProperty("flag", b.flag);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        btn->setAutoDefault(false);
        row->addWidget(btn);
    }
    row->addStretch(1);
    auto *close = new QPushButton(tl("Close"), FButtonRow);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    row->addWidget(close);
    lay->addWidget(FButtonRow);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("memText"));
    FMemo->setReadOnly(true);
    FMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FFont = QFont(QStringLiteral("Monospace"), 10);
    // The hint asks for another fixed-pitch font where no family called Monospace is installed.
    FFont.setStyleHint(QFont::Monospace);
    FMemo->setFont(FFont);
    // Sends the memo's key presses through eventFilter first, which is how the Delete key works
    // although the memo is read-only.
    FMemo->installEventFilter(this);
    lay->addWidget(FMemo, 1);
    auto *status = new QStatusBar(this);
    FPanel0 = new QLabel(status);
    FPanel0->setMinimumWidth(180);
    FPanel1 = new QLabel(status);
    status->addWidget(FPanel0);
    status->addWidget(FPanel1, 1);
    lay->addWidget(status);

    // ShowPosition uses FPanel0 and FDoc, so this connection is made only after the status labels
    // exist.
    connect(FMemo, &QPlainTextEdit::cursorPositionChanged, this, &TShowTextDialog::ShowPosition);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button(QStringLiteral("btnDelete")), &QPushButton::clicked, this, &TShowTextDialog::DeleteClicked);
    connect(Button(QStringLiteral("btnPrint")), &QPushButton::clicked, this, &TShowTextDialog::PrintClicked);
    connect(Button(QStringLiteral("btnSearch")), &QPushButton::clicked, this, &TShowTextDialog::OpenSearch);
    connect(Button(QStringLiteral("btnNextSection")), &QPushButton::clicked, this, [this] { NextMarker(true); });
    connect(Button(QStringLiteral("btnPrevSection")), &QPushButton::clicked, this, [this] { PreviousMarker(true); });
    connect(Button(QStringLiteral("btnNextError")), &QPushButton::clicked, this, [this] { NextMarker(false); });
    connect(Button(QStringLiteral("btnPrevError")), &QPushButton::clicked, this, [this] { PreviousMarker(false); });
    connect(Button(QStringLiteral("btnUpdate")), &QPushButton::clicked, this, [this] { LoadFile(); });
    connect(Button(QStringLiteral("btnOpen")), &QPushButton::clicked, this, [this] {
        // The file dialog starts in the folder of the file now shown. Cancelling gives an empty
        // name and leaves everything as it was.
        const QString name = QFileDialog::getOpenFileName(this, QString(), QFileInfo(TextName).path(), FFilter);
        if (!name.isEmpty()) {
            TextName = name;
            setWindowTitle(FTitle + QStringLiteral(" [") + TextName + QLatin1Char(']'));
            LoadFile();
        }
    });
    connect(Button(QStringLiteral("btnFont")), &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, FFont, this);
        if (ok) {
            FFont = f;
            FMemo->setFont(f);
        }
    });
    connect(Button(QStringLiteral("btnCodepage")), &QPushButton::clicked, this, [this] {
        bool ok = false;
        // The input starts at the current value and is limited to 0 to 65535. Only an accepted
        // value is stored, and the file is then read again with it.
        const int cp = QInputDialog::getInt(this, tl("Select codepage"), tl("Codepage (0 = automatic):"), FCodePage,
                                            0, 65535, 1, &ok);
        if (ok) {
            FCodePage = cp;
            LoadFile();
        }
    });
    auto *find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this);
    connect(find, &QShortcut::activated, this, &TShowTextDialog::OpenSearch);
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { FindNext(false); });
    auto *prev = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(prev, &QShortcut::activated, this, [this] { FindNext(true); });
}

// Looks only inside the button row, so buttons of the find dialog are not found. An unknown name
// gives a null pointer, which callers here do not test: a name changed in kButtons must be changed
// in every call too.
QPushButton *TShowTextDialog::Button(const QString &objectName) const
{
    return FButtonRow->findChild<QPushButton *>(objectName);
}

QString TShowTextDialog::StatusText(int panel) const { return panel == 0 ? FPanel0->text() : FPanel1->text(); }

// A button is visible when its flag is among the bits of the argument. For example 20 is sbPrint
// (4) plus sbSection (16) and shows Print and both section arrows. Close carries no flag and is
// left out of the loop, so it stays visible.
void TShowTextDialog::ArrangeButtons(TShowDlgButtons buttons)
{
    // Hidden buttons leave no gaps: the row's layout closes up.
    for (QPushButton *b : FButtonRow->findChildren<QPushButton *>())
        if (b->objectName() != QLatin1String("btnClose"))
            b->setVisible(buttons & b->property("flag").toInt());
    // Without a printer queue the print-out goes to a PDF file, so the
    // button stays usable.
}

bool TShowTextDialog::Execute(const QString &title, const QString &textDatei, const QString &prevCap1,
                              const QString &nextCap1, const QString &srchText1, const QString &prevCap2,
                              const QString &nextCap2, const QString &srchText2, const QString &filter,
                              QPoint aPos, int line, TShowDlgType dlgType, TShowDlgButtons buttons, int codePage)
{
    TextName = textDatei;
    FTitle = title;
    FFilter = filter;
    SectText = srchText1;
    ErrText = srchText2;
    LPos = line;
    FDlgType = dlgType;
    FCodePage = codePage;
    Button(QStringLiteral("btnPrevSection"))->setToolTip(prevCap1);
    Button(QStringLiteral("btnNextSection"))->setToolTip(nextCap1);
    Button(QStringLiteral("btnPrevError"))->setToolTip(prevCap2);
    Button(QStringLiteral("btnNextError"))->setToolTip(nextCap2);
    // An open window is used again: it comes to the front with the new file, and no second exec is
    // started on it.
    if (isVisible()) {
        if (QFileInfo::exists(TextName))
            LoadFile();
        raise();
        activateWindow();
        return true;
    }
    setWindowTitle(title + QStringLiteral(" [") + TextName + QLatin1Char(']'));
    ArrangeButtons(buttons);
    if (!QFileInfo::exists(TextName)) {
        ShowError(tl("File: ") + FormatS(tl("\"%s\" not found!"), {TextName}));
        return false;
    }
    LoadFile();
    move(aPos);
    // exec returns only when the window is closed, so a modal call reports true after the user has
    // finished. In the other mode show returns at once and the dialog must outlive this call.
    if (dlgType == stModal) {
        exec();
    } else {
        show();
    }
    return true;
}

// Reads TextName with FCodePage and places the cursor by LPos, which counts from 1. With LPos 5 in
// a file of 20 lines the cursor goes to the start of line index 4, centred; 0, or a number not
// below the line count, goes to the end. LPos is kept, so Update and a change of code page go back
// to the same line.
bool TShowTextDialog::LoadFile()
{
    bool invalid = false;
    const bool ok = FDoc.Load(TextName, FCodePage, &invalid);
    if (invalid)
        ShowMessage(tl("Invalid code page - Windows default is used!"), TMsgKind::mkWarning);
    // FDoc is loaded before the memo is filled because a cursor change calls ShowPosition, which
    // counts the lines in FDoc.
    FMemo->setPlainText(FDoc.Text());
    QTextCursor c(FMemo->document());
    const int lines = FDoc.LineCount();
    if (LPos > 0 && LPos < lines) {
        c.setPosition(int(FDoc.IndexOfLine(LPos - 1)));
        FMemo->setTextCursor(c);
        FMemo->centerCursor();
    } else {
        // The end: the start of the line after the last one.
        c.movePosition(QTextCursor::End);
        FMemo->setTextCursor(c);
        FMemo->ensureCursorVisible();
    }
    FPanel1->clear();
    // Called directly as well, since the signal does not come when the cursor's position stays the
    // same while the total changes.
    ShowPosition();
    return ok;
}

void TShowTextDialog::ShowPosition()
{
    // Block numbers count from 0. The total comes out the same with or without a final break:
    // "a\nb" has one break plus 2, "a\nb\n" has two breaks plus 1, and both give 3. An empty text
    // counts as 1.
    const int line = FMemo->textCursor().blockNumber() + 1;
    // The total counts the empty line after a final break as the editor of
    // the original did: lines + 1.
    const int total = FDoc.Text().isEmpty() ? 1 : int(FDoc.Text().count(QLatin1Char('\n'))) + (FDoc.Text().endsWith(QLatin1Char('\n')) ? 1 : 2);
    QString text = tl(" Line: %u of %u");
    // The first %u is replaced by digits, so the second search finds the other one. A translation
    // must keep both, with the current line first.
    text.replace(text.indexOf(QLatin1String("%u")), 2, QString::number(line));
    text.replace(text.indexOf(QLatin1String("%u")), 2, QString::number(total));
    FPanel0->setText(text);
}

// Puts the anchor at the start and the cursor at the end of the range. The next search reads these
// two ends to get past the present hit. The range must lie within the memo's text.
void TShowTextDialog::SelectRange(qsizetype start, qsizetype length, bool scrollMore)
{
    QTextCursor c(FMemo->document());
    c.setPosition(int(start));
    c.setPosition(int(start + length), QTextCursor::KeepAnchor);
    FMemo->setTextCursor(c);
    FMemo->ensureCursorVisible();
    if (scrollMore) {
        // Two more lines of what follows the hit come into view.
        const int first = FMemo->cursorForPosition(QPoint(0, 0)).blockNumber();
        if (c.blockNumber() > first)
            FMemo->verticalScrollBar()->setValue(FMemo->verticalScrollBar()->value() + 2);
    }
}

void TShowTextDialog::NextMarker(bool section)
{
    const QString marker = section ? SectText : ErrText;
    const QTextCursor cur = FMemo->textCursor();
    // Starting behind the selection keeps the present hit from being found again. With a marker of
    // 4 characters selected at 100, the next search starts at 104 and PreviousMarker starts at
    // 100. Without a selection both start at the cursor.
    const qsizetype hit = FDoc.Find(marker, cur.hasSelection() ? cur.selectionEnd() : cur.position(), true);
    if (hit >= 0) {
        SelectRange(hit, marker.size(), true);
        FPanel1->clear();
        return;
    }
    // After a miss the cursor goes to the end of the text, so the way back with PreviousMarker
    // starts from there. The notice stays in the second panel until a later hit or a reload clears
    // it.
    QTextCursor c(FMemo->document());
    c.movePosition(QTextCursor::End);
    FMemo->setTextCursor(c);
    FPanel1->setText(section ? tl("No further sections!") : tl("No further errors!"));
}

void TShowTextDialog::PreviousMarker(bool section)
{
    const QString marker = section ? SectText : ErrText;
    const QTextCursor cur = FMemo->textCursor();
    const qsizetype hit = FDoc.Find(marker, cur.hasSelection() ? cur.selectionStart() : cur.position(), false);
    if (hit >= 0) {
        SelectRange(hit, marker.size(), true);
        FPanel1->clear();
        return;
    }
    // The mirror image of NextMarker: a miss leaves the cursor at the start, ready for a forward
    // jump.
    QTextCursor c(FMemo->document());
    c.movePosition(QTextCursor::Start);
    FMemo->setTextCursor(c);
    FPanel1->setText(section ? tl("No further sections!") : tl("No further errors!"));
}

void TShowTextDialog::OpenSearch()
{
    // Built at the first use and then only hidden and shown, so the check boxes and the direction
    // keep their state. The dialog is a child of this window and is deleted with it.
    if (!FFind) {
        FFind = new QDialog(this);
        FFind->setObjectName(QStringLiteral("ViewerFindDialog"));
        FFind->setWindowTitle(tl("Find"));
        auto *l = new QVBoxLayout(FFind);
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(tl("Find what:"), FFind));
        FFindText = new QLineEdit(FFind);
        line->addWidget(FFindText, 1);
        l->addLayout(line);
        FFindCase = new QCheckBox(tl("Match case"), FFind);
        FFindWords = new QCheckBox(tl("Whole words only"), FFind);
        auto *dir = new QGroupBox(tl("Direction"), FFind);
        auto *dl = new QHBoxLayout(dir);
        // Both radio buttons have the group box as parent and so exclude each other; reading
        // FFindDown alone tells the direction.
        auto *up = new QRadioButton(tl("Up"), dir);
        FFindDown = new QRadioButton(tl("Down"), dir);
        FFindDown->setChecked(true);
        dl->addWidget(up);
        dl->addWidget(FFindDown);
        l->addWidget(FFindCase);
        l->addWidget(FFindWords);
        l->addWidget(dir);
        auto *bb = new QDialogButtonBox(FFind);
        QPushButton *next = bb->addButton(tl("Find next"), QDialogButtonBox::AcceptRole);
        next->setDefault(true);
        bb->addButton(QDialogButtonBox::Cancel)->setText(tl("Cancel"));
        l->addWidget(bb);
        // The button does not close the find dialog, so it can be pressed repeatedly. The fields
        // are passed on first because FindNext uses only the stored search values, as F3 does.
        connect(next, &QPushButton::clicked, this, [this] {
            SetSearch(FFindText->text(), FFindCase->isChecked(), FFindWords->isChecked(), FFindDown->isChecked());
            FindNext(false);
        });
        connect(bb, &QDialogButtonBox::rejected, FFind, &QDialog::hide);
    }
    FFindText->setText(FSearch);
    QPushButton *b = Button(QStringLiteral("btnSearch"));
    // Opens with its top left corner at the lower right corner of the Search button.
    FFind->move(b->mapToGlobal(QPoint(b->width(), b->height())));
    FFind->show();
    FFind->raise();
    FFindText->setFocus();
}

void TShowTextDialog::SetSearch(const QString &text, bool matchCase, bool wholeWords, bool down)
{
    FSearch = text;
    FSearchCase = matchCase;
    FSearchWords = wholeWords;
    FSearchDown = down;
}

// Runs the stored search once. Without a search text it opens the find dialog instead. A miss is
// reported in a message and leaves cursor and selection where they are, unlike the marker jumps.
void TShowTextDialog::FindNext(bool reverse)
{
    if (FSearch.isEmpty()) {
        OpenSearch();
        return;
    }
    // The argument turns the chosen direction round: with Down chosen, F3 searches forward and
    // Shift+F3 backward; with Up chosen it is the other way about.
    const bool forward = FSearchDown != reverse;
    const QTextCursor cur = FMemo->textCursor();
    const qsizetype from = forward ? (cur.hasSelection() ? cur.selectionEnd() : cur.position())
                                   : (cur.hasSelection() ? cur.selectionStart() : cur.position());
    const qsizetype hit = FDoc.Find(FSearch, from, forward, FSearchCase, FSearchWords);
    if (hit < 0) {
        ShowMessage(FormatS(tl("\"%s\" not found!"), {FSearch}), TMsgKind::mkInformation);
        return;
    }
    SelectRange(hit, FSearch.size(), false);
}

// Removes the selected part from the file itself and returns true only when that was done. Callers
// make sure that there is a selection.
bool TShowTextDialog::AskAndDeleteSelection()
{
    if (!FDoc.CanDeleteText()) {
        // Zero bytes were removed on reading: writing the rest back would
        // drop them from the file.
        ShowMessage(tl("This file can only be shown: it holds zero bytes."), TMsgKind::mkWarning);
        return false;
    }
    if (AskQuestion(tl("Delete selected text?")) != QMessageBox::Yes)
        return false;
    const QTextCursor cur = FMemo->textCursor();
    int start = cur.selectionStart();
    const int length = cur.selectionEnd() - start;
    QString error;
    bool changed = false;
    // DeleteText fails in two ways. With changed unset it is an error in writing, which ends the
    // attempt. With changed set the file is read again and, if the user agrees once more, the loop
    // tries again with the same start and length.
    while (!FDoc.DeleteText(start, length, &error, &changed)) {
        if (!changed) {
            ShowError(FormatS(tl("Error writing to \"%s\""), {TextName}) + QLatin1Char('\n') + error);
            return false;
        }
        // Written to meanwhile: shown again as it is now; the same text at
        // the same place is offered again, anything else is left alone.
        const QString selected = FDoc.Text().mid(start, length);
        // LoadFile moves the cursor and with it the view, so the scroll position is kept and put
        // back. The old text of the range has to be taken before the reload replaces it.
        const int scroll = FMemo->verticalScrollBar()->value();
        LoadFile();
        FMemo->verticalScrollBar()->setValue(scroll);
        // The text in the range may match while the file now holds zero bytes, so CanDeleteText is
        // asked again.
        if (FDoc.Text().mid(start, length) != selected || !FDoc.CanDeleteText()) {
            ShowMessage(FormatS(tl("The file \"%s\" was changed by another program and has been read again."),
                                {TextName}),
                        TMsgKind::mkInformation);
            return false;
        }
        // Refilling the memo dropped the selection. It is made again so that the user sees what
        // the second question is about.
        QTextCursor again(FMemo->document());
        again.setPosition(start);
        again.setPosition(start + length, QTextCursor::KeepAnchor);
        FMemo->setTextCursor(again);
        if (AskQuestion(FormatS(tl("The file \"%s\" was changed by another program and has been read again."),
                                {TextName})
                        + QLatin1Char('\n') + tl("Delete selected text?"))
            != QMessageBox::Yes)
            return false;
    }
    const int scroll = FMemo->verticalScrollBar()->value();
    FMemo->setPlainText(FDoc.Text());
    QTextCursor c(FMemo->document());
    // The cursor goes to where the removed part began. The limit matters when the end of the text
    // was cut: a start of 90 with 90 characters left is still a valid position, a larger one would
    // not be.
    c.setPosition(std::min(start, int(FDoc.Text().size())));
    FMemo->setTextCursor(c);
    FMemo->verticalScrollBar()->setValue(scroll);
    return true;
}

// With a selection only that part is concerned and the window stays open. The question about the
// whole file comes only when nothing is selected.
void TShowTextDialog::DeleteClicked()
{
    if (FMemo->textCursor().hasSelection()) {
        AskAndDeleteSelection();
        return;
    }
    if (AskQuestion(FormatS(tl("Delete file \"%s\"?"), {TextName})) == QMessageBox::Yes) {
        QString error;
        if (FDoc.DeleteFile(&error))
            FMemo->clear();
        else
            ShowError(error);
    }
    reject();
}

// Does nothing without a selection, so the Delete key cannot lead to the deletion of the whole
// file.
void TShowTextDialog::DeleteSelection()
{
    if (FMemo->textCursor().hasSelection())
        AskAndDeleteSelection();
}

// Returning true keeps a handled key from the memo. Delete counts only without modifiers, and F3
// only alone or with Shift, which becomes the reverse argument; other keys go on as usual.
bool TShowTextDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FMemo && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            DeleteSelection();
            return true;
        }
        // The same keys as the dialog's shortcuts, for a key that reaches
        // the text while the shortcuts are not active.
        if (k->key() == Qt::Key_F3 && (k->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            FindNext(k->modifiers() & Qt::ShiftModifier);
            return true;
        }
        if (k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier) {
            OpenSearch();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TShowTextDialog::PrintClicked()
{
    // Line numbers count from 0 and both ends are printed. A selection is widened to whole lines,
    // so one that starts in mid-line prints that line from its beginning.
    int fromLine = 0, toLine = FDoc.LineCount() - 1;
    const QTextCursor cur = FMemo->textCursor();
    if (cur.hasSelection() && AskQuestion(tl("Print selected lines?")) == QMessageBox::Yes) {
        fromLine = FDoc.LineOfIndex(cur.selectionStart());
        toLine = FDoc.LineOfIndex(cur.selectionEnd());
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!PrinterSettings.PrtName.isEmpty())
        printer.setPrinterName(PrinterSettings.PrtName);
    printer.setPageOrientation(PrinterSettings.Orientation);
    if (printer.printerName().isEmpty()) {
        // No printer queue on this system: the print-out becomes a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The PDF lies beside the text file and only the last suffix is replaced: "/a/log.1.txt"
        // gives "/a/log.1.pdf".
        printer.setOutputFileName(QFileInfo(TextName).path() + QLatin1Char('/') + QFileInfo(TextName).completeBaseName()
                                  + QStringLiteral(".pdf"));
    }
    bool ok;
    if (gPrintAsk) {
        ok = gPrintAsk(printer, this);
    } else {
        QPrintDialog dlg(&printer, this);
        ok = dlg.exec() == QDialog::Accepted;
    }
    if (!ok)
        return;
    // The choice is kept for the next print-out of this dialog, and only after the question was
    // accepted.
    PrinterSettings.PrtName = printer.printerName();
    PrinterSettings.Orientation = printer.pageLayout().orientation();
    PrintTo(printer, fromLine, toLine);
}

// Draws the lines from fromLine to toLine, both included, breaking those that are too wide and
// starting each page with a head. Nothing is printed when the painter cannot start on the printer.
void TShowTextDialog::PrintTo(QPrinter &printer, int fromLine, int toLine)
{
    QPainter p;
    if (!p.begin(&printer))
        return;
    // Units of 0.1 mm.
    const double perUnit = printer.resolution() / 254.0;
    p.scale(perUnit, perUnit);
    const QRectF page = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // The painter's origin is the corner of the printable area. Shifting it back by that offset
    // lets the margins count from the edge of the paper: a left margin of 200 lies 20 mm from the
    // edge.
    p.translate(-paint.left() * 10, -paint.top() * 10);
    const int height = page.height() > 0 ? int(page.height() * 10) : 2900;
    const int width = page.width() > 0 ? int(page.width() * 10) : 2000;
    const int *m = PrinterSettings.Margins;
    const int left = m[0], top = m[1];
    // On A4 (2100 by 2970 units) the default margins give a right edge of 2000 and a bottom of
    // 2820.
    const int right = width - m[2], bottom = height - m[3];
    QFont font(PrinterSettings.FontName);
    font.setStyleHint(QFont::Monospace);
    // A point is about 3.53 units, so size 10 gives 35 and a line pitch of 38. The lower limit of
    // 1 is there because a pixel size must be above zero.
    font.setPixelSize(std::max(1, int(std::lround(PrinterSettings.FontSize * 3.53))));
    // Bit 1 of FontStyle is bold and bit 2 is italic; 3 gives both.
    font.setBold(PrinterSettings.FontStyle & 1);
    font.setItalic(PrinterSettings.FontStyle & 2);
    const int pitch = font.pixelSize() + 3;
    QFont bold = font;
    bold.setBold(true);
    p.setFont(font);
    // A pixel-sized font measures in the painter's units (0.1 mm).
    int pageNo = 0;
    int y = bottom; // forces the first page head
    auto head = [&] {
        // The painter already begins on a first page, so a new one is requested only from the
        // second head on.
        if (pageNo > 0)
            printer.newPage();
        ++pageNo;
        y = top;
        p.setFont(bold);
        p.drawText(QRect(left, y, right - left, pitch), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
        p.drawText(QRect(left, y, right - left, pitch), Qt::AlignRight | Qt::AlignVCenter,
                   QString(tl("Page: %u")).replace(QLatin1String("%u"), QString::number(pageNo)));
        y += pitch;
        // Prefix and name share 80 characters; the untranslated prefix takes 6 and leaves 74 for
        // the shortened name.
        p.drawText(QRect(left, y, right - left, pitch), Qt::AlignLeft | Qt::AlignVCenter,
                   tl("File: ") + textviewer::ShortenName(TextName, 80 - int(tl("File: ").size())));
        y += pitch + 2;
        p.drawLine(left, y, right, y);
        y += 20;
        // The regular font must be set again, since the loop below measures with the painter's
        // current font and would break lines too early in bold.
        p.setFont(font);
    };
    const QStringList lines = FDoc.Text().split(QLatin1Char('\n'));
    for (int i = std::max(0, fromLine); i <= toLine && i < lines.size(); ++i) {
        // BreakLine gets a test that tells whether a piece fits between the margins, 1800 units on
        // A4 with the defaults.
        for (const QString &piece : textviewer::BreakLine(lines[i], [&](const QString &t) {
                 return p.fontMetrics().horizontalAdvance(t) <= right - left;
             })) {
            // With the defaults on A4 the text starts at 248 under the head, and 67 lines fit
            // before the next one would reach the bottom at 2820.
            if (y + pitch >= bottom)
                head();
            p.drawText(QRect(left, y, right - left, pitch), Qt::AlignLeft | Qt::AlignVCenter, piece);
            y += pitch;
        }
    }
    // When no line was printed, one page with just the head still comes out.
    if (pageNo == 0)
        head();
    p.end();
}
