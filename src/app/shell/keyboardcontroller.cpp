/*
 * Keeps one key-stroke list and pushes it into the main window's actions and the documents. Load
 * gathers the commands of both windows, reads the layout file or falls back to the defaults, and
 * ends in Apply; EditLayout and ResetLayout replace the list and go through Apply as well. Until
 * Load has run, those two and Save return at once. Save answers the host's SettingsSaved signal
 * and relies on the flags set by the other steps.
 */
#include "app/shell/keyboardcontroller.h"

#include "app/core/translation.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "app/ui/messagebox.h"
#include "document/ui/editorcontrol.h"
#include "keyboard/core/virtualkeys.h"
#include "keyboard/ui/keyboarddialog.h"
#include "keyboard/ui/keytext.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

namespace {
QList<TCommandDef> CommandDefsOf(const QList<QAction *> &actions)
{
    QList<TCommandDef> defs;
    for (const QAction *a : actions) {
        const int tag = a->property("tag").toInt();
        // The bound is exclusive: an action tagged exactly ecUserFirst is left out too.
        if (tag <= ecUserFirst)
            continue;
        const QList<QKeySequence> keys = a->shortcuts();
        // Only the first chord of the first shortcut counts: an action on "Ctrl+K, Ctrl+C" is
        // recorded with Ctrl+K. An action without a shortcut gets an empty combination.
        defs.append({tag, a->property("category").toString(), CatalogueName(tag, a->statusTip(), a->text()),
                     keys.isEmpty() || keys.first().isEmpty() ? QKeyCombination() : keys.first()[0]});
    }
    return defs;
}

// Keys of commands outside the layout (they keep the keys of their
// windows): a layout key equal to one of them would fire neither.
QList<std::pair<QKeyCombination, QString>> FixedKeysOf(const QList<QAction *> &actions)
{
    QList<std::pair<QKeyCombination, QString>> fixed;
    // An action with no tag property reads as 0 and so counts as fixed. Unlike the catalogue, this
    // takes every shortcut of the action, though again only its first chord.
    for (const QAction *a : actions)
        if (a->property("tag").toInt() == 0)
            for (const QKeySequence &k : a->shortcuts())
                if (!k.isEmpty())
                    fixed.append({k[0], a->statusTip().isEmpty() ? QString(a->text()).remove(u'&') : a->statusTip()});
    return fixed;
}
} // namespace

TKeyboardController::TKeyboardController(THauptForm *host) : QObject(host), Host(host)
{
    setObjectName(QStringLiteral("KeyboardController"));
    if (QAction *edit = Host->findChild<QAction *>(QStringLiteral("itmEditKexboard")))
        connect(edit, &QAction::triggered, this, &TKeyboardController::EditLayout);
    if (QAction *reset = Host->findChild<QAction *>(QStringLiteral("itmResetKeyboard")))
        connect(reset, &QAction::triggered, this, &TKeyboardController::ResetLayout);
    connect(Host, &THauptForm::SettingsSaved, this, &TKeyboardController::Save);
}

TKeyboardController::~TKeyboardController() = default;

QString TKeyboardController::KeyFileName() const
{
    return paths::ChangeFileExt(Host->Paths.IniName, QStringLiteral(".key"));
}

QList<TCommandDef> TKeyboardController::MainCommandDefs() const
{
    return CommandDefsOf(Host->Actions.all());
}

void TKeyboardController::Complete(TKeyStrokeList &keys) const
{
    CompleteKeyStrokes(keys, FMainDefs, FDocDefs, FKind);
}

