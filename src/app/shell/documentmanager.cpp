/*
 * Creates, opens, saves, switches and closes the document windows of the main window, and keeps
 * tab bar, menus, status panels and project records in step with them. A window is built by
 * NewWindow, filled by its caller and then given a tab by InsertTab, which ends in BringToFront;
 * CloseMDI undoes this. A tab carries the document id in its data, and a window carries its tab
 * position in WinIndex, so the two find each other only while RenumberWindows follows every change
 * of the tab order. FActive is the document that commands and status display work on, and
 * BringToFront is what sets it to a window.
 */
#include "app/shell/documentmanager.h"

#include "app/core/langid.h"
#include "app/core/datapath.h"
#include "app/core/paths.h"
#include "app/core/programsettings.h"
#include "app/core/translation.h"
#include "app/shell/hauptform.h"
#include "app/shell/hauptform_p.h"
#include "app/shell/projectcontroller.h"
#include "app/shell/tabstrip.h"
#include "app/ui/messagebox.h"
#include "markup/ui/markupactions.h"
#include "markup/ui/markupshared.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QListWidget>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace {
// When set, these callbacks stand in for the file dialogs in SaveTextFromMDI and OpenDialog. They
// are shared by all managers in the process, and an empty one means the normal Qt dialog is shown.
TDocumentManager::TSaveNameAsk gSaveAsk;
TDocumentManager::TOpenNameAsk gOpenAsk;

constexpr int kTabDocId = Qt::UserRole;
} // namespace

void TDocumentManager::SetSaveNameAsk(TSaveNameAsk ask) { gSaveAsk = std::move(ask); }
void TDocumentManager::SetOpenNameAsk(TOpenNameAsk ask) { gOpenAsk = std::move(ask); }

// The tab strip knows nothing of documents: it asks through the callbacks set here and reports
// requests by tab index, which Window turns into a document window or null.
TDocumentManager::TDocumentManager(THauptForm *host) : QObject(host), Host(host)
{
    TTabStrip *tabs = Host->TCFiles;
    connect(tabs, &QTabBar::currentChanged, this, &TDocumentManager::TabChanged);
    // Dragging a tab changes positions without inserting or removing one, so the stored WinIndex
    // values have to be refreshed here too.
    connect(tabs, &QTabBar::tabMoved, this, [this](int, int) { RenumberWindows(); });
    tabs->IsChanged = [this](int i) {
        TMDIForm *w = Window(i);
        return w && w->TextBuffer->Modified();
    };
    tabs->FileTypeOf = [tabs](int i) {
        const QVariantMap data = tabs->tabData(i).toMap();
        // -1 stands for a tab whose data holds no type, which is the case between insertTab and
        // setTabData.
        return data.contains(QStringLiteral("type")) ? data.value(QStringLiteral("type")).toInt() : -1;
    };
    connect(tabs, &TTabStrip::closeActiveRequested, this, &TDocumentManager::CloseActive);
    // The link, image and map dialogs keep their lists in sections of their own.
    connect(Host, &THauptForm::SettingsSaved, this, [] {
        QString error;
        if (!MarkupShared().SaveToIni(&error))
            ShowError(error);
    });
    // Installed on the application object, the filter sees the events of all objects in the main
    // thread, so eventFilter must narrow them down itself.
    qApp->installEventFilter(this);
    connect(tabs, &TTabStrip::closePageRequested, this, [this](int i) {
        if (TMDIForm *w = Window(i)) {
            // CloseActive works on FActive, so the clicked tab has to become the active one first.
            BringToFront(w);
            CloseActive();
        }
    });
    connect(tabs, &TTabStrip::selectPathRequested, this, [this](int i) {
        if (TMDIForm *w = Window(i); w && !w->TextPath.isEmpty())
            Host->ShowFolder(w->TextPath);
    });
    connect(tabs, &TTabStrip::saveFileRequested, this, [this](int i) {
        // With all three flags false, an unmodified document is left alone and nothing is written.
        if (TMDIForm *w = Window(i))
            SaveTextFromMDI(w, false, false, false);
    });
    connect(tabs, &TTabStrip::hintChanged, this, [this](int i) {
        TMDIForm *w = Window(i);
        // A negative index means that no tab is under the hint any more; the panel then goes back
        // to describing the active document.
        if (i < 0 || !w) {
            ShowStatus(false);
            return;
        }
        Host->m_infoPanel->setText(InfoText(w), true);
    });
}

TDocumentManager::~TDocumentManager()
{
    // The settings go with the main window.
    if (MarkupShared().Owner == this) {
        MarkupShared().Settings = nullptr;
        MarkupShared().Owner = nullptr;
        MarkupShared().IniName.clear();
    }
}

int TDocumentManager::GetId() { return Host->IdList.NewId(); }
QString TDocumentManager::HtmPath() const { return Host->Paths.HtmPath; }
QString TDocumentManager::ProgVers() const { return Host->ProgVers; }
void TDocumentManager::ShowFolder(const QString &folder) { Host->ShowFolder(folder); }

// Goes from tab position to document id to window. Callers must expect null: the index may be out
// of range, as with the -1 of an empty tab bar, or the id may belong to a window that has already
// left FWindows.
TMDIForm *TDocumentManager::Window(int index) const
{
    if (index < 0 || index >= Host->TCFiles->count())
        return nullptr;
    return WindowOfId(Host->TCFiles->tabData(index).toMap().value(QStringLiteral("id")).toInt());
}

TMDIForm *TDocumentManager::WindowOfId(int id) const
{
    for (TMDIForm *w : FWindows)
        if (w->DocId == id)
            return w;
    return nullptr;
}

TMDIForm *TDocumentManager::ActiveDocument() const { return FActive; }

