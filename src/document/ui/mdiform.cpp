#include "document/ui/mdiform.h"

#include "app/core/translation.h"
#include "app/ui/messagebox.h"
#include "app/ui/shelldirdialog.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

bool TDocumentOwner::SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm)
{
    Q_UNUSED(closeText);
    Q_UNUSED(noConfirm);
    if (!unchangedText && !child->TextBuffer->Modified())
        return true;
    if (child->Status != tsOld) {
        const QString name = AskSaveAsName(child);
        if (name.isEmpty()) {
            if (child->Status == tsChange)
                child->Status = tsOld;
            return false;
        }
        child->TextName = name;
        child->TextPath = QFileInfo(name).absolutePath() + QLatin1Char('/');
        child->setWindowTitle(name);
    }
    return child->SaveText();
}

namespace {
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

TMDIForm::TMDIForm(TDocumentOwner *owner, TFileTypes fileType, QWidget *extPanel, QWidget *parent)
    : QWidget(parent), FileType(fileType), FOwner(owner), ExternalPanel(extPanel)
{
    if (!FOwner) {
        FDefaultOwner = std::make_unique<TDocumentOwner>();
        FOwner = FDefaultOwner.get();
    }
    FHighlighter = THighlighter::Create(fileType);
    CreateLayout();
    CreateActions();
    TextBuffer->SetHighlighter(FHighlighter.get());
    DocId = FOwner->GetId();
    SetTextLangId(0);
    connect(TextBuffer, &TEditorControl::StatusChange, this, &TMDIForm::TextBufferStatusChange);
    connect(TextBuffer, &TEditorControl::GutterClick, this, &TMDIForm::TextBufferGutterClick);
    connect(TextBuffer, &TEditorControl::KeyDown, this, [this](QKeyEvent *e) {
        if (e->modifiers() != Qt::NoModifier)
            return;
        if (e->key() == Qt::Key_F6) {
            FOwner->PreviousMDI(DocId);
            e->accept();
        } else if (e->key() == Qt::Key_F7) {
            FOwner->NextMDI(DocId);
            e->accept();
        }
    });
}

TMDIForm::~TMDIForm()
{
    // The editor must let go of the highlighter before it is destroyed.
    if (TextBuffer)
        TextBuffer->SetHighlighter(nullptr);
}

void TMDIForm::CreateLayout()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    LokPanel = new QWidget(this);
    auto *lokLay = new QVBoxLayout(LokPanel);
    lokLay->setContentsMargins(0, 0, 0, 0);
    lokLay->setSpacing(0);
    tbMain = new QToolBar(LokPanel);
    lokLay->addWidget(tbMain);
    pcTools = new QTabWidget(LokPanel);
    const char *pages[] = {TL_NOOP("Global"), TL_NOOP("Fonts"),  TL_NOOP("Lists"),
                           TL_NOOP("Tables"), TL_NOOP("Frames"), TL_NOOP("Forms"),
                           TL_NOOP("Attributes"), TL_NOOP("Styles"), TL_NOOP("Other")};
    for (const char *p : pages) {
        auto *page = new QWidget(pcTools);
        auto *pl = new QHBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        auto *tb = new QToolBar(page);
        tb->setObjectName(QStringLiteral("tb") + QString::fromLatin1(p));
        pl->addWidget(tb, 1);
        if (QByteArrayView(p) == "Other") {
            cbDynToolbar = new QCheckBox(tl("dynamic Toolbars"), page);
            pl->addWidget(cbDynToolbar);
            connect(cbDynToolbar, &QCheckBox::toggled, this, [this](bool on) { FOwner->SetDynTB(on); });
        }
        pcTools->addTab(page, tl(p));
    }
    lokLay->addWidget(pcTools);
    if (ExternalPanel)
        LokPanel->hide();
    else
        lay->addWidget(LokPanel);
    TextBuffer = new TEditorControl(this);
    lay->addWidget(TextBuffer, 1);
    setFocusProxy(TextBuffer);
}

QAction *TMDIForm::AddAction(const QString &name, const QString &caption, const QString &hint, int tag,
                             const QString &category)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setProperty("tag", tag);
    a->setProperty("category", category);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    FActions << a;
    return a;
}

