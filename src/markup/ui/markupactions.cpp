/*
 * Turns tables of markup commands into actions, runs them on the editor and arranges them in menus
 * and tool bars. A triggered action calls Execute with its row, which asks for a value where
 * needed. The editor's state is then copied into a TEditContext, a separate function computes a
 * TTextEdit from it, and ApplyEdit carries that out as one undo step. Menus and tool pages find
 * the finished actions by name, so the actions must exist before they are filled.
 */
#include "markup/ui/markupactions.h"

#include "app/core/translation.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "markup/ui/dialogplace.h"
#include "markup/ui/htmlchardialog.h"
#include "markup/ui/htmlnumdialog.h"
#include "markup/ui/inputnumber.h"
#include "markup/ui/linkfiledialog.h"
#include "markup/ui/selectcolordialog.h"
#include "markup/ui/styledialog.h"

#include <QAction>
#include <QCursor>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace {

// The buffer may hold LF or CR breaks; edits are computed with CR LF.
QString WithCrLf(QString s)
{
    // Pairs must be reduced first. Otherwise the CR and the LF of one pair would each become a
    // break of their own, and "a\r\nb" would gain an empty line.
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
    // eoAutoIndent is a bit number, not a mask, so it has to be shifted before the test.
    env.AutoIndent = (editor->Options() & (1u << eoAutoIndent)) != 0;
    return env;
}

// Takes a snapshot of selection, caret and the lines they stand in. It is out of date as soon as
// the text changes, so each edit needs a fresh one.
TEditContext EditContextOf(const TEditorControl *editor, TFileTypes fileType)
{
    TEditContext ctx;
    ctx.SelBegin = editor->BlockBegin();
    ctx.SelEnd = editor->BlockEnd();
    ctx.Caret = editor->CaretXY();
    // Without a selection SelText stays empty, while the line texts below are still filled.
    if (ctx.HasSelection()) {
        ctx.SelText = WithCrLf(editor->SelText());
        // A rectangle's text is not what lies between its corners; the edit
        // replaces that stream, so it must carry the stream.
        if (ctx.SelText.size() != editor->SelLength()) {
            const qsizetype b = editor->RowColToCharIndex(ctx.SelBegin);
            // The length is the distance between the two corner indexes: from 10 to 25 it is 15
            // characters, line breaks included.
            ctx.SelText = editor->Text().mid(b, editor->RowColToCharIndex(ctx.SelEnd) - b);
        }
    }
    ctx.BeginLineText = editor->Lines(ctx.SelBegin.Line - 1);
    ctx.EndLineText = editor->Lines(ctx.SelEnd.Line - 1);
    ctx.CaretLineText = editor->Lines(ctx.Caret.Line - 1);
    ctx.Env = EditEnvOf(editor, fileType);
    return ctx;
}

