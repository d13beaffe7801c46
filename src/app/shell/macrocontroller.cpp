/*
 * Keeps a list of named text macros, shows it beside a preview, and moves text between the macros
 * and the active editor. The commands change FList, set FChanged and bring the list box or the
 * preview up to date; SaveMacros writes the file only while FChanged is set. A macro is edited in
 * the preview: the checked state of ActionMacroEdit is the edit mode, and unchecking it stores the
 * text into the macro at FEditIndex. That index is a position, so an edit has to end before
 * entries are removed or moved. The host's Closing signal stores an open edit and then saves.
 */
#include "app/shell/macrocontroller.h"

#include "app/core/paths.h"
#include "app/core/programsettings.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/edittextdialog.h"
#include "app/ui/messagebox.h"
#include "document/ui/editorcontrol.h"
#include "markup/ui/markupactions.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// While this is empty, AskName uses the real dialog. It is shared by every controller in the
// process.
TMacroController::TNameAsk gNameAsk;

// Editor and file texts hold CR LF; the preview holds LF.
QString withCrLf(QString text)
{
    // Each kind of break becomes LF first, so the last step sees one form: "a\r\nb\rc" turns into
    // "a\nb\nc" and then "a\r\nb\r\nc". Without this line the CR and the LF of one break would
    // count separately, and "a\r\nb" would gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

const char *const kPaneCommands[] = {"ActionMacroNew",    "ActionMacroReplace", "ActionMacroInsert",
                                     "ActionMacroRename", "ActionMacroDelete",  "ActionMacroUp",
                                     "ActionMacroDown",   "ActionMacroEdit"};
} // namespace

void TMacroController::SetNameAsk(TNameAsk ask) { gNameAsk = std::move(ask); }

QString TMacroController::MacroFileName(const QString &iniName)
{
    return paths::ChangeFileExt(iniName, QStringLiteral(".mac"));
}

TMacroController::TMacroController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("MacroController"));
    // The pane comes first: the event filter and the slots connected below use its list, preview
    // and splitter.
    CreatePane();
    const std::pair<const char *, void (TMacroController::*)()> commands[] = {
        {"ActionMacroNew", &TMacroController::ActionMacroNewExecute},
        {"ActionMacroReplace", &TMacroController::ActionMacroReplaceExecute},
        {"ActionMacroInsert", &TMacroController::ActionMacroInsertExecute},
        {"ActionMacroRename", &TMacroController::ActionMacroRenameExecute},
        {"ActionMacroDelete", &TMacroController::ActionMacroDeleteExecute},
        {"ActionMacroUp", &TMacroController::ActionMacroUpExecute},
        {"ActionMacroDown", &TMacroController::ActionMacroDownExecute}};
    for (const auto &[name, run] : commands) {
        // A lambda cannot capture a structured binding before C++20, and the table is gone once
        // the constructor returns, so the lambda takes its own copy of the pointer.
        const auto fn = run;
        connect(Host->Actions[name], &QAction::triggered, this, [this, fn] { (this->*fn)(); });
    }
    QAction *edit = Host->Actions["ActionMacroEdit"];
    edit->setCheckable(true);
    // Unlike triggered, toggled also fires when code calls setChecked. That is how the rest of the
    // class ends an edit: setChecked(false) runs ActionMacroEditExecute(false), and does nothing
    // if no edit is on.
    connect(edit, &QAction::toggled, this, &TMacroController::ActionMacroEditExecute);
    // Folding the pane (its button or the command) ends an edit.
    connect(Host->Actions["ActionShowMacros"], &QAction::triggered, this, &TMacroController::PaneFolded,
            Qt::QueuedConnection);
    // Queued like the connection above, so PaneFolded reads the splitter after the click's other
    // slots have run.
    if (auto *b = Host->findChild<QToolButton *>(QStringLiteral("btnMacros")))
        connect(b, &QToolButton::clicked, this, &TMacroController::PaneFolded, Qt::QueuedConnection);
    connect(Host, &THauptForm::Closing, this, [this] {
        // An open edit is stored before saving, since storing it may be what sets FChanged.
        StorePreview();
        // A width of 0 means the list side is collapsed; the setting then keeps its earlier width.
        if (FSplit->sizes().value(0) > 0)
            Host->Settings().Form.MacroSplit = FSplit->sizes().value(0);
        if (!SaveMacros(Host->Paths.IniName))
            ShowError(IniWriteErrorText(MacroFileName(Host->Paths.IniName)));
    });
    Host->installEventFilter(this);
}

