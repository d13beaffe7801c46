// The editor adapter: character positions over Scintilla's bytes, selection,
// commands, bookmarks, highlighter classes and the key-stroke table.
#include "document/ui/editorcontrol.h"
#include "document/ui/highlighter.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <Qsci/qsciscintilla.h>

namespace {

// Drives TEditorControl and THighlighter through their public calls and compares the results with
// positions counted by hand. Text goes in with SetText or LoadFromFile, is changed by commands,
// replacements or simulated keys, and is read back with Text, Lines and CaretXY. TBufferCoord is
// {column, line} counted from 1, while Lines, SetLine and character indices count from 0. A
// highlighter is made by the test and lent to the editor, so it has to live as long as the editor
// uses it. Tests that depend on painting or pixel layout show the editor first.
const QString kText = QStringLiteral("a\u00E9\u20ACb\r\n\U0001F600x y\r\nlast");

// Columns count UTF-16 units. The first line of kText has four of them in seven bytes, and the
// emoji that starts the second takes two, so "x" stands in column 3.
TEST(EditorControl, PositionsCountCharactersNotBytes)
{
    TEditorControl e;
    e.SetText(kText);
    EXPECT_EQ(e.LineCount(), 3);
    EXPECT_EQ(e.Lines(1), QStringLiteral("\U0001F600x y"));
    EXPECT_EQ(e.Text(), kText);
    e.SetCaretXY({4, 1});
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{4, 1}));
    e.SetCaretXY({3, 2}); // after the pair
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{3, 2}));
    // 0-based indices into Text() (a break counts two)
    for (qsizetype i : {qsizetype(0), qsizetype(3), qsizetype(6), qsizetype(8), qsizetype(kText.size() - 1)}) {
        const TBufferCoord p = e.CharIndexToRowCol(i);
        EXPECT_EQ(e.RowColToCharIndex(p), i) << i;
    }
    EXPECT_EQ(e.CharIndexToRowCol(6), (TBufferCoord{1, 2}));
    // The index one past the last character is valid too and gives the column behind "last".
    EXPECT_EQ(e.CharIndexToRowCol(kText.size()), (TBufferCoord{5, 3}));
}

TEST(EditorControl, OtherBufferBreaksLookLikeCrLfOutside)
{
    TEditorControl e;
    // Set before the text, whose mixed breaks are then all stored as a single LF.
    e.SetLineBreak(lbLF);
    e.SetText(QStringLiteral("ab\r\ncd\nef"));
    EXPECT_EQ(e.Utf8View(), QByteArrayView("ab\ncd\nef"));
    EXPECT_EQ(e.Text(), QStringLiteral("ab\r\ncd\r\nef"));
    // The "c" is byte 3 of the buffer but index 4 outside, because a break counts two there. In
    // the same way "f" is byte 7 and index 9.
    EXPECT_EQ(e.CharIndexToRowCol(4), (TBufferCoord{1, 2}));
    EXPECT_EQ(e.RowColToCharIndex({2, 3}), 9);
}

TEST(EditorControl, SelectionAndReplacement)
{
    TEditorControl e;
    e.SetText(kText);
    // The second coordinate is exclusive: columns 2 and 3 are selected, which is index 1 with
    // length 2.
    e.SetSelection({2, 1}, {4, 1});
    EXPECT_TRUE(e.SelAvail());
    EXPECT_EQ(e.SelText(), QStringLiteral("\u00E9\u20AC"));
    EXPECT_EQ(e.SelStart(), 1);
    EXPECT_EQ(e.SelLength(), 2);
    e.SetSelText(QStringLiteral("<b>\u00E9\u20AC</b>"));
    EXPECT_EQ(e.Lines(0), QStringLiteral("a<b>\u00E9\u20AC</b>b"));
    // The insert has nine characters and starts in column 2, so the caret ends in column 11.
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{11, 1})); // behind the insert
    EXPECT_FALSE(e.SelAvail());
    // nothing selected: inserted at the caret
    e.SetCaretXY({1, 3});
    e.SetSelText(QStringLiteral("x\r\ny"));
    EXPECT_EQ(e.Lines(2), QStringLiteral("x"));
    EXPECT_EQ(e.Lines(3), QStringLiteral("ylast"));
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{2, 4}));
    // a selection over a break comes out with CR LF
    e.SetSelection({4, 2}, {2, 3});
    EXPECT_EQ(e.SelText(), QStringLiteral(" y\r\nx"));
}