// Carries out a computed edit: mark the old range, replace it, then set the new selection. Screen
// updates and undo steps are held together around all of it.
void ApplyEdit(TEditorControl *editor, const TTextEdit &edit)
{
    editor->BeginUpdate();
    editor->BeginUndoBlock();
    // Equal ends mean a pure insertion, for which placing the caret is enough. Otherwise the range
    // is selected so that SetSelText replaces it.
    if (edit.From == edit.To)
        editor->SetCaretXY(edit.From);
    else
        editor->SetSelection(edit.From, edit.To);
    editor->SetSelText(edit.NewText);
    // These positions refer to the text after the replacement, so they can only be set once
    // SetSelText has run.
    if (edit.SelBegin == edit.SelEnd)
        editor->SetCaretXY(edit.SelEnd);
    else
        editor->SetSelection(edit.SelBegin, edit.SelEnd);
    // The break goes in where the edit has just left the caret, and before the undo block closes,
    // so one undo takes back both.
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

// The call inside passes a context and so picks the other overload; this one does not call itself.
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
    // Writes the text only after OK and returns whether OK was pressed. An empty text confirmed
    // with OK still counts as an answer.
    AskCommentText = [this](QString *text) {
        bool ok = false;
        const QString s = QInputDialog::getText(FWindow, tl("Insert comment"), tl("Text:"), QLineEdit::Normal,
                                                QString(), &ok);
        if (ok)
            *text = s;
        return ok;
    };
    for (const TMarkupCommand &cmd : TagPairCommands()) {
        QAction *a = MakeAction(addAction, cmd.Name, cmd.Caption, cmd.Hint, cmd.Tag, cmd.Category, cmd.Key);
        // The lambda holds the address of the row, not a copy, so the table must outlive the
        // actions.
        const TMarkupCommand *row = &cmd;
        connect(a, &QAction::triggered, this, [this, row] { Execute(*row); });
    }
    // The braced list is gone after the loop while the row pointers live on, so both functions
    // must return views of lasting tables, not containers that own their rows.
    for (const auto &table : {AttributeCommands(), CssCommands()})
        for (const TAttrCommand &cmd : table) {
            QAction *a = MakeAction(addAction, cmd.Name, cmd.Caption, cmd.Hint, cmd.Tag, cmd.Category, "");
            const TAttrCommand *row = &cmd;
            connect(a, &QAction::triggered, this, [this, row] { Execute(*row); });
        }
    CreateInsertActions(addAction);
    CreateConvertActions(addAction);
    QAction *entities = MakeAction(addAction, "ActionHtmlCode", TL_NOOP("&Character entities .."),
                                   TL_NOOP("Insert a character entity"), 0, "Other", "");
    connect(entities, &QAction::triggered, this, [this] {
        // One dialog for the whole run: it keeps the group the user chose.
        static QPointer<THtmlCharDialog> dialog;
        // The QPointer becomes null when the dialog is deleted along with its parent window, and
        // the next call then builds a new one.
        if (!dialog)
            dialog = new THtmlCharDialog(FWindow->window());
        QString code;
        if (FEditor && dialog->Execute(QCursor::pos(), code))
            InsertAtCursor(FEditor, FileType(), code, 0);
    });
}

// Makes an action through the host's addAction if there is one, otherwise creates it here as a
// child of the window. The host's function must return an action, because the callers connect to
// the result.
QAction *TMarkupActions::MakeAction(const TAddAction &addAction, const char *name, const char *caption,
                                    const char *hint, int tag, const char *category, const char *key)
{
    const QString n = QString::fromLatin1(name);
    const QString c = tl(caption);
    const QString h = *hint ? tl(hint) : QString();
    const QString cat = QString::fromLatin1(category);
    QAction *a = nullptr;
    if (addAction) {
        a = addAction(n, c, h, tag, cat);
    } else {
        a = new QAction(c, FWindow);
        a->setObjectName(n);
        a->setToolTip(h);
        a->setStatusTip(h);
        a->setProperty("tag", tag);
        a->setProperty("category", cat);
        // The key works only while the window or one of its children has the focus, so several
        // windows can use the same keys without making them ambiguous.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FWindow->addAction(a);
    }
    // With an empty key the shortcut is not touched, so one already set by the host remains.
    // PortableText reads names such as "Ctrl+B" the same way on every platform.
    if (*key)
        a->setShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
    FActions.insert(n, a);
    return a;
}

void TMarkupActions::Execute(const TMarkupCommand &cmd)
{
    if (!FEditor)
        return;
    const TEditContext ctx = EditContextOf(FEditor, FileType());
    QString comment;
    // The question is asked only for a comment without a selection. An unset AskCommentText counts
    // as a cancel, since there would be no text to insert.
    if (cmd.Kind == mcComment && !ctx.HasSelection() && !(AskCommentText && AskCommentText(&comment)))
        return;
    ApplyEdit(FEditor, MarkupCommandEdit(cmd, ctx, comment));
}

