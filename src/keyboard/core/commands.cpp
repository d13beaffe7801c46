/*
 * Maps the numbers of keyboard commands to editor commands and builds the catalogue of commands by
 * category. A fixed table is the source for the editor's part: the number lookups search it, and
 * WithEditorCommands copies it into a catalogue, to which window commands can then be added.
 * Searches run linearly and stop at the first match, so the order of insertion decides between
 * duplicates. Category names stay untranslated as keys and are translated only for display.
 */
#include "keyboard/core/commands.h"

#include "app/core/translation.h"

namespace {
// Relies on the marker commands having consecutive enum values: Marker(ecSetMarker0, 3) is the
// command three after ecSetMarker0.
constexpr TEditorCommand Marker(int first, int i) { return TEditorCommand(first + i); }

// The number ranges of the windows' commands, first and last.
constexpr std::pair<int, int> kCommandRanges[] = {
    {1002, 1015}, {2001, 2005}, {2014, 2039}, {2501, 2503}, {3001, 3007}, {3010, 3017},
    {4001, 4002}, {4100, 4108}, {4201, 4207}, {4301, 4313}, {4401, 4420}, {4501, 4516},
    {4601, 4609}, {4701, 4722}, {4801, 4812}, {4901, 4912}, {4951, 4954}, {5001, 5061},
};

// The categories the windows' commands use, for the catalogues.
[[maybe_unused]] const char *const kCategoryNames[] = {
    TL_NOOP("Editor"), TL_NOOP("File"), TL_NOOP("Actions"), TL_NOOP("Project"), TL_NOOP("Printer"),
    TL_NOOP("Macros"), TL_NOOP("Global"), TL_NOOP("Styles"), TL_NOOP("Fonts"), TL_NOOP("Wrapping"),
    TL_NOOP("Lists"), TL_NOOP("Tables"), TL_NOOP("Alignment"), TL_NOOP("Dimensions"), TL_NOOP("Colors"),
    TL_NOOP("Other"), TL_NOOP("Frames"), TL_NOOP("Forms"),
};
} // namespace

