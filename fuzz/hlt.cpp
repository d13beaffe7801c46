// The highlighter files (".hlt") through the program's own reader, in
// whatever encoding the bytes are, and written back into their text.
#include "fuzzutil.h"

#include "document/core/tokenattributes.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzzutil::WriteInput(QStringLiteral("x-HTML.hlt"), data, size);
    TTokenAttributes attrs;
    for (const char *name : {"Comment", "Identifier", "Key", "Space", "String", "Symbol", "Tag", "Text"})
        attrs.append(TTokenAttribute{QString::fromLatin1(name)});
    if (!LoadTokenAttributes(file, attrs))
        abort(); // the file is there
    const QString text = TokenAttributesText(fuzzutil::Bytes(data, size));
    const QString written = TokenAttributesToIni(text, attrs);
    TTokenAttributes back = attrs;
    TokenAttributesFromIni(written, back);
    if (back != attrs)
        abort();
    return 0;
}
