#include "markup/ui/markupactions.h"

#include "app/core/translation.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"

#include <QAction>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace {

// The buffer may hold LF or CR breaks; edits are computed with CR LF.
QString WithCrLf(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

} // namespace

TEditEnv EditEnvOf(const TEditorControl *editor, TFileTypes fileType)
{
    TEditEnv env;
    env.FileType = fileType;
    env.TabWidth = editor->TabWidth();
    env.AutoIndent = (editor->Options() & (1u << eoAutoIndent)) != 0;
    return env;
}

TEditContext EditContextOf(const TEditorControl *editor, TFileTypes fileType)
{
    TEditContext ctx;
    ctx.SelBegin = editor->BlockBegin();
    ctx.SelEnd = editor->BlockEnd();
    ctx.Caret = editor->CaretXY();
    if (ctx.HasSelection()) {
        ctx.SelText = WithCrLf(editor->SelText());
        // A rectangle's text is not what lies between its corners; the edit
        // replaces that stream, so it must carry the stream.
        if (ctx.SelText.size() != editor->SelLength()) {
            const qsizetype b = editor->RowColToCharIndex(ctx.SelBegin);
            ctx.SelText = editor->Text().mid(b, editor->RowColToCharIndex(ctx.SelEnd) - b);
        }
    }
    ctx.BeginLineText = editor->Lines(ctx.SelBegin.Line - 1);
    ctx.EndLineText = editor->Lines(ctx.SelEnd.Line - 1);
    ctx.CaretLineText = editor->Lines(ctx.Caret.Line - 1);
    ctx.Env = EditEnvOf(editor, fileType);
    return ctx;
}

void ApplyEdit(TEditorControl *editor, const TTextEdit &edit)
{
    editor->BeginUpdate();
    editor->BeginUndoBlock();
    if (edit.From == edit.To)
        editor->SetCaretXY(edit.From);
    else
        editor->SetSelection(edit.From, edit.To);
    editor->SetSelText(edit.NewText);
    if (edit.SelBegin == edit.SelEnd)
        editor->SetCaretXY(edit.SelEnd);
    else
        editor->SetSelection(edit.SelBegin, edit.SelEnd);
    if (edit.LineBreakAfter)
        editor->InsertLineBreak();
    editor->EndUndoBlock();
    editor->EndUpdate();
}

void InsertAtCursor(TEditorControl *editor, TFileTypes fileType, const QString &text, int offset)
{
    ApplyEdit(editor, InsertAtCursorEdit(EditContextOf(editor, fileType), text, offset));
}

void InsertTagPair(TEditorControl *editor, TFileTypes fileType, const QString &open, const QString &close,
                   bool isInline)
{
    ApplyEdit(editor, TagPairEdit(EditContextOf(editor, fileType), open, close, isInline));
}

QString ExpandIndent(const TEditorControl *editor, const QString &text)
{
    // The file type plays no part in the placeholders.
    return ExpandIndent(EditContextOf(editor, ftNone), text);
}

void InsertLines(TEditorControl *editor, TFileTypes fileType, const QStringList &lines, int lineOffset, int column)
{
    ApplyEdit(editor, InsertLinesEdit(EditContextOf(editor, fileType), lines, lineOffset, column));
}

// ---- actions ----------------------------------------------------------------------

TMarkupActions::TMarkupActions(QWidget *window, TEditorControl *editor, std::function<TFileTypes()> fileType,
                               const TAddAction &addAction)
    : QObject(window), FWindow(window), FEditor(editor), FFileType(std::move(fileType))
{
    AskCommentText = [this](QString *text) {
        bool ok = false;
        const QString s = QInputDialog::getText(FWindow, tl("Insert comment"), tl("Text:"), QLineEdit::Normal,
                                                QString(), &ok);
        if (ok)
            *text = s;
        return ok;
    };
    for (const TMarkupCommand &cmd : TagPairCommands()) {
        const QString name = QString::fromLatin1(cmd.Name);
        const QString caption = tl(cmd.Caption);
        const QString hint = tl(cmd.Hint);
        const QString category = QString::fromLatin1(cmd.Category);
        QAction *a = nullptr;
        if (addAction) {
            a = addAction(name, caption, hint, cmd.Tag, category);
        } else {
            a = new QAction(caption, window);
            a->setObjectName(name);
            a->setToolTip(hint);
            a->setStatusTip(hint);
            a->setProperty("tag", cmd.Tag);
            a->setProperty("category", category);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            window->addAction(a);
        }
        if (*cmd.Key)
            a->setShortcut(QKeySequence(QString::fromLatin1(cmd.Key), QKeySequence::PortableText));
        const TMarkupCommand *row = &cmd;
        connect(a, &QAction::triggered, this, [this, row] { Execute(*row); });
        FActions.insert(name, a);
    }
}

void TMarkupActions::Execute(const TMarkupCommand &cmd)
{
    if (!FEditor)
        return;
    const TEditContext ctx = EditContextOf(FEditor, FFileType ? FFileType() : ftHtml);
    QString comment;
    if (cmd.Kind == mcComment && !ctx.HasSelection() && !(AskCommentText && AskCommentText(&comment)))
        return;
    ApplyEdit(FEditor, MarkupCommandEdit(cmd, ctx, comment));
}

TMarkupActions *CreateTagPairActions(TMDIForm *form)
{
    return new TMarkupActions(form, form->TextBuffer, [form] { return form->FileType; },
                              [form](const QString &name, const QString &caption, const QString &hint, int tag,
                                     const QString &category) {
                                  return form->AddAction(name, caption, hint, tag, category);
                              });
}

namespace {

void AddItems(QWidget *target, const TMarkupGroup &group, const QHash<QString, QAction *> &actions)
{
    bool pendingSeparator = false;
    for (const char *item : group.Items) {
        if (qstrcmp(item, "-") == 0) {
            pendingSeparator = !target->actions().isEmpty();
            continue;
        }
        QAction *a = actions.value(QString::fromLatin1(item));
        if (!a)
            continue;
        if (pendingSeparator) {
            if (auto *m = qobject_cast<QMenu *>(target))
                m->addSeparator();
            else if (auto *t = qobject_cast<QToolBar *>(target))
                t->addSeparator();
            pendingSeparator = false;
        }
        target->addAction(a);
    }
}

} // namespace

QList<QMenu *> AddMarkupMenus(QMenu *parent, const QHash<QString, QAction *> &actions)
{
    QList<QMenu *> menus;
    for (const TMarkupGroup &g : MarkupGroups()) {
        QMenu *m = parent->addMenu(tl(g.MenuCaption));
        m->setObjectName(QStringLiteral("MenuMarkup") + QLatin1String(g.Key));
        AddItems(m, g, actions);
        menus << m;
    }
    return menus;
}

void FillMarkupToolPage(QToolBar *toolBar, const QString &page, const QHash<QString, QAction *> &actions)
{
    for (const TMarkupGroup &g : MarkupGroups())
        if (page == QLatin1String(g.ToolPage))
            AddItems(toolBar, g, actions);
}
