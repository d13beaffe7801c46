// Loading a document: encoding detection, decoding and line breaks, the
// charset of an HTML header, and writing the loaded text back.
#include "fuzzutil.h"

#include "document/core/textfile.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzutil::Bytes(data, size);
    DetectEncoding(bytes);
    TTextFileFormat fast;
    const bool asIs = TextFileUsableAsIs(bytes, &fast);
    TTextFileFormat info;
    QByteArray text = DecodeTextFile(QByteArray(bytes), &info);
    if (asIs && (fast.Encoding != info.Encoding || fast.LineBreak != info.LineBreak))
        abort();
    const qsizetype units = Utf16Length(text);
    Utf8OffsetOfUnits(text, units / 2);
    FindCharsetValueUtf8(text);
    GetEncodingFromHeaderText(QString::fromUtf8(text));
    CanEncode(text, info.Encoding);
    EncodeText(text, info.LineBreak, info.Encoding, info.HadBom);
    NormalizeLineBreaks(text, lbLF);
    return 0;
}
