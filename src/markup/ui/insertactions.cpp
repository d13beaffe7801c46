// The commands that ask before they insert (tables, frames, forms, links,
// images, anchors, mail, dates, file data, scripts): the rows of
// InsertCommands() run on the editor.
#include "markup/ui/markupactions.h"

#include "app/core/translation.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "app/core/sizetext.h"
#include "app/ui/messagebox.h"
#include "markup/core/anchorsource.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"
#include "markup/ui/valuedialogs.h"
#include "markup/ui/inputnumber.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/linkdialog.h"
#include "markup/ui/texteingabe.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QRandomGenerator>

namespace {

// Descriptions sit at the even positions of the list and masks at the odd ones, so the loop steps
// by two. With "Images|*.png|All files|*.*" parts 0 and 2 go through tl, while the masks in parts
// 1 and 3 stay as they are.
QString TranslatedFilterText(const char *filter)
{
    QStringList parts = QString::fromUtf8(filter).split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = tl(parts[i]);
    return parts.join(u'|');
}

// An empty text comes back empty without asking tl, so rows may leave a title or label blank. The
// pointer itself must not be null, since its first character is read at once.
QString Tr(const char *text)
{
    return *text ? tl(text) : QString();
}

} // namespace

// Makes one action for each row of the table and ties it to Execute.
void TMarkupActions::CreateInsertActions(const TAddAction &addAction)
{
    for (const TInsertCommand &cmd : InsertCommands()) {
        QAction *a = MakeAction(addAction, cmd.Name, cmd.Caption, cmd.Hint, cmd.Tag, cmd.Category, cmd.Key);
        // The lambda keeps only this pointer and follows it each time the action is triggered, so
        // the table behind InsertCommands() has to stay in place as long as the actions exist.
        const TInsertCommand *row = &cmd;
        connect(a, &QAction::triggered, this, [this, row] { Execute(*row); });
        if (cmd.Kind == ikJsText) {
            // Only while the clipboard holds text.
            const auto update = [a] { a->setEnabled(!QGuiApplication::clipboard()->text().isEmpty()); };
            // dataChanged reports later changes only, so the first state has to be set by hand.
            update();
            // With the action as context object the connection ends when the action is destroyed,
            // and update can't reach a deleted action.
            connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, a, update);
        }
    }
    // The upper bound of bounded() is exclusive, so the key lies between 128 and 255.
    MailKey = [] { return int(QRandomGenerator::global()->bounded(128, 256)); };
}

