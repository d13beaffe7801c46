#pragma once
// The editor's command numbers (the numbers the keyboard layout stores) and
// the key-stroke entries the editor control executes them by.
#include <QKeyCombination>
#include <QList>

enum TEditorCommand : int {
    ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4, ecWordLeft = 5, ecWordRight = 6,
    ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10,
    ecPageTop = 13, ecPageBottom = 14, ecEditorTop = 15, ecEditorBottom = 16,
    ecSelLeft = 101, ecSelRight = 102, ecSelUp = 103, ecSelDown = 104,
    ecSelWordLeft = 105, ecSelWordRight = 106, ecSelLineStart = 107, ecSelLineEnd = 108,
    ecSelPageUp = 109, ecSelPageDown = 110, ecSelEditorTop = 115, ecSelEditorBottom = 116,
    ecSelectWord = 198, ecSelectAll = 199, ecCopy = 201,
    ecScrollUp = 211, ecScrollDown = 212, ecToggleMode = 223,
    ecNormalSelect = 231, ecColumnSelect = 232, ecLineSelect = 233,
    ecGotoMarker0 = 301, ecGotoMarker9 = 310, ecSetMarker0 = 351, ecSetMarker9 = 360,
    ecContextHelp = 490,
    ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503, ecDeleteLastWord = 504,
    ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507, ecClearAll = 508,
    ecLineBreak = 509, ecInsertLine = 510,
    ecCut = 603, ecPaste = 604, ecBlockIndent = 610, ecBlockUnindent = 611,
    ecTab = 612, ecShiftTab = 613, ecUpperCase = 625, ecLowerCase = 626,
    // Numbers above this one belong to the windows' actions, not the editor.
    ecUserFirst = 1001,
};

// One entry of a key-stroke table: a command and its key (Key2 is the second
// key of a two-key sequence; unused, kept for the stored format).
struct TEditorKeyStroke {
    int Command = 0;
    QKeyCombination Key;
    QKeyCombination Key2;
    friend bool operator==(const TEditorKeyStroke &, const TEditorKeyStroke &) = default;
};
using TEditorKeyStrokes = QList<TEditorKeyStroke>;

// An entry without key: QKeyCombination() holds Qt::Key_unknown, not 0.
inline bool IsNoKey(QKeyCombination key)
{
    return key.key() == Qt::Key(0) || key.key() == Qt::Key_unknown;
}

// True for the numbers the editor itself executes.
bool IsEditorCommand(int command);
// The first entry with that key (the first one wins), or nullptr.
const TEditorKeyStroke *FindKeyStroke(const TEditorKeyStrokes &keys, QKeyCombination key);
// The first entry for that command, or nullptr.
const TEditorKeyStroke *FindCommand(const TEditorKeyStrokes &keys, int command);
// The editor's 77 default entries, in the order of the keyboard layout.
TEditorKeyStrokes DefaultEditorKeyStrokes();