void TMDIForm::CreateActions()
{
    const QString acts = QStringLiteral("Actions");
    ActionUndo = AddAction(QStringLiteral("ActionUndo"), tl("&Undo"), tl("Undo last action"), 2014, acts);
    ActionRedo = AddAction(QStringLiteral("ActionRedo"), tl("&Redo"), tl("Redo last action"), 2022, acts);
    ActionCut = AddAction(QStringLiteral("ActionCut"), tl("Cu&t"), tl("Cut selection"), 0, acts);
    ActionCopy = AddAction(QStringLiteral("ActionCopy"), tl("&Copy"), tl("Copy selection"), 0, acts);
    ActionPaste = AddAction(QStringLiteral("ActionPaste"), tl("&Insert"), tl("Insert from clipboard"), 0, acts);
    ActionMatch = AddAction(QStringLiteral("ActionMatch"), tl("&Search bracket"), tl("Search for matching bracket"), 2017, acts);
    ActionMatch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ActionColumn = AddAction(QStringLiteral("ActionColumn"), tl("Colu&mn mode"), tl("Select columns"), 2018, acts);
    ActionColumn->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C)});
    ActionUpperCase = AddAction(QStringLiteral("ActionUpperCase"), tl("&Upper case"), tl("Selection to upper case"), 2020, acts);
    ActionLowerCase = AddAction(QStringLiteral("ActionLowerCase"), tl("&Lower case"), tl("Selection to lower case"), 2021, acts);
    ActionToUtf8 = AddAction(QStringLiteral("ActionToUtf8"), tl("UTF-&8"), tl("Change to Utf-8 encoding"), 2033, acts);
    ActionToUtf16LE = AddAction(QStringLiteral("ActionToUtf16LE"), tl("UTF-16 (&LE)"), tl("Change to Utf-16 (LE) encoding"), 2034, acts);
    ActionToUtf16BE = AddAction(QStringLiteral("ActionToUtf16BE"), tl("UTF-16 (&BE)"), tl("Change to Utf-16 (BE) encoding"), 2035, acts);
    ActionToAnsi = AddAction(QStringLiteral("ActionToAnsi"), tl("&ANSI Latin 1"), tl("Change to Ansi encoding"), 2036, acts);
    ActionSetBookmark = AddAction(QStringLiteral("ActionSetBookmark"), tl("Set &bookmark"), tl("New bookmark at current line"), 2037, acts);
    ActionSetBookmark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionClearBookmarks = AddAction(QStringLiteral("ActionClearBookmarks"), tl("&Delete all"), tl("Delete all bookmarks"), 2038, acts);
    ActionClearBookmarks->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    const QString global = QStringLiteral("Global");
    ActionPreviousWin = AddAction(QStringLiteral("ActionPreviousWin"), tl("&Previous document"), tl("Previous document"), 4419, global);
    ActionNextWin = AddAction(QStringLiteral("ActionNextWin"), tl("&Next document"), tl("Next document"), 4420, global);
    ActionSelectWord = new QAction(tl("&Select word"), this);
    ActionSelectWord->setToolTip(tl("Select word at cursor"));
    ActionSelectPath = new QAction(tl("Select file &path"), this);

    connect(ActionUndo, &QAction::triggered, this, [this] { TextBuffer->Undo(); });
    connect(ActionRedo, &QAction::triggered, this, [this] { TextBuffer->Redo(); });
    connect(ActionCut, &QAction::triggered, this, [this] { TextBuffer->CutToClipboard(); UpdateControls(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { TextBuffer->CopyToClipboard(); UpdateControls(); });
    connect(ActionPaste, &QAction::triggered, this, [this] { TextBuffer->PasteFromClipboard(); });
    connect(ActionMatch, &QAction::triggered, this, [this] { TextBuffer->FindMatchingBracket(); });
    connect(ActionColumn, &QAction::triggered, this, [this] { TextBuffer->SetSelectionMode(smColumn); });
    connect(ActionUpperCase, &QAction::triggered, this, [this] { TextBuffer->UpperCase(); });
    connect(ActionLowerCase, &QAction::triggered, this, [this] { TextBuffer->LowerCase(); });
    FEncodingGroup = new QActionGroup(this);
    const std::pair<QAction *, TSynEncoding> enc[] = {
        {ActionToUtf8, seUTF8}, {ActionToUtf16LE, seUTF16LE}, {ActionToUtf16BE, seUTF16BE}, {ActionToAnsi, seAnsi}};
    for (const auto &[a, e] : enc) {
        a->setCheckable(true);
        FEncodingGroup->addAction(a);
        const TSynEncoding target = e;
        connect(a, &QAction::triggered, this, [this, target] { ChangeEncoding(target); });
    }
    connect(ActionSetBookmark, &QAction::triggered, this, [this] {
        TextBuffer->SetBookmark(FirstFreeBookmark(), TextBuffer->CaretXY());
    });
    connect(ActionClearBookmarks, &QAction::triggered, this, [this] {
        for (int n = 0; n < 10; ++n)
            TextBuffer->ClearBookmark(n);
    });
    connect(ActionPreviousWin, &QAction::triggered, this, [this] { FOwner->PreviousMDI(DocId); });
    connect(ActionNextWin, &QAction::triggered, this, [this] { FOwner->NextMDI(DocId); });
    connect(ActionSelectWord, &QAction::triggered, this, [this] { TextBuffer->ExecuteCommand(ecSelectWord); });
    connect(ActionSelectPath, &QAction::triggered, this, [this] { FOwner->ShowFolder(TextPath); });

    for (QAction *a : {ActionUndo, ActionRedo, ActionCut, ActionCopy, ActionPaste, ActionMatch, ActionColumn,
                       ActionUpperCase, ActionLowerCase, ActionPreviousWin, ActionNextWin})
        tbMain->addAction(a);

    MenuEdit = new QMenu(tl("&Edit"), this);
    MenuEdit->addActions({ActionUndo, ActionRedo});
    MenuEdit->addSeparator();
    MenuEdit->addActions({ActionCut, ActionCopy, ActionPaste});
    MenuEdit->addSeparator();
    MenuEdit->addActions({ActionMatch, ActionColumn, ActionUpperCase, ActionLowerCase});
    MenuInsert = new QMenu(tl("&Insert"), this);
    MenuBookmarks = new QMenu(tl("&Bookmarks"), this);
    QMenu *gotoMenu = MenuBookmarks->addMenu(tl("&Goto"));
    MenuBookmarks->addSeparator();
    QMenu *setMenu = MenuBookmarks->addMenu(tl("&Set"));
    MenuBookmarks->addAction(ActionClearBookmarks);

    pmEditor = new QMenu(this);
    if (FileType == ftHtml || FileType == ftText) {
        pmiSelectLanguage = pmEditor->addMenu(tl("Select &language"));
        FLanguageGroup = new QActionGroup(this);
        QList<QPair<QString, int>> langs{{tl("None"), 0}};
        langs += FOwner->DictLangList();
        for (const auto &[caption, id] : std::as_const(langs)) {
            QAction *item = pmiSelectLanguage->addAction(caption);
            item->setCheckable(true);
            item->setData(id);
            FLanguageGroup->addAction(item);
            const int langId = id;
            connect(item, &QAction::triggered, this, [this, langId] {
                SetTextLangId(langId);
                emit LanguageSelected(langId);
                FOwner->ShowStatus(false);
            });
        }
        pmEditor->addSeparator();
    }
    pmEditor->addAction(ActionSelectWord);
    pmEditor->addSeparator();
    pmEditor->addActions({ActionUpperCase, ActionLowerCase});
    pmiEncoding = pmEditor->addMenu(tl("Change &encoding"));
    pmiEncoding->setToolTip(tl("Change text encoding"));
    pmiEncoding->addActions({ActionToUtf8, ActionToUtf16LE, ActionToUtf16BE, ActionToAnsi});
    pmEditor->addSeparator();
    pmEditor->addAction(ActionSetBookmark);
    pmiGotoBookmark = pmEditor->addMenu(tl("&Goto"));
    pmEditor->addSeparator();
    pmEditor->addAction(ActionSelectPath);

    // The number of a bookmark item is the last character of its caption,
    // so translated captions keep working as long as they end in the digit.
    auto digitOf = [](const QAction *a) {
        const QString c = a->text();
        return (!c.isEmpty() && c.back().isDigit()) ? c.back().digitValue() : 0;
    };
    for (int n = 0; n < 10; ++n) {
        const QString cap = tl("Bookmark &%s").replace(QLatin1String("%s"), QString::number(n));
        QAction *g = gotoMenu->addAction(cap);
        QAction *s = setMenu->addAction(cap);
        QAction *p = pmiGotoBookmark->addAction(cap);
        connect(g, &QAction::triggered, this, [this, g, digitOf] { JumpToBookmark(digitOf(g)); });
        connect(p, &QAction::triggered, this, [this, p, digitOf] { JumpToBookmark(digitOf(p)); });
        connect(s, &QAction::triggered, this, [this, s, digitOf] { NewBookmark(digitOf(s)); });
    }
    TextBuffer->setContextMenuPolicy(Qt::CustomContextMenu);
    TextBuffer->Sci()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TextBuffer->Sci(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        UpdateControls();
        pmEditor->popup(TextBuffer->Sci()->mapToGlobal(pos));
    });
}

