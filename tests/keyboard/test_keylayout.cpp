// The keyboard layout's core: the key table between stored virtual-key
// codes and Qt keys, the default layout and its completion, and the layout
// file read and written byte for byte.
#include "common/testutil.h"
#include "keyboard/core/commands.h"
#include "keyboard/core/keystrokes.h"
#include "keyboard/core/virtualkeys.h"
#include "keyboard/ui/keytext.h"

#include <QDir>
#include <QKeySequence>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only the first chord of the text is used, so callers pass one chord such as "Ctrl+L", never a
// sequence.
QKeyCombination Key(const char *text) { return QKeySequence(QString::fromLatin1(text))[0]; }

// The argument order differs from the order of the fields: the command comes third here but last
// in the entry, so that one-key entries can leave off the second key. Entry(0x4B, ksCtrl, 4714,
// 0x42, ksCtrl) is Ctrl+K followed by Ctrl+B for command 4714. A command of 0 serves as a probe
// for FindKeyEntry.
TKeyStroke Entry(quint16 key, quint16 shift, quint16 command, quint16 key2 = 0, quint16 shift2 = 0)
{
    return TKeyStroke{key, shift, key2, shift2, command};
}

// Every code of the table, with every modifier set, comes back unchanged
// through its Qt key, on both layouts.
TEST(VirtualKeys, EveryListedCodeRoundTripsThroughItsQtKey)
{
    for (TKeyboardKind kind : {kbUS, kbGerman}) {
        const QList<quint16> codes = KnownVirtualKeys(kind);
        // The sum is 100, a lower bound only. It keeps the loop below from passing on an empty or
        // shortened table.
        EXPECT_GE(codes.size(), 26 + 10 + 24 + 10 + 18 + 12);
        for (quint16 vk : codes)
            for (quint16 shift = 0; shift <= ksModifierMask; ++shift) {
                SCOPED_TRACE(QStringLiteral("kind %1 vk %2 shift %3").arg(kind).arg(vk, 0, 16).arg(shift).toStdString());
                // Both directions must use the same kind: 0xBB is "=" on the US layout but "+" on
                // the German one. Getting the same code back also means that no two listed codes
                // of a layout may share one Qt key.
                const auto q = VirtualKeyToQt({vk, shift}, kind);
                ASSERT_TRUE(q.has_value());
                const auto back = QtToVirtualKey(*q, kind);
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(*back, (TVirtualKey{vk, shift}));
            }
    }
}

// One row of the key table. Most rows give the key as text and stop after reverse; the others
// leave qt empty and fill qtKey, for combinations such as those with the keypad modifier.
struct TKeyCase {
    const char *qt;      // the Qt key as text, or empty with qtKey
    TKeyboardKind kind;
    quint16 vk, shift;   // 0: no stored key for it
    bool reverse;        // the stored key gives that Qt key back
    QKeyCombination qtKey = QKeyCombination();
};

