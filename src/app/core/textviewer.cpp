/*
 * Holds a text file as one string with "\n" breaks, searches it and cuts parts out of the file on
 * disk. Decode records the encoding, byte-order mark and line break it met, and EncodedText
 * applies them in reverse when DeleteText writes the rest. Load also keeps the raw bytes, which
 * DeleteText compares with the file before replacing it. The functions in the textviewer namespace
 * only shape lines and names and use nothing of the document.
 */
#include "app/core/textviewer.h"

#include "app/core/atomicfile.h"
#include "app/core/cp1252.h"
#include "app/core/textutil.h"
#include "app/core/translation.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <functional>

namespace {
QByteArray codecNameOf(int codePage)
{
    return QByteArray("windows-") + QByteArray::number(codePage);
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
} // namespace

bool TTextViewerDoc::Load(const QString &fileName, int codePage, bool *codePageInvalid)
{
    FFileName = fileName;
    // Stays false until the text is decoded, so the error line shown after a failed read can never
    // be written back through DeleteText.
    FLoaded = false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        FText = QStringLiteral("*** ") + FormatS(tl("Error loading file: \"%s\""), {fileName});
        return false;
    }
    FReadBytes = f.readAll();
    Decode(FReadBytes, codePage, codePageInvalid);
    FLoaded = true;
    return true;
}

void TTextViewerDoc::SetBytes(QByteArray bytes, int codePage, bool *codePageInvalid)
{
    FFileName.clear();
    // Without a file behind the text CanDeleteText must say no; FReadBytes is not updated here and
    // may belong to an earlier file.
    FLoaded = false;
    Decode(std::move(bytes), codePage, codePageInvalid);
}

// A byte-order mark wins over codePage, which is looked at only when there is none. Besides the
// text, this sets what EncodedText relies on: FReadAs, FBom, FBreak and, for raCodePage,
// FCodecName.
void TTextViewerDoc::Decode(QByteArray bytes, int codePage, bool *codePageInvalid)
{
    if (codePageInvalid)
        *codePageInvalid = false;
    // Zero bytes are dropped (a UTF-16 text without a mark reads as its
    // 8-bit part), except in UTF-16 with a mark, where they are half the text.
    const bool utf16Bom = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const qsizetype before = bytes.size();
    if (!utf16Bom)
        bytes.replace(QByteArray(1, '\0'), QByteArray());
    // A changed size means zero bytes were removed, and that blocks DeleteText.
    FZeroBytes = bytes.size() != before;
    FBom = false;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        FReadAs = raUtf8;
        FBom = true;
        // The mark is skipped so that it does not become a character of the text; FBom remembers
        // it for writing.
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        FReadAs = bytes.startsWith("\xFF\xFE") ? raUtf16LE : raUtf16BE;
        FBom = true;
        QStringDecoder dec(FReadAs == raUtf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else if (codePage == 0 || codePage == 1252) {
        FReadAs = raAnsi;
        text = cp1252::decode(bytes);
    } else if (codePage == 65001) {
        FReadAs = raUtf8;
        text = QString::fromUtf8(bytes);
    } else if (codePage == 1200 || codePage == 1201) {
        FReadAs = codePage == 1200 ? raUtf16LE : raUtf16BE;
        QStringDecoder dec(FReadAs == raUtf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
        text = dec(bytes);
    } else {
        QStringDecoder dec(codecNameOf(codePage).constData(), QStringConverter::Flag::Stateless);
        // A name Qt has no converter for leads to code page 1252, reported through
        // codePageInvalid.
        if (dec.isValid()) {
            FReadAs = raCodePage;
            FCodecName = codecNameOf(codePage);
            text = dec(bytes);
        } else {
            if (codePageInvalid)
                *codePageInvalid = true;
            FReadAs = raAnsi;
            text = cp1252::decode(bytes);
        }
    }
    // The break written back is the file's: CR LF when it has any, else the
    // one kind it has.
    if (text.contains(QStringLiteral("\r\n")) || (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))))
        FBreak = QStringLiteral("\r\n");
    else if (text.contains(QLatin1Char('\n')))
        FBreak = QStringLiteral("\n");
    else
        FBreak = QStringLiteral("\r");
    // CR LF has to go first: replacing single CRs before it would turn "a\r\nb" into "a\n\nb",
    // with an extra line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FText = text;
}

int TTextViewerDoc::LineCount() const { return int(FText.count(QLatin1Char('\n'))) + 1; }

int TTextViewerDoc::LineOfIndex(qsizetype index) const
{
    return int(QStringView(FText).left(std::clamp<qsizetype>(index, 0, FText.size())).count(QLatin1Char('\n')));
}

qsizetype TTextViewerDoc::IndexOfLine(int line) const
{
    qsizetype pos = 0;
    for (int i = 0; i < line; ++i) {
        const qsizetype nl = FText.indexOf(QLatin1Char('\n'), pos);
        // A line number past the last line gives the end of the text.
        if (nl < 0)
            return FText.size();
        pos = nl + 1;
    }
    return pos;
}