TEST(EditorControl, LineOperations)
{
    TEditorControl e;
    e.SetText(QStringLiteral("one\r\ntwo\r\nthree"));
    // The line goes in before index 1, giving one, new, two, three. That is why "two" is deleted
    // at index 2 afterwards.
    e.InsertLine(1, QStringLiteral("new"));
    e.SetLine(0, QStringLiteral("ONE"));
    e.DeleteLine(2);
    EXPECT_EQ(e.Text(), QStringLiteral("ONE\r\nnew\r\nthree"));
    e.AppendLine(QStringLiteral("end"));
    EXPECT_EQ(e.Lines(3), QStringLiteral("end"));
    // Deleting the last line has to take the break before it as well, or an empty line would
    // remain at the end.
    e.DeleteLine(3);
    EXPECT_EQ(e.Text(), QStringLiteral("ONE\r\nnew\r\nthree"));
}

TEST(EditorControl, CommandsWordsCaseAndUndo)
{
    TEditorControl e;
    e.SetText(QStringLiteral("  hello w\u00F6rld"));
    e.SetModified(false);
    // Column 11 is the "r", so the word has to be found in both directions, across the two-byte
    // "ö".
    e.SetCaretXY({11, 1});
    EXPECT_EQ(e.WordAtCursor(), QStringLiteral("w\u00F6rld"));
    e.SelectWord();
    EXPECT_EQ(e.SelText(), QStringLiteral("w\u00F6rld"));
    e.UpperCase();
    EXPECT_EQ(e.Lines(0), QStringLiteral("  hello W\u00D6RLD"));
    EXPECT_TRUE(e.Modified());
    e.Undo();
    EXPECT_EQ(e.Lines(0), QStringLiteral("  hello w\u00F6rld"));
    e.SetCaretXY({5, 1});
    e.SelectToLineEnd();
    EXPECT_EQ(e.SelText(), QStringLiteral("llo w\u00F6rld"));
    e.SetCaretXY({8, 1});
    // The blank behind the caret moves down with the word but is only one, so two leading blanks
    // show that the indent was added.
    e.InsertLineBreak(); // auto-indent keeps the two blanks
    EXPECT_TRUE(e.Lines(1).startsWith(QStringLiteral("  "))) << e.Lines(1).toStdString();
    EXPECT_TRUE(e.Lines(1).endsWith(QStringLiteral("w\u00F6rld")));
    e.LineStart();
    EXPECT_EQ(e.CaretXY().Line, 2);
}

TEST(EditorControl, MatchingBracket)
{
    TEditorControl e;
    e.SetText(QStringLiteral("f(a[1], (b))"));
    // The caret stands before the bracket in column 2. The inner pairs are passed over, and the
    // caret lands before the closing bracket in column 12.
    e.SetCaretXY({2, 1});
    e.FindMatchingBracket();
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{12, 1}));
}

TEST(EditorControl, ModifiedFlagAndStatusChange)
{
    TEditorControl e;
    QSignalSpy spy(&e, &TEditorControl::StatusChange);
    e.SetText(QStringLiteral("abc"));
    EXPECT_TRUE(e.Modified());
    e.SetModified(false);
    EXPECT_FALSE(e.Modified());
    ASSERT_FALSE(spy.isEmpty());
    // The argument is a set of flags, so a single bit is tested and others may be set with it.
    EXPECT_TRUE(spy.last().at(0).toInt() & scModified);
    e.SetModified(true); // settable both ways
    EXPECT_TRUE(e.Modified());
    e.BeginUpdate();
    // Cleared inside the update, so that a signal found later can only stem from the caret move.
    spy.clear();
    e.SetCaretXY({3, 1});
    EXPECT_TRUE(spy.isEmpty()); // held back while updating
    e.EndUpdate();
    ASSERT_FALSE(spy.isEmpty());
    // The change made during the update is not lost: it is reported once the update ends.
    EXPECT_TRUE(spy.last().at(0).toInt() & scCaretX);
}

