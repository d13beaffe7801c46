// The search engine looks for a needle in a file's bytes where its encoding
// allows, piece by piece while the file comes in, and only decodes the files
// that may hold a hit. Every such shortcut must give exactly the hits of the
// plain way: the whole text decoded and searched in its characters
// (FindInText), in every encoding, wherever the hits fall in the file, and a
// replacement must change exactly those hits. The encoding is the one a
// document load detects (a file of ASCII bytes only reads alike in UTF-8
// and code page 1252).
#include "search/core/filesearch.h"

#include "app/core/cp1252.h"
#include "document/core/textfile.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// The size of the pieces a file is read in.
constexpr qsizetype kPiece = 128 * 1024;

enum Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Ansi };

const char *encodingName(Encoding e)
{
    switch (e) {
    case Utf8: return "utf8";
    case Utf8Bom: return "utf8 bom";
    case Utf16Le: return "utf16le";
    case Utf16Be: return "utf16be";
    case Ansi: return "1252";
    }
    return "";
}

QByteArray encode(const QString &text, Encoding e)
{
    switch (e) {
    case Utf8:
        return text.toUtf8();
    case Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Utf16Le:
    case Utf16Be: {
        const bool be = e == Utf16Be;
        QByteArray out = be ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            out.append(char(be ? u >> 8 : u & 0xFF));
            out.append(char(be ? u & 0xFF : u >> 8));
        }
        return out;
    }
    case Ansi:
        return cp1252::encode(text);
    }
    return {};
}

qsizetype bomBytes(Encoding e)
{
    return e == Utf8Bom ? 3 : (e == Utf16Le || e == Utf16Be) ? 2 : 0;
}

qsizetype unitBytes(Encoding e)
{
    return (e == Utf16Le || e == Utf16Be) ? 2 : 1;
}

// The text of a file as a document load reads it: encoding by detection.
QString loaded(const QByteArray &bytes, TDetectedEncoding *enc)
{
    *enc = DetectEncoding(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(enc->BomLength());
    switch (enc->Encoding) {
    case seUTF8:
        return QString::fromUtf8(body);
    case seAnsi:
        return cp1252::decode(body);
    case seUTF16LE:
    case seUTF16BE: {
        QString out;
        for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
            const auto a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
            out.append(QChar(enc->Encoding == seUTF16BE ? char16_t(a << 8 | b) : char16_t(b << 8 | a)));
        }
        return out;
    }
    }
    return {};
}

QByteArray encodeAs(const QString &text, const TDetectedEncoding &enc)
{
    switch (enc.Encoding) {
    case seUTF8:
        return encode(text, enc.HasBom ? Utf8Bom : Utf8);
    case seAnsi:
        return encode(text, Ansi);
    case seUTF16LE:
        return encode(text, Utf16Le);
    case seUTF16BE:
        return encode(text, Utf16Be);
    }
    return {};
}

// Lines of filler that hold no needle of the table, units long, ending in a
// line break. Its first line holds a letter outside ASCII (two bytes in
// UTF-8), so that a file beginning with it is taken for UTF-8 when it is.
QString filler(qsizetype units)
{
    QString out = QStringLiteral("é\n");
    out.reserve(units);
    while (out.size() < units)
        out += (out.size() % 61 == 60 || out.size() + 1 == units) ? QLatin1Char('\n') : QLatin1Char('.');
    return out;
}

// Where the case's text goes in the file.
enum Placement {
    Alone,          // the file is the text
    AtStart,        // the text, then three pieces of filler
    AcrossBorder    // filler, then the text from the last byte of the first piece on
};

struct PathCase {
    const char *name;
    QString text;
    QString search;
    bool matchCase;
    bool wholeWord;
};

QStringList describe(const QList<TSearchHit> &hits)
{
    QStringList out;
    for (const TSearchHit &h : hits)
        out << QStringLiteral("%1:%2-%3:%4 [%5]")
                   .arg(h.Line)
                   .arg(h.Column)
                   .arg(h.Pos.BEnd.Line)
                   .arg(h.Pos.BEnd.Char)
                   .arg(h.LineText);
    return out;
}

class SearchPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(SearchPaths, GiveTheHitsOfTheDecodedText)
{
    const PathCase &c = GetParam();
    const QString replacement = QStringLiteral("<R>");
    int checked = 0;
    for (const Encoding enc : {Utf8, Utf8Bom, Utf16Le, Utf16Be, Ansi}) {
        if (enc == Ansi && !cp1252::canEncode(c.text + c.search))
            continue;
        for (const Placement place : {Alone, AtStart, AcrossBorder}) {
            QString text = c.text;
            if (place == AtStart)
                text += QLatin1Char('\n') + filler(3 * kPiece);
            else if (place == AcrossBorder)
                text.prepend(filler((kPiece - 1 - bomBytes(enc)) / unitBytes(enc) - (enc == Utf8 || enc == Utf8Bom)));
            const QString where = QStringLiteral("%1, %2, placement %3")
                                      .arg(QLatin1String(c.name), QLatin1String(encodingName(enc)))
                                      .arg(int(place));
            QTemporaryDir tmp;
            const QString file = tmp.filePath(QStringLiteral("f.txt"));
            ASSERT_TRUE(testutil::writeFile(file, encode(text, enc)));

            TFileSearchRequest r;
            r.Folder = tmp.path();
            r.FileTypes = QString();
            r.SearchText = c.search;
            r.MatchCase = c.matchCase;
            r.WholeWord = c.wholeWord;
            // the hits in the text as the editor would show it
            TDetectedEncoding detected;
            const QString shown = loaded(encode(text, enc), &detected);
            const QList<TSearchHit> want = FindInText(shown, c.search, c.matchCase, c.wholeWord);
            TFileSearchResult res = RunFileSearch(r);
            EXPECT_EQ(describe(res.Files.value(0).Hits), describe(want)) << qPrintable(where);
            EXPECT_EQ(res.Hits, want.size()) << qPrintable(where);
            r.CountOnly = true;
            res = RunFileSearch(r);
            EXPECT_EQ(res.Hits, want.size()) << qPrintable(where) << " (count only)";
            r.CountOnly = false;

            // A replacement changes the hits and nothing else; with case and
            // without whole words the hits are those of QString::replace.
            if (c.matchCase && !c.wholeWord) {
                r.Replace = true;
                r.ReplaceText = replacement;
                res = RunFileSearch(r);
                EXPECT_EQ(res.Replaced, want.size()) << qPrintable(where);
                const QString replaced = QString(shown).replace(c.search, replacement, Qt::CaseSensitive);
                EXPECT_EQ(testutil::readFile(file), encodeAs(replaced, detected)) << qPrintable(where);
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 12);
}

const QString kWords = QStringLiteral("foo bar\nFoo foo_x FOO\r\nxfoo foo;foo\rfoo");

INSTANTIATE_TEST_SUITE_P(
    Table, SearchPaths,
    ::testing::Values(
        PathCase{"ascii case", kWords, QStringLiteral("foo"), true, false},
        PathCase{"ascii no case", kWords, QStringLiteral("FOO"), false, false},
        PathCase{"ascii whole words", kWords, QStringLiteral("foo"), false, true},
        PathCase{"ascii whole words case", kWords, QStringLiteral("foo"), true, true},
        PathCase{"hits at line ends", QStringLiteral("ab\nab\rab\r\nab\n\nab"), QStringLiteral("ab"), true, false},
        PathCase{"no overlap", QStringLiteral("aaaaa\naaa"), QStringLiteral("aa"), true, false},
        PathCase{"latin case", QStringLiteral("café CAFÉ\r\ncafé-bar écafé"), QStringLiteral("café"), true, false},
        PathCase{"latin no case", QStringLiteral("café CAFÉ\r\ncafé-bar écafé"), QStringLiteral("CAFÉ"), false, false},
        PathCase{"latin whole words", QStringLiteral("café CAFÉ\r\ncafé-bar écafé"), QStringLiteral("café"), false, true},
        PathCase{"needle with a blank", QStringLiteral("a b  a b\na\tb a b"), QStringLiteral("a b"), true, false},
        PathCase{"sharp s", QStringLiteral("Grüße GRÜSSE grüße"), QStringLiteral("GRÜßE"), false, false},
        PathCase{"long s and kelvin", QStringLiteral("\u017Fun \u212Aey sun KEY"), QStringLiteral("SUN"), false, false},
        PathCase{"kelvin", QStringLiteral("\u017Fun \u212Aey sun KEY"), QStringLiteral("key"), false, true},
        PathCase{"outside the basic plane", QStringLiteral("\U0001F600 x\U0001F600x x"), QStringLiteral("x"), true, true},
        // one hit only, first in the text: across the border it is the only candidate
        PathCase{"one hit", QStringLiteral("foo and more"), QStringLiteral("foo"), true, false},
        PathCase{"one hit no case", QStringLiteral("FOO and more"), QStringLiteral("foo"), false, false},
        PathCase{"one latin hit", QStringLiteral("café au lait"), QStringLiteral("café"), true, false},
        PathCase{"one latin hit no case", QStringLiteral("CAFÉ au lait"), QStringLiteral("café"), false, false},
        PathCase{"one sharp s no case", QStringLiteral("\u1E9E and more"), QStringLiteral("ß"), false, false},
        PathCase{"one long s", QStringLiteral("\u017Fun and more"), QStringLiteral("SUN"), false, false},
        PathCase{"no case outside the basic plane", QStringLiteral("\U00010400x \U00010428X x"),
                 QStringLiteral("\U00010428x"), false, false},
        PathCase{"no hit", kWords, QStringLiteral("bar foo"), false, false}));

} // namespace