TMacroController::~TMacroController() = default;

void TMacroController::CreatePane()
{
    // Left (width "MacroSplit"): the label with the small move buttons, the
    // macro tool bar and the list; right: the preview.
    auto *page = Host->findChild<QWidget *>(QStringLiteral("tsMacros"));
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, page);
    split->setObjectName(QStringLiteral("MacroSplit"));
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(2, 2, 2, 2);
    ll->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(1);
    auto *caption = new QLabel(tl("Macros:"), left);
    head->addWidget(caption, 1);
    auto button = [this, left](const char *name, int size) {
        auto *b = new QToolButton(left);
        // mid(6) drops "Action", so "ActionMacroUp" gives "btnMacroUp". ButtonPoint builds the
        // same name to find the button again.
        b->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name).mid(6));
        b->setDefaultAction(Host->Actions[name]);
        b->setAutoRaise(true);
        b->setFixedSize(size, size);
        return b;
    };
    for (const char *name : {"ActionMacroUp", "ActionMacroDown"})
        head->addWidget(button(name, 18));
    ll->addLayout(head);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(0);
    for (const char *name : {"ActionMacroNew", "ActionMacroReplace", "ActionMacroInsert", "ActionMacroRename",
                             "ActionMacroDelete", "ActionMacroEdit"})
        tools->addWidget(button(name, 26));
    tools->addStretch(1);
    ll->addLayout(tools);
    lbMacros = new QListWidget(left);
    lbMacros->setObjectName(QStringLiteral("lbMacros"));
    lbMacros->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *name : kPaneCommands)
        lbMacros->addAction(Host->Actions[name]);
    caption->setBuddy(lbMacros);
    ll->addWidget(lbMacros, 1);
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(2, 2, 2, 2);
    rl->setSpacing(2);
    auto *previewCaption = new QLabel(tl("Preview:"), right);
    rl->addWidget(previewCaption);
    memPreview = new QPlainTextEdit(right);
    memPreview->setObjectName(QStringLiteral("memPreview"));
    memPreview->setReadOnly(true);
    memPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    memPreview->installEventFilter(this);
    previewCaption->setBuddy(memPreview);
    rl->addWidget(memPreview, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    lay->addWidget(split, 1);
    FSplit = split;
    // The current row has already changed when this runs, which is why StorePreview goes by
    // FEditIndex and not by Selected(). ShowMacro has to come last, because it overwrites the
    // preview.
    connect(lbMacros, &QListWidget::currentRowChanged, this, [this] {
        // Another macro chosen while editing: the edit ends and keeps its
        // text in the macro it began on.
        Host->Actions["ActionMacroEdit"]->setChecked(false);
        ShowMacro();
    });
    connect(lbMacros, &QListWidget::itemDoubleClicked, this, [this] { ActionMacroInsertExecute(); });
}

int TMacroController::Selected() const
{
    // Gives -1 for no current row or a row beyond the list; the commands test for that before they
    // index FList.
    const int row = lbMacros->currentRow();
    return row >= 0 && row < FList.Count() ? row : -1;
}

void TMacroController::Select(int index)
{
    // A change of row already shows the macro through currentRowChanged; the call below covers the
    // case where the row stays the same.
    lbMacros->setCurrentRow(index);
    ShowMacro();
}

void TMacroController::Refill(int select)
{
    // The list changes under an edit: the edit ends first, into its macro.
    Host->Actions["ActionMacroEdit"]->setChecked(false);
    // Clearing and filling the list box would otherwise fire currentRowChanged for passing rows.
    // With the signal blocked, ShowMacro has to be called by hand below. A select of -1 leaves no
    // row chosen and the preview empty.
    const QSignalBlocker block(lbMacros);
    lbMacros->clear();
    for (const TTextMacro &m : FList.Items())
        lbMacros->addItem(m.Name);
    lbMacros->setCurrentRow(select);
    ShowMacro();
}

