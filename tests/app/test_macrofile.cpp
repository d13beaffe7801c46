/*
 * Checks how text macros are read from and written to a file in which a line starting with # names
 * a macro and the lines below it are its text. Reading runs in two steps, Decode from bytes to
 * text and Parse from text to macros; Encode goes the other way, and Load and Save do the same
 * with a real file. The last test covers the list that edits macros in memory.
 */
#include "app/core/macrofile.h"

#include "common/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One input with its expected macros; the label appears in the failure message.
struct ReadCase {
    const char *label;
    QByteArray bytes;
    TTextMacros expected;
};

TEST(MacroFile, ReadsTheFileFormsTheProgramMeets)
{
    const QByteArray bom("\xEF\xBB\xBF");
    // Line ends of any kind become CR LF inside a text, and the one that closes the text is
    // dropped. So after "#One", the lines a, empty, b, empty give "a\r\n\r\nb\r\n". The UTF-16
    // case gives its length of 12 because its zero bytes would otherwise end the string early.
    const ReadCase cases[] = {
        {"CR LF with mark", bom + "#One\r\nline 1\r\nline 2\r\n#Two\r\nx\r\n",
         {{"One", "line 1\r\nline 2"}, {"Two", "x"}}},
        {"LF only", "#One\nline 1\nline 2\n", {{"One", "line 1\r\nline 2"}}},
        {"CR only", "#One\rline 1\rline 2\r", {{"One", "line 1\r\nline 2"}}},
        {"name trimmed", "#   Padded name  \r\ntext\r\n", {{"Padded name", "text"}}},
        {"empty lines after the name add nothing, inner and final ones stay",
         "#One\r\n\r\n\r\na\r\n\r\nb\r\n\r\n", {{"One", "a\r\n\r\nb\r\n"}}},
        {"lines before the first name are dropped", "stray\r\n#One\r\nx\r\n", {{"One", "x"}}},
        {"no name line: one macro without a name", "just\r\ntext", {{"", "just\r\ntext"}}},
        {"an empty macro does not survive", "#Empty\r\n\r\n#Full\r\ny\r\n", {{"Full", "y"}}},
        {"an empty name inside the file is dropped", "#\r\nlost\r\n#Kept\r\nz\r\n", {{"Kept", "z"}}},
        {"a text line with # starts a macro", "#One\r\na\r\n#b\r\nc\r\n", {{"One", "a"}, {"b", "c"}}},
        {"1252 without mark", "#Gr\xFC\xDF\x65\r\n\x80 \xE9\r\n",
         {{QString::fromUtf8("Grüße"), QString::fromUtf8("€ é")}}},
        {"UTF-8 without mark", "#Gr\xC3\xBC\xC3\x9F" "e\r\n\xE2\x82\xAC\r\n",
         {{QString::fromUtf8("Grüße"), QString::fromUtf8("€")}}},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE#\0A\0\r\0\n\0b\0", 12), {{"A", "b"}}},
        {"empty file", "", {}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(macrofile::Parse(macrofile::Decode(c.bytes)), c.expected);
    }
}

TEST(MacroFile, WritesUtf8WithMarkAndCrLf)
{
    const TTextMacros macros = {{"Sig", "Best\r\nme"}, {"Empty", ""}, {QString::fromUtf8("Ünï"), "a\nb"}};
    // Each text is followed by one CR LF, so an empty one leaves a blank line. A lone LF is not
    // written: "a\nb" comes out as "ab".
    EXPECT_EQ(macrofile::Encode(macros),
              QByteArray("\xEF\xBB\xBF#Sig\r\nBest\r\nme\r\n#Empty\r\n\r\n#\xC3\x9Cn\xC3\xAF\r\nab\r\n"));
}

TEST(MacroFile, RoundTripKeepsWhatTheFormatCanHold)
{
    // Leading empty lines are lost, trailing ones survive; an empty text is
    // dropped on the next start.
    const TTextMacros written = {{"Lead", "\r\n\r\nbody"}, {"Trail", "body\r\n\r\n"}, {"Empty", ""},
                                 {"Euro", QString::fromUtf8("€ and ☃")}};
    // "Trail" survives because Encode adds one line end and Parse takes exactly one away.
    const TTextMacros read = macrofile::Parse(macrofile::Decode(macrofile::Encode(written)));
    const TTextMacros expected = {{"Lead", "body"}, {"Trail", "body\r\n\r\n"}, {"Euro", QString::fromUtf8("€ and ☃")}};
    EXPECT_EQ(read, expected);
}

TEST(MacroFile, LoadAndSaveThroughTheFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("tessel.mac");
    // Filled beforehand to show that a failed Load empties the list.
    TTextMacros macros{{"x", "y"}};
    EXPECT_FALSE(macrofile::Load(name, macros));
    EXPECT_TRUE(macros.isEmpty());
    ASSERT_TRUE(macrofile::Save(name, {{"A", "1"}, {"B", "2\r\n3"}}));
    ASSERT_TRUE(macrofile::Load(name, macros));
    EXPECT_EQ(macros, (TTextMacros{{"A", "1"}, {"B", "2\r\n3"}}));
}

TEST(MacroFile, BinaryFileLoadsWithoutHarm)
{
    QByteArray junk;
    for (int i = 0; i < 70000; ++i)
        junk.append(char((i * 131) & 0xFF));
    const TTextMacros macros = macrofile::Parse(macrofile::Decode(junk));
    // Whatever the input, Parse must not return a macro with an empty text.
    for (const TTextMacro &m : macros)
        EXPECT_FALSE(m.Text.isEmpty());
}

TEST(MacroList, CommandsOnTheList)
{
    TMacroList list;
    // Append trims the name and returns the place of the new macro.
    EXPECT_EQ(list.Append("  b  ", "1"), 0);
    list.Append("A", "2");
    list.Append("c", "3");
    EXPECT_EQ(list.At(0).Name, "b");
    EXPECT_EQ(list.IndexOf("B"), 0);
    EXPECT_EQ(list.IndexOf("nope"), -1);
    // Gives a sorted copy; the list itself stays b, A, c.
    EXPECT_EQ(list.SortedNames(), (QStringList{"A", "b", "c"}));
    // At either end a move does nothing and returns the same place.
    EXPECT_EQ(list.MoveUp(0), 0);
    EXPECT_EQ(list.MoveDown(2), 2);
    EXPECT_EQ(list.MoveDown(0), 1);
    EXPECT_EQ(list.At(1).Name, "b");
    EXPECT_EQ(list.MoveUp(1), 0);
    // Renaming to an existing name is allowed.
    list.Rename(2, "A");
    EXPECT_EQ(list.At(2).Name, "A");
    // Deleting the last selects the new last; deleting all selects none.
    EXPECT_EQ(list.Remove(2), 1);
    // The result is the place to select next: after "b" is removed, the remaining "A" is at 0, and
    // an empty list gives -1.
    EXPECT_EQ(list.Remove(0), 0);
    EXPECT_EQ(list.Remove(0), -1);
}

} // namespace