TEST(VirtualKeys, TableOfKeysBothWays)
{
    const QKeyCombination num5(Qt::KeypadModifier, Qt::Key_5);
    // The decimal key of the pad has the one code 0x6E, but it arrives as a period on the US
    // layout and as a comma on the German one.
    const QKeyCombination numDecimalUs(Qt::KeypadModifier, Qt::Key_Period);
    const QKeyCombination numDecimalDe(Qt::KeypadModifier, Qt::Key_Comma);
    // Several Qt keys can share one stored code, because an entry has no place for the keypad
    // modifier of Home or Enter. Such rows set reverse to false, as the code cannot lead back to
    // each of them.
    const QKeyCombination numHome(Qt::KeypadModifier | Qt::ControlModifier, Qt::Key_Home);
    const QKeyCombination padEnter(Qt::KeypadModifier, Qt::Key_Enter);
    // Qt reports Shift+Tab as Backtab, while the stored form is the Tab code 0x09 with the shift
    // bit.
    const QKeyCombination backtab(Qt::ShiftModifier, Qt::Key_Backtab);
    const QKeyCombination ctrlUe(Qt::ControlModifier, Qt::Key_Udiaeresis);
    const QKeyCombination ctrlSz(Qt::ControlModifier, Qt::Key_ssharp);
    const QKeyCombination deadCirc(Qt::NoModifier, Qt::Key_Dead_Circumflex);
    // With Shift held, Qt names the character and not the digit key. Ctrl+Shift+1 on the US layout
    // must still be stored as 0x31, and the German quote character as 0x32.
    const QKeyCombination exclam(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Exclam);
    const QKeyCombination quoteDbl(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_QuoteDbl);
    const QKeyCombination meta(Qt::MetaModifier, Qt::Key_A);
    const QKeyCombination launch(Qt::NoModifier, Qt::Key_Launch0);
    const std::vector<TKeyCase> cases = {
        {"Ctrl+Alt+B", kbUS, 0x42, ksCtrl | ksAlt, true},
        {"Ctrl+Alt+B", kbGerman, 0x42, ksCtrl | ksAlt, true},
        {"F12", kbUS, 0x7B, 0, true},
        {"Shift+F24", kbUS, 0x87, ksShift, true},
        {"Ctrl+Shift+Left", kbUS, 0x25, ksCtrl | ksShift, true},
        {"PgDown", kbUS, 0x22, 0, true},
        {"Del", kbUS, 0x2E, 0, true},
        {"Ins", kbUS, 0x2D, 0, true},
        {"Backspace", kbUS, 0x08, 0, true},
        {"Return", kbUS, 0x0D, 0, true},
        {"Esc", kbUS, 0x1B, 0, true},
        {"Ctrl+Space", kbUS, 0x20, ksCtrl, true},
        {"Ctrl+9", kbUS, 0x39, ksCtrl, true},
        {"", kbUS, 0x09, ksShift, true, backtab},
        {"", kbUS, 0x65, 0, true, num5},
        {"", kbUS, 0x6E, 0, true, numDecimalUs},
        {"", kbGerman, 0x6E, 0, true, numDecimalDe},
        {"", kbUS, 0x24, ksCtrl, false, numHome},      // the pad without Num Lock
        {"", kbUS, 0x0D, 0, false, padEnter},
        {"Ctrl+;", kbUS, 0xBA, ksCtrl, true},
        {"Ctrl+-", kbUS, 0xBD, ksCtrl, true},
        {"Ctrl+-", kbGerman, 0xBD, ksCtrl, true},
        {"Ctrl+=", kbUS, 0xBB, ksCtrl, true},
        {"Ctrl++", kbGerman, 0xBB, ksCtrl, true},
        {"Ctrl+#", kbGerman, 0xBF, ksCtrl, true},
        {"Ctrl+`", kbUS, 0xC0, ksCtrl, true},
        {"Ctrl+\\", kbUS, 0xDC, ksCtrl, true},
        {"Ctrl+'", kbUS, 0xDE, ksCtrl, true},
        {"Ctrl+<", kbGerman, 0xE2, ksCtrl, true},
        {"", kbGerman, 0xBA, ksCtrl, true, ctrlUe},
        {"", kbUS, 0xBA, ksCtrl, false, ctrlUe},       // a German key typed on the US layout
        {"", kbGerman, 0xDB, ksCtrl, true, ctrlSz},
        {"", kbGerman, 0xDC, 0, false, deadCirc},
        {"", kbUS, 0x31, ksCtrl | ksShift, false, exclam},
        {"", kbGerman, 0x32, ksCtrl | ksShift, false, quoteDbl},
        {"", kbUS, 0, 0, false, meta},                 // the file has no Meta
        {"", kbUS, 0, 0, false, launch},               // no code for it
    };
    for (const TKeyCase &c : cases) {
        const QKeyCombination q = *c.qt ? Key(c.qt) : c.qtKey;
        SCOPED_TRACE(QKeySequence(q).toString().toStdString() + (c.kind == kbGerman ? " (German)" : " (US)"));
        const auto vk = QtToVirtualKey(q, c.kind);
        // Rows without a stored key end here, before the optional is dereferenced.
        if (c.vk == 0) {
            EXPECT_FALSE(vk.has_value());
            continue;
        }
        // This has to be an ASSERT, since reading an empty optional is undefined. It leaves the
        // whole test, so the rows after a failing one are not tried.
        ASSERT_TRUE(vk.has_value());
        EXPECT_EQ(vk->Key, c.vk);
        EXPECT_EQ(vk->Shift, c.shift);
        if (c.reverse) {
            const auto back = VirtualKeyToQt(*vk, c.kind);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, q);
        }
    }
}