qsizetype TTextViewerDoc::Find(const QString &what, qsizetype from, bool forward, bool matchCase,
                               bool wholeWords) const
{
    if (what.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Looks only at the characters on either side of the match, and the ends of the text count as
    // boundaries. "log" is refused in "blog" but accepted in "a log.".
    auto whole = [&](qsizetype i) {
        if (!wholeWords)
            return true;
        const bool before = i > 0 && isWordChar(FText[i - 1]);
        const qsizetype end = i + what.size();
        const bool after = end < FText.size() && isWordChar(FText[end]);
        return !before && !after;
    };
    if (forward) {
        // After a refused match the search moves on by one character, not by the match length, so
        // overlapping candidates are still tried.
        for (qsizetype i = FText.indexOf(what, std::max<qsizetype>(0, from), cs); i >= 0;
             i = FText.indexOf(what, i + 1, cs))
            if (whole(i))
                return i;
        return -1;
    }
    // Backward: the match must end at or before from.
    qsizetype start = std::min<qsizetype>(from, FText.size()) - what.size();
    // A negative start must not reach lastIndexOf, which would count it from the end of the text
    // and search there again.
    while (start >= 0) {
        const qsizetype i = FText.lastIndexOf(what, start, cs);
        if (i < 0)
            return -1;
        if (whole(i))
            return i;
        start = i - 1;
    }
    return -1;
}

QByteArray TTextViewerDoc::EncodedText() const
{
    // The breaks are put back in a copy, since indexes into FText count each break as one
    // character.
    const QString text = QString(FText).replace(QLatin1Char('\n'), FBreak);
    switch (FReadAs) {
    case raUtf8:
        return (FBom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    case raUtf16LE:
    case raUtf16BE: {
        // The encoder writes the mark itself when asked to, whereas the UTF-8 case above adds it
        // by hand.
        QStringEncoder enc(FReadAs == raUtf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           FBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Stateless);
        return enc(text);
    }
    case raCodePage: {
        QStringEncoder enc(FCodecName.constData());
        return enc(text);
    }
    case raAnsi:
        break;
    }
    return cp1252::encode(text);
}

// The order protects the file: check the range, compare with the disk, cut in memory, write, and
// only then accept the new bytes as the state read.
bool TTextViewerDoc::DeleteText(qsizetype start, qsizetype length, QString *error, bool *changedOnDisk)
{
    if (changedOnDisk)
        *changedOnDisk = false;
    if (!CanDeleteText() || start < 0 || length <= 0 || start + length > FText.size()) {
        if (error)
            *error = QStringLiteral("read-only");
        return false;
    }
    // A log another program appended to since it was read: writing the
    // text read then would drop the new lines.
    QFile now(FFileName);
    // The whole content is compared, so a change that keeps the size is noticed too. A file that
    // can no longer be opened also counts as changed.
    if (!now.open(QIODevice::ReadOnly) || now.readAll() != FReadBytes) {
        if (changedOnDisk)
            *changedOnDisk = true;
        if (error)
            *error = QStringLiteral("changed");
        return false;
    }
    now.close();
    const QString old = FText;
    FText.remove(start, length);
    const QByteArray bytes = EncodedText();
    if (!WriteFileAtomic(FFileName, bytes, error)) {
        // After a failed write the old text returns, so that the indexes the caller holds still
        // fit.
        FText = old;
        return false;
    }
    // The next deletion compares against these bytes; with the old ones it would take this write
    // for a foreign change.
    FReadBytes = bytes;
    return true;
}

bool TTextViewerDoc::DeleteFile(QString *error)
{
    QFile f(FFileName);
    if (!f.remove()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    FText.clear();
    // Blocks later text deletions, as there is no file left to write to. After a failed removal
    // text and state stay as they were.
    FLoaded = false;
    return true;
}

namespace textviewer {

// With room for 6 characters, "ab cd efgh" gives "ab cd " and "* efgh". The prefix is measured
// along with the text, so later pieces hold less of the line.
QStringList BreakLine(const QString &line, const std::function<bool(const QString &)> &fits)
{
    QStringList out;
    QString rest = line;
    QString prefix;
    while (!fits(prefix + rest)) {
        // The longest head that fits, then back to the last break character in it.
        qsizetype n = 0;
        // Grows the head one character at a time and stops at the first that does not fit, so fits
        // should accept every shorter head of a text it accepts.
        while (n < rest.size() && fits(prefix + rest.left(n + 1)))
            ++n;
        if (n == 0)
            n = 1; // not even one character fits: never loop forever
        qsizetype cut = n;
        for (qsizetype i = n; i > 0; --i) {
            const QChar c = rest[i - 1];
            if (c == QLatin1Char(' ') || c == QLatin1Char('\\') || c == QLatin1Char('}')) {
                // The break character stays at the end of its piece, so joining the pieces without
                // their prefixes gives the line again.
                cut = i;
                break;
            }
        }
        out << prefix + rest.left(cut);
        rest = rest.mid(cut);
        prefix = QStringLiteral("* ");
        // Nothing is left when the last piece was a single character that did not fit; going on
        // would add a bare "* ".
        if (rest.isEmpty())
            return out;
    }
    out << prefix + rest;
    return out;
}

QString ShortenName(const QString &name, int maxLength)
{
    if (name.size() <= maxLength)
        return name;
    // With maxLength 80, keep is 77: 38 characters from the front, the dots and 39 from the end.
    // maxLength must be at least 3, or keep turns negative.
    const int keep = maxLength - 3;
    const int head = keep / 2;
    return name.left(head) + QStringLiteral("...") + name.right(keep - head);
}

} // namespace textviewer