TEST(EditorControl, BookmarksFollowTheirLines)
{
    TEditorControl e;
    e.SetText(QStringLiteral("1\r\n2\r\n3\r\n4"));
    e.SetBookmark(3, {2, 3});
    EXPECT_TRUE(e.IsBookmarkSet(3));
    EXPECT_FALSE(e.IsBookmarkSet(4));
    e.SetCaretXY({1, 1});
    e.SetSelText(QStringLiteral("new\r\n"));
    TBufferCoord p;
    ASSERT_TRUE(e.GetBookmark(3, &p));
    EXPECT_EQ(p, (TBufferCoord{2, 4}));
    EXPECT_EQ(e.BookmarkAtLine(4), 3);
    e.GotoBookmark(3);
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{2, 4}));
    e.ClearBookmark(3);
    EXPECT_FALSE(e.IsBookmarkSet(3));
    e.GotoBookmark(5); // unset: nothing happens
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{2, 4}));
}

TEST(EditorControl, SearchAndReplaceOnTheEditor)
{
    TEditorControl e;
    e.SetText(QStringLiteral("\u00E9t\u00E9 \u00E9t\u00E9\r\n\u00E9t\u00E9"));
    e.SetCaretXY({1, 1});
    // Without a case option "ÉTÉ" finds "été", so the folding must cover accented letters too. The
    // result is the number of replacements.
    EXPECT_EQ(e.SearchReplace(QStringLiteral("\u00C9T\u00C9"), QStringLiteral("summer"), ssoReplaceAll), 3);
    EXPECT_EQ(e.Text(), QStringLiteral("summer summer\r\nsummer"));
    e.Undo(); // one step
    EXPECT_EQ(e.Text(), QStringLiteral("\u00E9t\u00E9 \u00E9t\u00E9\r\n\u00E9t\u00E9"));
    int asked = 0;
    // Called for each find. Skipping changes nothing, so the result is 0 although three questions
    // were asked.
    e.SetOnReplaceText([&](const QString &, const QString &, int, int) {
        ++asked;
        return raSkip;
    });
    e.SetCaretXY({1, 1});
    EXPECT_EQ(e.SearchReplace(QStringLiteral("\u00E9t\u00E9"), QStringLiteral("x"), ssoReplaceAll | ssoPrompt), 0);
    EXPECT_EQ(asked, 3);
    // With questions too: the answers make one step, not one per "Yes".
    asked = 0;
    // The counter is compared before it goes up, so the second find is skipped and the first and
    // third are replaced.
    e.SetOnReplaceText([&](const QString &, const QString &, int, int) { return asked++ == 1 ? raSkip : raReplace; });
    e.SetCaretXY({1, 1});
    EXPECT_EQ(e.SearchReplace(QStringLiteral("\u00E9t\u00E9"), QStringLiteral("x"), ssoReplaceAll | ssoPrompt), 2);
    EXPECT_EQ(e.Text(), QStringLiteral("x \u00E9t\u00E9\r\nx"));
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("\u00E9t\u00E9 \u00E9t\u00E9\r\n\u00E9t\u00E9"));
}

// Keys are sent to the inner Scintilla widget, since that is the one that receives them in use.
TEST(EditorControl, KeyStrokeTableDrivesTheEditor)
{
    TEditorControl e;
    e.SetText(QStringLiteral("alpha beta"));
    e.SetCaretXY({8, 1});
    QTest::keyClick(e.Sci(), Qt::Key_W, Qt::ControlModifier); // "Select word"
    EXPECT_EQ(e.SelText(), QStringLiteral("beta"));
    // Re-assigned: Ctrl+W now goes to the line end, and typing still types.
    TEditorKeyStrokes keys = DefaultEditorKeyStrokes();
    // Only the command changes, the key of the entry stays. Starting from the default table keeps
    // the other keys working.
    for (TEditorKeyStroke &k : keys)
        if (k.Command == ecSelectWord)
            k.Command = ecLineEnd;
    e.SetKeyStrokes(keys);
    e.SetCaretXY({1, 1});
    QTest::keyClick(e.Sci(), Qt::Key_W, Qt::ControlModifier);
    // "alpha beta" has ten characters, so the line end is column 11.
    EXPECT_EQ(e.CaretXY(), (TBufferCoord{11, 1}));
    QTest::keyClicks(e.Sci(), QStringLiteral("!"));
    EXPECT_EQ(e.Lines(0), QStringLiteral("alpha beta!"));
    QTest::keyClick(e.Sci(), Qt::Key_Return);
    EXPECT_EQ(e.LineCount(), 2);
}

