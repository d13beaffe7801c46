// The highlighter files (".hlt"): token classes read from their INI text
// and written back into it.
#include "fuzzutil.h"

#include "app/core/unicodeinifile.h"
#include "document/core/tokenattributes.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIniEncoding encoding = TIniEncoding::ieAnsi;
    const QString text = TMemIniFile::DecodeBytes(fuzzutil::Bytes(data, size), encoding);
    TTokenAttributes attrs;
    for (const char *name : {"Comment", "Identifier", "Key", "Space", "String", "Symbol", "Tag", "Text"})
        attrs.append(TTokenAttribute{QString::fromLatin1(name)});
    TokenAttributesFromIni(text, attrs);
    const QString written = TokenAttributesToIni(text, attrs);
    TTokenAttributes back = attrs;
    TokenAttributesFromIni(written, back);
    if (back != attrs)
        abort();
    return 0;
}
