// Encoding detection, line breaks and byte-exact writing of document files.
#include "document/core/textfile.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray utf16(const QString &s, bool be)
{
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (be) {
            out.append(char(u >> 8));
            out.append(char(u & 0xFF));
        } else {
            out.append(char(u & 0xFF));
            out.append(char(u >> 8));
        }
    }
    return out;
}

// An ASCII run of n bytes with line breaks now and then.
QByteArray asciiRun(qsizetype n)
{
    QByteArray b;
    while (b.size() < n)
        b += "<p>some text</p>\r\n";
    b.truncate(n);
    return b;
}

struct TFixture {
    const char *Name;
    QByteArray Bytes;
    TSynEncoding Encoding;
    bool Bom;
    TLineBreak Break;
    bool FinalBreak;
};

std::vector<TFixture> fixtures()
{
    const QString text = QStringLiteral("Gr\u00FC\u00DFe \u20AC<br>");
    std::vector<TFixture> f;
    f.push_back({"utf8-bom-crlf-final", "\xEF\xBB\xBF" + text.toUtf8() + "\r\nzwei\r\n", seUTF8, true, lbCRLF, true});
    f.push_back({"utf8-crlf-nofinal", text.toUtf8() + "\r\nzwei", seUTF8, false, lbCRLF, false});
    f.push_back({"utf8-lf-final", text.toUtf8() + "\nzwei\n", seUTF8, false, lbLF, true});
    f.push_back({"utf8-cr", text.toUtf8() + "\rzwei\r", seUTF8, false, lbCR, true});
    f.push_back({"utf16le-bom-crlf", "\xFF\xFE" + utf16(text + "\r\nzwei\r\n", false), seUTF16LE, true, lbCRLF, true});
    f.push_back({"utf16be-bom-lf", "\xFE\xFF" + utf16(text + "\nzwei", true), seUTF16BE, true, lbLF, false});
    f.push_back({"ansi-crlf", QByteArray("Gr\xFC\xDF" "e \x80\r\nzwei\r\n"), seAnsi, false, lbCRLF, true});
    f.push_back({"ansi-lf-nofinal", QByteArray("caf\xE9\nx"), seAnsi, false, lbLF, false});
    f.push_back({"ascii-only", QByteArray("<html>\r\n</html>\r\n"), seAnsi, false, lbCRLF, true});
    f.push_back({"empty", QByteArray(), seAnsi, false, lbCRLF, false});
    f.push_back({"no-break", QByteArray("one line"), seAnsi, false, lbCRLF, false});
    // The first multi-byte sequence straddles byte 16384: the whole file decides.
    f.push_back({"utf8-across-16384", asciiRun(16383) + "\xC3\xA9 tail\r\n", seUTF8, false, lbCRLF, true});
    // The first one comes long after the first block; so does a 1252 byte.
    f.push_back({"utf8-after-1mb", asciiRun(1 << 20) + "\xC3\xA9 tail\r\n", seUTF8, false, lbCRLF, true});
    f.push_back({"ansi-after-1mb", asciiRun(1 << 20) + "caf\xE9\r\n", seAnsi, false, lbCRLF, true});
    // Well-formed UTF-8 late, then a byte that is not: 1252.
    f.push_back({"utf8-then-invalid-late", asciiRun(20000) + "\xC3\xA9 \xE9\r\n", seAnsi, false, lbCRLF, true});
    // One whole sequence inside the examined bytes is enough.
    f.push_back({"utf8-ends-at-16384", asciiRun(16382) + "\xC3\xA9 tail\r\n", seUTF8, false, lbCRLF, true});
    // Mixed breaks: both CR and LF occur -> CR LF.
    f.push_back({"mixed", QByteArray("a\r\nb\nc\r\n"), seAnsi, false, lbCRLF, true});
    // U+2028 only where there is no CR or LF.
    f.push_back({"ls-only", QByteArray("a\xE2\x80\xA8" "b\xE2\x80\xA8"), seUTF8, false, lbLS, true});
    return f;
}

