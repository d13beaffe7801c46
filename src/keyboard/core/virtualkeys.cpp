/*
 * Translates between stored key codes and Qt key combinations by searching small constant tables
 * in a fixed order, where the first matching row wins. The way to Qt uses the fixed keys and the
 * chosen layout's keys; the way back also tries the other layout, some extra Qt keys and finally
 * shifted characters. The tables are built on first use and never changed, so the row pointers
 * handed around by the searches stay valid. Modifiers are translated bit by bit, apart from the
 * keypad flag, which belongs to the table row because the file expresses it through the key code.
 */
#include "keyboard/core/virtualkeys.h"

#include <QList>

namespace {

// One row ties a stored code to a Qt key. Keypad tells apart keys for which Qt uses the same
// value: Key_5 is code 0x35 in the main block and 0x65 on the pad.
struct TKeyPair {
    quint16 Vk;
    Qt::Key Key;
    bool Keypad;
};

// Keys that are the same on every layout, in the direction stored key to Qt
// key (the first row of a code wins).
const QList<TKeyPair> &FixedKeys()
{
    static const QList<TKeyPair> keys = [] {
        QList<TKeyPair> l = {
            {0x08, Qt::Key_Backspace, false}, {0x09, Qt::Key_Tab, false},      {0x0C, Qt::Key_Clear, false},
            {0x0D, Qt::Key_Return, false},    {0x13, Qt::Key_Pause, false},    {0x1B, Qt::Key_Escape, false},
            {0x20, Qt::Key_Space, false},     {0x21, Qt::Key_PageUp, false},   {0x22, Qt::Key_PageDown, false},
            {0x23, Qt::Key_End, false},       {0x24, Qt::Key_Home, false},     {0x25, Qt::Key_Left, false},
            {0x26, Qt::Key_Up, false},        {0x27, Qt::Key_Right, false},    {0x28, Qt::Key_Down, false},
            {0x2C, Qt::Key_Print, false},     {0x2D, Qt::Key_Insert, false},   {0x2E, Qt::Key_Delete, false},
            {0x5D, Qt::Key_Menu, false},      {0x91, Qt::Key_ScrollLock, false},
            {0x6A, Qt::Key_Asterisk, true},   {0x6B, Qt::Key_Plus, true},      {0x6D, Qt::Key_Minus, true},
            {0x6F, Qt::Key_Slash, true},
        };
        // Codes and Qt values both run in sequence, so an offset is enough: i = 5 gives 0x35 and
        // Key_5.
        for (int i = 0; i < 10; ++i)
            l.append({quint16(0x30 + i), Qt::Key(Qt::Key_0 + i), false});
        for (int i = 0; i < 26; ++i)
            l.append({quint16(0x41 + i), Qt::Key(Qt::Key_A + i), false});
        // F1 to F24 take the codes 0x70 to 0x87.
        for (int i = 0; i < 24; ++i)
            l.append({quint16(0x70 + i), Qt::Key(Qt::Key_F1 + i), false});
        // The pad's digits share their Qt keys with the main row and differ only by the keypad
        // flag: 0x60 to 0x69 against 0x30 to 0x39.
        for (int i = 0; i < 10; ++i)
            l.append({quint16(0x60 + i), Qt::Key(Qt::Key_0 + i), true});
        return l;
    }();
    return keys;
}

// The punctuation keys ("OEM" keys) and the pad's decimal key, which give a
// different character on each layout.
const QList<TKeyPair> &LayoutKeys(TKeyboardKind kind)
{
    // One code leads to different Qt keys in the two tables: 0xBA is the semicolon here and U
    // umlaut in the German one. Both tables list the same codes, so a stored key that converts
    // under one kind also converts under the other.
    static const QList<TKeyPair> us = {
        {0xBA, Qt::Key_Semicolon, false}, {0xBB, Qt::Key_Equal, false},     {0xBC, Qt::Key_Comma, false},
        {0xBD, Qt::Key_Minus, false},     {0xBE, Qt::Key_Period, false},    {0xBF, Qt::Key_Slash, false},
        {0xC0, Qt::Key_QuoteLeft, false}, {0xDB, Qt::Key_BracketLeft, false}, {0xDC, Qt::Key_Backslash, false},
        {0xDD, Qt::Key_BracketRight, false}, {0xDE, Qt::Key_Apostrophe, false}, {0xE2, Qt::Key_Less, false},
        {0x6E, Qt::Key_Period, true},
    };
    static const QList<TKeyPair> german = {
        {0xBA, Qt::Key_Udiaeresis, false}, {0xBB, Qt::Key_Plus, false},     {0xBC, Qt::Key_Comma, false},
        {0xBD, Qt::Key_Minus, false},     {0xBE, Qt::Key_Period, false},    {0xBF, Qt::Key_NumberSign, false},
        {0xC0, Qt::Key_Odiaeresis, false}, {0xDB, Qt::Key_ssharp, false},   {0xDC, Qt::Key_AsciiCircum, false},
        {0xDD, Qt::Key_acute, false},     {0xDE, Qt::Key_Adiaeresis, false}, {0xE2, Qt::Key_Less, false},
        {0x6E, Qt::Key_Comma, true},
    };
    return kind == kbGerman ? german : us;
}

// Keys that only lead to a stored key: the pad's Enter, Shift+Tab as the
// toolkit reports it, and the dead keys of the German layout.
const QList<TKeyPair> &ExtraQtKeys()
{
    // All rows have the keypad flag off, also the one for Enter; QtToVirtualKey searches this
    // table with the flag off, whatever the event carried. VirtualKeyToQt does not use these rows,
    // so 0x0D always comes back as Return.
    static const QList<TKeyPair> keys = {
        {0x0D, Qt::Key_Enter, false},
        {0x09, Qt::Key_Backtab, false},
        {0xDC, Qt::Key_Dead_Circumflex, false},
        {0xDD, Qt::Key_Dead_Acute, false},
    };
    return keys;
}

// With Shift held the toolkit reports the shifted character; it leads back
// to the key that gives it on that layout.
const QList<TKeyPair> &ShiftedKeys(TKeyboardKind kind)
{
    static const QList<TKeyPair> us = {
        {0x31, Qt::Key_Exclam, false},   {0x32, Qt::Key_At, false},         {0x33, Qt::Key_NumberSign, false},
        {0x34, Qt::Key_Dollar, false},   {0x35, Qt::Key_Percent, false},    {0x36, Qt::Key_AsciiCircum, false},
        {0x37, Qt::Key_Ampersand, false}, {0x38, Qt::Key_Asterisk, false},  {0x39, Qt::Key_ParenLeft, false},
        {0x30, Qt::Key_ParenRight, false}, {0xBD, Qt::Key_Underscore, false}, {0xBB, Qt::Key_Plus, false},
        {0xDB, Qt::Key_BraceLeft, false}, {0xDD, Qt::Key_BraceRight, false}, {0xDC, Qt::Key_Bar, false},
        {0xBA, Qt::Key_Colon, false},    {0xDE, Qt::Key_QuoteDbl, false},   {0xC0, Qt::Key_AsciiTilde, false},
        {0xBC, Qt::Key_Less, false},     {0xBE, Qt::Key_Greater, false},    {0xBF, Qt::Key_Question, false},
    };
    // Code 0xDD stands here twice because the shifted accent key can arrive as a plain or as a
    // dead grave.
    static const QList<TKeyPair> german = {
        {0x31, Qt::Key_Exclam, false},   {0x32, Qt::Key_QuoteDbl, false},   {0x33, Qt::Key_section, false},
        {0x34, Qt::Key_Dollar, false},   {0x35, Qt::Key_Percent, false},    {0x36, Qt::Key_Ampersand, false},
        {0x37, Qt::Key_Slash, false},    {0x38, Qt::Key_ParenLeft, false},  {0x39, Qt::Key_ParenRight, false},
        {0x30, Qt::Key_Equal, false},    {0xDB, Qt::Key_Question, false},   {0xDD, Qt::Key_QuoteLeft, false},
        {0xDD, Qt::Key_Dead_Grave, false}, {0xBB, Qt::Key_Asterisk, false}, {0xBF, Qt::Key_Apostrophe, false},
        {0xE2, Qt::Key_Greater, false},  {0xBC, Qt::Key_Semicolon, false},  {0xBE, Qt::Key_Colon, false},
        {0xBD, Qt::Key_Underscore, false}, {0xDC, Qt::Key_degree, false},
    };
    return kind == kbGerman ? german : us;
}

// Gives the layout to fall back on when the user's own has no row for a Qt key.
TKeyboardKind Other(TKeyboardKind kind) { return kind == kbGerman ? kbUS : kbGerman; }

// The result points into the table, or is null when no row has the code.
const TKeyPair *FindVk(const QList<TKeyPair> &table, quint16 vk)
{
    for (const TKeyPair &p : table)
        if (p.Vk == vk)
            return &p;
    return nullptr;
}

// The keypad flag has to match as well, otherwise the pad's plus and the plus of the main block
// would lead to the same code.
const TKeyPair *FindKey(const QList<TKeyPair> &table, Qt::Key key, bool keypad)
{
    for (const TKeyPair &p : table)
        if (p.Key == key && p.Keypad == keypad)
            return &p;
    return nullptr;
}

// The navigation keys of the pad (without Num Lock) are the block's keys.
bool IsNavigationKey(Qt::Key key)
{
    // Enter and Return are listed too: the file has the one code 0x0D for both, without a keypad
    // variant.
    switch (key) {
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Left:
    case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Insert: case Qt::Key_Delete:
    case Qt::Key_Clear: case Qt::Key_Enter: case Qt::Key_Return:
        return true;
    default:
        return false;
    }
}
} // namespace