// ---------------------------------------------------------------- set-up

void TMDIForm::SetProperties(const THighlighter *source, const TEditorTypeProps &props, const TGutterSettings &gutter)
{
    if (source && FHighlighter && source->FileType() == FHighlighter->FileType())
        FHighlighter->Assign(*source);
    HlEnabled = props.Highlight;
    TextBuffer->SetHighlightEnabled(props.Highlight);
    TextBuffer->SetOptions(props.Options);
    TextBuffer->SetTabWidth(props.TabWidth);
    TextBuffer->SetRightEdge(props.RightEdge);
    TextBuffer->SetBackgroundColor(props.BgColor);
    TextBuffer->SetGutter(gutter);
}

void TMDIForm::SetKeyStrokes(const TEditorKeyStrokes &keys)
{
    for (QAction *a : std::as_const(FActions)) {
        const int tag = a->property("tag").toInt();
        if (tag <= 1001)
            continue;
        if (const TEditorKeyStroke *k = FindCommand(keys, tag))
            a->setShortcut(k->Key.key() == Qt::Key(0) ? QKeySequence() : QKeySequence(k->Key));
    }
    TextBuffer->SetKeyStrokes(keys);
}

void TMDIForm::SetNewFont(const QFont &font)
{
    TextBuffer->SetEditorFont(font);
}

