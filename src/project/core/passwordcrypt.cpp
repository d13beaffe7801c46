/*
 * Turns passwords into printable text for settings files and back. EncryptPassword puts a length
 * byte before the password, fills up with random characters, encrypts through TEncryption and
 * encodes as Ascii85; DecryptPassword undoes these steps in reverse order. Both take the pass
 * phrase from UnscrambleKeyText, and the overloads without a key use the one shared
 * PasswordKeySettings record, which must therefore be set before a stored password is read.
 */
#include "project/core/passwordcrypt.h"

#include "app/core/unicodeinifile.h"
#include "project/core/ascii85.h"
#include "project/core/encryption.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "app/core/textutil.h"

namespace {
constexpr int kMaxPassword = 64;
constexpr int kBufferSize = 4096;

void wipe(QByteArray &b)
{
    if (!b.isEmpty())
        OPENSSL_cleanse(b.data(), size_t(b.size()));
    b.clear();
}
} // namespace

TPasswordKeySettings &PasswordKeySettings()
{
    static TPasswordKeySettings settings;
    return settings;
}

TPasswordKeySettings ReadPasswordKeySettings(const TMemIniFile &AIni)
{
    const QString section = QString::fromLatin1(kPasswordSection);
    TPasswordKeySettings read;
    read.PasswordKeyText = AIni.ReadString(section, QStringLiteral("PasswordKeyText"), read.PasswordKeyText);
    const int mask = AIni.ReadInteger(section, QStringLiteral("KeyTextMask"), read.KeyTextMask);
    // An out-of-range mask discards the key text as well, so that it is not combined with the
    // default mask.
    if (mask < 0 || mask > 255)
        return TPasswordKeySettings();
    read.KeyTextMask = quint8(mask);
    bool usable = false;
    UnscrambleKeyText(read.PasswordKeyText, read.KeyTextMask, &usable);
    return usable ? read : TPasswordKeySettings();
}

void WritePasswordKeySettings(TMemIniFile &AIni, const TPasswordKeySettings &AKey)
{
    const QString section = QString::fromLatin1(kPasswordSection);
    const TPasswordKeySettings def;
    // A default value deletes the key, because an older value left in the section would be read
    // back next time.
    if (AKey.PasswordKeyText != def.PasswordKeyText)
        AIni.WriteString(section, QStringLiteral("PasswordKeyText"), AKey.PasswordKeyText);
    else
        AIni.DeleteKey(section, QStringLiteral("PasswordKeyText"));
    if (AKey.KeyTextMask != def.KeyTextMask)
        AIni.WriteInteger(section, QStringLiteral("KeyTextMask"), AKey.KeyTextMask);
    else
        AIni.DeleteKey(section, QStringLiteral("KeyTextMask"));
}

QByteArray UnscrambleKeyText(const QString &AKeyText, quint8 AMask, bool *usable)
{
    if (usable)
        *usable = true;
    if (AKeyText.isEmpty())
        return QByteArray();
    const auto fail = [&] {
        if (usable)
            *usable = false;
        return QByteArray();
    };
    QByteArray d;
    // An odd last digit is ignored.
    for (qsizetype i = 0; i + 1 < AKeyText.size(); i += 2) {
        const int hi = HexDigitValue(AKeyText.at(i));
        const int lo = HexDigitValue(AKeyText.at(i + 1));
        if (hi < 0 || lo < 0)
            return fail();
        d += char(((hi << 4) | lo) ^ AMask);
    }
    // n(k) from the pair 2k, 2k+1: for even k the low nibbles (second byte
    // high), for odd k the high nibbles (first byte high).
    const auto n = [&](int k) -> int {
        // With a = 0x12 and b = 0x34 an even k gives 0x42 and an odd k gives 0x13.
        const auto a = static_cast<unsigned char>(d.at(2 * k));
        const auto b = static_cast<unsigned char>(d.at(2 * k + 1));
        if (k % 2 == 0)
            return ((b & 0x0F) << 4) | (a & 0x0F);
        return (a & 0xF0) | (b >> 4);
    };
    const int pairs = int(d.size() / 2);
    if (pairs < 1)
        return fail();
    // The first value is the length and needs a pair of its own: 48 digits make 24 bytes or 12
    // pairs, so at most 11 characters. Pairs beyond the length are ignored, and length 0 gives an
    // empty but usable pass phrase.
    const int length = n(0);
    if (length > pairs - 1)
        return fail();
    QByteArray pass;
    for (int k = 1; k <= length; ++k)
        pass += char(n(k));
    wipe(d);
    return pass;
}

