// Stored passwords: Ascii85 (which must round-trip) and the decryption of
// a stored text, with the default key and with a key text from the input.
#include "fuzzutil.h"

#include "project/core/ascii85.h"
#include "project/core/passwordcrypt.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzutil::Bytes(data, size);
    if (ascii85::decode(ascii85::encode(bytes)) != bytes)
        abort();
    ascii85::decode(bytes);
    // "key text" NUL "mask" NUL "stored text", or the whole input as the stored text.
    const QList<QByteArray> parts = bytes.split('\0');
    if (parts.size() >= 3) {
        TPasswordKeySettings key;
        key.PasswordKeyText = QString::fromLatin1(parts[0]);
        key.KeyTextMask = parts[1].isEmpty() ? 0 : quint8(parts[1][0]);
        UnscrambleKeyText(key.PasswordKeyText, key.KeyTextMask);
        DecryptPassword(QString::fromLatin1(parts[2]), key);
    } else {
        DecryptPassword(QString::fromLatin1(bytes));
    }
    return 0;
}