TEST(Highlighter, TokenKindsAtPositions)
{
    TEditorControl e;
    auto h = THighlighter::Create(ftHtml);
    // The editor gets a plain pointer, and h remains the owner.
    e.SetHighlighter(h.get());
    e.SetText(QStringLiteral("<p class=\"x\">Text &amp; <!-- note --></p>"));
    // The columns point at the "p" of the tag, the "c" of class, the "x" in quotes, the "e" of
    // Text, the "m" of the entity and the "n" of note.
    EXPECT_EQ(e.TokenKindAt({2, 1}), QStringLiteral("Tag"));
    EXPECT_EQ(e.TokenKindAt({4, 1}), QStringLiteral("Attribute"));
    EXPECT_EQ(e.TokenKindAt({11, 1}), QStringLiteral("Value"));
    EXPECT_EQ(e.TokenKindAt({15, 1}), QStringLiteral("Text"));
    EXPECT_EQ(e.TokenKindAt({21, 1}), QStringLiteral("Entity"));
    EXPECT_EQ(e.TokenKindAt({30, 1}), QStringLiteral("Comment"));
    // h is declared after e and so destroyed before it. Detaching here keeps the editor from
    // holding a pointer to a destroyed highlighter.
    e.SetHighlighter(nullptr);
}

TEST(Highlighter, EveryTypeHasClassesThatLexTheirLanguage)
{
    // Each position lies inside the token and not on its first character, for example column 8 is
    // the "n" of "$name". The two VBScript rows share their text and test different places in it.
    struct {
        TFileTypes type;
        QString text;
        TBufferCoord at;
        const char *kind;
    } cases[] = {
        {ftCss, QStringLiteral("p { color: red; } /* c */"), {21, 1}, "Comment"},
        {ftJs, QStringLiteral("var s = \"str\";"), {10, 1}, "String"},
        {ftPhp, QStringLiteral("<?php $name = 1; ?>"), {8, 1}, "Variable"},
        {ftVbs, QStringLiteral("Dim x ' remark"), {9, 1}, "Comment"},
        {ftVbs, QStringLiteral("Dim x ' remark"), {2, 1}, "Reserved word"},
        {ftPerl, QStringLiteral("my $v = 'q'; # c"), {5, 1}, "Variable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        TEditorControl e;
        auto h = THighlighter::Create(c.type);
        ASSERT_TRUE(h);
        EXPECT_GT(h->AttributeCount(), 5);
        e.SetHighlighter(h.get());
        e.SetText(c.text);
        EXPECT_EQ(e.TokenKindAt(c.at), QString::fromLatin1(c.kind));
        e.SetHighlighter(nullptr);
    }
    // Plain text has no highlighter, so the pointer that comes back is empty and callers must
    // check it.
    EXPECT_FALSE(THighlighter::Create(ftText));
}

TEST(Highlighter, AttributesSaveAndLoad)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x-HTML.hlt"));
    auto h = THighlighter::Create(ftHtml);
    TTokenAttribute a = h->Attribute(QStringLiteral("Comment"));
    a.Foreground = 0x0000FF; // red as 0x00BBGGRR
    a.Background = clNone;
    a.Style = fsBold | fsItalic;
    h->SetAttribute(a);
    ASSERT_TRUE(h->SaveToFile(file));
    const QString ini = QString::fromUtf8(testutil::readFile(file));
    // Colours are written in decimal: 0x0000FF is 255 and clNone is 536870911. Bold and italic
    // together give style 3.
    EXPECT_TRUE(ini.contains(QStringLiteral("[Comment]\r\nBackground=536870911\r\nForeground=255\r\nStyle=3")));
    auto other = THighlighter::Create(ftHtml);
    ASSERT_TRUE(other->LoadFromFile(file));
    EXPECT_EQ(other->Attribute(QStringLiteral("Comment")), a);
    // only the keys present are applied; missing sections change nothing
    testutil::writeFile(file, "[Tag]\r\nStyle=4\r\n");
    const TTokenAttribute before = other->Attribute(QStringLiteral("Tag"));
    // Loaded into the highlighter that already holds the saved values, so a key that is absent
    // must keep what is there.
    ASSERT_TRUE(other->LoadFromFile(file));
    EXPECT_EQ(other->Attribute(QStringLiteral("Tag")).Style, 4);
    EXPECT_EQ(other->Attribute(QStringLiteral("Tag")).Foreground, before.Foreground);
    EXPECT_EQ(other->Attribute(QStringLiteral("Comment")), a);
}