QByteArray UnscrambleKeyText(const QString &AKeyText)
{
    return UnscrambleKeyText(AKeyText, PasswordKeySettings().KeyTextMask);
}

QString EncryptPassword(const QByteArray &APassword, const TPasswordKeySettings &AKey)
{
    if (APassword.isEmpty())
        return QString();
    QByteArray padded = APassword.left(kMaxPassword);
    const int s = int(padded.size());
    // The length byte counts towards the 64: a 10-byte password gets 53 random characters. At 63
    // or 64 bytes nothing is added.
    const int fill = kMaxPassword - s - 1;
    if (fill > 0) {
        QByteArray random(fill, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), fill) != 1)
            return QString();
        // 64 possible characters, so the low six bits keep them uniform.
        for (char &c : random)
            c = char('!' + (static_cast<unsigned char>(c) & 0x3F));
        padded += random;
    }
    QByteArray plain;
    // Adding 33 keeps this byte above 32, since DecryptPassword takes values up to 32 as the start
    // of a two-byte length; 10 is stored as 43.
    if (s <= 222)
        plain += char(s + 33);
    else {
        plain += char((s >> 8) & 0x1F);
        plain += char(s & 0xFF);
    }
    plain += padded;
    wipe(padded);

    QByteArray pass = UnscrambleKeyText(AKey.PasswordKeyText, AKey.KeyTextMask);
    // Mode 0 lets the pass phrase length choose the key size, as in DecryptPassword. Under 32
    // bytes that is AES-128, and 64 bytes of plaintext become 8 + 2 + 64 + 10 = 84.
    TEncryption cipher(pass, 0, kBufferSize);
    wipe(pass);
    QByteArray encrypted;
    const bool ok = cipher.Encrypt(plain, encrypted);
    wipe(plain);
    if (!ok)
        return QString();
    return QString::fromLatin1(ascii85::encode(encrypted));
}

QString EncryptPassword(const QByteArray &APassword)
{
    return EncryptPassword(APassword, PasswordKeySettings());
}

QByteArray DecryptPassword(const QString &AText, const TPasswordKeySettings &AKey)
{
    if (AText.isEmpty())
        return QByteArray();
    // This must come before toLatin1, which may turn a foreign character into "?", a valid Ascii85
    // digit.
    for (const QChar c : AText)
        if (c.unicode() > 0x7F)
            return QByteArray();
    const std::optional<QByteArray> encrypted = ascii85::decode(AText.toLatin1());
    if (!encrypted)
        return QByteArray();
    QByteArray pass = UnscrambleKeyText(AKey.PasswordKeyText, AKey.KeyTextMask);
    TEncryption cipher(pass, 0, kBufferSize);
    wipe(pass);
    QByteArray plain;
    if (!cipher.Decrypt(*encrypted, plain) || plain.isEmpty())
        return QByteArray();
    const auto c = static_cast<unsigned char>(plain.at(0));
    qsizetype start = 1, length = 0;
    // Two-byte form, high byte first: 1 and 44 give 300.
    if (c <= 32) {
        if (plain.size() < 2)
            return QByteArray();
        start = 2;
        length = c * 256 + static_cast<unsigned char>(plain.at(1));
    } else
        length = c - 33;
    QByteArray result;
    // A length beyond the data gives an empty password, not a shortened one. With 43 as the first
    // byte the length is 10 and bytes 1 to 10 are taken; the filler after them is dropped.
    if (start + length <= plain.size())
        result = plain.mid(start, length);
    wipe(plain);
    return result;
}

QByteArray DecryptPassword(const QString &AText)
{
    return DecryptPassword(AText, PasswordKeySettings());
}