// The fixed table and the layout tables share no code, so the order of the two searches does not
// change the result. For example, code 0x61 with Shift 4 finds the pad row of Key_1 and gives
// Ctrl+1 with the keypad modifier.
std::optional<QKeyCombination> VirtualKeyToQt(TVirtualKey key, TKeyboardKind kind)
{
    if (key.Key == 0)
        return std::nullopt;
    const TKeyPair *p = FindVk(FixedKeys(), key.Key);
    if (!p)
        p = FindVk(LayoutKeys(kind), key.Key);
    if (!p)
        return std::nullopt;
    Qt::KeyboardModifiers mods;
    if (key.Shift & ksShift)
        mods |= Qt::ShiftModifier;
    if (key.Shift & ksAlt)
        mods |= Qt::AltModifier;
    if (key.Shift & ksCtrl)
        mods |= Qt::ControlModifier;
    // Without this flag the pad's digits would come out as the digits of the main row, and
    // converting them back would give another code.
    if (p->Keypad)
        mods |= Qt::KeypadModifier;
    // The toolkit reports Tab with Shift as a key of its own.
    const Qt::Key k = (p->Key == Qt::Key_Tab && (key.Shift & ksShift)) ? Qt::Key_Backtab : p->Key;
    return QKeyCombination(mods, k);
}