TEST(Highlighter, AttributesReadInEveryEncodingAFileMayBeWrittenIn)
{
    // Written by hand or by another program: UTF-16 with its mark (as the
    // settings files are), UTF-8 with or without one, or the code page.
    const QString ini = QStringLiteral("[Comment]\r\nForeground=255\r\nStyle=2\r\n");
    auto utf16 = [&](bool bigEndian) {
        QByteArray b = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : ini) {
            // Each unit is split into two bytes: "[" is 5B 00 in little endian and 00 5B in big
            // endian. The length of 1 is given because the high byte is zero here and would
            // otherwise end the string.
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            b += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
        }
        return b;
    };
    // In the code page row the byte FC makes the file invalid as UTF-8, which is what tells the
    // two apart.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE", utf16(false)},
        {"UTF-16BE", utf16(true)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + ini.toUtf8()},
        {"code page", "; Farben f\xFCr HTML\r\n" + ini.toLatin1()},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x-HTML.hlt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testutil::writeFile(file, c.bytes));
        // The list names the classes wanted, and loading fills in the entry that has the same name
        // as the section.
        TTokenAttributes attrs{TTokenAttribute{QStringLiteral("Comment")}};
        ASSERT_TRUE(LoadTokenAttributes(file, attrs));
        EXPECT_EQ(attrs[0].Foreground, 255u);
        EXPECT_EQ(attrs[0].Style, fsItalic);
        // Saving keeps what the file held besides the classes.
        ASSERT_TRUE(SaveTokenAttributes(file, attrs));
        TTokenAttributes back{TTokenAttribute{QStringLiteral("Comment")}};
        ASSERT_TRUE(LoadTokenAttributes(file, back));
        EXPECT_EQ(back, attrs);
    }
}

