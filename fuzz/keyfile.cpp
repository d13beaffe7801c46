// The keyboard layout file; an accepted file is written back byte for byte.
#include "fuzzutil.h"

#include "keyboard/core/keystrokes.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzutil::Bytes(data, size);
    TKeyStrokeList list;
    if (ParseKeyFile(bytes, list) == kfOk) {
        if (KeyFileBytes(list) != bytes)
            abort();
        ToEditorKeyStrokes(list, kbUS);
        ToEditorKeyStrokes(list, kbGerman);
    }
    // Any command number accepted: the reader's own checks alone.
    TKeyStrokeList any;
    ParseKeyFile(bytes, any, [](int) { return true; });
    return 0;
}
