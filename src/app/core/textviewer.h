#pragma once
// The text viewer's document: a file read whole (zero bytes removed), decoded
// by its byte-order mark, else by a chosen code page, else as code page 1252;
// its lines; finding markers and search texts; deleting a part or the whole
// file. A deletion writes the rest back atomically in the encoding it was
// read with (and its mark), so no character is lost; a file whose zero bytes
// were removed on reading can only be shown, since writing it would drop
// them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TTextViewerDoc {
public:
    enum TReadAs { raUtf8, raUtf16LE, raUtf16BE, raAnsi, raCodePage };

    // Reads the file. False when it cannot be read: the text is then the one
    // line "*** Error loading file: "name"". *codePageInvalid tells that the
    // code page was unusable and 1252 was used.
    bool Load(const QString &fileName, int codePage = 0, bool *codePageInvalid = nullptr);
    // The same on bytes (no file; deletions cannot be written).
    void SetBytes(QByteArray bytes, int codePage = 0, bool *codePageInvalid = nullptr);

    QString FileName() const { return FFileName; }
    // The text with "\n" breaks, as the viewer shows it.
    const QString &Text() const { return FText; }
    int LineCount() const; // lines of Text(), an empty last line after a final break counted
    TReadAs ReadAs() const { return FReadAs; }
    bool HadBom() const { return FBom; }
    bool HadZeroBytes() const { return FZeroBytes; }
    // Deleting text needs a file that the rest can be written back to unchanged.
    bool CanDeleteText() const { return FLoaded && !FZeroBytes; }

    // Index in Text() of the next match of `what` starting at or after from
    // (forward) or ending at or before from (backward); -1 when none.
    qsizetype Find(const QString &what, qsizetype from, bool forward, bool matchCase = true,
                   bool wholeWords = false) const;

    // Removes Text()[start, start+length) and writes the rest back. False
    // with *error when nothing was changed (read-only or a write failure);
    // also when the file no longer holds the bytes it was read with (another
    // program wrote to it meanwhile): then *changedOnDisk is set and the
    // caller reads it again.
    bool DeleteText(qsizetype start, qsizetype length, QString *error = nullptr, bool *changedOnDisk = nullptr);
    // Deletes the file; the text becomes empty.
    bool DeleteFile(QString *error = nullptr);

    // Encodes Text() as the file was read: its encoding, mark and line break.
    QByteArray EncodedText() const;

    // Zero-based line of a character index of Text().
    int LineOfIndex(qsizetype index) const;
    qsizetype IndexOfLine(int line) const;

private:
    void Decode(QByteArray bytes, int codePage, bool *codePageInvalid);

    QString FFileName;
    QByteArray FReadBytes; // the file as it was read, to see a change before writing
    QString FText;
    QString FBreak = QStringLiteral("\r\n");
    TReadAs FReadAs = raAnsi;
    QByteArray FCodecName;
    bool FBom = false;
    bool FZeroBytes = false;
    bool FLoaded = false;
};

namespace textviewer {
// Breaks a printed line that is wider than the page: after the last " ",
// "\" or "}" that fits, else after the last character that fits; every piece
// after the first starts with "* ". fits(text) tells whether a text fits.
QStringList BreakLine(const QString &line, const std::function<bool(const QString &)> &fits);
// "File: " line's name: at most maxLength characters in all, shortened in the
// middle with "...".
QString ShortenName(const QString &name, int maxLength = 80);
} // namespace textviewer
