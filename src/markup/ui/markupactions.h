#pragma once
// The fixed-text markup commands of a document window as QActions, and the
// insertion routines on the editor adapter.
//
// Entry points for the document window (TMDIForm):
//   TMarkupActions *m = CreateTagPairActions(form);
//       creates every action of TagPairCommands() through form->AddAction
//       (so they carry "tag" and "category" and sit in form->Actions()),
//       owned by the form; m->Action("ActionBold") finds one by name.
//       The attribute and CSS commands (AttributeCommands(), CssCommands())
//       are created the same way; their dialogs are the ones of
//       htmlnumdialog.h, selectcolordialog.h, styledialog.h, inputnumber.h
//       and linkfiledialog.h, each answerable through its static Hook.
//   AddMarkupMenus(form->MenuInsert, m->Actions());   // every submenu
//   AddMarkupMenus(codeMenu, m->Actions(), true);     // context menu "Insert &code"
//   FillMarkupToolPage(toolBar, "Fonts", m->Actions()); // one per tool page:
//       "Global", "Fonts", "Lists", "Tables", "Attributes", "Styles"
// Without a TMDIForm (other windows, tests):
//   new TMarkupActions(parent, editor, [] { return ftHtml; });
//
// Routines on an editor, for the other markup commands (attributes, CSS,
// tables ...): InsertAtCursor, InsertTagPair, ExpandIndent, InsertLines.
// Each computes one TTextEdit (markup/core/tagpair.h) and applies it as one
// undo step.
#include "document/core/doctypes.h"
#include "markup/core/attrcommands.h"
#include "markup/core/insertcommands.h"
#include "markup/core/textconvert.h"
#include "markup/core/markupcommands.h"
#include "markup/core/tagpair.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QWidget;
class TEditorControl;
class TMDIForm;

// ---- routines on the editor ----------------------------------------------------

TEditEnv EditEnvOf(const TEditorControl *editor, TFileTypes fileType);
TEditContext EditContextOf(const TEditorControl *editor, TFileTypes fileType);
// One undo step, no repaint in between; LineBreakAfter runs the editor's
// line-break command (Enter, with its auto-indent).
void ApplyEdit(TEditorControl *editor, const TTextEdit &edit);

void InsertAtCursor(TEditorControl *editor, TFileTypes fileType, const QString &text, int offset);
void InsertTagPair(TEditorControl *editor, TFileTypes fileType, const QString &open, const QString &close,
                   bool isInline);
QString ExpandIndent(const TEditorControl *editor, const QString &text);
void InsertLines(TEditorControl *editor, TFileTypes fileType, const QStringList &lines, int lineOffset, int column);

// ---- actions --------------------------------------------------------------------

class TMarkupActions : public QObject {
    Q_OBJECT
public:
    // Makes an action for a window (parent of the actions).
    using TAddAction = std::function<QAction *(const QString &name, const QString &caption, const QString &hint,
                                                int tag, const QString &category)>;

    // addAction empty: plain QActions owned by `window` and added to it, with
    // the properties "tag" and "category".
    TMarkupActions(QWidget *window, TEditorControl *editor, std::function<TFileTypes()> fileType,
                   const TAddAction &addAction = {});

    QAction *Action(const QString &name) const { return FActions.value(name); }
    const QHash<QString, QAction *> &Actions() const { return FActions; }

    // Runs one command on the editor (what its action's trigger does).
    void Execute(const TMarkupCommand &cmd);
    void Execute(const TAttrCommand &cmd);
    void Execute(const TInsertCommand &cmd);
    void Execute(const TConvertCommand &cmd);
    // "Edit &tag": the link or image tag of the window's tag mark reopened
    // in its dialog and rewritten.
    void EditTag();
    // "&Image map": the map of the marked image tag edited in the image map
    // editor and written back (a new map in front of the image's line).
    void ImageMap();
    // Opens the text of a tag removal as a new text document (the main
    // window sets it); unset: nothing opens.
    std::function<void(const QString &text)> OpenTextDocument;

    // The document's folder, where file dialogs start and links are relative
    // to (with trailing "/"); empty by default.
    void SetTextPath(std::function<QString()> textPath) { FTextPath = std::move(textPath); }
    // The document window the commands belong to (its date format and
    // decimal separator); nullptr: defaults.
    void SetForm(TMDIForm *form) { FForm = form; }

    // The comment text asked for when nothing is selected; false: cancelled.
    // Default: a one-line input titled "Insert comment" with the label "Text:".
    std::function<bool(QString *text)> AskCommentText;
    // The key of a coded mail address (128..255); random by default.
    std::function<int()> MailKey;

private:
    QWidget *FWindow;
    TEditorControl *FEditor;
    std::function<TFileTypes()> FFileType;
    std::function<QString()> FTextPath;
    QHash<QString, QAction *> FActions;
    TMDIForm *FForm = nullptr;

    QAction *MakeAction(const TAddAction &addAction, const char *name, const char *caption, const char *hint,
                        int tag, const char *category, const char *key);
    TFileTypes FileType() const { return FFileType ? FFileType() : ftHtml; }
    void InsertNumberAttr(const QString &caption, const char *format, TAttrType kind, const QString &start);
    void CreateInsertActions(const TAddAction &addAction);
    void CreateConvertActions(const TAddAction &addAction);
    QString TextPath() const { return FTextPath ? FTextPath() : QString(); }
};

// The actions of a document window, created through form->AddAction.
TMarkupActions *CreateTagPairActions(TMDIForm *form);

// Appends the submenus "&Global", "&Font", "&Lists", "&Tables",
// "Ali&gnment", "Attri&butes", "St&yles" (object names "MenuMarkup" + group
// key) with the named actions; returns them in order. codeMenu: only those
// of the context menu "Insert &code" (without "Attri&butes" and "St&yles").
// A submenu that would stay empty is left out.
QList<QMenu *> AddMarkupMenus(QMenu *parent, const QHash<QString, QAction *> &actions, bool codeMenu = false);
// The commands of one tool page ("Global", "Fonts", "Lists", "Tables",
// "Attributes", "Styles") on a tool bar; drop-down menus become tool
// buttons (object names "tbtn" + menu key) that open their menu.
// The "&Convert" submenu (object name "MenuConvert") at the end of parent,
// with the conversion commands found in actions (the case commands of the
// window included).
void AddConvertMenu(QMenu *parent, const QList<QAction *> &actions);
void FillMarkupToolPage(QToolBar *toolBar, const QString &page, const QHash<QString, QAction *> &actions);