// Copies the settings of the window's file type into the editor. It reads them afresh on each
// call, so it serves new windows as well as ApplyTypeSettingsToAll after a change.
void TDocumentManager::ApplyTypeSettings(TMDIForm *w)
{
    const TEditorTypeSettings &t = Host->Settings().Types[w->FileType];
    TEditorTypeProps props;
    props.Options = quint32(t.Options);
    props.TabWidth = t.TabWidth;
    props.RightEdge = t.RightEdge;
    props.Highlight = t.Highlight;
    props.BgColor = QColor::fromRgb(RgbFromColorRef(t.BackgroundColor));
    TGutterSettings gutter;
    gutter.Visible = t.Gutter;
    gutter.ShowLineNumbers = t.LineNumbers;
    gutter.DigitCount = t.Digits;
    gutter.LeadingZeros = t.LeadingZeroes;
    w->SetProperties(TypeHighlighter(w->FileType), props, gutter);
    QFont font(t.Font, t.FontSize);
    // QFontInfo describes the font that was really found, not the one asked for. If the configured
    // font is missing and a proportional one would replace it, the hint steers Qt to a fixed-width
    // face, which keeps columns aligned.
    if (!QFontInfo(font).fixedPitch())
        font.setStyleHint(QFont::Monospace);
    // FontStyle is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5 gives bold
    // and underlined.
    font.setBold(t.FontStyle & 1);
    font.setItalic(t.FontStyle & 2);
    font.setUnderline(t.FontStyle & 4);
    font.setStrikeOut(t.FontStyle & 8);
    w->SetNewFont(font);
}

// Each type starts with its built-in highlighter, and a file next to the ini file then changes it
// if there is one. Types without a highlighter keep a null entry, which TypeHighlighter passes on.
void TDocumentManager::LoadHighlighters()
{
    for (int t = 0; t < int(FHighlighters.size()); ++t) {
        FHighlighters[t] = THighlighter::Create(TFileTypes(t));
        if (!FHighlighters[t])
            continue;
        const QString file = HighlighterFileName(TFileTypes(t));
        if (QFileInfo::exists(file))
            FHighlighters[t]->LoadFromFile(file);
    }
}

// The file sits beside the ini file: the ini extension gives way to a dash, the settings section
// of the type and ".hlt".
QString TDocumentManager::HighlighterFileName(TFileTypes type) const
{
    return paths::ChangeFileExt(Host->Paths.IniName, QLatin1Char('-')
                                                         + QString::fromLatin1(TProgramSettings::TypeSection(type))
                                                         + QStringLiteral(".hlt"));
}

void TDocumentManager::ApplyTypeSettingsToAll(TFileTypes type)
{
    for (TMDIForm *w : std::as_const(FWindows))
        if (w->FileType == type)
            ApplyTypeSettings(w);
    ShowStatus(false);
}

// The pointer is only lent: FHighlighters keeps the object. Null means plain text, either because
// the type has no highlighter or because it lies beyond the array.
THighlighter *TDocumentManager::TypeHighlighter(TFileTypes type) const
{
    return int(type) < int(FHighlighters.size()) ? FHighlighters[type].get() : nullptr;
}

// The open document's own decimal mode wins; the program setting counts only while no document is
// active.
bool TDocumentManager::GetCurrentDecMode() const
{
    return FActive ? FActive->DecComma() : Host->Settings().DecimalComma;
}

bool TDocumentManager::DynTB() const { return Host->Settings().Toolbar; }
void TDocumentManager::SetDynTB(bool on) { Host->Settings().Toolbar = on; }

QString TDocumentManager::LanguageTag(int langId) const
{
    return langid::LocaleNameFromLangId(quint16(langId));
}

QList<QPair<QString, int>> TDocumentManager::DictLangList() const { return Host->DictLangList; }

// Id 0 means no language and gives an empty name. Otherwise the name from the dictionary list is
// preferred, and the general language name is used for ids not in that list.
QString TDocumentManager::LanguageName(int langId) const
{
    if (langId == 0)
        return QString();
    for (const auto &[name, id] : Host->DictLangList)
        if (id == langId)
            return name;
    return langid::LanguageDisplayName(quint16(langId));
}

void TDocumentManager::AddMarkupCommands(TMDIForm *w)
{
    // The markup subsystem sits above the document window, so the main
    // window hands each new window its commands, menus and tool pages.
    // The commands keep their anchor and mail lists in the program settings.
    MarkupShared().Settings = &Host->Settings();
    MarkupShared().Owner = this;
    // The actions are created before the menus and tool pages, since those are filled from the
    // list they return.
    TMarkupActions *m = CreateTagPairActions(w);
    if (w->MenuInsert)
        AddMarkupMenus(w->MenuInsert, m->Actions());
    if (w->pmiInsertCode)
        AddMarkupMenus(w->pmiInsertCode, m->Actions(), true);
    if (w->MenuEdit)
        AddConvertMenu(w->MenuEdit, w->Actions());
    m->OpenTextDocument = [this, w](const QString &text) { OpenTagFreeText(w, text); };
    // Tool bars are found by object name, "tb" plus the page, such as "tbFonts". A page whose bar
    // is absent is skipped, so renaming a bar silently leaves it empty.
    if (w->pcTools)
        for (const char *page : {"Global", "Fonts", "Lists", "Tables", "Frames", "Forms", "Attributes", "Styles", "Other"})
            if (auto *tb = w->pcTools->findChild<QToolBar *>(QStringLiteral("tb") + QString::fromLatin1(page)))
                FillMarkupToolPage(tb, QString::fromLatin1(page), m->Actions());
}