// The start value is the preset, and the same variable returns the input. FEditor is not tested
// here, so the caller has to do that first, as Execute does.
void TMarkupActions::InsertNumberAttr(const QString &caption, const char *format, TAttrType kind,
                                      const QString &start)
{
    QString value = start;
    if (!THtmlNumDialog::Ask(FWindow, caption, kind, value))
        return;
    ApplyEdit(FEditor, NumberAttrEdit(EditContextOf(FEditor, FileType()), format, value));
}

namespace {

QString PromptOf(const TAttrCommand &cmd)
{
    // A row without a prompt borrows its caption without the "&" that marks the menu key. Caption
    // "&Width" with tail ":" gives "Width:", before translation.
    QString p = *cmd.Prompt ? tl(cmd.Prompt) : tl(cmd.Caption).remove(u'&');
    if (*cmd.PromptTail)
        p += tl(cmd.PromptTail);
    return p;
}

// The filter with its descriptions translated, in the "Desc|mask" form.
QString TranslatedFilter(const char *filter)
{
    QStringList parts = QString::fromUtf8(filter).split(u'|');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i] = tl(parts[i]);
    return parts.join(u'|');
}

} // namespace

// Runs one attribute or style command. Each kind that asks returns on cancel before an edit is
// applied, and contexts are read only after the dialogs have closed.
void TMarkupActions::Execute(const TAttrCommand &cmd)
{
    if (!FEditor)
        return;
    const TFileTypes type = FileType();
    const QString path = FTextPath ? FTextPath() : QString();
    switch (cmd.Kind) {
    case akFixed:
        InsertAtCursor(FEditor, type, QString::fromUtf8(cmd.Text), cmd.Offset);
        return;
    case akProperty:
        ApplyEdit(FEditor, CssPropertyEdit(EditContextOf(FEditor, type), QString::fromUtf8(cmd.Text)));
        return;
    case akNumber:
        InsertNumberAttr(PromptOf(cmd), cmd.Text, cmd.NumType, QString::fromLatin1(cmd.Start));
        return;
    case akColor: {
        TColorRef color = ColorFromHexWord(QString::fromLatin1(cmd.Start));
        if (!SelectColor(FWindow, PromptOf(cmd), color))
            return;
        // "no color" leaves the text alone: an attribute without a value
        // (or FFFFFF taken from the marker) would be wrong either way.
        if (color == NoColor)
            return;
        const QString text = FillFormat(cmd.Text, ColorToHex(color));
        const TEditContext ctx = EditContextOf(FEditor, type);
        // The row's Css flag decides how the same text goes in: as a style property or as plain
        // text at the cursor.
        ApplyEdit(FEditor, cmd.Css ? CssPropertyEdit(ctx, text) : InsertAtCursorEdit(ctx, text, 0));
        return;
    }
    case akList: {
        QString item;
        if (!TStyleDialog::Ask(FWindow, std::nullopt, PromptOf(cmd), QString::fromUtf8(cmd.Items), item))
            return;
        ApplyEdit(FEditor, CssPropertyEdit(EditContextOf(FEditor, type), FillFormat(cmd.Text, item)));
        return;
    }
    case akFile: {
        QString link;
        // For file rows Items holds the dialog's filter, while list rows use the same field for
        // their choices.
        if (!TLinkFileDialog::Execute(FWindow, {tl(cmd.Prompt), TranslatedFilter(cmd.Items), path}, link))
            return;
        const QString text = FillFormat(cmd.Text, link);
        const TEditContext ctx = EditContextOf(FEditor, type);
        ApplyEdit(FEditor, cmd.Css ? CssPropertyEdit(ctx, text) : InsertAtCursorEdit(ctx, text, 0));
        return;
    }
    case akBlockPair:
        InsertTagPair(FEditor, type, QString::fromUtf8(cmd.Text), QString::fromUtf8(cmd.Close), false);
        return;
    case akWordColor: {
        const TBufferCoord caret = FEditor->CaretXY();
        // An empty range means there is no word at the caret. The dialog then starts with colour
        // 0, and the result is inserted instead of replacing a word. The range is found before the
        // dialog opens, so the text must not change meanwhile.
        const auto [from, to] = FEditor->WordRangeAt(caret);
        TColorRef color = from == to ? 0 : ColorFromHexWord(FEditor->WordAt(caret));
        if (!SelectColor(FWindow, tl("Select color"), color) || color == NoColor)
            return;
        ApplyEdit(FEditor, ReplaceRangeEdit(EditContextOf(FEditor, type), from, to, ColorToHex(color)));
        return;
    }
    case akBgPosition: {
        // Read once, so that a second dialog opens where the first one did even if the mouse has
        // moved.
        const QPoint pos = MousePosBelow(20);
        const QString title = tl("Background position");
        QString item;
        if (!TStyleDialog::Ask(FWindow, pos, title + QLatin1Char(':'),
                               QStringLiteral("\"<user defined>\",top,bottom,left,right"), item))
            return;
        QString text;
        // The leading "<" marks the user-defined choice; none of the other items starts with it.
        if (item.startsWith(u'<')) {
            TInputNumberRequest req;
            req.Pos = pos;
            req.Title = title;
            req.Desc1 = tl("Horizontal:");
            req.Desc2 = tl("Vertical:");
            // 0 (the edge) must be reachable: it is where both fields start.
            req.Field1 = req.Field2 = TNumberField{0, 1000, 1, 0};
            int horizontal = 0, vertical = 0;
            // Vertical comes before horizontal in this call, although the labels are set the other
            // way round.
            if (!TInputNumber::Ask(FWindow, req, vertical, horizontal))
                return;
            text = BackgroundPositionText(horizontal, vertical);
        } else {
            // Choosing "left" gives "background-position:left;".
            text = FillFormat("background-position:%s;", item);
        }
        ApplyEdit(FEditor, CssPropertyEdit(EditContextOf(FEditor, type), text));
        return;
    }
    case akStyleBlock:
        ApplyEdit(FEditor, StyleBlockEdit(EditContextOf(FEditor, type)));
        return;
    }
}