void TMDIForm::SetTextLangId(int langId)
{
    FTextLangId = (FileType == ftHtml || FileType == ftText) ? langId : 0;
    FDecComma = GetCommaMode();
}

bool TMDIForm::GetCommaMode() const
{
    return !FOwner->LanguageTag(FTextLangId).startsWith(QLatin1String("EN"), Qt::CaseInsensitive);
}

// ---------------------------------------------------------------- files

void TMDIForm::EncodingDecision(TSynEncoding detected, bool reload)
{
    if (FileType != ftHtml) {
        Encoding = detected;
        return;
    }
    if (detected == Encoding)
        return;
    if (GetEncodingFromHeader() != Encoding)
        ChangeEncoding(Encoding);
    if (reload)
        TextBuffer->SetModified(true);
}

bool TMDIForm::LoadText(const QString &fileName)
{
    CanUpdate = false;
    TextBuffer->BeginUpdate();
    QString error;
    TTextFileFormat info;
    bool ok = TextBuffer->LoadFromFile(fileName, &info, &error);
    if (!ok) {
        ShowError(FormatS(tl("Error: %s\r\nLoading of %s canceled!"), {error, fileName}));
    } else {
        FFileInfo = info;
        TimeStamp = FileTimeStamp(fileName);
        TextName = fileName;
        const QFileInfo fi(fileName);
        if (!fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner)) {
            Status = tsReadOnly;
            setWindowTitle(QLatin1Char('*') + fileName);
        } else {
            Status = tsOld;
            setWindowTitle(fileName);
        }
        EncodingDecision(info.Encoding, false);
        FOwner->ShowStatus(false);
        FormActivate();
    }
    TextBuffer->EndUpdate();
    CanUpdate = true;
    if (ok && !info.Warning.isEmpty())
        ShowMessage(FormatS(tl("%s:\r\n%s"), {fileName, info.Warning}), TMsgKind::mkWarning);
    return ok;
}

bool TMDIForm::ReLoadText(bool askIfModified)
{
    if (askIfModified && TextBuffer->Modified()) {
        const int answer = AskQuestion(
            FormatS(tl("The text file:\r\n%s\r\nwas changed by another application!\r\nReload this file?\r\n"
                       "Own changes not saved yet will be lossed!"),
                    {TextName}));
        if (answer != QMessageBox::Yes)
            return false;
    }
    CanUpdate = false;
    TextBuffer->BeginUpdate();
    const TBufferCoord caret = TextBuffer->CaretXY();
    QString error;
    TTextFileFormat info;
    const bool ok = TextBuffer->LoadFromFile(TextName, &info, &error);
    if (!ok) {
        ShowError(FormatS(tl("Error: %s\r\nLoading of %s canceled!"), {error, TextName}));
    } else {
        FFileInfo = info;
        TimeStamp = FileTimeStamp(TextName);
        EncodingDecision(info.Encoding, true);
        TextBuffer->SetCaretXY(caret);
    }
    TextBuffer->EndUpdate();
    CanUpdate = true;
    return ok;
}