// The layout is kept as well as applied, because NewWindow gives it to each window created later.
void TDocumentManager::SetKeyStrokes(const TEditorKeyStrokes &keys)
{
    FKeyStrokes = keys;
    for (TMDIForm *w : std::as_const(FWindows))
        w->SetKeyStrokes(keys);
}

// Builds a window that has the full set of commands but is no document: it gets no tab and no
// place in FWindows or the id list, so saving, closing and searching pass it by. The caller owns
// it. WindowCreated is emitted for it too, so listeners can add their commands.
std::unique_ptr<TMDIForm> TDocumentManager::CreateCommandWindow()
{
    auto w = std::make_unique<TMDIForm>(nullptr, ftText);
    AddMarkupCommands(w.get());
    emit WindowCreated(w.get());
    return w;
}

// Opens the text beside its source under a derived name: "page.html" in a folder leads to
// "page.txt" in the same folder. The folder and the name are joined directly, so TextPath has to
// end with a delimiter.
void TDocumentManager::OpenTagFreeText(TMDIForm *source, const QString &text)
{
    TMDIForm *w = NewWindow(ftText);
    const QFileInfo fi(source->TextName);
    const QString name = source->TextPath + fi.completeBaseName() + QStringLiteral(".txt");
    w->TextName = name;
    w->TextPath = source->TextPath;
    w->setWindowTitle(fi.completeBaseName() + QStringLiteral(".txt"));
    w->TextBuffer->SetText(text);
    // Nothing has been written yet; without this mark SaveTextFromMDI would return at once and the
    // text could never be saved by the normal command.
    w->TextBuffer->SetModified(true);
    // Saving writes under that name without asking, unless a file of that
    // name is there already: then the name is asked for, as for a new text.
    w->Status = (!source->TextPath.isEmpty() && !QFileInfo::exists(name)) ? tsOld : tsNew;
    // The mark makes FindDocument ignore the window and makes SaveTextFromMDI look again, at the
    // time of saving, whether a file has appeared under the name.
    w->NameUnclaimed = w->Status == tsOld;
    InsertTab(w, w->windowTitle(), {name, ftText});
}

// Builds a configured window and registers it, but gives it neither text nor tab. The caller must
// load or initialise it and then call InsertTab, or undo the registration as LoadDocument does
// when loading fails.
TMDIForm *TDocumentManager::NewWindow(TFileTypes type)
{
    auto *w = new TMDIForm(this, type, Host->m_docToolSlot, Host->m_docArea);
    // Without a project a new window is ANSI without a byte-order mark.
    const TProjectInfo *project = Host->Projects() ? Host->Projects()->ActProject : nullptr;
    w->Encoding = project ? project->ProjEncoding : seAnsi;
    w->UseBom = project ? project->UseBom : false;
    w->AsciiEncoding = project ? project->ProjEncoding : seUTF8;
    // The project decides the text language; without one the current dictionary language is taken.
    w->SetTextLangId(project ? project->LangId : Host->DictLangId);
    ApplyTypeSettings(w);
    AddMarkupCommands(w);
    // Features add their document commands first, so the keyboard layout
    // gives them their keys.
    emit WindowCreated(w);
    if (!FKeyStrokes.isEmpty())
        w->SetKeyStrokes(FKeyStrokes);
    // A closed document window is freed, and its tools with it.
    w->setAttribute(Qt::WA_DeleteOnClose);
    FWindows << w;
    Host->m_docArea->addWidget(w);
    Host->IdList.Add(w->DocId);
    connect(w, &TMDIForm::ControlsUpdated, this, [this] { ShowStatus(false); });
    // Only the pointer value is compared here. By the time this signal arrives the window is being
    // destroyed, so its members must not be used.
    connect(w, &QObject::destroyed, this, [this, w] { FWindows.removeAll(w); });
    return w;
}

// The number counts up for each new text and is not given back when one is closed, so default
// names stay distinct within a run.
TMDIForm *TDocumentManager::NewDocument(TFileTypes type, bool inCurrentFolder)
{
    ++NewNr;
    QString folder;
    // The folder is read before the new window gets its tab, since from then on FActive is the new
    // document. Without the flag it stays empty, and with it but without an active document the
    // project folder is used.
    if (inCurrentFolder)
        folder = FActive ? FActive->TextPath : Host->Paths.HtmPath;
    TMDIForm *w = NewWindow(type);
    // Handed to InitNewText for the case that it needs a folder from the user; a cancelled dialog
    // leaves an empty path and is reported as false.
    const auto ask = [](const QString &title, const QString &start, const QString &root, QString &chosen) {
        chosen = THauptForm::AskFolder(title, start, root);
        return !chosen.isEmpty();
    };
    w->InitNewText(tl("*New") + QString::number(NewNr), folder, w->Encoding,
                   paths::FindDataPath(Host->Paths.ProgPath), ask);
    InsertTab(w, w->TextName, {w->TextName, type});
    return w;
}

// Like NewDocument, but it passes no folder question, so it can create a text without asking the
// user for one.
TMDIForm *TDocumentManager::NewPlainDocument(TFileTypes type, const QString &folder)
{
    ++NewNr;
    TMDIForm *w = NewWindow(type);
    w->InitNewText(tl("*New") + QString::number(NewNr), QString(), w->Encoding,
                   paths::FindDataPath(Host->Paths.ProgPath));
    // Set after InitNewText so that the given folder has the last word; an empty one leaves the
    // path as InitNewText made it.
    if (!folder.isEmpty())
        w->TextPath = folder;
    InsertTab(w, w->TextName, {w->TextName, type});
    return w;
}