TEST(VirtualKeys, CodesWithoutQtKeyAndTheShortcutForm)
{
    EXPECT_FALSE(VirtualKeyToQt({0xE9, ksCtrl}, kbUS).has_value());
    EXPECT_FALSE(VirtualKeyToQt({0x5B, 0}, kbGerman).has_value()); // left Windows key
    EXPECT_FALSE(VirtualKeyToQt({0, 0}, kbUS).has_value());
    // Mouse and pen bits beyond the modifiers do not change the key.
    EXPECT_EQ(VirtualKeyToQt({0x42, ksCtrl | 0x18}, kbUS), Key("Ctrl+B"));
    // The shortcut form has the key code in the low byte and the modifiers in the top bits: 0x42
    // plus 0xC000 for Ctrl and Alt gives 0xC042, and 0x70 plus 0x2000 for Shift gives 0x2070.
    EXPECT_EQ(ShortCutOf({0x42, ksCtrl | ksAlt}), 0xC042);
    EXPECT_EQ(ShortCutOf({0x70, ksShift}), 0x2070);
    // Without a key the result is plain 0, not the bare shift bit 0x2000.
    EXPECT_EQ(ShortCutOf({0, ksShift}), 0);
}

TEST(EditorCommands, TableBothWaysAndNoNumberTwice)
{
    const QList<TEditorCommandInfo> &t = EditorCommandTable();
    // The count is pinned on purpose. A new editor command also changes the 74 in the catalogue
    // test and the list sizes 77 and 73 in the layout tests.
    EXPECT_EQ(t.size(), 74);
    QSet<int> numbers;
    for (const TEditorCommandInfo &c : t) {
        EXPECT_FALSE(numbers.contains(c.Number)) << c.Number;
        numbers.insert(c.Number);
        EXPECT_EQ(EditorCommandOfNumber(c.Number), c.Command);
        EXPECT_EQ(NumberOfEditorCommand(c.Command), c.Number);
        EXPECT_TRUE(IsKnownCommandNumber(c.Number));
        EXPECT_TRUE(IsEditorCommand(c.Number));
    }
    // Every entry of the editor's default keys is a command of the table.
    for (const TEditorKeyStroke &k : DefaultEditorKeyStrokes())
        EXPECT_TRUE(numbers.contains(k.Command)) << k.Command;
    // Several of these sit right beside a valid number, which pins the edges of the ranges: 1001
    // is refused and 1002 known, 3017 known and 3018 refused, 5061 known and 5062 refused. 65535
    // is the largest command an entry can hold.
    for (int n : {0, 11, 12, 17, 200, 1001, 1016, 2006, 2013, 3008, 3018, 5062, 65535})
        EXPECT_FALSE(IsKnownCommandNumber(n)) << n;
    for (int n : {1002, 2039, 3017, 4108, 4954, 5061})
        EXPECT_TRUE(IsKnownCommandNumber(n)) << n;
}

TEST(Catalogue, CategoriesInOrderFirstMatchAndEmptyNames)
{
    // The editor's commands go in first, which makes "Editor" category 0 and moves the added ones
    // behind it.
    TTesselCommands c = TTesselCommands::WithEditorCommands();
    c.AddCommands({{1001, "File", "New HTML document", {}},
                   {1008, "File", "Save file", Key("F2")},
                   {2001, "Actions", "Show help", Key("F1")},
                   {4201, "Colors", "", {}},
                   {1009, "File", "Save file under a new name", {}}});
    EXPECT_EQ(c.Categories(), (QStringList{"Editor", "File", "Actions", "Colors"}));
    EXPECT_EQ(c.Item(0).FCount, 74);
    // Three File rows were added but two count, because 1001 is not accepted as a command.
    EXPECT_EQ(c.Item(1).FCount, 2);
    EXPECT_FALSE(c.IsCommand(1001));
    EXPECT_TRUE(c.IsCommand(4201));
    EXPECT_EQ(c.CommandName(1009), "Save file under a new name");
    EXPECT_EQ(c.CommandName(510), "Insert line");
    // An empty name is returned both for a known command without a name and for an unknown number;
    // IsCommand tells the two apart.
    EXPECT_EQ(c.CommandName(4201), QString());
    EXPECT_EQ(c.CategoryOf(2001), "Actions");
    EXPECT_EQ(c.CategoryOf(9999), QString());
}