bool TMDIForm::CheckAnsi()
{
    if (Encoding != seAnsi || TextBuffer->CanEncodeText(seAnsi))
        return true;
    const int answer = ShowMessage(
        FormatS(tl("The document %s holds characters that the ANSI code page (Latin 1) cannot hold.\r\n"
                   "Save it in UTF-8 instead?\r\n(No writes those characters as \"?\".)"),
                {TextName}),
        TMsgKind::mkConfirmation, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        ChangeEncoding(seUTF8);
    return true;
}

bool TMDIForm::SaveText()
{
    const QString folder = withSlash(QFileInfo(TextName).absolutePath());
    if (TextPath.compare(folder, Qt::CaseInsensitive) != 0)
        TextPath = folder;
    if (!CheckAnsi())
        return false;
    QString error;
    if (!TextBuffer->SaveToFile(TextName, Encoding, UseBom, &error)) {
        FLastError = error;
        ShowError(FormatS(tl("Error: %s\r\nSaving of %s canceled!"), {error, TextName}));
        return false;
    }
    if (!TsvName.isEmpty() && QFile::exists(TsvName))
        QFile::remove(TsvName);
    TimeStamp = FileTimeStamp(TextName);
    TextBuffer->SetModified(false);
    Status = tsOld;
    return true;
}

bool TMDIForm::SaveTextToTemp()
{
    if (!TextBuffer->Modified())
        return true;
    QString name = TextName;
    if (Status == tsNew)
        name = TextPath + name.mid(1);
    TsvName = name + QStringLiteral(".tsv");
    // A backup must not lose characters: when 1252 cannot hold the text the
    // copy is written in UTF-8 with a mark instead.
    TSynEncoding enc = Encoding;
    bool bom = UseBom;
    if (enc == seAnsi && !TextBuffer->CanEncodeText(seAnsi)) {
        enc = seUTF8;
        bom = true;
    }
    QString error;
    if (!TextBuffer->SaveToFile(TsvName, enc, bom, &error)) {
        FLastError = error;
        return false;
    }
    return true;
}

bool TMDIForm::SaveTemplate(const QString &fileName)
{
    if (!CheckAnsi())
        return false;
    const TBufferCoord caret = TextBuffer->CaretXY();
    const QByteArrayView text = TextBuffer->Utf8View();
    QString append;
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        append = QStringLiteral("\n");
    append += QStringLiteral("$%1,%2\n").arg(caret.Line).arg(caret.Char);
    QString error;
    if (!TextBuffer->SaveToFile(fileName, Encoding, UseBom, &error, append)) {
        FLastError = error;
        ShowError(FormatS(tl("Error: %s\r\nSaving of %s canceled!"), {error, fileName}));
        return false;
    }
    // The template is a copy; the document's own file still lacks the edits.
    return true;
}

// ---------------------------------------------------------------- new documents

namespace {

QStringList EditorLines(const TEditorControl *editor)
{
    QStringList lines;
    for (int i = 0; i < editor->LineCount(); ++i)
        lines << editor->Lines(i);
    return lines;
}

} // namespace

void TMDIForm::InitNewText(const QString &aName, const QString &aDir, TSynEncoding aEncoding, const QString &progPath,
                           const TTemplateFolderAsk &ask)
{
    const QString htmPath = FOwner->HtmPath();
    TextPath = aDir.isEmpty() ? htmPath : aDir;
    Encoding = aEncoding;
    // A new document starts with nothing to undo: undoing must not take the
    // skeleton or the template apart.
    auto forgetUndo = [this] {
        const bool modified = TextBuffer->Modified();
        TextBuffer->Sci()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        TextBuffer->SetModified(modified);
    };

    switch (FileType) {
    case ftHtml: {
        const TTemplateFolderAsk dialog = [](const QString &title, const QString &start, const QString &root,
                                             QString &folder) {
            folder = start;
            return SelectFolder(title, false, false, root, folder);
        };
        const TTemplateChoice choice = ChooseHtmlTemplate(aDir, htmPath, progPath, ask ? ask : dialog);
        if (!choice.Notice.isEmpty())
            ShowMessage(choice.Notice, TMsgKind::mkInformation);
        if (!choice.File.isEmpty() && !choice.ProgramDefault) {
            if (LoadText(choice.File)) {
                TextPath = withSlash(QFileInfo(choice.File).absolutePath());
                TimeStamp = 0;
                TextBuffer->BeginUpdate();
                for (int i = 0; i < TextBuffer->LineCount(); ++i) {
                    const std::optional<TBufferCoord> caret = ParseCaretLine(TextBuffer->Lines(i));
                    if (!caret)
                        continue;
                    TextBuffer->DeleteLine(i);
                    TextBuffer->SetCaretXY(ClampCaret(*caret, EditorLines(TextBuffer)));
                    break;
                }
                TextBuffer->EndUpdate();
                forgetUndo();
            }
            break;
        }
        // The program's page: its charset placeholders take the document's
        // encoding, and every caret line goes.
        TBufferCoord caret;
        if (!choice.File.isEmpty() && LoadText(choice.File)) {
            TimeStamp = 0;
            TextBuffer->BeginUpdate();
            for (int i = 0; i < TextBuffer->LineCount();) {
                const QString line = TextBuffer->Lines(i);
                if (const std::optional<TBufferCoord> pos = ParseCaretLine(line)) {
                    caret = *pos;
                    TextBuffer->DeleteLine(i);
                    continue;
                }
                const QString replaced = ReplaceCharsetPlaceholder(line, aEncoding);
                if (replaced != line)
                    TextBuffer->SetLine(i, replaced);
                ++i;
            }
            TextBuffer->EndUpdate();
            // LoadText may have rewritten an unknown header charset already;
            // the document is written in the encoding it was given.
            Encoding = aEncoding;
        } else {
            TextBuffer->Clear();
            caret = TBufferCoord{};
        }
        TextBuffer->SetCaretXY(ClampCaret(caret, EditorLines(TextBuffer)));
        TextBuffer->SetModified(false);
        forgetUndo();
        break;
    }
    case ftCss:
    case ftPhp:
    case ftVbs:
    case ftPerl:
        TextBuffer->BeginUpdate();
        TextBuffer->Clear();
        TextBuffer->SetText(NewTextSkeleton(FileType, aEncoding).join(QLatin1Char('\n')));
        TextBuffer->SetCaretXY(SkeletonCaret);
        TextBuffer->EndUpdate();
        TextBuffer->SetModified(false);
        forgetUndo();
        break;
    default:
        TextBuffer->SetModified(false);
        break;
    }

    Status = tsNew;
    TextName = aName;
    setWindowTitle(aName);
    TextBuffer->SetHighlightEnabled(HlEnabled);
    UpdateControls();
}

bool TMDIForm::AskForSave()
{
    if (!TextBuffer->Modified())
        return true;
    TMessageRequest r;
    r.text = FormatS(tl("Save %s?"), {windowTitle()});
    r.kind = TMsgKind::mkConfirmation;
    r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (!FOwner->ProgVers().isEmpty())
        r.title = QStringLiteral("Tessel ") + FOwner->ProgVers();
    const int answer = ShowMessage(r);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        // Close only after the file was really written.
        if (!FOwner->SaveTextFromMDI(this, false, true, false))
            return false;
    }
    TextBuffer->SetModified(false);
    return true;
}