// Stores the active document under the fixed template name in a chosen folder. False covers no
// active document, a cancelled folder choice, a refused overwrite and a failed write alike.
bool TDocumentManager::SaveAsTemplate()
{
    TMDIForm *w = FActive;
    if (!w)
        return false;
    const QString folder = THauptForm::AskFolder(tl("Select subdirectory for template"), w->TextPath,
                                                 Host->Paths.HtmPath);
    if (folder.isEmpty())
        return false;
    const QString file = paths::IncludeTrailingDelimiter(folder) + QLatin1String(TemplateFileName);
    if (QFileInfo::exists(file)) {
        TMessageRequest r;
        r.text = FormatS(tl("Overwrite existing template:\r\n%s?"), {file});
        r.kind = TMsgKind::mkConfirmation;
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        if (!ProgVers().isEmpty())
            r.title = QStringLiteral("Tessel ") + ProgVers();
        if (ShowMessage(r) != QMessageBox::Yes)
            return false;
    }
    return w->SaveTemplate(file);
}

void TDocumentManager::InsertTab(TMDIForm *w, const QString &caption, const TTabInfo &info)
{
    QTabBar *tabs = Host->TCFiles;
    // A new tab goes to the right of the current one: with tab 2 current it becomes tab 3, and the
    // later ones move up.
    const int at = tabs->count() == 0 ? 0 : tabs->currentIndex() + 1;
    QVariantMap data{{QStringLiteral("id"), w->DocId}, {QStringLiteral("file"), info.Filename},
                     {QStringLiteral("type"), int(info.FileType)}};
    // Inserting or selecting a tab can emit currentChanged. TabChanged would then run before the
    // id is stored and the windows are numbered, and would also move the browser.
    const QSignalBlocker block(tabs);
    tabs->insertTab(at, caption);
    tabs->setTabData(at, data);
    tabs->setTabToolTip(at, info.Filename);
    tabs->setCurrentIndex(at);
    // This comes after setTabData, because the numbering finds windows through the id, and before
    // BringToFront, which relies on WinIndex.
    RenumberWindows();
    BringToFront(w);
}

// Must follow every insertion, removal or move of a tab: WinIndex is a cached position, and
// saving, searching and status display use it without checking.
void TDocumentManager::RenumberWindows()
{
    QTabBar *tabs = Host->TCFiles;
    for (int i = 0; i < tabs->count(); ++i)
        if (TMDIForm *w = Window(i))
            w->WinIndex = i;
}

// Makes a window the active document and brings editor area, id list, menus, focus and tab into
// line with it. Null is ignored, so a failed lookup can be passed straight in. The browser is left
// alone; callers that want it to follow call FollowInBrowser afterwards.
void TDocumentManager::BringToFront(TMDIForm *w)
{
    if (!w)
        return;
    // A window that is already active is not deactivated, though it still goes through
    // FormActivate below.
    if (FActive && FActive != w)
        FActive->FormDeactivate();
    FActive = w;
    Host->m_docArea->setCurrentWidget(w);
    Host->IdList.Add(w->DocId);
    Host->MergeDocumentMenus(w->MDIMenu());
    w->FormActivate();
    w->TextBuffer->setFocus();
    if (w->WinIndex >= 0 && Host->TCFiles->currentIndex() != w->WinIndex) {
        // The tab is only catching up with a switch already made; with signals on, TabChanged
        // would call this method again.
        const QSignalBlocker block(Host->TCFiles);
        Host->TCFiles->setCurrentIndex(w->WinIndex);
    }
    emit ActiveDocumentChanged(w);
    ShowStatus(false);
}

// Reached when the user picks a tab or when a closing method passes an index. An index without a
// window, such as -1, changes nothing.
void TDocumentManager::TabChanged(int index)
{
    if (TMDIForm *w = Window(index)) {
        BringToFront(w);
        FollowInBrowser(w);
    }
}

void TDocumentManager::FollowInBrowser(TMDIForm *w)
{
    if (!w)
        return;
    // A text with a file is shown as that file. A new one has nothing on disk yet, so its folder
    // is shown, and without a folder the browser stays where it is.
    if (w->Status != tsNew && !w->TextName.isEmpty())
        Host->ShowFileInBrowser(w->TextName);
    else if (!w->TextPath.isEmpty())
        Host->ShowFolder(w->TextPath);
}

// Returns the tab position, not the place in FWindows, or -1 if the file is not open. Both names
// are made absolute first, so a relative name finds its document too.
int TDocumentManager::FindDocument(const QString &name) const
{
    // Same file: the names compare as the file system does.
    const QString wanted = QFileInfo(name).absoluteFilePath();
    // A tab under a name the program chose and never saved holds no file.
    for (TMDIForm *w : FWindows)
        if (w->Status != tsNew && !w->NameUnclaimed && QFileInfo(w->TextName).absoluteFilePath() == wanted)
            return w->WinIndex;
    return -1;
}

// Accepts the -1 of FindDocument and then does nothing.
void TDocumentManager::ActivateDocument(int index)
{
    if (index < 0)
        return;
    TMDIForm *w = Window(index);
    BringToFront(w);
    FollowInBrowser(w);
}

