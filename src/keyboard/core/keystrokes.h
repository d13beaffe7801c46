#pragma once
// The key-stroke list: the one table of key assignments, kept as the layout
// file stores it (virtual-key codes), so that keys the program has no Qt key
// for survive a load and a save untouched. Editors and actions get it
// converted (ToEditorKeyStrokes).
//
// Layout file: little-endian, no header: the entry count N (signed 32
// bits), then N entries of five 16-bit fields Key, Shift, Key2, Shift2,
// Command; 10 * N + 4 bytes in all.
#include "document/core/editorcommands.h"
#include "keyboard/core/commands.h"
#include "keyboard/core/virtualkeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct TKeyStroke {
    quint16 Key = 0;
    quint16 Shift = 0;
    quint16 Key2 = 0;
    quint16 Shift2 = 0;
    quint16 Command = 0;

    bool HasKey() const { return Key != 0; }
    TVirtualKey VirtualKey() const { return {Key, Shift}; }
    // Same key: code, modifiers and second key.
    bool SameKey(const TKeyStroke &other) const
    {
        return Key == other.Key && Shift == other.Shift && Key2 == other.Key2 && Shift2 == other.Shift2;
    }
    void ClearKey() { Key = Shift = Key2 = Shift2 = 0; }
    friend bool operator==(const TKeyStroke &, const TKeyStroke &) = default;
};
using TKeyStrokeList = QList<TKeyStroke>;

// The first entry holding that key (the first one wins), -1 when none or
// the key is empty.
int FindKeyEntry(const TKeyStrokeList &list, const TKeyStroke &key);
// The first entry of that command, -1 when none.
int FindCommandEntry(const TKeyStrokeList &list, int command);

// The default layout: the editor's 77 entries, then the commands of the
// main window and of the document window in their order, each with its
// declared key; a key already in the list is taken from the entry that had
// it, and a key the file cannot hold is left off.
TKeyStrokeList DefaultKeyStrokes(const QList<TCommandDef> &mainCommands, const QList<TCommandDef> &docCommands,
                                 TKeyboardKind kind);

// A loaded layout completed with what this build has beyond it: editor
// commands without entry get one without key; window commands (tag above
// 1001) without entry get their declared key when no entry holds it yet,
// else none.
void CompleteKeyStrokes(TKeyStrokeList &list, const QList<TCommandDef> &mainCommands,
                        const QList<TCommandDef> &docCommands, TKeyboardKind kind);

// The table editors and actions work with. An entry whose key has no Qt
// key, or that is a two-key sequence, is there without key.
TEditorKeyStrokes ToEditorKeyStrokes(const TKeyStrokeList &list, TKeyboardKind kind);

// ---- the layout file

QByteArray KeyFileBytes(const TKeyStrokeList &list);

enum TKeyFileResult { kfOk, kfMissing, kfUnreadable, kfWrongSize, kfUnknownCommand };
// Reads the bytes of a layout file. isKnown tells the command numbers that
// exist; a file with any other number, with a size other than 10 * N + 4 or
// with no entry is refused and the list left as it was.
TKeyFileResult ParseKeyFile(const QByteArray &bytes, TKeyStrokeList &list,
                            const std::function<bool(int)> &isKnown = IsKnownCommandNumber);
// The same from a file; *error gets the system's text when it cannot be read.
TKeyFileResult ReadKeyFile(const QString &fileName, TKeyStrokeList &list, QString *error = nullptr,
                           const std::function<bool(int)> &isKnown = IsKnownCommandNumber);
// Replaces the file atomically; false with *error when it could not be written.
bool WriteKeyFile(const QString &fileName, const TKeyStrokeList &list, QString *error = nullptr);
// The message for a refused or unreadable file, naming it.
QString KeyFileErrorText(TKeyFileResult result, const QString &fileName, const QString &systemError = QString());