// Built on the first call and shared from then on, so the returned reference stays valid. The rows
// are in display order, not sorted by number (109 stands before 105), which rules out a binary
// search. Names are only marked for translation here; whoever shows them must pass them through
// tl().
const QList<TEditorCommandInfo> &EditorCommandTable()
{
    static const QList<TEditorCommandInfo> table = {
        {1, ecLeft, TL_NOOP("One character left")},
        {2, ecRight, TL_NOOP("One character right")},
        {3, ecUp, TL_NOOP("One line up")},
        {4, ecDown, TL_NOOP("One line down")},
        {5, ecWordLeft, TL_NOOP("Word left")},
        {6, ecWordRight, TL_NOOP("Word right")},
        {7, ecLineStart, TL_NOOP("To line start")},
        {8, ecLineEnd, TL_NOOP("To line end")},
        {9, ecPageUp, TL_NOOP("One page up")},
        {10, ecPageDown, TL_NOOP("One page down")},
        {13, ecPageTop, TL_NOOP("Top of page")},
        {14, ecPageBottom, TL_NOOP("End of page")},
        {15, ecEditorTop, TL_NOOP("Begin of text")},
        {16, ecEditorBottom, TL_NOOP("End of text")},
        {101, ecSelLeft, TL_NOOP("Select character left")},
        {102, ecSelRight, TL_NOOP("Select character right")},
        {103, ecSelUp, TL_NOOP("Select line up")},
        {104, ecSelDown, TL_NOOP("Select line down")},
        {109, ecSelPageUp, TL_NOOP("Select page up")},
        {110, ecSelPageDown, TL_NOOP("Select page down")},
        {105, ecSelWordLeft, TL_NOOP("Select word left")},
        {106, ecSelWordRight, TL_NOOP("Select word right")},
        {107, ecSelLineStart, TL_NOOP("Select to line start")},
        {108, ecSelLineEnd, TL_NOOP("Select to line end")},
        {115, ecSelEditorTop, TL_NOOP("Select to begin of text")},
        {116, ecSelEditorBottom, TL_NOOP("Select to end of text")},
        {199, ecSelectAll, TL_NOOP("Select all")},
        {501, ecDeleteLastChar, TL_NOOP("Delete character left")},
        {502, ecDeleteChar, TL_NOOP("Delete character")},
        {503, ecDeleteWord, TL_NOOP("Delete word")},
        {504, ecDeleteLastWord, TL_NOOP("Delete word left")},
        {507, ecDeleteLine, TL_NOOP("Delete line")},
        {505, ecDeleteBOL, TL_NOOP("Delete to line start")},
        {506, ecDeleteEOL, TL_NOOP("Delete to line end")},
        {508, ecClearAll, TL_NOOP("Delete all")},
        {509, ecLineBreak, TL_NOOP("Line break")},
        {510, ecInsertLine, TL_NOOP("Insert line")},
        {211, ecScrollUp, TL_NOOP("Scroll up")},
        {212, ecScrollDown, TL_NOOP("Scroll down")},
        {603, ecCut, TL_NOOP("Cut")},
        {201, ecCopy, TL_NOOP("Copy")},
        {604, ecPaste, TL_NOOP("Paste")},
        {223, ecToggleMode, TL_NOOP("Insert/Overwrite")},
        {610, ecBlockIndent, TL_NOOP("Block indent")},
        {611, ecBlockUnindent, TL_NOOP("Block unindent")},
        {612, ecTab, TL_NOOP("Tab")},
        {613, ecShiftTab, TL_NOOP("Back tab")},
        {231, ecNormalSelect, TL_NOOP("Normal mode")},
        {232, ecColumnSelect, TL_NOOP("Column mode")},
        {233, ecLineSelect, TL_NOOP("Row mode")},
        {490, ecContextHelp, TL_NOOP("Help")},
        {301, Marker(ecGotoMarker0, 0), TL_NOOP("To marker 0")},
        {302, Marker(ecGotoMarker0, 1), TL_NOOP("To marker 1")},
        {303, Marker(ecGotoMarker0, 2), TL_NOOP("To marker 2")},
        {304, Marker(ecGotoMarker0, 3), TL_NOOP("To marker 3")},
        {305, Marker(ecGotoMarker0, 4), TL_NOOP("To marker 4")},
        {306, Marker(ecGotoMarker0, 5), TL_NOOP("To marker 5")},
        {307, Marker(ecGotoMarker0, 6), TL_NOOP("To marker 6")},
        {308, Marker(ecGotoMarker0, 7), TL_NOOP("To marker 7")},
        {309, Marker(ecGotoMarker0, 8), TL_NOOP("To marker 8")},
        {310, Marker(ecGotoMarker0, 9), TL_NOOP("To marker 9")},
        {351, Marker(ecSetMarker0, 0), TL_NOOP("Set marker 0")},
        {352, Marker(ecSetMarker0, 1), TL_NOOP("Set marker 1")},
        {353, Marker(ecSetMarker0, 2), TL_NOOP("Set marker 2")},
        {354, Marker(ecSetMarker0, 3), TL_NOOP("Set marker 3")},
        {355, Marker(ecSetMarker0, 4), TL_NOOP("Set marker 4")},
        {356, Marker(ecSetMarker0, 5), TL_NOOP("Set marker 5")},
        {357, Marker(ecSetMarker0, 6), TL_NOOP("Set marker 6")},
        {358, Marker(ecSetMarker0, 7), TL_NOOP("Set marker 7")},
        {359, Marker(ecSetMarker0, 8), TL_NOOP("Set marker 8")},
        {360, Marker(ecSetMarker0, 9), TL_NOOP("Set marker 9")},
        {625, ecUpperCase, TL_NOOP("To upper case")},
        {626, ecLowerCase, TL_NOOP("To lower case")},
        {198, ecSelectWord, TL_NOOP("Select word")},
    };
    return table;
}

// Number 5 gives ecWordLeft, while 11, a gap in the table, gives nullopt.
std::optional<TEditorCommand> EditorCommandOfNumber(int number)
{
    for (const TEditorCommandInfo &c : EditorCommandTable())
        if (c.Number == number)
            return c.Command;
    return std::nullopt;
}

