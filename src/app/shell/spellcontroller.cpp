/*
 * Keeps one spelling checker in step with whichever HTML or text document is active. Each such
 * document gets a plugin that draws the marks, and SelectFor is the gate before the checker is
 * used: painting, activation, the context menu and both commands go through it to bring in the
 * document's language. At start, LoadDictionaries lists what exists and PreloadForStart reads one
 * dictionary in the background. Documents created before that call wait in FStartDocs and are
 * painted without marks until Preloaded empties the set.
 */
#include "app/shell/spellcontroller.h"

#include "app/core/datapath.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/messagebox.h"
#include "app/ui/startscreen.h"
#include "spell/core/spellcheck.h"
#include "spell/core/spelllanguages.h"
#include "spell/ui/spellunderline.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {
// Shared by the whole process and read only in LoadDictionaries, so a later change has no effect
// until that runs again.
QStringList gFolders;

bool hasSpelling(const TMDIForm *doc)
{
    // A null document counts as one without spelling, which lets callers pass the result of
    // ActiveDocument straight in.
    return doc && (doc->FileType == ftHtml || doc->FileType == ftText);
}
} // namespace

void TSpellController::SetDictionaryFolders(const QStringList &folders) { gFolders = folders; }

TSpellController::TSpellController(THauptForm *host)
    : QObject(host), Host(host), FChecker(std::make_unique<TSynEditSpellCheck>(caText))
{
    FChecker->SetUseUserDictionary(true);
    FChecker->SetOptions(sscoAutoSpellCheck | sscoHourGlass | sscoIgnoreSingleChars | sscoSuggestWords);
    connect(host->Documents(), &TDocumentManager::WindowCreated, this, &TSpellController::AddDocumentCommands);
    // A start document must not block on its dictionary when it becomes active, so wait is false
    // as long as it is in FStartDocs.
    connect(host->Documents(), &TDocumentManager::ActiveDocumentChanged, this,
            [this](TMDIForm *doc) { SelectFor(doc, !FStartDocs.contains(doc)); });
    // The user's words are written while a failure can still be shown.
    connect(host, &THauptForm::Closing, this, &TSpellController::SaveUserWords);
}

// Defined here and not in the header because unique_ptr needs the complete TSynEditSpellCheck to
// delete it, and the header only declares that class.
TSpellController::~TSpellController() = default;

void TSpellController::LoadDictionaries(TStartScreen *screen)
{
    // The callback holds the bare screen pointer, so it is reset below, before this method
    // returns. Events are processed to let the screen repaint between two names, as this loop
    // otherwise keeps the event loop waiting.
    FChecker->OnDictLoad = [screen](const TLoadedDict &d) {
        if (screen) {
            screen->SetProject(spelllang::LanguageName(d.Id));
            QApplication::processEvents();
        }
    };
    const QStringList folders =
        gFolders.isEmpty()
            ? TSynEditSpellCheck::DefaultDictionaryFolders(Host->Paths.ProgPath, paths::FindDataPath(Host->Paths.ProgPath))
            : gFolders;
    // Names only: a dictionary is read when a document needs it.
    FChecker->ListDictionaries(folders);
    FChecker->OnDictLoad = nullptr;
    // A user directory that is already set is kept; the default only fills the gap.
    if (FChecker->UserDirectory().isEmpty())
        FChecker->SetUserDirectory(TSynEditSpellCheck::DefaultUserDirectory());
    Host->DictLangList = FChecker->DictLanguages();
    Host->RebuildDictionaryMenu();
}