// Runs one row: the case asks for its values, fills them into the row's format and hands the
// finished edit to ApplyEdit, directly or through InsertAtCursor and its relatives. A cancelled
// dialog returns before any text is changed.
void TMarkupActions::Execute(const TInsertCommand &cmd)
{
    if (!FEditor)
        return;
    const TFileTypes type = FileType();
    // In a style sheet such a row needs no answer: its fixed CSS text goes in and the dialog is
    // skipped.
    if (cmd.CssOnly && type == ftCss) {
        InsertAtCursor(FEditor, type, QString::fromUtf8(cmd.CssText), -1);
        return;
    }
    const QString title = Tr(cmd.Title);
    const QString label1 = Tr(cmd.Label1);
    const QString label2 = Tr(cmd.Label2);
    // A lambda rather than a stored value, so that selection, caret and line texts are read when
    // the edit is built, after the dialog has closed.
    const auto context = [this, type] { return EditContextOf(FEditor, type); };
    switch (cmd.Kind) {
    case ikNewTable:
    case ikTextArea: {
        TInputNumberRequest req;
        req.Pos = MousePosBelow(20);
        req.Title = title;
        req.Desc1 = label1;
        req.Desc2 = label2;
        req.Field1 = req.Field2 = TNumberField{1, 1000, 1, 1};
        // The start values are kept as text in the table; toInt turns an empty or non-numeric one
        // into 0.
        int first = QByteArray(cmd.Start1).toInt(), second = QByteArray(cmd.Start2).toInt();
        // The second number is passed ahead of the first, just as the background position command
        // passes vertical before horizontal. Swapping the arguments would exchange the two
        // results.
        if (!TInputNumber::Ask(FWindow, req, second, first))
            return;
        if (cmd.Kind == ikNewTable) {
            ApplyEdit(FEditor, NewTableEdit(context(), first, second));
        } else {
            // One command, one step to undo.
            FEditor->BeginUndoBlock();
            // ApplyEdit opens its own undo block inside the one opened above, so this relies on
            // the editor's blocks being nestable.
            ApplyEdit(FEditor, CssPropertyEdit(context(), FillFormatN(cmd.Format, {QString::number(first),
                                                                                   QString::number(second)})));
            FEditor->InsertLineBreak();
            FEditor->EndUndoBlock();
        }
        return;
    }
    case ikSkeleton:
    case ikInputLine:
    case ikOneField:
    case ikTwoFields: {
        TTextEingabeRequest req{MousePosBelow(20), title, label1, label2, QString()};
        // The row's start texts go into the dialog as presets, and the same variables carry the
        // answers back.
        QString a = QString::fromUtf8(cmd.Start1), b = QString::fromUtf8(cmd.Start2);
        TSwitchMode sw = tsNotVis;
        if (!TTextEingabe::Ask(FWindow, req, a, b, sw))
            return;
        if (cmd.Kind == ikSkeleton) {
            ApplyEdit(FEditor, SkeletonEdit(context(), FillFormatN(cmd.Format, {a}), QString::fromUtf8(cmd.Close)));
        } else if (cmd.Kind == ikInputLine) {
            TTextEdit e = InsertAtCursorEdit(context(), FillFormatN(cmd.Format, {a}), 0);
            // ApplyEdit adds the break inside its own undo block, so no outer block is needed
            // here, unlike in the text area case.
            e.LineBreakAfter = true;
            ApplyEdit(FEditor, e);
        } else {
            ApplyEdit(FEditor, InsertAtCursorEdit(context(), FillFormatN(cmd.Format, {a, b}), cmd.Offset));
        }
        return;
    }
    case ikFrameRef:
    case ikFilePair:
    case ikFileInsert: {
        // The hint decides which form TLinkDialog shows. Only the frame command passes one and so
        // gets the second field; the other two get the plain file dialog and their name stays
        // empty.
        TLinkDialogRequest req{title, cmd.Kind == ikFrameRef ? label2 : QString(), TranslatedFilterText(cmd.Filter),
                               TextPath()};
        QString link, name;
        if (!TLinkDialog::Execute(FWindow, req, link, name))
            return;
        if (cmd.Kind == ikFrameRef)
            InsertAtCursor(FEditor, type, FillFormatN(cmd.Format, {link, name}), 0);
        else if (cmd.Kind == ikFilePair)
            InsertTagPair(FEditor, type, FillFormatN(cmd.Format, {link}), QString::fromUtf8(cmd.Close), false);
        else
            InsertAtCursor(FEditor, type, FillFormatN(cmd.Format, {link}), 0);
        return;
    }
    case ikInputText: {
        QString text;
        if (!TInputTextDialog::Ask(FWindow, {MousePosBelow(20), title, label1, {}}, text))
            return;
        InsertAtCursor(FEditor, type, FillFormatN(cmd.Format, {text}), 0);
        return;
    }
    case ikLink: {
        QString attrs, url;
        // The selected text is the preset for the link text. The dialog may change it, and
        // LinkEdit receives the final wording.
        QString text = context().SelText;
        // Without a form there is no decimal setting to pass on, and -1 takes its place.
        if (!TURLEingabeDialog::HtmlRef(FWindow, title, TextPath(), attrs, text, url, FForm ? FForm->DecComma() : -1))
            return;
        ApplyEdit(FEditor, LinkEdit(context(), url, attrs, text));
        return;
    }
    case ikImage: {
        QString image, attrs;
        if (!TImageDialog::Execute(FWindow, TextPath(), image, attrs))
            return;
        InsertAtCursor(FEditor, type, ImageTagText(image, attrs), 0);
        return;
    }
    case ikTarget: {
        QString name;
        if (!TInputTextDialog::Ask(FWindow, {MousePosBelow(20), title, label1, {}}, name,
                                   &MarkupShared().AnchorList()))
            return;
        InsertTagPair(FEditor, type, FillFormatN(cmd.Format, {name}), QString::fromUtf8(cmd.Close), true);
        return;
    }
    case ikGoto: {
        if (type != ftHtml)
            return;
        // The anchors are gathered from the current text on each call, so ones just typed are
        // offered too.
        QStringList entries = AnchorEntriesOfText(FEditor->Text());
        for (QString &e : entries)
            e.remove(u'|');
        QString name;
        // Starting from srPrompt sends a text without anchors straight to the name prompt. The
        // list can give the same answer, which leads to the prompt as well.
        int answer = TSelectFromListDialog::srPrompt;
        if (!entries.isEmpty()) {
            int index = 0;
            const QString description = FForm ? QFileInfo(FForm->TextName).fileName() : QString();
            answer = TSelectFromListDialog::Ask(FWindow, {tl("Select local anchor"), description, entries, true}, index);
            if (answer == TSelectFromListDialog::srCancel)
                return;
            // value() returns an empty string for an index outside the list, where operator[]
            // would not be allowed.
            if (answer == TSelectFromListDialog::srOk)
                name = AnchorName(entries.value(index));
        }
        // The prompt opens only for srPrompt, because && stops at the first false operand. After
        // srOk the name picked from the list is kept.
        if (answer == TSelectFromListDialog::srPrompt
            && !TInputTextDialog::Ask(FWindow, {MousePosBelow(20), title, label1, {}}, name,
                                      &MarkupShared().AnchorList()))
            return;
        InsertTagPair(FEditor, type, FillFormatN(cmd.Format, {name}), QString::fromUtf8(cmd.Close), true);
        return;
    }
    case ikMailto:
    case ikMailtoCode: {
        QString address;
        if (!TMailAdrDialog::Execute(FWindow, QCursor::pos(), MarkupShared().MailNames(), MarkupShared().MailBases(),
                                     address))
            return;
        // An empty address takes the plain route even for the coded command, so MailtoCodeEdit is
        // never given an empty one. If no key source is set, 128 is used.
        if (cmd.Kind == ikMailtoCode && !address.isEmpty())
            ApplyEdit(FEditor, MailtoCodeEdit(context(), address, MailKey ? MailKey() : 128));
        else
            ApplyEdit(FEditor, MailtoEdit(context(), address));
        return;
    }
    case ikLines: {
        // A row without a format takes its lines from MailDecodeLines(); otherwise each line feed
        // in the format starts a new line.
        const QStringList lines = *cmd.Format ? QString::fromUtf8(cmd.Format).split(u'\n') : MailDecodeLines();
        // Column 0 in the row stands for one tab stop in. Columns count from 1, so a tab width of
        // 4 gives column 5.
        InsertLines(FEditor, type, lines, cmd.Offset, cmd.Column ? cmd.Column : FEditor->TabWidth() + 1);
        return;
    }
    case ikDate: {
        // The format last used in this form is the preset. The dialog may change it, and it is
        // stored again only after OK.
        int format = FForm ? FForm->TextDateFormat() : 0;
        QString text;
        if (!TDateDialog::Execute(FWindow, format, QString(), text))
            return;
        InsertAtCursor(FEditor, type, text, 0);
        if (FForm)
            FForm->SetTextDateFormat(format);
        return;
    }
    // The standalone form is the month's name as used without a day, which differs from the form
    // inside a date in some languages.
    case ikMonth:
        InsertAtCursor(FEditor, type, QLocale().standaloneMonthName(QDate::currentDate().month()), 0);
        return;
    case ikYear:
        InsertAtCursor(FEditor, type, QString::number(QDate::currentDate().year()), 0);
        return;
    case ikFileSize: {
        // If the caret stands in a size text, that text is selected first, so the new size
        // replaces it. The range counts from 0 and editor columns from 1: offsets 4 and 9 become
        // columns 5 and 10.
        if (type == ftHtml && !FEditor->SelAvail()) {
            const TBufferCoord caret = FEditor->CaretXY();
            if (const auto range = SizeTextRange(FEditor->Lines(caret.Line - 1), caret.Char - 1))
                FEditor->SetSelection({range->first + 1, caret.Line}, {range->second + 1, caret.Line});
        }
        TMarkupShared &shared = MarkupShared();
        // The dialog starts at the last local file if it still exists, otherwise in the folder of
        // the last measured file if that exists, otherwise in the document's folder.
        QString start = TextPath();
        if (QFileInfo(shared.LastLocalFile).isFile())
            start = shared.LastLocalFile;
        else if (!shared.LastSizeFile.isEmpty() && QFileInfo(QFileInfo(shared.LastSizeFile).path()).isDir())
            start = QFileInfo(shared.LastSizeFile).path();
        QString file = AskOpenFile(FWindow, title, TranslatedFilterText(cmd.Filter), start);
        if (file.isEmpty())
            return;
        bool decimal = shared.FileSzDec();
        // The form's own decimal sign wins; the shared one serves only when there is no form.
        bool comma = FForm ? FForm->DecComma() : shared.DecComma();
        qint64 size = 0;
        if (!TFileSizeDialog::Execute(FWindow, file, decimal, comma, size))
            return;
        InsertAtCursor(FEditor, type, SizeText(size, decimal ? 1000 : 1024, comma ? QLatin1Char(',') : QLatin1Char('.')),
                       0);
        // The settings are written back only here, after both dialogs were accepted, so a cancel
        // leaves them as they were.
        shared.SetFileSzDec(decimal);
        if (FForm)
            FForm->SetDecComma(comma);
        shared.LastSizeFile = file;
        return;
    }
    case ikHash: {
        TMarkupShared &shared = MarkupShared();
        // LastSizeFile is shared with the file size command, so a file picked there also sets the
        // start folder here, and the file hashed here is remembered for it.
        QString start = TextPath();
        if (!shared.LastSizeFile.isEmpty() && QFileInfo(QFileInfo(shared.LastSizeFile).path()).isDir())
            start = QFileInfo(shared.LastSizeFile).path();
        const QString file = AskOpenFile(FWindow, title, TranslatedFilterText(cmd.Filter), start);
        if (file.isEmpty())
            return;
        // In these rows the format is the name of the algorithm, not a pattern. It selects the
        // hash and is also written before it, as in "MD5: " and the digits.
        const QString algorithm = QString::fromLatin1(cmd.Format);
        const QString hash = HashFileHex(algorithm, file);
        // An empty hash counts as failure: the message is shown, nothing is inserted and the
        // remembered file stays the same.
        if (hash.isEmpty()) {
            ShowError(tl("File: \"%s\"\r\nnot found!").replace(QLatin1String("%s"), file));
            return;
        }
        InsertAtCursor(FEditor, type, algorithm + QStringLiteral(": ") + hash, 0);
        shared.LastSizeFile = file;
        return;
    }
    case ikJsText: {
        // The clipboard is read again because it may have changed since the action was enabled.
        const QString clip = QGuiApplication::clipboard()->text();
        if (clip.isEmpty())
            return;
        // A right edge of 0 or less gives no usable width, so 80 is used instead.
        InsertAtCursor(FEditor, type, JsArgumentText(clip, FEditor->RightEdge() > 0 ? FEditor->RightEdge() : 80), 0);
        return;
    }
    case ikFixed:
        InsertAtCursor(FEditor, type, QString::fromUtf8(cmd.Format), cmd.Offset);
        return;
    }
}