// A file is not opened twice: if it has a tab already, that tab is activated, otherwise
// LoadDocument creates one. False means that the file is missing or could not be loaded.
bool TDocumentManager::OpenDocumentFile(const QString &name)
{
    if (!QFileInfo::exists(name)) {
        // The line break is changed after translation, because tl is given the text with its
        // original one.
        ShowError(FormatS(tl("File: \"%s\"\r\nnot found"), {name}).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        Host->Settings().RecentFiles.RemString(name);
        return false;
    }
    const int index = FindDocument(name);
    if (index >= 0) {
        TMDIForm *w = Window(index);
        // The open copy is reloaded only if the file on disk carries a later time stamp than the
        // window remembers.
        if (w && FileTimeStamp(name) > w->TimeStamp)
            w->ReLoadText(true);
        ActivateDocument(index);
    } else {
        TDocProps props;
        props.LangId = Host->Projects()->DocumentLangId();
        if (!LoadDocument(name, props))
            return false;
        TTextProps recorded;
        recorded.TxtLangId = quint16(props.LangId);
        // Entered in the project only after loading succeeded, so a file that could not be read
        // leaves no record there.
        Host->Projects()->DocumentOpened(QFileInfo(name).absoluteFilePath(), recorded);
    }
    ShowStatus(false);
    Host->ShowFileInBrowser(QFileInfo(name).absoluteFilePath());
    return true;
}

// The file type follows from the extension and the type lists in the settings, with plain text for
// anything unlisted. Nothing is recorded in the project here; OpenDocumentFile does that.
bool TDocumentManager::LoadDocument(const QString &name, const TDocProps &props)
{
    QStringList typeLists;
    for (const TEditorTypeSettings &t : Host->Settings().Types)
        typeLists << t.Types;
    const TFileTypes type = FileTypeOfExt(QFileInfo(name).suffix().toLower(), typeLists, ftText);
    TMDIForm *w = NewWindow(type);
    const QString full = QFileInfo(name).absoluteFilePath();
    if (!w->LoadText(full)) {
        // Takes back what NewWindow registered. The window has no tab yet, so it is removed from
        // both lists and deleted directly instead of being closed.
        Host->IdList.Remove(w->DocId);
        FWindows.removeAll(w);
        delete w;
        return false;
    }
    w->TextPath = paths::ExtractFilePath(full);
    // Caret, language and date format are set before the tab is inserted, because InsertTab ends
    // in ShowStatus, which displays caret and language.
    w->GotoPos(props.Line, props.Char);
    w->SetTextLangId(props.LangId);
    w->SetTextDateFormat(props.DateFormat);
    Host->Settings().RecentFiles.AddString(full);
    InsertTab(w, QFileInfo(full).fileName(), {full, type});
    return true;
}

// Turns a table entry into Qt's filter form, where patterns are separated by spaces:
// "*.htm;*.html" becomes "(*.htm *.html)" after the translated description.
QString TDocumentManager::TypeFilter(TFileTypes type) const
{
    const TFileType &t = FileTypeTable[type];
    return tl(t.Desc) + QStringLiteral(" (") + QString::fromLatin1(t.FileFilter).replace(QLatin1Char(';'), QLatin1Char(' '))
           + QLatin1Char(')');
}

QString TDocumentManager::AllFilter() const { return tl("all") + QStringLiteral(" (*)"); }

void TDocumentManager::OpenDialog()
{
    QStringList filters;
    for (int t = 0; t < int(FileTypeTable.size()); ++t)
        filters << TypeFilter(TFileTypes(t));
    filters << AllFilter();
    const QString title = tl("Open file");
    const QString filter = filters.join(QStringLiteral(";;"));
    const QString name = gOpenAsk ? gOpenAsk(title, Host->Paths.HtmPath, filter)
                                  : QFileDialog::getOpenFileName(Host, title, Host->Paths.HtmPath, filter);
    if (!name.isEmpty())
        OpenDocumentFile(name);
}

// Saves in three stages: settle the name, move window, tab and project to it, then write. A failed
// write undoes the second stage. It returns true when there was nothing to do, for a null child or
// an unmodified text without unchangedText, and false when the user cancelled or the write failed.
// closeText also drops a document that is not new from the project.
bool TDocumentManager::SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm)
{
    Q_UNUSED(noConfirm);
    if (!child || (!unchangedText && !child->TextBuffer->Modified()))
        return true;
    if (closeText && child->Status != tsNew)
        Host->Projects()->DocumentDropped(child->TextName);
    // A file that appeared under a name the program chose is not ours to
    // overwrite: the name is asked for, starting with that one.
    if (child->Status == tsOld && child->NameUnclaimed && QFileInfo::exists(child->TextName))
        child->Status = tsChange;
    // What a failed write under a new name must give back: autosave and
    // recovery go on with the name the text really has on disk.
    const TTextStatus oldStatus = child->Status == tsChange ? tsOld : child->Status;
    // tsChange only asks for another name; the text still has its file, so the status to return to
    // is tsOld. Names, title and tab data are copied before anything below alters them.
    const QString oldName = child->TextName, oldPath = child->TextPath, oldTitle = child->windowTitle();
    const QVariant oldTabData = child->WinIndex >= 0 ? Host->TCFiles->tabData(child->WinIndex) : QVariant();
    const QString oldTabText = child->WinIndex >= 0 ? Host->TCFiles->tabText(child->WinIndex) : QString();
    const QString oldTabTip = child->WinIndex >= 0 ? Host->TCFiles->tabToolTip(child->WinIndex) : QString();
    bool renamed = false;
    if (child->Status != tsOld) {
        const QString filter = TypeFilter(child->FileType) + QStringLiteral(";;") + AllFilter();
        const QString title = child->Caption() + tl(" save as");
        // A new text starts in its folder without a suggested name, while a renamed one starts
        // with its present file name.
        const QString start = child->TextPath
                              + (child->Status == tsNew ? QString() : QFileInfo(child->TextName).fileName());
        QString name;
        for (;;) {
            // The dialog's own overwrite question is switched off because the extension may be
            // added afterwards: for "page" it would check the wrong file. The check below uses the
            // completed name.
            name = gSaveAsk ? gSaveAsk(child, title, start, filter)
                            : QFileDialog::getSaveFileName(Host, title, start, filter, nullptr,
                                                           QFileDialog::DontConfirmOverwrite);
            // Cancelling ends the save before anything was renamed. The request for a new name is
            // withdrawn, so the document counts as an existing file again.
            if (name.isEmpty()) {
                if (child->Status == tsChange)
                    child->Status = tsOld;
                return false;
            }
            if (QFileInfo(name).suffix().isEmpty())
                name += QLatin1Char('.') + QString::fromLatin1(FileTypeTable[child->FileType].DefExt);
            if (!QFileInfo::exists(name))
                break;
            const QString text = FormatS(tl("File: \"%s\" already exists!"), {name}) + QLatin1Char('\n')
                                 + tl("Overwrite file?");
            // Any answer but Yes goes round the loop and asks for a name again; it does not cancel
            // the save.
            if (AskQuestion(text, false, Host->mapToGlobal(child->XAtCursor())) == QMessageBox::Yes)
                break;
        }
        const QString full = QFileInfo(name).absoluteFilePath();
        // The old name leaves the project before the new one is entered. A new text has no record
        // there to drop.
        if (child->Status == tsChange)
            Host->Projects()->DocumentDropped(child->TextName);
        TTextProps recorded;
        recorded.CursorPos = child->TextBuffer->CaretXY();
        recorded.TxtLangId = quint16(child->TextLangId());
        recorded.DateFormat = child->TextDateFormat();
        Host->Projects()->DocumentOpened(full, recorded);
        child->TextName = full;
        child->TextPath = paths::ExtractFilePath(full);
        child->setWindowTitle(full);
        Host->Settings().RecentFiles.AddString(full);
        if (child->WinIndex >= 0) {
            QTabBar *tabs = Host->TCFiles;
            tabs->setTabText(child->WinIndex, QFileInfo(full).fileName());
            QVariantMap data = tabs->tabData(child->WinIndex).toMap();
            data[QStringLiteral("file")] = full;
            tabs->setTabData(child->WinIndex, data);
            tabs->setTabToolTip(child->WinIndex, full);
        }
        Host->ShowFileInBrowser(full);
        renamed = true;
    }
    // The window reports a failed write itself and stays modified.
    const bool ok = child->SaveText();
    // The new name never received the text, so its project record goes. The old one is restored
    // only for a text that had a file, because a new text was not recorded before.
    if (!ok && renamed) {
        Host->Projects()->DocumentDropped(child->TextName);
        if (oldStatus == tsOld) {
            TTextProps recorded;
            recorded.CursorPos = child->TextBuffer->CaretXY();
            recorded.TxtLangId = quint16(child->TextLangId());
            recorded.DateFormat = child->TextDateFormat();
            Host->Projects()->DocumentOpened(oldName, recorded);
        }
        child->TextName = oldName;
        child->TextPath = oldPath;
        child->setWindowTitle(oldTitle);
        child->Status = oldStatus;
        if (child->WinIndex >= 0) {
            QTabBar *tabs = Host->TCFiles;
            tabs->setTabText(child->WinIndex, oldTabText);
            tabs->setTabData(child->WinIndex, oldTabData);
            tabs->setTabToolTip(child->WinIndex, oldTabTip);
        }
    }
    ShowStatus(true);
    // Listeners hear of a save only after a successful write, when the window carries its final
    // name.
    if (ok)
        emit DocumentSaved(child);
    return ok;
}

