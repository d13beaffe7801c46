#pragma once
// TMDIForm: the document window. It owns its editor (TextBuffer) and the
// highlighter of its file type, knows the file's name, folder, encoding,
// byte-order-mark policy, language and state, and loads and saves the file.
//
// The main window owns document windows; the window talks back to it only
// through TDocumentOwner (ids, status bar, closing, saving with a name
// question), so it can live without a main window in tests and tools.
//
// Saving is safe: files are written to a temporary file in the same folder
// and renamed over the old one after a checked flush. SaveText and
// SaveTemplate report a failed write themselves (error box) and return false;
// the document then stays modified and the old file is untouched.
#include "app/core/textutil.h"
#include "document/core/doctypes.h"
#include "document/core/newtext.h"
#include "document/core/textfile.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"

#include <QFont>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QMenu;
class QTabWidget;
class QToolBar;
class TMDIForm;

// What a document window needs from its owner. Every operation has a
// harmless default so a window also works on its own.
class TDocumentOwner {
public:
    virtual ~TDocumentOwner() = default;
    virtual int GetId() { return ++FLastId; }
    virtual void ShowStatus(bool updateTabs) { Q_UNUSED(updateTabs); }
    // Called while the window closes (after a positive AskForSave).
    virtual void CloseMDI(int index, int docId, const QString &fileName, TTextStatus status)
    {
        Q_UNUSED(index); Q_UNUSED(docId); Q_UNUSED(fileName); Q_UNUSED(status);
    }
    // "Save" of the main window: asks for a name when the status is not
    // tsOld, then child->SaveText(). True only when the file was written
    // (or there was nothing to write); false when the name question was
    // cancelled or the write failed. The default does exactly that with
    // AskSaveAsName for the name.
    virtual bool SaveTextFromMDI(TMDIForm *child, bool closeText, bool unchangedText, bool noConfirm);
    // The save-as question; empty when cancelled.
    virtual QString AskSaveAsName(TMDIForm *child) { Q_UNUSED(child); return QString(); }
    virtual void PreviousMDI(int id) { Q_UNUSED(id); }
    virtual void NextMDI(int id) { Q_UNUSED(id); }
    virtual QString HtmPath() const { return QString(); }
    virtual QString ProgVers() const { return QString(); }
    virtual bool DynTB() const { return false; }
    virtual void SetDynTB(bool on) { Q_UNUSED(on); }
    virtual bool LoadingProj() const { return false; }
    // Language tag of a Windows language id (spell checker's table), "" unknown.
    virtual QString LanguageTag(int langId) const { Q_UNUSED(langId); return QString(); }
    // Spell-check languages: names with their ids.
    virtual QList<QPair<QString, int>> DictLangList() const { return {}; }
    // "Select file &path": show the folder in the folder tree.
    virtual void ShowFolder(const QString &folder) { Q_UNUSED(folder); }

private:
    int FLastId = 0;
};

// Gives actions their keys from a key-stroke table: an action whose "tag"
// (above 1001) is a command of the table takes the key of that command's
// first entry, or none when an earlier entry holds that key (the first one
// wins). Further keys of an action stay while its first is unchanged and
// no entry holds them; actions whose tag the table lacks keep their keys.
void UpdateActionKeys(const QList<QAction *> &actions, const TEditorKeyStrokes &keys);

// What the last mouse press in the editor fell into: the opening tag of a
// link (an a element with href) or of an image, with the tag's extent.
enum TTagType { ttNone, ttHRef, ttImg };
struct TTagMark {
    TTagType TagType = ttNone;
    TBufferCoord TagStart; // the tag's "<"
    TBufferCoord TagEnd;   // just behind its ">", or TagStart without one
};

// Per-type editor settings that SetProperties applies (the main window fills
// them from its per-type settings).
struct TEditorTypeProps {
    quint32 Options = DefaultEditorOptions;
    int TabWidth = 8;
    int RightEdge = 80;
    bool Highlight = true;
    QColor BgColor = Qt::white;
};

class TMDIForm : public QWidget {
    Q_OBJECT
public:
    // Create(AOwner, AFileType, ExtPanel). owner may be nullptr (a private
    // default owner is used); extPanel receives LokPanel while active.
    TMDIForm(TDocumentOwner *owner, TFileTypes fileType, QWidget *extPanel = nullptr, QWidget *parent = nullptr);
    ~TMDIForm() override;