TEST(TextFile, FixtureTableOpensWithPrescribedEncodingAndSavesByteIdentical)
{
    for (const TFixture &fx : fixtures()) {
        SCOPED_TRACE(fx.Name);
        TTextFileFormat info;
        QByteArray copy = fx.Bytes;
        const QByteArray text = DecodeTextFile(std::move(copy), &info);
        EXPECT_EQ(info.Encoding, fx.Encoding);
        EXPECT_EQ(info.HadBom, fx.Bom);
        EXPECT_EQ(info.LineBreak, fx.Break);
        EXPECT_EQ(info.FinalBreak, fx.FinalBreak);
        EXPECT_TRUE(info.Warning.isEmpty());
        const QByteArray again = EncodeText(text, info.LineBreak, info.Encoding, info.HadBom);
        if (QByteArrayView(fx.Name) == "mixed") {
            EXPECT_EQ(again, QByteArray("a\r\nb\r\nc\r\n")); // one break for all lines
        } else {
            EXPECT_EQ(again, fx.Bytes);
        }
    }
}

TEST(TextFile, FixtureTableThroughTheFileSystem)
{
    QTemporaryDir dir;
    for (const TFixture &fx : fixtures()) {
        SCOPED_TRACE(fx.Name);
        const QString name = dir.filePath(QString::fromLatin1(fx.Name));
        ASSERT_TRUE(testutil::writeFile(name, fx.Bytes));
        QByteArray data;
        QString error;
        ASSERT_TRUE(ReadWholeFile(name, &data, &error));
        TTextFileFormat info;
        const QByteArray text = DecodeTextFile(std::move(data), &info);
        const QString out = name + QStringLiteral(".out");
        ASSERT_TRUE(WriteTextFileAtomic(out, text, info.LineBreak, info.Encoding, info.HadBom, &error)) << error.toStdString();
        if (QByteArrayView(fx.Name) != "mixed") {
            EXPECT_EQ(testutil::readFile(out), fx.Bytes);
        }
    }
}

TEST(TextFile, DetectionRulesOfRfc3629)
{
    struct {
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"plain ascii", false},
        {"\xC3\xA9", true},
        {"\xC0\x80", false},          // overlong lead C0
        {"\xC1\xBF", false},          // overlong lead C1
        {"\xE0\x9F\x80", false},      // E0 needs A0..BF
        {"\xE0\xA0\x80", true},
        {"\xED\xA0\x80", false},      // surrogate D800
        {"\xED\x9F\xBF", true},
        {"\xF0\x8F\xBF\xBF", false},  // F0 needs 90..BF
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF5\x80\x80\x80", false},
        {"a\x80\xC3\xA9", false},     // invalid byte before the first sequence
        {"\xC3\xA9\xFF", true},       // invalid byte after it does not matter
        {"abc\xE2\x82", false},       // cut off at the end
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(LooksLikeUtf8(c.bytes), c.utf8);
    }
    // The first 16384 bytes are the quick look; when they are ASCII only,
    // the whole file decides.
    EXPECT_EQ(DetectEncoding(asciiRun(16384) + "\xC3\xA9").Encoding, seUTF8);
    EXPECT_EQ(Utf8HeadVerdict(asciiRun(16384) + "\xC3\xA9"), hvUndecided);
    EXPECT_EQ(Utf8HeadVerdict(asciiRun(16383) + "\xC3\xA9"), hvUndecided); // cut off by the look
    EXPECT_EQ(Utf8HeadVerdict(asciiRun(16382) + "\xC3\xA9"), hvUtf8);
    EXPECT_EQ(Utf8HeadVerdict("a\xE9" + asciiRun(20000) + "\xC3\xA9"), hvNotUtf8);
    // ASCII only says nothing of its own.
    EXPECT_TRUE(DetectEncoding(asciiRun(100000)).PureAscii);
    EXPECT_FALSE(DetectEncoding(asciiRun(100000) + "\xE9").PureAscii);
    EXPECT_FALSE(DetectEncoding(asciiRun(100000) + "\xC3\xA9").PureAscii);
    // A UTF-16 mark is only considered when the bytes are not UTF-8.
    EXPECT_EQ(DetectEncoding("\xFF\xFE" "a\0").Encoding, seUTF16LE);
    EXPECT_EQ(DetectEncoding("\xFE\xFF\0a").Encoding, seUTF16BE);
}