void TKeyboardController::Load()
{
    // Complete, Apply and ResetLayout reuse this value, so it must be set before any of them runs.
    FKind = CurrentKeyboardKind();
    // The document window's commands are read from one made for the purpose.
    FMainDefs = MainCommandDefs();
    {
        const std::unique_ptr<TMDIForm> w = Host->Documents()->CreateCommandWindow();
        FDocDefs = CommandDefsOf(w->Actions());
    }
    FCommands = TTesselCommands::WithEditorCommands();
    FCommands.AddCommands(FMainDefs);
    FCommands.AddCommands(FDocDefs);

    const QString name = KeyFileName();
    QString error;
    TKeyStrokeList keys;
    // The check on command numbers consults FCommands, so the catalogue has to be filled before
    // the file is read.
    const TKeyFileResult r = ReadKeyFile(name, keys, &error, [this](int n) {
        return IsKnownCommandNumber(n) || FCommands.IsCommand(n);
    });
    // A missing file is no refusal: the defaults apply without a message and Save may write them.
    FFileRefused = r != kfOk && r != kfMissing;
    if (r == kfOk) {
        Complete(keys);
        FKeys = keys;
    } else {
        FKeys = DefaultKeyStrokes(FMainDefs, FDocDefs, FKind);
        if (FFileRefused)
            ShowError(KeyFileErrorText(r, name, error) + QLatin1Char('\n') + tl("The default layout is used."));
    }
    FUserChanged = false;
    FLoaded = true;
    if (!FDialog)
        FDialog = new TKeyboardDialog(&FCommands, [this](TKeyStrokeList &l) { Complete(l); },
                                      QFileInfo(name).absolutePath(), Host);
    FDialog->SetKind(FKind);
    FDialog->SetFixedKeys(FixedKeysOf(Host->Actions.all()));
    // Every editor compares keys as the layout stores them: by key, not by
    // the shifted character the toolkit may report.
    TEditorControl::SetKeyNormaliser([kind = FKind](QKeyCombination key) {
        // The key goes to its stored form and back; one that fails either step passes unchanged.
        // The kind is captured by value, so the normaliser holds no reference to this controller.
        const std::optional<TVirtualKey> stored = QtToVirtualKey(key, kind);
        const std::optional<QKeyCombination> back = stored ? VirtualKeyToQt(*stored, kind) : std::nullopt;
        return back ? *back : key;
    });
    Apply();
}

void TKeyboardController::Apply()
{
    const TEditorKeyStrokes keys = ToEditorKeyStrokes(FKeys, FKind);
    UpdateActionKeys(Host->Actions.all(), keys);
    Host->Documents()->SetKeyStrokes(keys);
}

void TKeyboardController::Save()
{
    // Before Load the list is still empty, and writing it would overwrite the user's layout.
    if (!FLoaded || (FFileRefused && !FUserChanged))
        return;
    const QString name = KeyFileName();
    const QByteArray bytes = KeyFileBytes(FKeys);
    QFile old(name);
    if (old.open(QIODevice::ReadOnly) && old.size() == bytes.size() && old.readAll() == bytes)
        return;
    // The read handle is released before the same file is written, since an open handle can block
    // that on Windows.
    old.close();
    QString error;
    if (!WriteKeyFile(name, FKeys, &error))
        ShowError(IniWriteErrorText(name) + (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
}

void TKeyboardController::EditLayout()
{
    if (!FLoaded)
        return;
    // The dialog works on a copy, so cancelling leaves FKeys alone. Accepting without a change
    // does not set FUserChanged either, and a refused file stays protected.
    TKeyStrokeList keys = FKeys;
    if (!FDialog->Execute(keys) || keys == FKeys)
        return;
    FKeys = keys;
    FUserChanged = true;
    Apply();
}

void TKeyboardController::ResetLayout()
{
    if (!FLoaded || !Host->Documents()->ActiveDocument())
        return;
    if (AskQuestion(tl("Reset keyboard layout to default?")) != QMessageBox::Yes)
        return;
    // Load took these definitions before its Apply changed the shortcuts; reading the actions here
    // instead would return the layout in use.
    FKeys = DefaultKeyStrokes(FMainDefs, FDocDefs, FKind);
    FUserChanged = true;
    Apply();
}