// Tries every window, even after one was cancelled or failed. The result depends on whether a text
// is still modified, not on what SaveTextFromMDI returned.
bool TDocumentManager::SaveAll()
{
    bool ok = true;
    // Saving may open dialogs, during which windows can be closed. The loop therefore runs over a
    // copy, and the guarded pointers turn null for a window that has gone, which is checked before
    // and after the save.
    for (const QPointer<TMDIForm> &w : QList<QPointer<TMDIForm>>(FWindows.begin(), FWindows.end())) {
        if (!w)
            continue;
        SaveTextFromMDI(w, false, false, false);
        ok = ok && !(w && w->TextBuffer->Modified());
    }
    return ok;
}

void TDocumentManager::AutoSave()
{
    // Announced first, so that listeners write their own copies in the same round.
    emit WritingSafetyCopies();
    for (TMDIForm *w : FWindows)
        if (w->TextBuffer->Modified())
            w->SaveTextToTemp();
}

// Removes a closing document from the project, the lists and the tab bar, then chooses its
// successor. An index below 0 means that there is no tab, and the work ends after the lists and
// the signal.
void TDocumentManager::CloseMDI(int index, int docId, const QString &fileName, TTextStatus status)
{
    // Closing a single saved document drops it from the project; closing
    // all of them keeps them.
    if (status != tsNew && status != tsClose)
        Host->Projects()->DocumentDropped(fileName);
    // Done by id now rather than left to the destroyed signal: the window object is freed later,
    // but callers look at FWindows right after close.
    FWindows.removeIf([docId](TMDIForm *w) { return w->DocId == docId; });
    emit DocumentClosed(docId);
    if (index < 0)
        return;
    // Removing the id also yields the document to show next; its window is looked up before the
    // tab bar changes.
    const int front = Host->IdList.Remove(docId);
    TMDIForm *next = WindowOfId(front);
    QTabBar *tabs = Host->TCFiles;
    {
        // Removing the current tab makes Qt select a neighbour; unblocked, that would activate a
        // document before the windows are renumbered.
        const QSignalBlocker block(tabs);
        tabs->removeTab(index);
    }
    RenumberWindows();
    // Cleared so that BringToFront does not deactivate the window that is just closing.
    if (FActive && FActive->DocId == docId)
        FActive = nullptr;
    // When everything is being closed, activating a successor would be wasted, as it is closed
    // next.
    if (FClosingAll || status == tsClose)
        return;
    if (next)
        BringToFront(next);
    else if (tabs->count() > 0)
        TabChanged(std::min(index, tabs->count() - 1));
    else
        Host->MergeDocumentMenus({});
}