TEST(TextFile, AsciiFileEncodingFollowsTheHeaderElseTheFallback)
{
    struct {
        const char *text;
        TSynEncoding fallback, result;
    } cases[] = {
        {"<?php echo 1; ?>", seUTF8, seUTF8},
        {"<?php echo 1; ?>", seAnsi, seAnsi},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", seUTF8, seAnsi},
        {"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">", seAnsi, seUTF8},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", seUTF8, seAnsi},
        {"<head><meta charset=\"utf-8\"></head>", seAnsi, seUTF8},
        {"<head><META CHARSET=iso-8859-1 /></head>", seUTF8, seAnsi},
        {"<meta name=\"x\" content=\"charset\">", seAnsi, seAnsi},
        // a script building a header names no encoding
        {"echo '<meta http-equiv=\"Content-Type\" content=\"text/html; charset=' . $cs . '\">';", seUTF8, seUTF8},
        // UTF-16 would rewrite every byte of an ASCII file.
        {"<meta charset=\"utf-16\">", seAnsi, seUTF8},
        {"no header", seUTF16LE, seUTF16LE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AsciiFileEncoding(QByteArray(c.text), c.fallback), c.result);
    }
}

TEST(TextFile, ConversionsBetweenEncodings)
{
    const QString s = QStringLiteral("\u00E4\u20AC\r\nx");
    const QByteArray utf8 = s.toUtf8();
    EXPECT_EQ(EncodeText(utf8, lbCRLF, seAnsi, true), QByteArray("\xE4\x80\r\nx")); // no mark for ANSI
    EXPECT_EQ(EncodeText(utf8, lbLF, seUTF8, true), "\xEF\xBB\xBF" + QStringLiteral("\u00E4\u20AC\nx").toUtf8());
    EXPECT_EQ(EncodeText(utf8, lbCRLF, seUTF16BE, false), utf16(s, true));
    EXPECT_EQ(EncodeText(utf8, lbLS, seUTF16LE, false), utf16(QStringLiteral("\u00E4\u20AC\u2028x"), false));
    EXPECT_TRUE(CanEncode(utf8, seAnsi));
    EXPECT_FALSE(CanEncode(QStringLiteral("\u0416").toUtf8(), seAnsi));
    EXPECT_TRUE(CanEncode(QStringLiteral("\u0416").toUtf8(), seUTF16LE));
}

TEST(TextFile, LargeTextIsWrittenInChunksWithoutBreakingPairs)
{
    // CR LF pairs and multi-byte characters across the 1 MiB chunk borders.
    QByteArray text;
    while (text.size() < 3 * (1 << 20))
        text += "\xE2\x82\xAC" "abc\r\n";
    const QByteArray le = EncodeText(text, lbLF, seUTF16LE, false);
    const QString back = QString::fromUtf16(reinterpret_cast<const char16_t *>(le.constData()), le.size() / 2);
    QString expect = QString::fromUtf8(text);
    expect.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(back, expect);
    TTextFileFormat info;
    QByteArray copy = "\xFF\xFE" + le;
    EXPECT_EQ(DecodeTextFile(std::move(copy), &info), QByteArray(expect.toUtf8()));
}

TEST(TextFile, UnusualFilesOpenWithoutLoss)
{
    // Binary bytes come through the ANSI code page and go back unchanged.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary.append(char(i));
    binary += binary;
    TTextFileFormat info;
    QByteArray copy = binary;
    QByteArray text = DecodeTextFile(std::move(copy), &info);
    EXPECT_EQ(info.Encoding, seAnsi);
    EXPECT_FALSE(info.Warning.isEmpty()); // NUL bytes: said to be binary
    // Every byte but the breaks (made uniform) survives the round trip.
    QByteArray noBreaks = binary;
    noBreaks.replace('\r', 'x').replace('\n', 'y');
    copy = noBreaks;
    text = DecodeTextFile(std::move(copy), &info);
    EXPECT_EQ(EncodeText(text, info.LineBreak, info.Encoding, false), noBreaks);

    // Invalid UTF-8 after the examined bytes stays as it was.
    const QByteArray invalid = "\xC3\xA9" + asciiRun(20000) + "\xFF\xFE\x80 end";
    copy = invalid;
    text = DecodeTextFile(std::move(copy), &info);
    EXPECT_EQ(info.Encoding, seUTF8);
    EXPECT_EQ(EncodeText(text, info.LineBreak, seUTF8, false), invalid);

    // A UTF-16 file of odd length loads what it can and says so.
    copy = "\xFF\xFE" + utf16(QStringLiteral("ab"), false) + "c";
    text = DecodeTextFile(std::move(copy), &info);
    EXPECT_EQ(info.Encoding, seUTF16LE);
    EXPECT_EQ(text, QByteArray("ab"));
    EXPECT_FALSE(info.Warning.isEmpty());
}