// Builds the actions for a document form, which becomes their parent object. The lambdas capture
// the form by pointer and depend on it living as long as the returned object.
TMarkupActions *CreateTagPairActions(TMDIForm *form)
{
    auto *m = new TMarkupActions(form, form->TextBuffer, [form] { return form->FileType; },
                                 [form](const QString &name, const QString &caption, const QString &hint, int tag,
                                        const QString &category) {
                                     return form->AddAction(name, caption, hint, tag, category);
                                 });
    // Path and form are set only after the constructor has made the actions, so code run during
    // construction can't count on them. The commands test both when they run.
    m->SetTextPath([form] { return form->TextPath; });
    m->SetForm(form);
    return m;
}

namespace {

// The rest after ">" is the submenu's key, so the callers look it up with item + 1.
bool IsSubMenuItem(const char *item)
{
    return item[0] == '>';
}

// A submenu filled from its table; nullptr when none of its items exist.
QMenu *BuildSubMenu(const TMarkupSubMenu &sub, const QHash<QString, QAction *> &actions, QWidget *parent);

// Adds the named items to a menu or tool bar and skips those that have no action. It and
// BuildSubMenu call each other for nested menus, so the tables must not let a submenu contain
// itself.
void AddItems(QWidget *target, std::span<const char *const> items, const QHash<QString, QAction *> &actions,
              bool toolPage)
{
    bool pendingSeparator = false;
    for (const char *item : items) {
        if (qstrcmp(item, "-") == 0) {
            // A "-" is only remembered until a following item really appears. The items "A", "-",
            // a missing one, "-", "B" give A, one separator and B, and no separator can end up
            // first or last.
            pendingSeparator = !target->actions().isEmpty();
            continue;
        }
        QAction *a = nullptr;
        if (IsSubMenuItem(item)) {
            const TMarkupSubMenu *sub = FindMarkupSubMenu(QString::fromLatin1(item + 1));
            // An unknown key and a submenu left without items are both skipped, and a remembered
            // separator waits for the next item.
            QMenu *m = sub ? BuildSubMenu(*sub, actions, target) : nullptr;
            if (!m)
                continue;
            // On a tool page a submenu becomes a button of its own; in a menu its menuAction is
            // added like an ordinary item further down.
            if (auto *bar = qobject_cast<QToolBar *>(target); bar && toolPage) {
                auto *button = new QToolButton(bar);
                button->setObjectName(QStringLiteral("tbtn") + QLatin1String(sub->Key));
                button->setText(m->title());
                button->setToolTip(m->title().remove(u'&'));
                button->setMenu(m);
                // By default a click opens the menu. Only if the submenu names a click action that
                // exists is the button split, so that its main part triggers the action and the
                // arrow opens the menu.
                button->setPopupMode(QToolButton::InstantPopup);
                button->setToolButtonStyle(Qt::ToolButtonTextOnly);
                if (sub->ClickAction) {
                    if (QAction *click = actions.value(QString::fromLatin1(sub->ClickAction))) {
                        button->setPopupMode(QToolButton::MenuButtonPopup);
                        QObject::connect(button, &QToolButton::clicked, click, &QAction::trigger);
                    }
                }
                // The button takes over the menu, so both are deleted together. The window flags
                // are passed along because setParent without them would drop the popup type and
                // turn the menu into an embedded child.
                m->setParent(button, m->windowFlags());
                if (pendingSeparator)
                    bar->addSeparator();
                pendingSeparator = false;
                bar->addWidget(button);
                continue;
            }
            a = m->menuAction();
        } else {
            // value() gives nullptr for an unknown name, and the test below then skips the item.
            a = actions.value(QString::fromLatin1(item));
        }
        if (!a)
            continue;
        if (pendingSeparator) {
            // QWidget has no addSeparator, so the target's real type must be found first.
            if (auto *m = qobject_cast<QMenu *>(target))
                m->addSeparator();
            else if (auto *t = qobject_cast<QToolBar *>(target))
                t->addSeparator();
            pendingSeparator = false;
        }
        target->addAction(a);
    }
}

QMenu *BuildSubMenu(const TMarkupSubMenu &sub, const QHash<QString, QAction *> &actions, QWidget *parent)
{
    auto *m = new QMenu(tl(sub.Caption), parent);
    m->setObjectName(QStringLiteral("MenuMarkup") + QLatin1String(sub.Key));
    AddItems(m, sub.Items, actions, false);
    // An empty menu is deleted at once, since its parent would otherwise keep it until its own
    // end. The nullptr tells AddItems to leave the entry out.
    if (m->actions().isEmpty()) {
        delete m;
        return nullptr;
    }
    return m;
}

} // namespace