void TDocumentManager::CloseActive()
{
    TMDIForm *w = FActive;
    if (!w)
        return;
    const int previous = Host->TCFiles->currentIndex();
    // At least one document stays open: the last one is replaced by a new text.
    TMDIForm *fresh = FWindows.size() == 1 ? NewDocument(ftHtml, false) : nullptr;
    // The close can be refused. The replacement is then superfluous and is removed, and the old
    // document returns to the front.
    if (!w->close()) {
        if (fresh) {
            fresh->close();
            BringToFront(w);
        }
        return;
    }
    // Activates the tab now at the old position, the former right-hand neighbour: after closing
    // tab 1 of four, old tab 2. If the last tab was closed, the position no longer exists and the
    // choice made in CloseMDI stands.
    if (!fresh && previous >= 0 && previous < Host->TCFiles->count())
        TabChanged(previous);
    ShowStatus(true);
}

void TDocumentManager::CloseAll()
{
    const int n = FWindows.size();
    // CloseMDI puts a new document into FActive after each close, which drives the loop. The count
    // taken beforehand bounds it, and a refused close ends it with the remaining documents open.
    for (int i = 0; i < n && FActive; ++i)
        if (!FActive->close())
            break;
    if (FWindows.isEmpty())
        NewDocument(ftHtml, false);
    ShowStatus(true);
}

// Closes everything after one common question, without the replacement text that CloseAll creates.
// False means that Cancel was chosen or a save did not succeed, and then no window has been
// closed.
bool TDocumentManager::CloseAllDocuments(bool withCancel)
{
    if (FWindows.isEmpty())
        return true;
    bool anyChanged = false;
    for (TMDIForm *w : FWindows)
        anyChanged = anyChanged || w->TextBuffer->Modified();
    if (anyChanged) {
        QMessageBox::StandardButtons b = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            b |= QMessageBox::Cancel;
        const int answer = ShowMessage(tl("Save changed files?"), TMsgKind::mkConfirmation, b);
        if (answer == QMessageBox::Cancel)
            return false;
        // Runs over a copy of the list, as saving can show dialogs and reach code that alters
        // FWindows.
        for (TMDIForm *w : QList<TMDIForm *>(FWindows)) {
            if (!w->TextBuffer->Modified())
                continue;
            if (answer == QMessageBox::Yes && !SaveTextFromMDI(w, false, true, true)) {
                // A save that failed or whose name question was cancelled
                // stops the closing: the document keeps its edits and its
                // safety copy, and the user sees it to save it elsewhere
                // or to answer "No" explicitly.
                if (w != FActive)
                    BringToFront(w);
                ShowStatus(true);
                return false;
            }
            // "No" gives up the edits by clearing the mark, so the windows no longer count as
            // changed when they are closed below.
            if (answer == QMessageBox::No)
                w->TextBuffer->SetModified(false);
        }
    }
    // The open documents are recorded while their windows still exist; afterwards there would be
    // nothing left to record.
    Host->Projects()->RecordDocuments();
    FClosingAll = true;
    QTabBar *tabs = Host->TCFiles;
    // From the last tab to the first, because each close removes its tab and would shift the
    // positions still to come.
    for (int i = tabs->count() - 1; i >= 0; --i)
        if (TMDIForm *w = Window(i)) {
            // With this status CloseMDI keeps the document in the project and does not bring
            // another one to the front.
            w->Status = tsClose;
            w->close();
        }
    FClosingAll = false;
    FActive = nullptr;
    Host->MergeDocumentMenus({});
    QApplication::processEvents();
    return true;
}

void TDocumentManager::ApplicationActivate()
{
    // Coming back from another program: the active document looks for
    // changes made to its file meanwhile, and its editor takes the focus.
    if (TMDIForm *w = FActive; w && Host->isVisible())
        w->FormActivate();
}

void TDocumentManager::ApplicationDeactivate()
{
    Host->TCFiles->ClearHint();
}

// Handles application activation and the back and forward buttons for the whole main window. True
// consumes an event; the change of application state is always passed on, since others may need
// it.
bool TDocumentManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationStateChange && watched == qApp) {
        const auto state = static_cast<QApplicationStateChangeEvent *>(event)->applicationState();
        if (state == Qt::ApplicationActive)
            ApplicationActivate();
        else if (state == Qt::ApplicationInactive)
            ApplicationDeactivate();
        return QObject::eventFilter(watched, event);
    }
    // The type check has to come before the cast, as the filter also sees objects that are no
    // widgets. Comparing the top-level window leaves dialogs and popups with their own handling.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == Host) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            if (button == Qt::BackButton)
                PreviousMDI(FActive ? FActive->DocId : 0);
            else
                NextMDI(FActive ? FActive->DocId : 0);
            // Consumed, so that the widget under the mouse does not act on the same button as
            // well.
            return true;
        }
    }
    // The keyboard's back and forward keys do the same.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == Host) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Back || key == Qt::Key_Forward) {
            if (key == Qt::Key_Back)
                PreviousMDI(FActive ? FActive->DocId : 0);
            else
                NextMDI(FActive ? FActive->DocId : 0);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Names inside the project folder lose that folder, so "/site/img/a.html" with "/site/" appears as