// Main window: Help (F1); document window: Link (Ctrl+L), Line break
// (Ctrl+N), List item (Ctrl+L), one without key and one with a key the file
// cannot hold.
QList<TCommandDef> MainDefs() { return {{2001, "Actions", "Show help", Key("F1")}, {1001, "File", "New", Key("F6")}}; }
QList<TCommandDef> DocDefs()
{
    return {{4403, "Global", "Link", Key("Ctrl+L")},
            {4951, "Wrapping", "Insert line break <br>", Key("Ctrl+N")},
            {4503, "Lists", "List item <li>", Key("Ctrl+L")},
            {4702, "Fonts", "Heading 2", {}},
            {4703, "Fonts", "Heading 3", Key("Meta+3")}};
}

TEST(DefaultLayout, ActionKeysDisplaceEditorKeysAndTheLaterTheEarlier)
{
    const TKeyStrokeList l = DefaultKeyStrokes(MainDefs(), DocDefs(), kbUS);
    // The 77 editor entries are the 74 commands plus a second entry each for cut, copy and paste.
    // The 6 are Help and the five document actions; 1001 adds nothing.
    ASSERT_EQ(l.size(), 77 + 6);
    // The editor's entries first, in their order, Ctrl+Shift+L twice.
    EXPECT_EQ(l[0], Entry(0x25, 0, 1));
    EXPECT_EQ(l[76], Entry(0x57, ksCtrl, 198));
    EXPECT_EQ(l[75].Command, 626);
    // The probe's command 0 is not compared, so the search goes by key and modifiers alone. Of the
    // two entries with this key, the one for 233 is found.
    EXPECT_EQ(FindKeyEntry(l, Entry(0x4C, ksCtrl | ksShift, 0)), FindCommandEntry(l, 233));
    // F1 went to Help, Ctrl+N to the line break, Ctrl+L to the list item.
    EXPECT_FALSE(l[FindCommandEntry(l, 490)].HasKey());
    EXPECT_FALSE(l[FindCommandEntry(l, 510)].HasKey());
    // A displaced command loses its key but keeps its entry. If the entry were missing,
    // FindCommandEntry would give -1 and this index would be out of range.
    EXPECT_FALSE(l[FindCommandEntry(l, 4403)].HasKey());
    EXPECT_EQ(l[FindKeyEntry(l, Entry(0x70, 0, 0))].Command, 2001);
    EXPECT_EQ(l[FindKeyEntry(l, Entry(0x4E, ksCtrl, 0))].Command, 4951);
    EXPECT_EQ(l[FindKeyEntry(l, Entry(0x4C, ksCtrl, 0))].Command, 4503);
    // Tag 1001 has no entry; a key the file cannot hold is left off.
    EXPECT_EQ(FindCommandEntry(l, 1001), -1);
    EXPECT_FALSE(l[FindCommandEntry(l, 4702)].HasKey());
    EXPECT_FALSE(l[FindCommandEntry(l, 4703)].HasKey());
    // Cut, copy and paste have two entries each.
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const TKeyStroke &e) { return e.Command == 603; }), 2);
}

TEST(DefaultLayout, ALoadedLayoutIsCompletedWithoutTakingKeys)
{
    // An old file: the cursor keys, Help on F1 and Bold on Ctrl+N.
    TKeyStrokeList l = {Entry(0x25, 0, 1), Entry(0x70, 0, 2001), Entry(0x4E, ksCtrl, 4712)};
    CompleteKeyStrokes(l, MainDefs(), DocDefs(), kbUS);
    // The 3 loaded entries stay in front. Then come the 73 editor commands other than 1, one entry
    // each with no doubles for cut, copy and paste, and the 5 document actions. Help is already
    // loaded and 1001 gets no entry.
    ASSERT_EQ(l.size(), 3 + 73 + 5);
    EXPECT_EQ(l[0], Entry(0x25, 0, 1));
    EXPECT_EQ(l[1], Entry(0x70, 0, 2001));
    // Editor commands come without key (Right keeps none though it is free).
    EXPECT_EQ(l[3], Entry(0, 0, 2));
    EXPECT_FALSE(l[FindCommandEntry(l, 510)].HasKey());
    // Free declared keys are taken, taken ones are not.
    EXPECT_EQ(l[FindCommandEntry(l, 4403)], Entry(0x4C, ksCtrl, 4403));
    // Here the earlier definition wins: 4403 has just taken Ctrl+L, so 4503 finds it in use.
    // DefaultKeyStrokes decides the same clash the other way round.
    EXPECT_FALSE(l[FindCommandEntry(l, 4503)].HasKey());
    // Ctrl+N belongs to 4712 in the loaded list, and completing never takes a key away from an
    // entry.
    EXPECT_FALSE(l[FindCommandEntry(l, 4951)].HasKey());
    EXPECT_EQ(FindCommandEntry(l, 1001), -1);
}

