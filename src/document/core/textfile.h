#pragma once
// Reading and writing document files: encoding detection, line breaks and
// the conversion to and from the UTF-8 bytes the editor holds.
//
// Detection:
//   EF BB BF                  -> UTF-8 with mark
//   the first 16384 bytes hold a complete multi-byte sequence (RFC 3629)
//   before any invalid byte   -> UTF-8 without mark (the quick look)
//   no invalid byte in those, and the whole file is well-formed UTF-8 with
//   at least one multi-byte sequence, wherever it lies -> UTF-8 without mark
//   otherwise FF FE -> UTF-16 LE, FE FF -> UTF-16 BE, else ANSI (1252).
// A page whose first non-ASCII character comes late is still UTF-8: taking
// it as 1252 would garble it at the next save. A file of ASCII bytes only
// says nothing about its encoding; PureAscii tells callers so, and
// AsciiFileEncoding picks the one it is written in when it gets more.
// Line break: CR LF when both CR and LF occur (or none), CR or LF when only
// that one occurs, U+2028 only when the file has neither CR nor LF.
// The editor text keeps the file's final break (or its absence) as it is.
#include "document/core/doctypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

inline constexpr qsizetype kDetectBytes = 16384;

struct TDetectedEncoding {
    TSynEncoding Encoding = seAnsi;
    bool HasBom = false;
    bool PureAscii = false; // no mark and no byte above 7F (Encoding is seAnsi)
    int BomLength() const
    {
        if (!HasBom)
            return 0;
        return Encoding == seUTF8 ? 3 : 2;
    }
};

// The whole of data is the file.
TDetectedEncoding DetectEncoding(QByteArrayView data);
// What the first kDetectBytes bytes of a file tell: UTF-8 (a complete
// multi-byte sequence before any invalid byte), not UTF-8 (an invalid byte
// first), or nothing yet (ASCII only, or a sequence cut off at the end of
// the bytes looked at): then only the whole file decides.
enum THeadVerdict { hvUtf8, hvNotUtf8, hvUndecided };
THeadVerdict Utf8HeadVerdict(QByteArrayView data);
// True when the head says UTF-8 (the quick look above).
bool LooksLikeUtf8(QByteArrayView head);

// The encoding a file of ASCII bytes only is written in when text outside
// ASCII goes into it: the one its charset header names (Content-Type meta
// header, else <meta charset>), else fallback as given (the project's
// encoding; UTF-8 where there is no project). A header naming UTF-16 gives
// UTF-8 (the bytes are not UTF-16), one naming Latin-1 or 1252 gives 1252;
// a value naming neither (a script building a header) does not count.
TSynEncoding AsciiFileEncoding(QByteArrayView bytes, TSynEncoding fallback);

struct TTextFileFormat {
    TSynEncoding Encoding = seAnsi;
    bool HadBom = false;
    bool PureAscii = false; // see TDetectedEncoding
    TLineBreak LineBreak = lbCRLF;
    bool FinalBreak = false;
    // Problems that did not stop the load (an odd UTF-16 length, ...), for
    // a warning; empty when none.
    QString Warning;
};

// The file's bytes turned into editor text: UTF-8 (invalid bytes of a UTF-8
// file are kept as they are, so they are written back unchanged) whose line
// breaks are all the break of the result's LineBreak, except lbLS, which is
// held as LF. Consumes data to keep the peak memory low.
QByteArray DecodeTextFile(QByteArray &&data, TTextFileFormat *info);
// The same for bytes whose encoding is known (no detection): a mark of that
// encoding at the start is dropped. A file written without a mark, in 1252
// or UTF-16, reads back only this way.
QByteArray DecodeTextFileAs(QByteArray &&data, TSynEncoding encoding, TTextFileFormat *info);
QByteArray DecodeTextFileAs(QByteArray &&data, TDetectedEncoding encoding, TTextFileFormat *info);

// Position arithmetic of the editor (UTF-8 bytes against UTF-16 units).
// A byte that is not part of a well-formed sequence counts as one unit, as
// the editor shows it as one character.
qsizetype Utf16Length(QByteArrayView utf8);
// Byte offset of the character that starts after `units` UTF-16 units
// (clamped to the end; inside a surrogate pair it stays before the pair).
qsizetype Utf8OffsetOfUnits(QByteArrayView utf8, qsizetype units);
// Makes every break of data the buffer break of lineBreak (lbLS: LF).
void NormalizeLineBreaks(QByteArray &data, TLineBreak lineBreak);

// Fast path of a load: true when the file's bytes (behind a UTF-8 mark, if
// any) can go into the editor as they are: UTF-8 whose line breaks are all of
// one kind (and not U+2028). Fills info as DecodeTextFile would; nothing is
// copied, so a mapped file can be handed over directly.
bool TextFileUsableAsIs(QByteArrayView data, TTextFileFormat *info);

// Checks that text (UTF-8 editor bytes) can be written in the encoding
// without loss; only ANSI can fail.
bool CanEncode(QByteArrayView utf8, TSynEncoding encoding);

// Writes editor text (UTF-8, breaks of any kind) to dev in the encoding,
// every break as lineBreak, with a mark first when useBom (none for ANSI).
// Streams in chunks so no second copy of a large text is made. Characters
// 1252 cannot hold become "?" (check CanEncode first). False on a write error.
bool WriteTextTo(QIODevice &dev, QByteArrayView utf8, TLineBreak lineBreak, TSynEncoding encoding, bool useBom);
// The same into memory.
QByteArray EncodeText(QByteArrayView utf8, TLineBreak lineBreak, TSynEncoding encoding, bool useBom);

// Reads a whole file; false with *error (the system's message) on failure.
bool ReadWholeFile(const QString &fileName, QByteArray *data, QString *error);
// Writes through a temporary file in the same folder that is renamed over
// the old file after a checked flush; the old file stays intact on failure.
bool WriteTextFileAtomic(const QString &fileName, QByteArrayView utf8, TLineBreak lineBreak,
                         TSynEncoding encoding, bool useBom, QString *error);

// The file's last-write time in milliseconds since 1970 (UTC; the target's
// time for a symbolic link), as fine as the file system keeps it, so that a
// change within the same second is seen; 0 when the file does not exist.
qint64 FileTimeStamp(const QString &fileName);

// The charset value of an HTML header "http-equiv="Content-Type" ...
// charset=VALUE"": found, and the range of VALUE in the text (the characters
// strictly between the "=" and the next double quote). Every search ignores
// case.
struct TCharsetValue {
    bool Found = false;
    qsizetype Start = 0;
    qsizetype Length = 0;
};
TCharsetValue FindCharsetValue(QStringView text);
// The same on UTF-8 bytes; Start and Length are byte offsets.
TCharsetValue FindCharsetValueUtf8(QByteArrayView text);
// seAnsi when there is no such header or its value names none of the
// CharsetNames; "UTF-16" gives seUTF16LE.
TSynEncoding EncodingOfCharset(QStringView value);
TSynEncoding GetEncodingFromHeaderText(QStringView text);
