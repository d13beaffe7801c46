// Message catalogues (.mo) of the user-interface languages: both byte
// orders, every offset and length taken from the file.
#include "fuzzutil.h"

#include "app/core/mocatalog.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMoCatalog catalog;
    const bool loaded = catalog.Load(fuzzutil::Bytes(data, size));
    if (!loaded && !catalog.IsEmpty())
        abort(); // a refused file leaves nothing behind
    catalog.Lookup(QByteArray("&File"));
    catalog.Lookup(QByteArray("menu"), QByteArray("&Open"));
    catalog.Lookup(QByteArray());
    catalog.Charset();
    return 0;
}