std::optional<TVirtualKey> QtToVirtualKey(QKeyCombination key, TKeyboardKind kind)
{
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    // Such a combination is refused as a whole. Dropping only the modifier would store Meta+A as
    // plain A.
    if (mods & (Qt::MetaModifier | Qt::GroupSwitchModifier))
        return std::nullopt;
    const Qt::Key k = key.key();
    // Navigation rows are stored with the flag off, so a pad key that arrives as Home or Enter
    // must lose its keypad flag to be found. Digits and operators keep it.
    bool keypad = mods.testFlag(Qt::KeypadModifier);
    if (keypad && IsNavigationKey(k))
        keypad = false;
    quint16 shift = 0;
    if (mods & Qt::ShiftModifier)
        shift |= ksShift;
    if (mods & Qt::AltModifier)
        shift |= ksAlt;
    if (mods & Qt::ControlModifier)
        shift |= ksCtrl;
    // Backtab means Tab with Shift even if the event carries no Shift modifier. It is stored as
    // code 0x09 with the Shift bit, from which VirtualKeyToQt makes Backtab again.
    if (k == Qt::Key_Backtab)
        shift |= ksShift;
    const TKeyPair *p = FindKey(FixedKeys(), k, keypad);
    // A row found earlier is kept; the loop only fills a gap. With the US layout chosen, the pad's
    // comma has no row in the US table but still leads to 0x6E through the German one.
    for (TKeyboardKind layout : {kind, Other(kind)}) {
        if (!p)
            p = FindKey(LayoutKeys(layout), k, keypad);
    }
    if (!p)
        p = FindKey(ExtraQtKeys(), k, false);
    // Shifted characters come last and need the Shift bit. On the US layout Key_Exclam with Shift
    // has no row in the earlier tables and leads to 0x31, stored with the Shift bit. Pad keys are
    // left out, as these tables describe the main block.
    if (!p && (shift & ksShift) && !keypad) {
        for (TKeyboardKind layout : {kind, Other(kind)})
            if (!p)
                p = FindKey(ShiftedKeys(layout), k, false);
    }
    if (!p)
        return std::nullopt;
    return TVirtualKey{p->Vk, shift};
}

// Lists the codes VirtualKeyToQt can convert for that kind, fixed keys first, each code once. The
// extra and shifted tables add nothing, since they lead to codes that are already here.
QList<quint16> KnownVirtualKeys(TKeyboardKind kind)
{
    QList<quint16> l;
    for (const TKeyPair &p : FixedKeys())
        l << p.Vk;
    for (const TKeyPair &p : LayoutKeys(kind))
        l << p.Vk;
    return l;
}

// The modifier bits are mapped one by one because their order differs: the file has Alt below
// Ctrl, this form has Ctrl below Alt. Code 0x53 with Shift 4 gives 0x4053.
quint16 ShortCutOf(TVirtualKey key)
{
    if (key.Key == 0)
        return 0;
    quint16 s = key.Key & 0xFF;
    if (key.Shift & ksShift)
        s |= 0x2000;
    if (key.Shift & ksCtrl)
        s |= 0x4000;
    if (key.Shift & ksAlt)
        s |= 0x8000;
    return s;
}
