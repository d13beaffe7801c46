/*
 * Builds the editor's default key table and looks entries up in it, by key or by command. The
 * table is a plain list searched from the front, so the order of its entries decides which one a
 * lookup returns. Both lookups hand out a pointer into the caller's list, which holds only until
 * that list is changed or destroyed.
 */
#include "document/core/editorcommands.h"

bool IsEditorCommand(int command)
{
    // Tests a range, not the enum: 0, the Command of a blank entry, is refused, while a number
    // without a name such as 11 passes.
    return command > 0 && command < ecUserFirst;
}

const TEditorKeyStroke *FindKeyStroke(const TEditorKeyStrokes &keys, QKeyCombination key)
{
    // Entries without a key are passed over; otherwise a lookup of QKeyCombination() in the
    // default table would return ecDeleteBOL.
    for (const TEditorKeyStroke &k : keys)
        if (k.Key == key && !IsNoKey(k.Key))
            return &k;
    return nullptr;
}

const TEditorKeyStroke *FindCommand(const TEditorKeyStrokes &keys, int command)
{
    // A command may have several entries: in the default table ecCut gives Ctrl+X, which stands
    // before Shift+Delete.
    for (const TEditorKeyStroke &k : keys)
        if (k.Command == command)
            return &k;
    return nullptr;
}

TEditorKeyStrokes DefaultEditorKeyStrokes()
{
    using K = QKeyCombination;
    const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
    const auto N = Qt::NoModifier;
    TEditorKeyStrokes l;
    auto add = [&l](int cmd, Qt::KeyboardModifiers m, Qt::Key key) { l.append({cmd, K(m, key), K()}); };
    add(ecLeft, N, Qt::Key_Left);
    add(ecRight, N, Qt::Key_Right);
    add(ecUp, N, Qt::Key_Up);
    add(ecDown, N, Qt::Key_Down);
    add(ecWordLeft, C, Qt::Key_Left);
    add(ecWordRight, C, Qt::Key_Right);
    add(ecLineStart, N, Qt::Key_Home);
    add(ecLineEnd, N, Qt::Key_End);
    add(ecPageUp, N, Qt::Key_PageUp);
    add(ecPageDown, N, Qt::Key_PageDown);
    add(ecPageTop, C, Qt::Key_PageUp);
    add(ecPageBottom, C, Qt::Key_PageDown);
    add(ecEditorTop, C, Qt::Key_Home);
    add(ecEditorBottom, C, Qt::Key_End);
    add(ecSelLeft, S, Qt::Key_Left);
    add(ecSelRight, S, Qt::Key_Right);
    add(ecSelUp, S, Qt::Key_Up);
    add(ecSelDown, S, Qt::Key_Down);
    add(ecSelPageUp, S, Qt::Key_PageUp);
    add(ecSelPageDown, S, Qt::Key_PageDown);
    add(ecSelWordLeft, C | S, Qt::Key_Left);
    add(ecSelWordRight, C | S, Qt::Key_Right);
    add(ecSelLineStart, S, Qt::Key_Home);
    add(ecSelLineEnd, S, Qt::Key_End);
    add(ecSelEditorTop, C | S, Qt::Key_Home);
    add(ecSelEditorBottom, C | S, Qt::Key_End);
    add(ecSelectAll, C, Qt::Key_A);
    add(ecDeleteLastChar, N, Qt::Key_Backspace);
    add(ecDeleteChar, N, Qt::Key_Delete);
    add(ecDeleteWord, C, Qt::Key_T);
    add(ecDeleteLastWord, C, Qt::Key_Backspace);
    add(ecDeleteLine, C, Qt::Key_Y);
    // Listed without a key, so FindCommand finds these three but FindKeyStroke does not.
    l.append({ecDeleteBOL, K(), K()});
    l.append({ecDeleteEOL, K(), K()});
    l.append({ecClearAll, K(), K()});
    add(ecLineBreak, N, Qt::Key_Return);
    add(ecInsertLine, C, Qt::Key_N);
    add(ecScrollUp, C, Qt::Key_Up);
    add(ecScrollDown, C, Qt::Key_Down);
    add(ecCut, C, Qt::Key_X);
    add(ecCopy, C, Qt::Key_C);
    add(ecPaste, C, Qt::Key_V);
    add(ecCut, S, Qt::Key_Delete);
    add(ecCopy, C, Qt::Key_Insert);
    add(ecPaste, S, Qt::Key_Insert);
    add(ecToggleMode, N, Qt::Key_Insert);
    add(ecBlockIndent, A, Qt::Key_Right);
    add(ecBlockUnindent, A, Qt::Key_Left);
    add(ecTab, N, Qt::Key_Tab);
    // Qt reports Shift+Tab as Key_Backtab, so an entry with Key_Tab would not match that key
    // press.
    add(ecShiftTab, S, Qt::Key_Backtab);
    add(ecNormalSelect, C | S, Qt::Key_N);
    add(ecColumnSelect, C | S, Qt::Key_C);
    add(ecLineSelect, C | S, Qt::Key_L);
    add(ecContextHelp, N, Qt::Key_F1);
    // Relies on consecutive numbers on both sides: i = 3 binds 301 + 3 = 304 to Ctrl+3, and i = 9
    // ends at ecGotoMarker9.
    for (int i = 0; i < 10; ++i)
        add(ecGotoMarker0 + i, C, Qt::Key(Qt::Key_0 + i));
    for (int i = 0; i < 10; ++i)
        add(ecSetMarker0 + i, C | S, Qt::Key(Qt::Key_0 + i));
    add(ecUpperCase, C | S, Qt::Key_U);
    add(ecLowerCase, C | S, Qt::Key_L);
    add(ecSelectWord, C, Qt::Key_W);
    return l;
}