// Adds one menu for each group that has at least one existing action and returns them in table
// order. With codeMenu set, groups not marked for the code menu are passed over.
QList<QMenu *> AddMarkupMenus(QMenu *parent, const QHash<QString, QAction *> &actions, bool codeMenu)
{
    QList<QMenu *> menus;
    for (const TMarkupGroup &g : MarkupGroups()) {
        if (codeMenu && !g.InCodeMenu)
            continue;
        auto *m = new QMenu(tl(g.MenuCaption), parent);
        m->setObjectName(QStringLiteral("MenuMarkup") + QLatin1String(g.Key));
        AddItems(m, g.Items, actions, false);
        if (m->actions().isEmpty()) {
            delete m;
            continue;
        }
        // The menu joins its parent only after it was filled and found not empty, so no blank
        // entry shows up.
        parent->addMenu(m);
        menus << m;
    }
    return menus;
}

// Appends the items of the named page to what the tool bar already holds. A name that matches no
// page leaves the bar unchanged.
void FillMarkupToolPage(QToolBar *toolBar, const QString &page, const QHash<QString, QAction *> &actions)
{
    for (const TMarkupToolPage &p : MarkupToolPages())
        if (page == QLatin1String(p.Page))
            AddItems(toolBar, p.Items, actions, true);
}
