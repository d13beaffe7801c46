// The commands that ask before they insert (tables, frames, forms, links,
// images, anchors, mail, dates, file data, scripts): the rows of
// InsertCommands() run on the editor.
#include "markup/ui/markupactions.h"

#include "app/core/translation.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/inputnumber.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/linkdialog.h"
#include "markup/ui/texteingabe.h"

#include <QAction>

namespace {

// Commands whose dialogs exist; the others get no action yet.
bool Ready(TInsertCommandKind kind)
{
    switch (kind) {
    case ikNewTable:
    case ikSkeleton:
    case ikInputLine:
    case ikTwoFields:
    case ikOneField:
    case ikTextArea:
    case ikFrameRef:
    case ikFilePair:
    case ikInputText:
        return true;
    default:
        return false;
    }
}

QString TranslatedFilterText(const char *filter)
{
    QStringList parts = QString::fromUtf8(filter).split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = tl(parts[i]);
    return parts.join(u'|');
}

QString Tr(const char *text)
{
    return *text ? tl(text) : QString();
}

} // namespace

void TMarkupActions::CreateInsertActions(const TAddAction &addAction)
{
    for (const TInsertCommand &cmd : InsertCommands()) {
        if (!Ready(cmd.Kind))
            continue;
        QAction *a = MakeAction(addAction, cmd.Name, cmd.Caption, cmd.Hint, cmd.Tag, cmd.Category, cmd.Key);
        const TInsertCommand *row = &cmd;
        connect(a, &QAction::triggered, this, [this, row] { Execute(*row); });
    }
}

void TMarkupActions::Execute(const TInsertCommand &cmd)
{
    if (!FEditor)
        return;
    const TFileTypes type = FileType();
    if (cmd.CssOnly && type == ftCss) {
        InsertAtCursor(FEditor, type, QString::fromUtf8(cmd.CssText), -1);
        return;
    }
    const QString title = Tr(cmd.Title);
    const QString label1 = Tr(cmd.Label1);
    const QString label2 = Tr(cmd.Label2);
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
        int first = QByteArray(cmd.Start1).toInt(), second = QByteArray(cmd.Start2).toInt();
        if (!TInputNumber::Ask(FWindow, req, second, first))
            return;
        if (cmd.Kind == ikNewTable) {
            ApplyEdit(FEditor, NewTableEdit(context(), first, second));
        } else {
            ApplyEdit(FEditor, CssPropertyEdit(context(), FillFormatN(cmd.Format, {QString::number(first),
                                                                                   QString::number(second)})));
            FEditor->InsertLineBreak();
        }
        return;
    }
    case ikSkeleton:
    case ikInputLine:
    case ikOneField:
    case ikTwoFields: {
        TTextEingabeRequest req{MousePosBelow(20), title, label1, label2, QString()};
        QString a = QString::fromUtf8(cmd.Start1), b = QString::fromUtf8(cmd.Start2);
        TSwitchMode sw = tsNotVis;
        if (!TTextEingabe::Ask(FWindow, req, a, b, sw))
            return;
        if (cmd.Kind == ikSkeleton) {
            ApplyEdit(FEditor, SkeletonEdit(context(), FillFormatN(cmd.Format, {a}), QString::fromUtf8(cmd.Close)));
        } else if (cmd.Kind == ikInputLine) {
            TTextEdit e = InsertAtCursorEdit(context(), FillFormatN(cmd.Format, {a}), 0);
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
    default:
        return;
    }
}