// 0 can mean "none" because no row of the table uses it; keep it free when adding commands.
int NumberOfEditorCommand(TEditorCommand command)
{
    for (const TEditorCommandInfo &c : EditorCommandTable())
        if (c.Command == command)
            return c.Number;
    return 0;
}

bool IsKnownCommandNumber(int number)
{
    if (EditorCommandOfNumber(number))
        return true;
    // Both ends are inclusive and the gaps count: 2005 and 2014 are known, 2010 is not. A window
    // command with a number outside these ranges needs a range of its own here.
    for (const auto &[first, last] : kCommandRanges)
        if (number >= first && number <= last)
            return true;
    return false;
}

// Appends without looking for duplicates. FCount repeats the list's size and has to be updated
// with every change to FCommands.
void TCategoryItem::AddCommand(int value, const QString &name)
{
    FCommands.append({value, name});
    FCount = int(FCommands.size());
}

bool TCategoryItem::IsCommand(int value) const
{
    for (const auto &c : FCommands)
        if (c.first == value)
            return true;
    return false;
}

// Replaces the whole list instead of adding to it, and brings FCount back in step.
void TCategoryItem::SetCommand(const QList<QPair<int, QString>> &commands)
{
    FCommands = commands;
    FCount = int(FCommands.size());
}

TTesselCommands TTesselCommands::WithEditorCommands()
{
    TTesselCommands c;
    // The names are translated at this point and stored as text, so a catalogue keeps the wording
    // it was built with.
    for (const TEditorCommandInfo &e : EditorCommandTable())
        c.AddCommand(QStringLiteral("Editor"), tl(e.Name), e.Number);
    return c;
}

void TTesselCommands::AddCommand(const QString &category, const QString &name, int value)
{
    // Iterates by reference, since a copy would lose the added command. Categories are compared
    // exactly, including case, so the untranslated name must be spelled the same each time.
    for (TCategoryItem &item : FItems)
        if (item.FCategory == category) {
            item.AddCommand(value, name);
            return;
        }
    TCategoryItem item;
    item.FCategory = category;
    item.AddCommand(value, name);
    FItems.append(item);
}

// A hint wins over everything, even for the tags that otherwise stay nameless, and is returned
// unchanged with any "&" in it.
QString CatalogueName(int tag, const QString &hint, const QString &caption)
{
    if (!hint.isEmpty())
        return hint;
    if ((tag >= 4201 && tag <= 4205) || tag == 3007)
        return QString();
    QString name = caption;
    // A doubled "&&" stands for a real ampersand and is parked as \x01 while the single mnemonic
    // marks are removed. "Cut && &Paste" thus becomes "Cut & Paste"; removing "&" first would lose
    // both kinds.
    name.replace(QLatin1String("&&"), QLatin1String("\x01"));
    name.remove(u'&');
    name.replace(u'\x01', u'&');
    return name;
}

void TTesselCommands::AddCommands(const QList<TCommandDef> &commands)
{
    for (const TCommandDef &d : commands)
        if (d.Tag > ecUserFirst)
            AddCommand(d.Category, d.Hint, d.Tag);
}

bool TTesselCommands::IsCommand(int value) const
{
    for (const TCategoryItem &item : FItems)
        if (item.IsCommand(value))
            return true;
    return false;
}

// The search ends at the first match even if its name is empty. An empty result therefore does not
// prove the command unknown; IsCommand tells the two apart.
QString TTesselCommands::CommandName(int value) const
{
    for (const TCategoryItem &item : FItems)
        for (const auto &c : item.FCommands)
            if (c.first == value)
                return c.second;
    return QString();
}

// Walks the categories in the same order as CommandName, so for a value listed twice both answers
// come from the same entry.
QString TTesselCommands::CategoryOf(int value) const
{
    for (const TCategoryItem &item : FItems)
        if (item.IsCommand(value))
            return item.FCategory;
    return QString();
}

// Lists the categories in the order they were first used, so index i here matches Item(i).
QStringList TTesselCommands::Categories() const
{
    QStringList l;
    for (const TCategoryItem &item : FItems)
        l << item.FCategory;
    return l;
}

// The text arrives in a variable, so its literal has to be marked elsewhere: a new category also
// belongs in kCategoryNames.
QString CategoryCaption(const QString &category)
{
    return tl(category);
}