TEST(TextFile, PositionArithmetic)
{
    const QByteArray line = QStringLiteral("a\u00E9\u20AC\U0001F600z").toUtf8();
    EXPECT_EQ(Utf16Length(line), 6); // a, é, €, two units, z
    EXPECT_EQ(Utf8OffsetOfUnits(line, 0), 0);
    EXPECT_EQ(Utf8OffsetOfUnits(line, 2), 3);
    EXPECT_EQ(Utf8OffsetOfUnits(line, 3), 6);
    EXPECT_EQ(Utf8OffsetOfUnits(line, 4), 6); // inside the pair: before it
    EXPECT_EQ(Utf8OffsetOfUnits(line, 5), 10);
    EXPECT_EQ(Utf8OffsetOfUnits(line, 99), line.size());
    EXPECT_EQ(Utf16Length("\xFF\xC3"), 2); // invalid bytes count one each
}

TEST(TextFile, CharsetHeaderRules)
{
    struct {
        const char *html;
        TSynEncoding enc;
    } cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", seUTF8},
        {"<META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; CHARSET=utf-16\">", seUTF16LE},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", seAnsi},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", seAnsi},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8 \">", seAnsi},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8;\">", seAnsi},
        {"<meta charset=\"UTF-8\">", seAnsi},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8>", seAnsi}, // no closing quote
        {"", seAnsi},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html);
        const QString html = QString::fromLatin1(c.html);
        EXPECT_EQ(GetEncodingFromHeaderText(html), c.enc);
        const TCharsetValue a = FindCharsetValue(html);
        const TCharsetValue b = FindCharsetValueUtf8(html.toUtf8());
        EXPECT_EQ(a.Found, b.Found);
        EXPECT_EQ(a.Start, b.Start);
    }
    const QString h = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    const TCharsetValue v = FindCharsetValue(h);
    ASSERT_TRUE(v.Found);
    EXPECT_EQ(h.mid(v.Start, v.Length), QStringLiteral("UTF-8"));
}

} // namespace

// On a full disk the write fails and the file keeps its old bytes; a
// truncated file never takes its place.
TEST(TextFile, WriteOnAFullDiskFailsAndKeepsTheOldFile)
{
    QTemporaryDir tmp;
    testutil::RestrictedFolder full(tmp.filePath("full"), 64);
    const QString name = full.path() + "/page.html";
    ASSERT_TRUE(testutil::writeFile(name, "<p>old</p>"));
    if (!full.fill())
        GTEST_SKIP() << "no small file system to fill here";
    for (TSynEncoding enc : {seUTF8, seAnsi, seUTF16LE}) {
        QString error;
        EXPECT_FALSE(WriteTextFileAtomic(name, "<p>edited</p>", lbLF, enc, false, &error)) << int(enc);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(testutil::readFile(name), "<p>old</p>");
    }
}

// An empty file reads as a null array, whose view has no data pointer; the
// break check passed that to memchr (undefined behaviour the sanitizer build
// reports). It loads as an empty text with the default break.
TEST(TextFile, EmptyFileLoadsAsEmptyText)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("empty.html"));
    ASSERT_TRUE(testutil::writeFile(name, QByteArray()));
    QByteArray data;
    QString error;
    ASSERT_TRUE(ReadWholeFile(name, &data, &error)) << error.toStdString();
    for (QByteArray bytes : {data, QByteArray(), QByteArray("")}) {
        TTextFileFormat info;
        EXPECT_TRUE(DecodeTextFile(std::move(bytes), &info).isEmpty());
        EXPECT_EQ(info.LineBreak, lbCRLF);
        EXPECT_FALSE(info.FinalBreak);
    }
    QByteArray none;
    NormalizeLineBreaks(none, lbLF);
    EXPECT_TRUE(none.isEmpty());
}