QString TMDIForm::GetTextName() const
{
    const QString htm = FOwner->HtmPath();
    if (!htm.isEmpty()) {
        const qsizetype at = TextName.indexOf(htm, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return TextName.mid(at + htm.size(), 255);
    }
    return TextName;
}

// ---------------------------------------------------------------- encodings

TSynEncoding TMDIForm::GetEncodingFromHeader() const
{
    const QByteArrayView text = TextBuffer->Utf8View();
    const TCharsetValue v = FindCharsetValueUtf8(text);
    if (!v.Found)
        return seAnsi;
    return EncodingOfCharset(QString::fromUtf8(text.sliced(v.Start, v.Length)));
}

void TMDIForm::ChangeEncoding(TSynEncoding encoding)
{
    const QByteArrayView text = TextBuffer->Utf8View();
    const TCharsetValue v = FindCharsetValueUtf8(text);
    if (v.Found) {
        const TBufferCoord caret = TextBuffer->CaretXY();
        const TBufferCoord b = TextBuffer->BlockBegin(), e = TextBuffer->BlockEnd();
        const TBufferCoord vb = TextBuffer->Utf8OffsetToRowCol(v.Start);
        const TBufferCoord ve = TextBuffer->Utf8OffsetToRowCol(v.Start + v.Length);
        TextBuffer->SetSelection(vb, ve);
        TextBuffer->SetSelText(QString::fromLatin1(CharsetNames[encoding]));
        if (caret == b)
            TextBuffer->SetSelection(e, b);
        else
            TextBuffer->SetSelection(b, e);
    }
    Encoding = encoding;
    UpdateControls();
    FOwner->ShowStatus(false);
}

// ---------------------------------------------------------------- bookmarks

int TMDIForm::FirstFreeBookmark()
{
    for (int n = 0; n < 10; ++n)
        if (!TextBuffer->IsBookmarkSet(n))
            return n;
    const int n = FMarkCount;
    TextBuffer->ClearBookmark(n);
    FMarkCount = (FMarkCount + 1) % 10;
    return n;
}

void TMDIForm::NewBookmark(int n)
{
    TextBuffer->SetBookmark(n, TBufferCoord{0, TextBuffer->CaretXY().Line});
}

void TMDIForm::JumpToBookmark(int n)
{
    TextBuffer->GotoBookmark(n);
}

void TMDIForm::TextBufferGutterClick(Qt::MouseButton button, int line, int mark)
{
    if (button != Qt::LeftButton)
        return;
    if (mark >= 0)
        TextBuffer->ClearBookmark(mark);
    else
        TextBuffer->SetBookmark(FirstFreeBookmark(), TBufferCoord{0, line});
}

// ---------------------------------------------------------------- state

void TMDIForm::TextBufferStatusChange(int changes)
{
    if (changes & (scCaretX | scCaretY | scInsertMode | scModified))
        FOwner->ShowStatus((changes & scModified) != 0);
}

void TMDIForm::UpdateControls()
{
    ActionPaste->setEnabled(TEditorControl::CanPaste());
    if (cbDynToolbar) {
        const QSignalBlocker block(cbDynToolbar);
        cbDynToolbar->setChecked(FOwner->DynTB());
    }
    if (FLanguageGroup)
        for (QAction *a : FLanguageGroup->actions())
            if (a->data().toInt() == FTextLangId)
                a->setChecked(true);
    const QAction *const byEnc[] = {ActionToUtf8, ActionToUtf16LE, ActionToUtf16BE, ActionToAnsi};
    const_cast<QAction *>(byEnc[Encoding])->setChecked(true);
    emit ControlsUpdated();
}

void TMDIForm::UpdateText()
{
    if (Updating)
        return;
    Updating = true;
    if (WinIndex >= 0 && Status != tsNew && QFile::exists(TextName)) {
        if (TimeStamp < FileTimeStamp(TextName)) {
            const int answer = AskQuestion(
                FormatS(tl("The text file:\r\n%s\r\nwas changed by another application!\r\nReload this file?\r\n"
                           "Own changes not saved yet will be lossed!"),
                        {TextName}));
            if (answer == QMessageBox::Yes)
                ReLoadText(false);
        }
    }
    Updating = false;
}

void TMDIForm::FormActivate()
{
    if (ExternalPanel && LokPanel->parentWidget() != ExternalPanel) {
        LokPanel->setParent(ExternalPanel);
        if (ExternalPanel->layout())
            ExternalPanel->layout()->addWidget(LokPanel);
        LokPanel->show();
    }
    UpdateText();
    TbOrg = TextBuffer->mapToGlobal(QPoint(0, 0));
    UpdateControls();
    emit Activated();
    TextBuffer->setFocus();
}

void TMDIForm::FormDeactivate()
{
    if (ExternalPanel && LokPanel->parentWidget() == ExternalPanel) {
        LokPanel->hide();
        LokPanel->setParent(this);
    }
    FOwner->ShowStatus(false);
}

QPoint TMDIForm::XAtCursor() const
{
    return TbOrg + QPoint(10, 10);
}

void TMDIForm::closeEvent(QCloseEvent *event)
{
    if (!AskForSave()) {
        event->ignore();
        return;
    }
    if (!TsvName.isEmpty() && QFile::exists(TsvName))
        QFile::remove(TsvName);
    FOwner->CloseMDI(WinIndex, DocId, TextName, Status);
    Status = tsNew;
    event->accept();
}
