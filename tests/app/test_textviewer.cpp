/*
 * Exercises a text document that decodes bytes or a file into text with plain LF line ends,
 * searches it, and writes deletions straight back to the file. Positions passed to the search and
 * deletion calls count characters of that decoded text, not bytes of the file. Deletion depends on
 * an earlier successful load and on the file still holding what was last read or written. The last
 * test covers the separate helpers that wrap long lines and shorten names for printing.
 */
#include "app/core/textviewer.h"

#include "common/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString write(QTemporaryDir &dir, const char *name, const QByteArray &bytes)
{
    const QString f = dir.filePath(name);
    // A failed write is recorded but does not stop the caller, which still gets the path.
    EXPECT_TRUE(testutil::writeFile(f, bytes));
    return f;
}

TEST(TextViewerDoc, DecodesByMarkCodePageOrAnsi)
{
    struct Case {
        const char *label;
        QByteArray bytes;
        int codePage;
        QString text;
        TTextViewerDoc::TReadAs readAs;
        bool zeroBytes;
    };
    // Code page 0 lets a byte order mark decide and otherwise reads as ANSI. Arrays with embedded
    // zeros carry an explicit length, because a plain literal would end at the first zero byte.
    const Case cases[] = {
        {"1252 CR LF", "a\x80\r\nb\r\n", 0, QString::fromUtf8("a€\nb\n"), TTextViewerDoc::raAnsi, false},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xC3\xA9\nx", 0, QString::fromUtf8("é\nx"), TTextViewerDoc::raUtf8, false},
        {"UTF-16 without mark loses its zero bytes", QByteArray("a\0b\0\r\0\n\0", 8), 0, "ab\n",
         TTextViewerDoc::raAnsi, true},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFEh\0i\0", 6), 0, "hi", TTextViewerDoc::raUtf16LE, false},
        {"code page 65001", "\xC3\xA9", 65001, QString::fromUtf8("é"), TTextViewerDoc::raUtf8, false},
        {"CR only", "a\rb", 0, "a\nb", TTextViewerDoc::raAnsi, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TTextViewerDoc doc;
        doc.SetBytes(c.bytes, c.codePage);
        EXPECT_EQ(doc.Text(), c.text);
        EXPECT_EQ(doc.ReadAs(), c.readAs);
        EXPECT_EQ(doc.HadZeroBytes(), c.zeroBytes);
    }
    TTextViewerDoc doc;
    bool invalid = false;
    // An unknown code page is reported through the flag, yet the bytes are still decoded: 0xE9
    // becomes é.
    doc.SetBytes("\xE9", 99999, &invalid);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(doc.Text(), QString::fromUtf8("é"));
}

TEST(TextViewerDoc, FindsForwardBackwardCaseAndWords)
{
    TTextViewerDoc doc;
    doc.SetBytes("Tessel run\r\n*** error one\r\nTesselation\r\n*** error two\r\n");
    const QString t = doc.Text();
    EXPECT_EQ(doc.Find("***", 0, true), t.indexOf("***"));
    // A forward search includes its start position, so stepping past a hit needs start + 1. A
    // backward search finds only hits that begin before the start, so the position of the current
    // hit can be passed unchanged.
    EXPECT_EQ(doc.Find("***", t.indexOf("***") + 1, true), t.lastIndexOf("***"));
    EXPECT_EQ(doc.Find("***", t.size(), false), t.lastIndexOf("***"));
    EXPECT_EQ(doc.Find("***", t.lastIndexOf("***"), false), t.indexOf("***"));
    EXPECT_EQ(doc.Find("***", t.indexOf("***"), false), -1);
    EXPECT_EQ(doc.Find("ERROR", 0, true, true), -1);
    EXPECT_EQ(doc.Find("ERROR", 0, true, false), t.indexOf("error"));
    // "Tessel" as a whole word skips "Tesselation".
    EXPECT_EQ(doc.Find("Tessel", 1, true, true, true), -1);
    EXPECT_EQ(doc.Find("Tessel", 1, true, true, false), t.indexOf("Tesselation"));
}

TEST(TextViewerDoc, DeletionWritesTheRestBackInTheEncodingRead)
{
    QTemporaryDir dir;
    struct Case {
        const char *label;
        QByteArray bytes, after;
    };
    const Case cases[] = {
        {"1252 CR LF", "keep\r\ndrop \x80\r\nend\r\n", "keep\r\nend\r\n"},
        {"UTF-8 with mark keeps characters 1252 lacks", "\xEF\xBB\xBFkeep \xE2\x98\x83\r\ndrop\r\nend",
         "\xEF\xBB\xBFkeep \xE2\x98\x83\r\nend"},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFEk\0\n\0d\0\n\0", 10), QByteArray("\xFF\xFEk\0\n\0", 6)},
        {"LF only", "keep\ndrop\nend", "keep\nend"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString f = write(dir, "log.txt", c.bytes);
        TTextViewerDoc doc;
        ASSERT_TRUE(doc.Load(f));
        const qsizetype start = doc.IndexOfLine(1);
        const qsizetype end = doc.IndexOfLine(2);
        ASSERT_TRUE(doc.CanDeleteText());
        ASSERT_TRUE(doc.DeleteText(start, end - start));
        EXPECT_EQ(testutil::readFile(f), c.after);
    }
}

// A log written to after it was read is not overwritten with the old text:
// the deletion is refused until the file is read again.
TEST(TextViewerDoc, DeletionRefusedWhenTheFileChangedSinceReading)
{
    QTemporaryDir dir;
    const QString f = write(dir, "log.txt", "one\r\ntwo\r\n");
    TTextViewerDoc doc;
    ASSERT_TRUE(doc.Load(f));
    ASSERT_TRUE(testutil::writeFile(f, "one\r\ntwo\r\nthree\r\n"));
    bool changed = false;
    EXPECT_FALSE(doc.DeleteText(0, 5, nullptr, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(testutil::readFile(f), "one\r\ntwo\r\nthree\r\n");
    ASSERT_TRUE(doc.Load(f));
    // Four characters cover "one" and its single LF in the text, while five bytes leave the file
    // because the break there is CR LF.
    EXPECT_TRUE(doc.DeleteText(0, 4, nullptr, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(testutil::readFile(f), "two\r\nthree\r\n");
    // A second deletion compares with what the first one wrote.
    EXPECT_TRUE(doc.DeleteText(0, 4, nullptr, &changed));
    EXPECT_EQ(testutil::readFile(f), "three\r\n");
}

TEST(TextViewerDoc, ZeroBytesMakeTheFileReadOnlyForDeletions)
{
    QTemporaryDir dir;
    // Decoding drops the zero bytes, so the text no longer holds everything needed to rebuild the
    // file. Deletion is therefore refused and the bytes must stay as they were.
    const QByteArray bytes("a\0b\0\r\0\n\0c\0", 10);
    const QString f = write(dir, "u16.log", bytes);
    TTextViewerDoc doc;
    ASSERT_TRUE(doc.Load(f));
    EXPECT_FALSE(doc.CanDeleteText());
    EXPECT_FALSE(doc.DeleteText(0, 1));
    EXPECT_EQ(testutil::readFile(f), bytes);
}

TEST(TextViewerDoc, MissingFileAndDeletingTheFile)
{
    QTemporaryDir dir;
    TTextViewerDoc doc;
    EXPECT_FALSE(doc.Load(dir.filePath("none.log")));
    // The error message takes the place of the text, so deletion has to be off or the message
    // could be handled as file content.
    EXPECT_TRUE(doc.Text().startsWith("*** Error loading file: \""));
    EXPECT_FALSE(doc.CanDeleteText());
    const QString f = write(dir, "a.log", "x");
    ASSERT_TRUE(doc.Load(f));
    EXPECT_TRUE(doc.DeleteFile());
    EXPECT_FALSE(QFile::exists(f));
    EXPECT_TRUE(doc.Text().isEmpty());
}

TEST(TextViewerPrint, LongLinesBreakAfterBackslashSpaceOrBrace)
{
    // Ten characters fit.
    const auto fits = [](const QString &t) { return t.size() <= 10; };
    EXPECT_EQ(textviewer::BreakLine("short", fits), QStringList{"short"});
    // The "* " that marks a continuation counts towards the width. "index.html" with it needs 12
    // characters and has no break point, so it is cut after eight, giving "* index.ht" with
    // exactly ten.
    EXPECT_EQ(textviewer::BreakLine("C:\\sites\\pages\\index.html", fits),
              (QStringList{"C:\\sites\\", "* pages\\", "* index.ht", "* ml"}));
    EXPECT_EQ(textviewer::BreakLine("one two three", fits), (QStringList{"one two ", "* three"}));
    EXPECT_EQ(textviewer::BreakLine("abcdefghijklmno", fits), (QStringList{"abcdefghij", "* klmno"}));
    EXPECT_EQ(textviewer::ShortenName(QString(100, 'x')).size(), 80);
    EXPECT_TRUE(textviewer::ShortenName(QString(100, 'x')).contains("..."));
    EXPECT_EQ(textviewer::ShortenName("short"), "short");
}

} // namespace