void TSpellController::PreloadForStart()
{
    TMDIForm *active = Host->Documents()->ActiveDocument();
    const int want = hasSpelling(active) ? active->TextLangId() : Host->DictLangId;
    // From here on new documents no longer join FStartDocs, and SelectFor stops refusing every
    // call made without waiting.
    FStarting = false;
    // The documents there now are painted without marks until it is ready
    // rather than wait for it; later ones wait as any other dictionary's
    // first use does.
    if (want <= 0 || want > 0xFFFF || FChecker->IsOpen()) {
        // Nothing will be read in the background, so no document may go on waiting for it. The
        // range test comes before the cast to 16 bits, where 0x10000 would turn into 0.
        FStartDocs.clear();
        return;
    }
    // The completion is queued, so Preloaded runs later from the event loop of this object's
    // thread and not inside the checker's callback.
    QPointer<TSpellController> self(this);
    const bool started = FChecker->Preload(quint16(want), [self] {
        QMetaObject::invokeMethod(
            self, [self] {
                if (self)
                    self->Preloaded();
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        FStartDocs.clear();
        return;
    }
    // A start document with another language reads its own at its next
    // paint.
    for (auto it = FStartDocs.begin(); it != FStartDocs.end();) {
        const TMDIForm *doc = *it;
        // Only documents in the preloaded language stay listed. erase already returns the next
        // position, so the iterator is advanced in the other branch alone.
        if (doc->TextLangId() != want)
            it = FStartDocs.erase(it);
        else
            ++it;
    }
}

void TSpellController::Preloaded()
{
    // Emptied first and in all cases, since the early return below must not leave documents
    // refusing to wait.
    FStartDocs.clear();
    TMDIForm *active = Host->Documents()->ActiveDocument();
    if (!hasSpelling(active) || Host->LoadingProj)
        return;
    SelectFor(active);
    if (TDrawAutoSpellCheckPlugin *p = Plugin(active))
        p->UpdateVisible();
}

TDrawAutoSpellCheckPlugin *TSpellController::Plugin(const TMDIForm *doc) const
{
    // Finds the plugin by type among the buffer's child objects. The result is null for documents
    // that never got one, so callers test it.
    return doc && doc->TextBuffer ? doc->TextBuffer->findChild<TDrawAutoSpellCheckPlugin *>() : nullptr;
}

void TSpellController::AddDocumentCommands(TMDIForm *doc)
{
    // Noted for every file type, before the spelling test below.
    if (FStarting)
        FStartDocs.insert(doc);
    const QString acts = QStringLiteral("Actions");
    QAction *misspell = doc->AddAction(QStringLiteral("ActionMisspell"), tl("Find next &misspelling"),
                                       tl("Find next misspelling"), 2030, acts);
    misspell->setShortcut(QKeySequence(Qt::Key_F8));
    QAction *addDict = doc->AddAction(QStringLiteral("ActionAddDict"), tl("&Add word to dictionary"),
                                      tl("Add word to dictionary"), 2031, acts);
    addDict->setShortcut(QKeySequence(Qt::Key_F5));
    const bool spelling = hasSpelling(doc);
    misspell->setEnabled(spelling);
    addDict->setEnabled(spelling);
    // Other file types keep both actions, disabled, and get no plugin or connections.
    if (!spelling)
        return;
    // The lambdas below can outlive the document; the guard turns null when it is destroyed.
    QPointer<TMDIForm> guard(doc);
    connect(misspell, &QAction::triggered, this, [this, guard] {
        if (guard)
            ActionMisspellExecute(guard);
    });
    connect(addDict, &QAction::triggered, this, [this, guard] {
        if (guard)
            ActionAddDictExecute(guard);
    });
    auto *plugin = new TDrawAutoSpellCheckPlugin(doc->TextBuffer, FChecker.get(), doc->FileType == ftHtml);
    // One dictionary serves every document: a pass runs for the active one,
    // in its language.
    QPointer<TSpellController> self(this);
    // Asked before a checking pass. False refuses it, which keeps a document in the background
    // from switching the shared checker to its own language.
    plugin->Prepare = [self, guard] {
        if (!self || !guard || guard != self->Host->Documents()->ActiveDocument() || self->Host->LoadingProj)
            return false;
        return self->SelectFor(guard, !self->FStartDocs.contains(guard));
    };
    connect(doc, &TMDIForm::EditorMenuPopup, this, [this, guard] {
        if (guard)
            PrepareMenu(guard);
    });
    connect(doc, &TMDIForm::LanguageSelected, this, [this, guard] {
        if (guard)
            SelectFor(guard);
    });
    connect(doc, &TMDIForm::Activated, this, [this, guard] {
        if (guard && !Host->LoadingProj && guard == Host->Documents()->ActiveDocument())
            SelectFor(guard, !FStartDocs.contains(guard));
    });
    // The raw pointer serves only as a key here, because the document is already being destroyed
    // and its guard no longer holds it.
    connect(doc, &QObject::destroyed, this, [this, doc] {
        FRemembered.remove(doc);
        FStartDocs.remove(doc);
    });
}

// Returns true once the checker has been asked for the document's language, even if no dictionary
// exists for it. Two things are compared: FRequested, the language last asked of the checker, and
// the document's own spellLangShown, the language its marks belong to. If 1033 is selected and a
// second document with 1033 is activated for the first time, the dictionary stays as it is and
// only that document's marks are cleared.
bool TSpellController::SelectFor(TMDIForm *doc, bool wait)
{
    if (!hasSpelling(doc) || doc != Host->Documents()->ActiveDocument())
        return false;
    const int want = doc->TextLangId();
    // Before the window shows, or while its dictionary is still read in the
    // background: not now (Preloaded comes back).
    if (!wait && FStarting)
        return false;
    if (!wait && want > 0 && want <= 0xFFFF && FChecker->IsPreloading(quint16(want))
        && !FChecker->IsReady(quint16(want)))
        return false;
    // The document's marks were made for the language now selected.
    const QVariant shown = doc->property("spellLangShown");
    if (FRequested == want && shown.isValid() && shown.toInt() == want)
        return true;
    if (FRequested != want) {
        TSynEditSpellCheck &c = *FChecker;
        // True only if another dictionary will really be opened; without one there is no need to
        // save words or show the wait cursor.
        const bool opening = want != 0 && want != c.LangId() && c.GetDictIndex(quint16(want)) >= 0;
        if (opening) {
            // Before the old dictionary closes, so a failed write is seen.
            SaveUserWords();
            if (c.Options() & sscoHourGlass)
                QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // A language without dictionary leaves checking off for the document.
        c.SelectDictionary(quint16(want));
        // Recorded even when no dictionary was found, so the next paint takes the early return
        // above instead of trying again.
        FRequested = want;
        // Override cursors stack, so this must run under the same condition as the call that set
        // one.
        if (opening && (c.Options() & sscoHourGlass))
            QApplication::restoreOverrideCursor();
    }
    doc->setProperty("spellLangShown", want);
    if (TDrawAutoSpellCheckPlugin *p = Plugin(doc))
        p->ClearAll();
    return true;
}

// Reports a failed write once per file for the life of the controller; later failures for the same
// path stay silent.
void TSpellController::SaveUserWords()
{
    if (FChecker->SaveUserDictionary())
        return;
    const QString file = FChecker->UserDirectory() + FChecker->UserFileName();
    if (FReported.contains(file))
        return;
    // Entered before the message appears, so a call arriving while it is open does not show a
    // second one.
    FReported.insert(file);
    ShowError(FormatS(tl("The words added to the dictionary could not be saved in\r\n%s\r\n%s"),
                      {file, FChecker->LastError()}));
}

void TSpellController::PrepareMenu(TMDIForm *doc)
{
    // Waits for the dictionary if need be, as the word is checked right below.
    SelectFor(doc);
    doc->pmiSuggestions->clear();
    doc->pmiSuggestions->menuAction()->setVisible(false);
    TDrawAutoSpellCheckPlugin *plugin = Plugin(doc);
    QAction *add = doc->EditorMenuItem(QStringLiteral("pmiAddToDictionary"));
    if (!plugin || !add)
        return;
    const QString word = plugin->WordAtCaret(nullptr).Word.trimmed();
    const bool wrong = !word.isEmpty() && !FChecker->CheckWord(word);
    add->setText(FormatS(tl("&Add \"%s\" to dictionary"), {word}));
    add->setVisible(wrong);
    // An empty string is stored for a correct word, which sends ActionAddDictExecute to the word
    // at the caret.
    FRemembered[doc] = wrong ? word : QString();
    if (wrong) {
        QStringList suggestions;
        FChecker->GetSuggestions(word, suggestions);
        QPointer<TMDIForm> guard(doc);
        for (const QString &s : std::as_const(suggestions)) {
            if (s == word)
                continue;
            // A single ampersand would mark a shortcut letter in the menu, so "R&D" is written
            // "R&&D". The action replaces with the unescaped s.
            QAction *item = doc->pmiSuggestions->addAction(QString(s).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setData(s);
            connect(item, &QAction::triggered, this, [this, guard, s] {
                if (guard)
                    ReplaceWord(guard, s);
            });
        }
        doc->pmiSuggestions->menuAction()->setVisible(!doc->pmiSuggestions->isEmpty());
    }
    // Shown whether or not the word is misspelt; a name the menu lacks is passed over.
    for (const char *n : {"pmiMisspelling", "pmiSelectLanguage", "N7"})
        if (QAction *a = doc->EditorMenuItem(QString::fromLatin1(n)))
            a->setVisible(true);
}

void TSpellController::ReplaceWord(TMDIForm *doc, const QString &replacement)
{
    TDrawAutoSpellCheckPlugin *plugin = Plugin(doc);
    if (!plugin)
        return;
    int line = 0;
    // Looked up again at the time of the click, so the word replaced is the one at the caret then.
    const TSpellWord w = plugin->WordAtCaret(&line);
    if (w.End <= w.Start)
        return;
    // Word offsets count from 0 and buffer columns from 1: Start 4 and End 9 select from column 5
    // up to column 10.
    doc->TextBuffer->SetSelection(TBufferCoord{w.Start + 1, line}, TBufferCoord{w.End + 1, line});
    doc->TextBuffer->SetSelText(replacement);
}

void TSpellController::ActionAddDictExecute(TMDIForm *doc)
{
    SelectFor(doc);
    // take also removes the entry, so a later key press cannot add the word of an old menu.
    QString word = FRemembered.take(doc);
    // The key works without the menu too: on the misspelt word at the caret.
    if (word.isEmpty())
        if (TDrawAutoSpellCheckPlugin *plugin = Plugin(doc)) {
            const QString atCaret = plugin->WordAtCaret(nullptr).Word.trimmed();
            if (!atCaret.isEmpty() && !FChecker->CheckWord(atCaret))
                word = atCaret;
        }
    if (word.isEmpty() || doc->TextBuffer->Utf8View().isEmpty())
        return;
    FChecker->AddDictWord(word);
    // Dropping the document's marks lets the added word be judged afresh.
    if (TDrawAutoSpellCheckPlugin *plugin = Plugin(doc))
        plugin->ClearAll();
}

void TSpellController::ActionMisspellExecute(TMDIForm *doc)
{
    SelectFor(doc);
    TDrawAutoSpellCheckPlugin *plugin = Plugin(doc);
    int line = 0;
    TSpellWord w;
    // The word found is left selected. A document without a plugin ends in the same message as one
    // without further misspellings.
    if (plugin && plugin->FindNext(&line, &w)) {
        doc->TextBuffer->SetSelection(TBufferCoord{w.Start + 1, line}, TBufferCoord{w.End + 1, line});
        return;
    }
    QApplication::beep();
    ShowMessage(tl("No more misspellings found!"), TMsgKind::mkInformation);
}
