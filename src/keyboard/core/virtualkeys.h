#pragma once
// The keyboard layout file keeps Windows virtual-key codes and a modifier
// set (bit 0 Shift, bit 1 Alt, bit 2 Ctrl); the program works with Qt keys.
// One table maps between them in both directions: letters, digits, function
// keys, the navigation block, the numeric pad and the punctuation keys of
// the US and German layouts. A punctuation key is a physical key, so which
// Qt key it gives depends on the layout the user types with.
#include <QKeyCombination>
#include <QtGlobal>
#include <optional>

enum TKeyboardKind { kbUS, kbGerman };

// Modifier bits of the stored key-stroke entries.
enum : quint16 { ksShift = 1, ksAlt = 2, ksCtrl = 4, ksModifierMask = 7 };

struct TVirtualKey {
    quint16 Key = 0;
    quint16 Shift = 0;
    friend bool operator==(const TVirtualKey &, const TVirtualKey &) = default;
};

// The Qt key of a stored key; nullopt when the table has no Qt key for it
// (or the code is 0). Bits of Shift beyond the three modifiers are ignored.
std::optional<QKeyCombination> VirtualKeyToQt(TVirtualKey key, TKeyboardKind kind);
// The stored key of a Qt key: the layout's own punctuation first, then the
// other layout's; nullopt for keys outside the table and for modifiers the
// file cannot hold (Meta).
std::optional<TVirtualKey> QtToVirtualKey(QKeyCombination key, TKeyboardKind kind);

// Every virtual-key code the table knows for that layout (for tests and
// the overview).
QList<quint16> KnownVirtualKeys(TKeyboardKind kind);

// The 16-bit shortcut form of the toolkit: the key code in the low byte,
// 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 0 means no key.
quint16 ShortCutOf(TVirtualKey key);