    // ---- fields
    QString TextName;
    QString TextPath; // with trailing "/"
    QString TsvName;
    // How the safety copy was written (it may differ from Encoding), so
    // that it can be read back without guessing.
    TSynEncoding TsvEncoding = seAnsi;
    bool TsvBom = false;
    TTextStatus Status = tsNew;
    bool WasChanged = false;
    int DocId = 0;
    int WinIndex = -1;
    TFileTypes FileType = ftText;
    qint64 TimeStamp = 0; // FileTimeStamp of the file as last read or written
    // The program chose TextName (the text of a page without its tags) and
    // no file of that name existed then: one that appears before the first
    // save is someone else's, and the name is asked for.
    bool NameUnclaimed = false;
    // The outside version the user chose not to reload: not asked about
    // again (closing the question itself can re-activate the program), a
    // newer one is; saving over it still asks.
    qint64 DeclinedStamp = 0;
    TSynEncoding Encoding = seAnsi;
    bool UseBom = true;
    // The encoding a loaded file of ASCII bytes only is taken to be when its
    // charset header names none: the project's, UTF-8 without a project.
    // Such a file says nothing of its own, and the first character beyond
    // ASCII typed into it must come out the way the site expects.
    TSynEncoding AsciiEncoding = seUTF8;
    int TextDateFormat() const { return FTextDateFormat; }
    void SetTextDateFormat(int v) { FTextDateFormat = v; }
    int TextLangId() const { return FTextLangId; }
    void SetTextLangId(int langId);
    bool DecComma() const { return FDecComma; }
    void SetDecComma(bool comma) { FDecComma = comma; }
    // The file's line break and final break as last loaded (for information).
    const TTextFileFormat &FileInfo() const { return FFileInfo; }

    TEditorControl *TextBuffer = nullptr;
    THighlighter *Highlighter() const { return FHighlighter.get(); }
    TDocumentOwner *Owner() const { return FOwner; }

    // ---- set-up
    // Copies the type's highlighter classes (when both exist), switches
    // highlighting by props.Highlight, applies options, tab width, right edge,
    // background and the gutter.
    void SetProperties(const THighlighter *source, const TEditorTypeProps &props, const TGutterSettings &gutter);
    void SetKeyStrokes(const TEditorKeyStrokes &keys);
    void SetNewFont(const QFont &font);
    bool GetCommaMode() const;

    // ---- files
    bool LoadText(const QString &fileName);
    // Reloads TextName. When the document is modified and askIfModified, the
    // user is asked first (No keeps the edits and returns false).
    bool ReLoadText(bool askIfModified = true);
    // Writes TextName. A file that another program changed since it was
    // loaded or saved is overwritten only after the user agreed.
    bool SaveText();
    // The automatic backup; silent, false with LastError() on failure.
    bool SaveTextToTemp();
    // What SaveTextToTemp would write now (name, encoding, mark): the
    // journal names a copy before it exists.
    struct TSafetyCopyPlan {
        QString Name;
        TSynEncoding Encoding = seAnsi;
        bool Bom = false;
    };
    TSafetyCopyPlan PlanSafetyCopy() const;
    // Writes the text with its caret line as a template. The document itself
    // is not saved by this, so its modified flag stays as it was.
    bool SaveTemplate(const QString &fileName);

    // ---- new documents
    // The first text of a new document: the skeleton of its type or, for
    // HTML, a template page ("~template.html" in a folder the user picks
    // below the project, the project's own, or "default.html" beside the
    // program). aDir is the document's folder, empty when the main window
    // makes the document on its own; progPath is the program's folder; ask
    // is the folder question (empty: the shared folder dialog).
    void InitNewText(const QString &aName, const QString &aDir, TSynEncoding aEncoding, const QString &progPath,
                     const TTemplateFolderAsk &ask = {});
    bool AskForSave();
    QString GetTextName() const;
    QString LastError() const { return FLastError; }

    // ---- encodings
    TSynEncoding GetEncodingFromHeader() const;
    void ChangeEncoding(TSynEncoding encoding);

    // ---- caret
    void GotoPos(int line, int ch) { TextBuffer->GotoPos(line, ch); }
    void GotoBeginOfLine() { TextBuffer->LineStart(); }
    void GotoEndOfLine() { TextBuffer->LineEnd(); }
    void InsertNewLine() { TextBuffer->InsertLineBreak(); }

    // ---- bookmarks (menus, context menu, gutter)
    int FirstFreeBookmark();
    void NewBookmark(int n);
    void JumpToBookmark(int n);
    int MarkCount() const { return FMarkCount; }

    // ---- tag mark (set by every mouse press in the editor)
    const TTagMark &TagMark() const { return FTagMark; }
    void SetTagMark(const TTagMark &mark) { FTagMark = mark; }
    // The mark for the caret: set only while the caret stands inside the
    // opening tag of a link or an image of an HTML document.
    TTagMark FindTagMark() const;
    // The tag a command works on: the one at the caret; else the one the
    // last press fell into, which a change of the text forgets (its
    // positions would name other text).
    TTagMark CurrentTagMark() const;
    // What a mouse press does before the editor sees it (the right button
    // first moves the caret there unless it falls into the selection).
    void TextBufferMouseDown(Qt::MouseButton button, const QPoint &viewportPos);

