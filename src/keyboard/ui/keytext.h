#pragma once
// Keys of the layout as the dialog and the overview show them.
#include "keyboard/core/keystrokes.h"

#include <QString>

// The key in the toolkit's shortcut notation ("Ctrl+Alt+B"); a key without
// Qt key shows its code ("Ctrl+VK $E9"); empty without key.
QString KeyText(const TKeyStroke &key, TKeyboardKind kind);
// The layout the user types with: German for a German input language,
// else US.
TKeyboardKind CurrentKeyboardKind();
