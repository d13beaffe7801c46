// The macro file: decoded, parsed, and written back (which must read back
// as the same macros).
#include "fuzzutil.h"

#include "app/core/macrofile.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = macrofile::Decode(fuzzutil::Bytes(data, size));
    const TTextMacros macros = macrofile::Parse(text);
    // A lone surrogate of a broken UTF-16 file has no UTF-8 form, so only
    // texts that UTF-8 can hold must come back unchanged.
    if (QString::fromUtf8(text.toUtf8()) != text)
        return 0;
    const TTextMacros again = macrofile::Parse(macrofile::Decode(macrofile::Encode(macros)));
    if (again != macros)
        abort();
    return 0;
}