    // ---- state
    void UpdateControls();
    void UpdateText(); // the external-change check
    // Activation steps; the owner calls it when the window becomes active.
    void FormActivate();
    void FormDeactivate();
    QPoint XAtCursor() const;
    QString Caption() const { return windowTitle(); }

    // ---- parts other windows extend
    QWidget *LokPanel = nullptr;
    QToolBar *tbMain = nullptr;
    QTabWidget *pcTools = nullptr;
    QCheckBox *cbDynToolbar = nullptr;
    QMenu *MenuEdit = nullptr, *MenuInsert = nullptr, *MenuBookmarks = nullptr;
    QMenu *pmEditor = nullptr, *pmiEncoding = nullptr, *pmiGotoBookmark = nullptr;
    // "&Suggested corrections" (filled by the spell checker, hidden until
    // it has items) and "Insert &code" (filled with the markup commands).
    QMenu *pmiSuggestions = nullptr, *pmiInsertCode = nullptr;
    // Items of the context menu that stand for commands other parts add
    // (ActionEditTag, ActionImageMap, ActionFileSize, ActionColor,
    // ActionDecode, ActionHtmlCode, ActionWordToIso, ActionAddDict,
    // ActionMisspell): the item runs the window's action of that name and is
    // disabled while no such action exists. Keyed by the item's name.
    QAction *EditorMenuItem(const QString &itemName) const;
    // Runs what opening the context menu runs (pmEditorPopup) without
    // showing it; tests and the spell checker's hook use it.
    void PrepareEditorMenu();
    // "Select &language" ("None" and one radio item per dictionary language,
    // the item's data is the language id); only for HTML and text documents.
    QMenu *pmiSelectLanguage = nullptr;
    QList<QMenu *> MDIMenu() const { return {MenuEdit, MenuInsert, MenuBookmarks}; }
    // Every action of the window; the "tag" property holds the command number.
    QList<QAction *> Actions() const { return FActions; }
    QAction *ActionUndo = nullptr, *ActionRedo = nullptr, *ActionCut = nullptr, *ActionCopy = nullptr,
            *ActionPaste = nullptr, *ActionMatch = nullptr, *ActionColumn = nullptr, *ActionUpperCase = nullptr,
            *ActionLowerCase = nullptr, *ActionToUtf8 = nullptr, *ActionToUtf16LE = nullptr,
            *ActionToUtf16BE = nullptr, *ActionToAnsi = nullptr, *ActionSetBookmark = nullptr,
            *ActionClearBookmarks = nullptr, *ActionPreviousWin = nullptr, *ActionNextWin = nullptr,
            *ActionSelectWord = nullptr, *ActionSelectPath = nullptr;
    // Registers an action of another part (markup, search, spelling).
    QAction *AddAction(const QString &name, const QString &caption, const QString &hint, int tag,
                       const QString &category);

signals:
    // A language item was chosen; TextLangId is already set. The spell
    // checker selects the dictionary and repaints.
    void LanguageSelected(int langId);
    // After UpdateControls, for the items other parts own.
    void ControlsUpdated();
    void Activated();
    // The context menu is about to open (its own items are prepared); the
    // spell checker fills its items here.
    void EditorMenuPopup();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Puts the window's tool-bar commands on tbMain in their fixed order.
    void FillToolBar();
    void CreateActions();
    void CreateLayout();
    void EncodingDecision(TSynEncoding detected, bool reload);
    // The encoding a load found, with a file of ASCII bytes only settled.
    TSynEncoding DetectedOf(const TTextFileFormat &info) const;
    bool CheckAnsi(); // false: cancelled
    bool ConfirmOverwriteOfExternalChange(); // false: the user declined
    void TextBufferStatusChange(int changes);
    void TextBufferGutterClick(Qt::MouseButton button, int line, int mark);
    void CreateEditorMenu();
    QAction *FindAction(const QString &name) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDocumentOwner *FOwner;
    std::unique_ptr<TDocumentOwner> FDefaultOwner;
    std::unique_ptr<THighlighter> FHighlighter;
    QPointer<QWidget> ExternalPanel;
    QPointer<QWidget> FLokGuard; // LokPanel, which may die with the strip it sits in
    TTextFileFormat FFileInfo;
    QActionGroup *FEncodingGroup = nullptr;
    QActionGroup *FLanguageGroup = nullptr;
    QList<QAction *> FActions;
    QString FLastError;
    int FTextDateFormat = 0;
    int FTextLangId = 0;
    bool FDecComma = true;
    bool Updating = false;
    bool HlEnabled = true;
    bool CanUpdate = true;
    int FMarkCount = 0;
    TTagMark FTagMark;
    // context-menu item -> name of the action it stands for
    QList<QPair<QAction *, QString>> FProxyItems;
    QPoint TbOrg;
};