// "img/a.html". Others stay complete, and an empty project folder shortens nothing.
QStringList TDocumentManager::DocumentListNames() const
{
    QStringList names;
    const QString htm = Host->Paths.HtmPath;
    for (TMDIForm *w : FWindows)
        names << (!htm.isEmpty() && w->TextName.startsWith(htm) ? w->TextName.mid(htm.size()) : w->TextName);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Shows the open documents in a popup whose upper right corner lies at the given point; it extends
// to the left from there.
void TDocumentManager::SelectDocumentList(const QPoint &at)
{
    auto *list = new QListWidget;
    list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The popup has no parent, so closing it is what frees it, whether by a choice or by a click
    // elsewhere.
    list->setAttribute(Qt::WA_DeleteOnClose);
    const QString htm = Host->Paths.HtmPath;
    // Name and tab position are kept as a pair, since sorting by name breaks the link to the order
    // of the windows.
    QList<QPair<QString, int>> rows;
    for (TMDIForm *w : FWindows)
        rows.append({!htm.isEmpty() && w->TextName.startsWith(htm) ? w->TextName.mid(htm.size()) : w->TextName,
                     w->WinIndex});
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    int widest = 0;
    for (const auto &[name, index] : rows) {
        auto *item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, index);
        item->setSizeHint(QSize(0, 17));
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(name));
    }
    // Rows are 17 pixels high, so three documents give 3 * 17 + 6 = 57. A widest name of 150
    // pixels would need 172, and the minimum of 200 applies.
    list->resize(std::max(widest + 22, 200), int(rows.size()) * 17 + 6);
    list->move(at.x() - list->width(), at.y());
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *item) {
        // The index is read before closing, because the item belongs to the list and goes with it.
        const int index = item->data(Qt::UserRole).toInt();
        list->close();
        ActivateDocument(index);
    });
    list->show();
    list->setFocus();
}

// Steps back through the id list, which keeps its own position, so the id passed in is not used.
// An id of 0 means that there is nowhere to go.
void TDocumentManager::PreviousMDI(int id)
{
    Q_UNUSED(id);
    if (const int front = Host->IdList.Previous()) {
        BringToFront(WindowOfId(front));
        FollowInBrowser(FActive);
    }
}

void TDocumentManager::NextMDI(int id)
{
    Q_UNUSED(id);
    if (const int front = Host->IdList.Next()) {
        BringToFront(WindowOfId(front));
        FollowInBrowser(FActive);
    }
}

// Sets the commands by the active document and must also work without one. Save looks at that
// document alone, while Save All is available as soon as any window is modified.
void TDocumentManager::UpdateCommandStates()
{
    TActionRegistry &A = Host->Actions;
    TMDIForm *w = FActive;
    const bool html = w && w->FileType == ftHtml;
    bool anyChanged = false;
    for (TMDIForm *d : FWindows)
        anyChanged = anyChanged || d->TextBuffer->Modified();
    // The html flag implies a window, so it has to be tested before w is used. Only files with the
    // extension "htt", in any case, enable this command.
    A["ActionSaveHtml"]->setEnabled(html && QFileInfo(w->TextName).suffix().compare(QLatin1String("htt"), Qt::CaseInsensitive) == 0);
    A["ActionSave"]->setEnabled(w && w->TextBuffer->Modified());
    A["ActionSaveAs"]->setEnabled(w);
    A["ActionTemplate"]->setEnabled(w);
    A["ActionClose"]->setEnabled(w);
    A["ActionSaveAll"]->setEnabled(anyChanged);
    Host->m_itmView->setEnabled(w);
}

QString TDocumentManager::InfoText(const TMDIForm *w) const
{
    // The name relative to the project folder: empty for the folder itself,
    // the full name outside it.
    QString rel = w->TextName;
    const QString htm = Host->Paths.HtmPath;
    if (!htm.isEmpty() && rel.startsWith(htm))
        rel = rel.mid(htm.size());
    return tl(FileTypeTable[w->FileType].Desc) + QStringLiteral(": ") + rel;
}

// Refreshes panels, changed marks and command states from FActive. ControlsUpdated calls it
// without updateTabs; with it, the tab selection is also set back to the active document.
void TDocumentManager::ShowStatus(bool updateTabs)
{
    QTabBar *tabs = Host->TCFiles;
    TMDIForm *w = FActive;
    if (updateTabs && w && w->WinIndex >= 0) {
        // Blocked because selecting the tab must not count as a switch by the user.
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(w->WinIndex);
    }
    tabs->update(); // the changed marks
    const QList<QLabel *> &p = Host->m_panels;
    // The path is shortened in the middle, so its start and end stay readable, and it gets at
    // least 120 pixels however narrow the panel is.
    p[0]->setText(Host->fontMetrics().elidedText(tl("Root-Path") + QStringLiteral(": ") + Host->Paths.HtmPath,
                                                 Qt::ElideMiddle, std::max(120, Host->pnlButtons->width() - 10)));
    if (w) {
        const TBufferCoord c = w->TextBuffer->CaretXY();
        p[1]->setText(QString::asprintf("%6d:%3d", c.Line, c.Char));
        p[2]->setText(w->TextBuffer->InsertMode() ? tl("Insert") : tl("Overwrite"));
        // The document's spelling language; the panel is as wide as its name.
        const QString language = LanguageName(w->TextLangId());
        p[3]->setText(language);
        p[3]->setFixedWidth(p[3]->fontMetrics().horizontalAdvance(language) + 10);
        p[4]->setText(QLatin1Char('[') + QString::fromLatin1(EncodingNames[w->Encoding]) + QLatin1Char(']'));
        Host->m_infoPanel->setText(InfoText(w));
    } else {
        for (int i : {1, 3, 4})
            p[i]->clear();
        Host->m_infoPanel->setText(QString());
    }
    // Without a document the mark is switched off.
    Host->ShowModifiedMark(w && w->TextBuffer->Modified());
    UpdateCommandStates();
}