TEST(DefaultLayout, EditorsGetQtKeysAndUnmappedKeysAsNone)
{
    const TKeyStrokeList l = {Entry(0x42, ksCtrl | ksAlt, 4712), Entry(0xE9, ksCtrl, 4713),
                              Entry(0x4B, ksCtrl, 4714, 0x42, ksCtrl), Entry(0, 0, 510)};
    // The result has one entry for each stored one, in the same order. Keys the editor cannot use
    // become "no key" instead of being dropped.
    const TEditorKeyStrokes e = ToEditorKeyStrokes(l, kbUS);
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[0].Key, Key("Ctrl+Alt+B"));
    EXPECT_EQ(e[0].Command, 4712);
    EXPECT_TRUE(IsNoKey(e[1].Key));
    EXPECT_TRUE(IsNoKey(e[2].Key)); // the editor has no two-key sequences
    EXPECT_TRUE(IsNoKey(e[3].Key));
    EXPECT_EQ(KeyText(l[0], kbUS), "Ctrl+Alt+B");
    // A code without a Qt key is still shown, by its hexadecimal number, so the user can see that
    // the entry is occupied.
    EXPECT_EQ(KeyText(l[1], kbUS), "Ctrl+VK $E9");
    EXPECT_EQ(KeyText(l[2], kbUS), "Ctrl+K, Ctrl+B");
    EXPECT_EQ(KeyText(l[3], kbUS), QString());
    EXPECT_EQ(KeyText(Entry(0x09, ksShift, 613), kbUS), "Shift+Tab");
    EXPECT_EQ(KeyText(Entry(0x6B, ksCtrl, 4712), kbUS), "Ctrl+Num++");
}

// ---- the layout file

TEST(KeyFile, BytesAreLittleEndianTenPerEntryAfterTheCount)
{
    const TKeyStrokeList l = {Entry(0x42, ksCtrl | ksAlt, 4712), Entry(0xE9, 0x14, 4713, 0x4B, ksShift)};
    // Each entry is key, shift, second key, second shift and command, two bytes each with the low
    // byte first. Command 4712 is 0x1268 and so appears as 68 12. The shift value 0x14 is written
    // whole, including the bit that is no modifier.
    const QByteArray expected = QByteArray::fromHex("02000000"
                                                    "4200" "0600" "0000" "0000" "6812"
                                                    "e900" "1400" "4b00" "0100" "6912");
    EXPECT_EQ(KeyFileBytes(l).toHex(), expected.toHex());
}

TEST(KeyFile, RoundTripByteForByteOverATableOfLists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TKeyStrokeList defaults = DefaultKeyStrokes(MainDefs(), DocDefs(), kbUS);
    TKeyStrokeList odd = defaults;
    // These three entries would be lost or changed if the file code went through Qt keys or masked
    // the shift value. The file must carry the stored numbers as they are.
    odd[0] = Entry(0xE9, ksCtrl, 1);                 // no Qt key for it
    odd[1] = Entry(0xFF, 0xFFF8 | ksShift, 2);       // mouse and pen bits
    odd[2] = Entry(0x4B, ksCtrl, 3, 0x42, ksCtrl);   // a two-key sequence
    const std::vector<TKeyStrokeList> lists = {
        defaults,
        odd,
        {Entry(0, 0, 510)},
        {Entry(0x42, ksCtrl | ksAlt, 4712), Entry(0x42, ksCtrl | ksAlt, 4713)}, // one key twice
    };
    int i = 0;
    for (const TKeyStrokeList &l : lists) {
        SCOPED_TRACE(i);
        // The counter moves on only here, after the trace has taken it, so the trace and the file
        // name show the same number.
        const QString name = dir.filePath(QStringLiteral("layout%1.key").arg(i++));
        QString error;
        ASSERT_TRUE(WriteKeyFile(name, l, &error)) << error.toStdString();
        const QByteArray bytes = testutil::readFile(name);
        EXPECT_EQ(bytes.size(), 10 * l.size() + 4);
        // The list starts with an entry of its own, to show that reading replaces the content and
        // does not append to it.
        TKeyStrokeList read = {Entry(1, 1, 1)};
        ASSERT_EQ(ReadKeyFile(name, read), kfOk);
        EXPECT_EQ(read, l);
        // Written again, it is the same file.
        EXPECT_EQ(KeyFileBytes(read), bytes);
    }
}

