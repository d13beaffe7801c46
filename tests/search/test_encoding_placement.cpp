// A page is UTF-8 or 1252 by the whole of its bytes, wherever its first
// character beyond ASCII lies, and a page of ASCII bytes only is written in
// its charset header's encoding, else the project's, else UTF-8. Search in
// files, replace in files and the editor must agree on that: the hits are
// those of a plain search of the decoded text, and a replacement writes
// valid bytes, exactly what the editor saves after the same replacement.
#include "search/core/filesearch.h"

#include "app/core/cp1252.h"
#include "common/testutil.h"
#include "document/core/editsearch.h"
#include "document/core/textfile.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QTemporaryDir>

namespace {

enum Kind { Utf8, Ansi, AsciiTagLatin1, AsciiTagUtf8, AsciiNoTag };

const char *kindName(Kind k)
{
    switch (k) {
    case Utf8: return "utf-8";
    case Ansi: return "cp1252";
    case AsciiTagLatin1: return "ascii, header ISO-8859-1";
    case AsciiTagUtf8: return "ascii, header UTF-8";
    case AsciiNoTag: return "ascii, no header";
    }
    return "";
}

// The encoding the file is in, and is written in when it gets more than ASCII.
TSynEncoding encodingOf(Kind k)
{
    return (k == Ansi || k == AsciiTagLatin1) ? seAnsi : seUTF8;
}

QByteArray encode(const QString &text, TSynEncoding e)
{
    return e == seUTF8 ? text.toUtf8() : cp1252::encode(text);
}

// The page: a header line (for the kinds with one), ASCII lines up to
// `at`, then a line with the characters the search and the replacement are
// about (ASCII stand-ins for the ASCII kinds), then some more ASCII.
QString pageText(Kind k, qsizetype at)
{
    QString t;
    if (k == AsciiTagLatin1)
        t += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n");
    else if (k == AsciiTagUtf8)
        t += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n");
    const QString filler = QStringLiteral("<p>Copyright by the authors of this page, word for word.</p>\n");
    while (t.size() + filler.size() <= at)
        t += filler;
    if (at > t.size())
        t += QString(at - t.size(), QLatin1Char('x'));
    const bool ascii = k == AsciiTagLatin1 || k == AsciiTagUtf8 || k == AsciiNoTag;
    t += ascii ? QStringLiteral("Ueberall Gruesse, 'quoted' (c) 2024\n")
               : QStringLiteral("\u00DCberall Gr\u00FC\u00DFe, \u2019quoted\u2019 (c) 2024\n");
    for (int i = 0; i < 50; ++i)
        t += i % 10 ? filler : QStringLiteral("<p>(c) again, and (C)</p>\n");
    return t;
}

// Every byte of bytes decodes in the encoding.
bool validIn(const QByteArray &bytes, TSynEncoding e)
{
    if (e == seAnsi)
        return cp1252::encode(cp1252::decode(bytes)) == bytes;
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString s = dec.decode(bytes);
    return !dec.hasError() && !s.contains(QChar::ReplacementCharacter);
}

QString describe(const QList<TSearchHit> &hits)
{
    QString out;
    for (const TSearchHit &h : hits)
        out += QStringLiteral("%1:%2-%3:%4 ").arg(h.Pos.BBegin.Line).arg(h.Pos.BBegin.Char).arg(h.Pos.BEnd.Line).arg(h.Pos.BEnd.Char);
    return out;
}

TFileSearchResult runOn(const QString &file, const QString &search, const QString *replace)
{
    TFileSearchRequest r;
    r.Scope = ssOpenFiles;
    r.OpenFiles = {{file, false, QString()}};
    r.FileTypes = QString();
    r.SearchText = search;
    r.AsciiEncoding = seUTF8; // no project
    if (replace) {
        r.Replace = true;
        r.ReplaceText = *replace;
    }
    return RunFileSearch(r);
}

TEST(EncodingPlacement, SearchReplaceAndEditorAgreeWhereverTheFirstCharacterBeyondAsciiLies)
{
    QTemporaryDir dir;
    const qsizetype places[] = {0, 16 * 1024 + 100, (1 << 20) + 100};
    const QString replacement = QStringLiteral("\u00A9\u2014"); // "©—", both in 1252 too
    for (Kind k : {Utf8, Ansi, AsciiTagLatin1, AsciiTagUtf8, AsciiNoTag}) {
        for (qsizetype at : places) {
            const QString where = QStringLiteral("%1, first at %2").arg(QString::fromLatin1(kindName(k))).arg(at);
            SCOPED_TRACE(where.toStdString());
            const QString text = pageText(k, at);
            const TSynEncoding enc = encodingOf(k);
            const QByteArray bytes = encode(text, enc);
            if (k == Utf8 || k == Ansi) {
                ASSERT_EQ(bytes.indexOf(QByteArray(k == Utf8 ? "\xC3" : "\xDC")), at);
            }
            const QString file = dir.filePath(QStringLiteral("page%1-%2.php").arg(int(k)).arg(at));
            ASSERT_TRUE(testutil::writeFile(file, bytes));

            // Detection as a document load does it.
            const TDetectedEncoding det = DetectEncoding(bytes);
            EXPECT_EQ(det.PureAscii, k >= AsciiTagLatin1);
            if (!det.PureAscii) {
                EXPECT_EQ(det.Encoding, enc);
            }

            // The hits are those of the decoded text.
            for (const QString &needle : {QStringLiteral("gr\u00FC\u00DFe"), QStringLiteral("\u2019"),
                                          QStringLiteral("(C)"), QStringLiteral("gruesse")}) {
                SCOPED_TRACE(needle.toStdString());
                const TFileSearchResult res = runOn(file, needle, nullptr);
                const QList<TSearchHit> want = FindInText(text, needle, false, false);
                EXPECT_EQ(res.Hits, want.size());
                EXPECT_EQ(describe(res.Files.value(0).Hits), describe(want));
            }

            // The replacement in files...
            const QString copy = file + QStringLiteral(".replaced.php");
            ASSERT_TRUE(testutil::writeFile(copy, bytes));
            const TFileSearchResult res = runOn(copy, QStringLiteral("(c)"), &replacement);
            EXPECT_EQ(res.Errors, 0) << res.Messages.join(QLatin1Char('\n')).toStdString();
            const QByteArray replaced = testutil::readFile(copy);
            EXPECT_TRUE(validIn(replaced, enc));
            QString expectedText = text;
            expectedText.replace(QStringLiteral("(c)"), replacement, Qt::CaseInsensitive);
            EXPECT_TRUE(replaced == encode(expectedText, enc)) << "not the page in " << (enc == seUTF8 ? "UTF-8" : "1252");

            // ... and in the editor, saved.
            const QString edited = file + QStringLiteral(".edited.php");
            ASSERT_TRUE(testutil::writeFile(edited, bytes));
            TMDIForm w(nullptr, ftPhp);
            w.AsciiEncoding = seUTF8;
            w.UseBom = false;
            ASSERT_TRUE(w.LoadText(edited));
            EXPECT_EQ(w.Encoding, enc);
            w.TextBuffer->SetCaretXY({1, 1});
            EXPECT_EQ(w.TextBuffer->SearchReplace(QStringLiteral("(c)"), replacement, ssoReplaceAll | ssoEntireScope),
                      int(FindInText(text, QStringLiteral("(c)"), false, false).size()));
            ASSERT_TRUE(w.SaveText());
            EXPECT_TRUE(testutil::readFile(edited) == replaced) << "the editor saves other bytes";
        }
    }
}

// A project decides for a file of ASCII bytes without a header, in the
// editor as in a replacement in files.
TEST(EncodingPlacement, AnAsciiFileWithoutHeaderTakesTheProjectsEncoding)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.css"));
    for (TSynEncoding project : {seAnsi, seUTF8}) {
        ASSERT_TRUE(testutil::writeFile(file, "p:after { content: \"(c)\" }\n"));
        TFileSearchRequest r;
        r.Scope = ssFolder;
        r.Folder = dir.path();
        r.FileTypes = QStringLiteral("css");
        r.SearchText = QStringLiteral("(c)");
        r.Replace = true;
        r.ReplaceText = QStringLiteral("\u00A9");
        r.AsciiEncoding = project;
        const TFileSearchResult res = RunFileSearch(r);
        ASSERT_EQ(res.FilesWritten, 1);
        EXPECT_EQ(res.Files.value(0).Encoding, project);
        EXPECT_EQ(testutil::readFile(file), project == seUTF8 ? QByteArray("p:after { content: \"\xC2\xA9\" }\n")
                                                                 : QByteArray("p:after { content: \"\xA9\" }\n"));
        TMDIForm w(nullptr, ftCss);
        w.AsciiEncoding = project;
        ASSERT_TRUE(testutil::writeFile(file, "p { }\n"));
        ASSERT_TRUE(w.LoadText(file));
        EXPECT_EQ(w.Encoding, project);
    }
}

} // namespace
