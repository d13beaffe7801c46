#pragma once
// Reading and writing a template's lines with the encoding rules of the
// document reader: the template must come out in the encoding, byte-order
// mark and line break it went in with.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tpltext {

enum class TEncoding { seUTF8, seUTF16LE, seUTF16BE, seAnsi };

struct TTextFile {
    QStringList lines;
    TEncoding encoding = TEncoding::seAnsi;
    bool hadBom = false;
    QString lineBreak = QStringLiteral("\r\n");
    bool finalBreak = true;
};

// Detects the encoding from at most the first 16384 bytes, decodes and splits
// into lines at CR LF, LF, CR and U+2028.
TTextFile decodeText(const QByteArray &bytes);
// Joins the lines with lineBreak (a final break when finalBreak is set) and
// encodes them, a byte-order mark first when withBom.
QByteArray encodeLines(const QStringList &lines, TEncoding encoding, bool withBom,
                       const QString &lineBreak, bool finalBreak);
// The whole text as it stands, without splitting lines.
QByteArray encodeText(const QString &text, TEncoding encoding, bool withBom);

} // namespace tpltext