TEST(KeyFile, RefusedFilesLeaveTheListAlone)
{
    const TKeyStrokeList good = {Entry(0x42, ksCtrl | ksAlt, 4712), Entry(0x25, 0, 1)};
    const QByteArray bytes = KeyFileBytes(good);
    QByteArray wrongCount = bytes;
    // Two entries make 24 bytes; a count of 3 would need 34.
    wrongCount[0] = 3;
    QByteArray negative = bytes;
    // The count becomes 0x80000002, negative as a signed 32-bit number. Ten times that, cut to 32
    // bits, is 20, and with the 4 bytes of the count exactly the real size of 24. A size check in
    // 32-bit arithmetic would therefore accept this file.
    negative[3] = char(0x80);
    QByteArray unknown = bytes;
    // The command of the first entry is at offset 12: 4 bytes of count, then four fields of two
    // bytes. E7 03 is 0x03E7, which is 999.
    unknown[12] = char(0xE7); // command 999
    unknown[13] = 3;
    QByteArray zeroCommand = bytes;
    zeroCommand[12] = zeroCommand[13] = 0;
    const std::vector<std::pair<QByteArray, TKeyFileResult>> cases = {
        {bytes.left(bytes.size() - 1), kfWrongSize},
        {bytes + '\0', kfWrongSize},
        {wrongCount, kfWrongSize},
        {negative, kfWrongSize},
        {QByteArray(), kfWrongSize},
        {QByteArray(3, '\0'), kfWrongSize},
        {QByteArray(4, '\0'), kfWrongSize}, // no entry at all
        {unknown, kfUnknownCommand},
        {zeroCommand, kfUnknownCommand},
    };
    for (const auto &[data, result] : cases) {
        SCOPED_TRACE(data.toHex().toStdString());
        // The list is filled beforehand so that a refused file which cleared it or left half an
        // entry behind would show.
        TKeyStrokeList l = {Entry(0x41, ksCtrl, 199)};
        EXPECT_EQ(ParseKeyFile(data, l), result);
        EXPECT_EQ(l, (TKeyStrokeList{Entry(0x41, ksCtrl, 199)}));
    }
    TKeyStrokeList l;
    EXPECT_EQ(ParseKeyFile(bytes, l), kfOk);
    EXPECT_EQ(l, good);
    EXPECT_EQ(ReadKeyFile(QStringLiteral("/nonexistent/x.key"), l), kfMissing);
    EXPECT_TRUE(KeyFileErrorText(kfWrongSize, "/a/b.key").contains("\"/a/b.key\""));
    EXPECT_TRUE(KeyFileErrorText(kfUnknownCommand, "/a/b.key").contains("\"/a/b.key\""));
}

TEST(KeyFile, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("ro");
    QDir().mkpath(folder);
    // Declared after dir, so it is destroyed first, while the temporary folder still exists.
    testutil::RestrictedFolder restricted(folder);
    const QString name = folder + "/tessel.key";
    const TKeyStrokeList old = {Entry(0x25, 0, 1)};
    // The old file has to be written while the folder still accepts writes; making it read-only
    // comes after.
    ASSERT_TRUE(WriteKeyFile(name, old));
    ASSERT_TRUE(restricted.makeReadOnly());
    QString error;
    // The new entry differs from the old one, so the byte comparison below would notice any part
    // of it reaching the file.
    EXPECT_FALSE(WriteKeyFile(name, {Entry(0x27, 0, 2)}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testutil::readFile(name), KeyFileBytes(old));
}

} // namespace