void TMacroController::ShowMacro()
{
    memPreview->clear();
    const int i = Selected();
    // The replacement works on a copy, so the stored macro keeps its CR LF.
    if (i >= 0)
        memPreview->setPlainText(QString(FList.At(i).Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TMacroController::LoadMacros(const QString &iniName)
{
    // The settings are read by now: the preview's font is the HTML editor's.
    const TEditorTypeSettings &html = Host->Settings().Types[0];
    memPreview->setFont(QFont(html.Font, html.FontSize));
    const int listWidth = Host->Settings().Form.MacroSplit;
    // The preview gets what is left of 700, but at least 100: a list width of 200 leaves 500, one
    // of 650 gives 100. QSplitter scales the two numbers to its real width.
    FSplit->setSizes({listWidth, std::max(100, 700 - listWidth)});
    TTextMacros items;
    macrofile::Load(MacroFileName(iniName), items);
    FList.SetItems(items);
    FChanged = false;
    Refill(FList.Count() > 0 ? 0 : -1);
}

bool TMacroController::SaveMacros(const QString &iniName)
{
    if (!FChanged)
        return true;
    QString error;
    // On failure FChanged stays set, so a later call tries again.
    if (!macrofile::Save(MacroFileName(iniName), FList.Items(), &error))
        return false;
    FChanged = false;
    return true;
}

QString TMacroController::SelectedEditorText() const
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    // No document and no selection both give an empty string, on which New and Replace do nothing.
    if (!w || !w->TextBuffer->SelAvail())
        return QString();
    return withCrLf(w->TextBuffer->SelText());
}

std::optional<QPoint> TMacroController::ButtonPoint(const char *command) const
{
    // The dialogs open at the command's button on the pane while it shows.
    auto *b = Host->findChild<QToolButton *>(QStringLiteral("btn") + QString::fromLatin1(command).mid(6));
    // The point is the button's lower left corner in screen coordinates.
    if (b && b->isVisible() && b->height() > 0 && b->window() == Host)
        return b->mapToGlobal(QPoint(0, b->height()));
    return std::nullopt;
}

bool TMacroController::AskName(const char *command, const QString &title, const QString &description,
                               QString &name, const QStringList &offers)
{
    if (gNameAsk)
        return gNameAsk(title, description, name, offers);
    if (!FNameDialog)
        FNameDialog = new TEditTextDialog(Host);
    return FNameDialog->Execute(title, description, name, offers, ButtonPoint(command));
}

namespace {
// The macro file starts a macro at every line beginning with "#": such a
// line in a macro's text would split it when the file is read again.
void WarnOfNameLine(const QString &text)
{
    const int line = macrofile::NameLineInText(text);
    if (line < 0)
        return;
    ShowMessage(FormatS(tl("Line %s of this text macro starts with \"#\".\nWhen the text macros are read again, "
                           "that line starts a new text macro."),
                        {QString::number(line + 1)}),
                TMsgKind::mkWarning);
}

// A macro needs a name: the file could not tell a nameless one apart.
bool NameGiven(const QString &name)
{
    if (!name.trimmed().isEmpty())
        return true;
    ShowMessage(tl("A text macro needs a description."), TMsgKind::mkWarning);
    return false;
}
} // namespace

void TMacroController::ActionMacroNewExecute()
{
    const QString text = SelectedEditorText();
    if (text.isEmpty())
        return;
    QString name;
    if (!AskName("ActionMacroNew", tl("New text macro"), tl("Description:"), name, FList.SortedNames())
        || !NameGiven(name))
        return;
    WarnOfNameLine(text);
    // A new name adds a macro. A name already in the list turns the command into a replacement,
    // which needs a Yes first.
    const int existing = FList.IndexOf(name);
    if (existing < 0) {
        const int i = FList.Append(name, text);
        FChanged = true;
        Refill(i);
        return;
    }
    // Shows the macro in question before the user decides; after a No it stays selected.
    Select(existing);
    if (AskQuestion(FormatS(tl("Replace text macro \"%s\"?"), {FList.At(existing).Name}), false,
                    ButtonPoint("ActionMacroNew"))
        != QMessageBox::Yes)
        return;
    FList.SetText(existing, text);
    FList.Rename(existing, name);
    FChanged = true;
    Refill(existing);
}

void TMacroController::ActionMacroReplaceExecute()
{
    const QString text = SelectedEditorText();
    if (text.isEmpty())
        return;
    // With an empty list there is nothing to replace, so the command acts as New.
    if (FList.Count() == 0) {
        ActionMacroNewExecute();
        return;
    }
    const int i = Selected();
    if (i < 0)
        return;
    if (AskQuestion(FormatS(tl("Replace text macro \"%s\"?"), {FList.At(i).Name}), false,
                    ButtonPoint("ActionMacroReplace"))
        == QMessageBox::Yes) {
        WarnOfNameLine(text);
        FList.SetText(i, text);
        FChanged = true;
    }
    // Names and order are unchanged, so refreshing the preview is enough and Refill is not needed.
    ShowMacro();
}

void TMacroController::ActionMacroInsertExecute()
{
    TMDIForm *w = Host->Documents()->ActiveDocument();
    const int i = Selected();
    if (!w || i < 0)
        return;
    // An edit in progress is stored first, so the text inserted is the one on screen and not the
    // older one in FList.
    StorePreview();
    InsertAtCursor(w->TextBuffer, w->FileType, FList.At(i).Text, 0);
    w->TextBuffer->setFocus();
}

void TMacroController::ActionMacroRenameExecute()
{
    const int i = Selected();
    if (i < 0)
        return;
    QString name = FList.At(i).Name;
    if (!AskName("ActionMacroRename", tl("Rename text macro"), tl("New description:"), name, {}) || !NameGiven(name))
        return;
    // The macro keeps its position, so an open edit can wait for Refill to end it.
    FList.Rename(i, name);
    FChanged = true;
    Refill(i);
}

void TMacroController::ActionMacroDeleteExecute()
{
    const int i = Selected();
    if (i < 0)
        return;
    if (AskQuestion(FormatS(tl("Delete text macro \"%s\"?"), {FList.At(i).Name}), false,
                    ButtonPoint("ActionMacroDelete"))
        != QMessageBox::Yes)
        return;
    // This must come before Remove. If macro 1 were removed while it was being edited, ending the
    // edit afterwards would write its text into the former macro 2, which has moved to that index.
    Host->Actions["ActionMacroEdit"]->setChecked(false);
    const int next = FList.Remove(i);
    FChanged = true;
    Refill(next);
}

void TMacroController::ActionMacroUpExecute()
{
    const int i = Selected();
    // Covers both no selection (-1) and the first row (0).
    if (i <= 0)
        return;
    // The edit ends while FEditIndex still names its macro; after the move that position belongs
    // to the neighbour.
    Host->Actions["ActionMacroEdit"]->setChecked(false);
    FChanged = true;
    Refill(FList.MoveUp(i));
}

void TMacroController::ActionMacroDownExecute()
{
    const int i = Selected();
    // With three macros, row 1 may move down, but row 2 is the last and stays.
    if (i < 0 || i >= FList.Count() - 1)
        return;
    Host->Actions["ActionMacroEdit"]->setChecked(false);
    FChanged = true;
    Refill(FList.MoveDown(i));
}

void TMacroController::ActionMacroEditExecute(bool on)
{
    if (on) {
        // Fixes the target for the whole edit, even if another row is selected meanwhile. With -1,
        // StorePreview stores nothing.
        FEditIndex = Selected();
        memPreview->setReadOnly(false);
        memPreview->setFocus();
    } else {
        // StorePreview returns at once on a read-only preview, so it has to run before the preview
        // is locked.
        StorePreview();
        memPreview->setReadOnly(true);
    }
}

void TMacroController::StorePreview()
{
    // Only an edit stores the preview's text back.
    if (memPreview->isReadOnly())
        return;
    const int i = FEditIndex;
    const QString text = withCrLf(memPreview->toPlainText());
    // The comparison is made in CR LF form, so leaving an edit without a change to such a text
    // does not set FChanged.
    if (i >= 0 && i < FList.Count() && FList.At(i).Text != text) {
        WarnOfNameLine(text);
        FList.SetText(i, text);
        FChanged = true;
    }
}

void TMacroController::PaneFolded()
{
    auto *split = Host->findChild<QSplitter *>(QStringLiteral("pnlSplit"));
    // A first size of 0 in pnlSplit is what counts as folded; any other click on the button leaves
    // the edit running.
    if (split && split->sizes().value(0) == 0)
        Host->Actions["ActionMacroEdit"]->setChecked(false);
}

bool TMacroController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memPreview && event->type() == QEvent::FocusOut) {
        // A menu or a context menu over the preview is no leaving.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && !memPreview->isReadOnly())
            Host->Actions["ActionMacroEdit"]->setChecked(false);
    } else if (watched == Host && event->type() == QEvent::WindowDeactivate && !memPreview->isReadOnly()) {
        // Focus goes to the list, so it is not left in a preview that is about to become
        // read-only.
        lbMacros->setFocus();
        Host->Actions["ActionMacroEdit"]->setChecked(false);
    }
    // The filter only watches: the base class returns false, so the events still reach their
    // targets.
    return QObject::eventFilter(watched, event);
}