TEST(EditorControl, LoadsAndSavesFilesByteIdentical)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.txt"));
    // The length 8 is needed because the text contains zero bytes. With the two bytes of the mark
    // the file has ten.
    const QByteArray bytes = "\xFF\xFE" + QByteArray("h\0i\0\r\0\n\0", 8);
    testutil::writeFile(name, bytes);
    TEditorControl e;
    TTextFileFormat info;
    QString error;
    ASSERT_TRUE(e.LoadFromFile(name, &info, &error));
    EXPECT_EQ(info.Encoding, seUTF16LE);
    EXPECT_FALSE(e.Modified());
    EXPECT_FALSE(e.CanUndo()); // a load is not an edit
    EXPECT_EQ(e.LineCount(), 2); // the final break leaves an empty last line
    ASSERT_TRUE(e.SaveToFile(name, seUTF16LE, true, &error));
    // Compares the whole file, so the mark and the final line break have to survive as well.
    EXPECT_EQ(testutil::readFile(name), bytes);
    EXPECT_FALSE(e.LoadFromFile(dir.filePath(QStringLiteral("missing")), &info, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The styles of every byte, as the highlighter left them.
QByteArray StylesOf(TEditorControl &e)
{
    QsciScintilla *sci = e.Sci();
    QByteArray out;
    // This length is in bytes, matching the byte positions that SCI_GETSTYLEAT takes.
    const long length = long(sci->length());
    out.reserve(length);
    for (long p = 0; p < length; ++p)
        out += char(sci->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
    return out;
}

TEST(Highlighter, KeysInAVeryLongLineLeaveItStyledAsAFreshStyling)
{
    // A very long line is styled while its keys are handled, not at the
    // next paint; what a user sees must be what styling the whole text
    // from scratch gives, also where a key opens a tag or a string.
    QString line = QStringLiteral("<p>");
    // The line grows to more than 37000 characters, switching between markup and script again and
    // again. The "<" inside the script string must not be taken for a tag.
    for (int i = 0; i < 600; ++i)
        line += QStringLiteral("<a href=\"p%1.html\">Page %1</a> <script>var s=\"x<y\";</script> ").arg(i);
    const QString text = line + QStringLiteral("\r\n<p>after</p>\r\n");
    auto h = THighlighter::Create(ftHtml);
    TEditorControl e;
    e.SetHighlighter(h.get());
    e.resize(500, 200);
    e.show();
    // Waits until the window is on screen, so that styling takes the same way as for a user.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.SetText(text);
    QApplication::processEvents();
    // The keys go in near the middle, right behind the opening tag and near the end. The edits add
    // up, and each pass compares the text as it stands by then.
    for (const auto &[column, keys] : std::vector<std::pair<int, QString>>{
             {20000, QStringLiteral("<b class=\"k")}, {4, QStringLiteral("\"q")}, {line.size() + 1, QStringLiteral("<i>")}}) {
        SCOPED_TRACE(keys.toStdString());
        e.SetCaretXY({column, 1});
        e.Sci()->setFocus();
        QTest::keyClicks(e.Sci(), keys);
        QApplication::processEvents();
        auto fh = THighlighter::Create(ftHtml);
        TEditorControl fresh;
        fresh.SetHighlighter(fh.get());
        fresh.SetText(e.Text());
        // This editor is never shown, so no paint would style it. The range from 0 to -1 styles
        // the whole text at once.
        fresh.Sci()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        const QByteArray got = StylesOf(e), want = StylesOf(fresh);
        ASSERT_EQ(got.size(), want.size());
        qsizetype first = 0;
        // Looks for the first difference instead of comparing the arrays, so that a failure names
        // the byte. The sizes were checked before, which keeps the index valid for both.
        while (first < got.size() && got[first] == want[first])
            ++first;
        EXPECT_EQ(first, got.size()) << "first differing style at byte " << first;
        fresh.SetHighlighter(nullptr);
    }
    e.SetHighlighter(nullptr);
}

TEST(EditorControl, LongSingleLineOpens)
{
    // 50 MB on one line: opens, and positions near its end work.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("long.js"));
    QByteArray line(50 * 1000 * 1000, 'a');
    // The only bytes outside ASCII come at the very end, so the encoding cannot be told from the
    // beginning of the file.
    line += "\xC3\xA9z";
    testutil::writeFile(name, line);
    TEditorControl e;
    TTextFileFormat info;
    QString error;
    ASSERT_TRUE(e.LoadFromFile(name, &info, &error));
    // Frees the test's own copy of the 50 MB before the editor is used further.
    line.clear();
    EXPECT_EQ(e.LineCount(), 1);
    EXPECT_EQ(info.Encoding, seUTF8); // the whole file decides, not its first block
    // The "é" is two bytes but one character, so the length is two more than the run of "a" and
    // not three.
    EXPECT_EQ(e.LineLength(0), 50 * 1000 * 1000 + 2);
    e.SetCaretXY({50 * 1000 * 1000 + 2, 1});
    EXPECT_EQ(e.CaretXY().Char, 50 * 1000 * 1000 + 2);
}

} // namespace

namespace {

TEST(EditorControl, PrintsPagesWithHeaderAndCountsThem)
{
    QTemporaryDir dir;
    TEditorControl e;
    QString text;
    for (int i = 1; i <= 300; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    e.SetText(text);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    TEditorPrintSettings s;
    s.HeaderLeft = QStringLiteral("doc.html");
    s.HeaderRight = QStringLiteral("$PAGENUM$/$PAGECOUNT$");
    // At least three pages are required because the call below prints pages 2 to 3.
    const int pages = e.PrintPageCount(printer, s);
    EXPECT_GE(pages, 3);
    ASSERT_TRUE(e.Print(printer, s, 2, 3));
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("out.pdf"))).size(), 500);
}

// The text is printed in the print font, whatever the screen shows: a
// larger print font needs more pages, and the screen keeps its font.
TEST(EditorControl, PrintsTheBodyInThePrintFont)
{
    QTemporaryDir dir;
    TEditorControl e;
    e.SetText(QStringLiteral("a line of text\r\n").repeated(400));
    // The screen font is larger than both print fonts. If it were used for printing, the two page
    // counts would not differ.
    const QFont screen(QStringLiteral("DejaVu Sans Mono"), 30);
    e.SetEditorFont(screen);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    TEditorPrintSettings s;
    s.PrintFont = QFont(QStringLiteral("DejaVu Sans"), 8);
    const int small = e.PrintPageCount(printer, s);
    s.PrintFont = QFont(QStringLiteral("DejaVu Sans"), 24);
    const int large = e.PrintPageCount(printer, s);
    // The print font is three times as large, so more than twice the pages leaves room for margins
    // and partly filled pages.
    EXPECT_GT(large, small * 2);
    EXPECT_EQ(e.EditorFont(), screen);
}

TEST(EditorControl, PaintHookReportsTheLinesOnScreen)
{
    TEditorControl e;
    e.SetText(QString(QStringLiteral("x\r\n")).repeated(500));
    e.resize(400, 300);
    QSignalSpy spy(&e, &TEditorControl::Painted);
    e.show();
    // wait() sees only signals that arrive after it is called. The second check covers a paint
    // that already happened during show().
    ASSERT_TRUE(spy.wait(3000) || !spy.isEmpty());
    const int first = spy.last().at(0).toInt(), last = spy.last().at(1).toInt();
    // Line numbers in this signal count from 1. Of the 501 lines, only those that fit into the 300
    // pixel high view are reported.
    EXPECT_EQ(first, 1);
    EXPECT_GT(last, 5);
    EXPECT_LT(last, 100);
}

TEST(EditorControl, CaretPlacedWhileHiddenDoesNotLeaveTheTextScrolledSideways)
{
    // Documents of a project get their carets before the window is shown.
    TEditorControl e;
    e.SetText(QStringLiteral("<p>\r\n<table width=\"80%\" bgcolor=\"#90B8FF\">\r\n</p>\r\n"));
    // Set before the resize, while the view still has its initial size. Column 37 is the closing
    // ">" of the long line, far enough right to make a narrow view scroll.
    e.SetCaretXY({37, 2});
    e.resize(600, 300);
    QSignalSpy spy(&e, &TEditorControl::Painted);
    e.show();
    ASSERT_TRUE(spy.wait(3000) || !spy.isEmpty());
    EXPECT_EQ(e.Sci()->SendScintilla(QsciScintilla::SCI_GETXOFFSET), 0);
    EXPECT_EQ(e.CaretXY().Char, 37);
}

TEST(EditorControl, ColumnModeSelectsRectangles)
{
    TEditorControl e;
    e.SetText(QStringLiteral("abcd\r\nefgh\r\nijkl"));
    e.resize(400, 200);
    e.show(); // rectangles are measured in pixels: the view must be laid out
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.SetCaretXY({2, 1});
    e.SetSelectionMode(smColumn);
    e.ExecuteCommand(ecSelDown);
    e.ExecuteCommand(ecSelRight);
    e.ExecuteCommand(ecSelRight);
    EXPECT_EQ(e.SelText(), QStringLiteral("bc\r\nfg"));
    e.ExecuteCommand(ecNormalSelect);
    EXPECT_EQ(e.SelectionMode(), smNormal);
}

} // namespace
