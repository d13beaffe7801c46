/*
 * Encrypts and decrypts byte streams under a pass phrase and detects a wrong pass phrase or
 * altered data. The byte-array calls of TCrypt wrap their arguments in QBuffers and go through the
 * virtual stream methods, which TEncryption implements. Every stream needs a new WinZipAes object:
 * init first, then crypt and authenticate for each chunk, then code once at the end. Both
 * directions feed the ciphertext to the MAC, so encryption authenticates after crypt and
 * decryption before it.
 */
#include "project/core/encryption.h"

#include <QBuffer>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

struct EvpCipherCtxFree {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
struct EvpMacFree {
    void operator()(EVP_MAC *m) const { EVP_MAC_free(m); }
};
struct EvpMacCtxFree {
    void operator()(EVP_MAC_CTX *c) const { EVP_MAC_CTX_free(c); }
};

// Keys wiped when they go out of scope.
struct SecretBytes {
    explicit SecretBytes(int n) : bytes(n, '\0') {}
    // A plain memset on memory about to be freed may be optimised away; OPENSSL_cleanse is not.
    ~SecretBytes() { OPENSSL_cleanse(bytes.data(), size_t(bytes.size())); }
    unsigned char *data() { return reinterpret_cast<unsigned char *>(bytes.data()); }
    QByteArray bytes;
};

// One run of the format: derived keys, keystream position and running MAC.
class WinZipAes {
public:
    bool init(const QByteArray &pass, int keyLength, const QByteArray &salt)
    {
        // One derivation yields all three values, laid end to end. For a 32-byte key that is 66
        // bytes: 0 to 31 the AES key, 32 to 63 the MAC key, 64 and 65 the verifier.
        SecretBytes derived(2 * keyLength + TEncryption::kVerifierLength);
        if (PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                              reinterpret_cast<const unsigned char *>(salt.constData()),
                              int(salt.size()), TEncryption::kIterations, EVP_sha1(),
                              int(derived.bytes.size()), derived.data())
            != 1)
            return false;
        const unsigned char *aesKey = derived.data();
        const unsigned char *macKey = derived.data() + keyLength;
        verifier = derived.bytes.mid(2 * keyLength, TEncryption::kVerifierLength);

        // Counter mode needs only the forward cipher, so this encryption context serves both
        // directions.
        const EVP_CIPHER *ecb = keyLength == 16 ? EVP_aes_128_ecb()
                              : keyLength == 24 ? EVP_aes_192_ecb()
                                                : EVP_aes_256_ecb();
        aes.reset(EVP_CIPHER_CTX_new());
        if (!aes || EVP_EncryptInit_ex(aes.get(), ecb, nullptr, aesKey, nullptr) != 1)
            return false;
        EVP_CIPHER_CTX_set_padding(aes.get(), 0);

        std::unique_ptr<EVP_MAC, EvpMacFree> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
        if (!hmac)
            return false;
        mac.reset(EVP_MAC_CTX_new(hmac.get()));
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        return mac && EVP_MAC_init(mac.get(), macKey, size_t(keyLength), params) == 1;
    }

    // Counter mode with WinZip's counter: a 16-byte block whose first 8 bytes
    // are a little-endian number starting at 1 (not the big-endian counter of
    // standard CTR, so the keystream is built here from single AES blocks).
    bool crypt(unsigned char *data, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            // used and counter live on between calls, so the chunk size does not affect the
            // result: after 10 bytes the next call goes on with stream[10], and the 17th byte
            // starts block 2.
            if (used == 16) {
                ++counter;
                unsigned char block[16] = {};
                // Lowest byte first: counter 258 (0x0102) gives block[0] = 2 and block[1] = 1, and
                // the rest stay 0.
                for (int b = 0; b < 8; ++b)
                    block[b] = static_cast<unsigned char>(counter >> (8 * b));
                int len = 0;
                if (EVP_EncryptUpdate(aes.get(), stream, &len, block, 16) != 1 || len != 16)
                    return false;
                used = 0;
            }
            data[i] ^= stream[used++];
        }
        return true;
    }

    bool authenticate(const char *cipher, qsizetype n)
    {
        return EVP_MAC_update(mac.get(), reinterpret_cast<const unsigned char *>(cipher), size_t(n)) == 1;
    }

    // Finishes the MAC, so it comes after the last authenticate. The first 10 of the 20 bytes of
    // HMAC-SHA1 are kept; an empty result means failure.
    QByteArray code()
    {
        unsigned char full[EVP_MAX_MD_SIZE];
        size_t len = 0;
        if (EVP_MAC_final(mac.get(), full, &len, sizeof full) != 1 || len < TEncryption::kMacLength)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(full), TEncryption::kMacLength);
    }

    ~WinZipAes() { OPENSSL_cleanse(stream, sizeof stream); }

    QByteArray verifier;

private:
    std::unique_ptr<EVP_CIPHER_CTX, EvpCipherCtxFree> aes;
    std::unique_ptr<EVP_MAC_CTX, EvpMacCtxFree> mac;
    unsigned char stream[16] = {};
    // 16 means the block is used up, so the first byte makes crypt build block 1.
    int used = 16;
    quint64 counter = 0;
};

// A device may return fewer bytes than asked for, hence the loop. An end of data or an error
// before n bytes is a failure.
bool readExactly(QIODevice &in, char *buf, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 r = in.read(buf + done, n - done);
        if (r <= 0)
            return false;
        done += r;
    }
    return true;
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not tell
// how much of a code matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

// plain and cipher must be different objects, because clear() would empty the input too.
bool TCrypt::Encrypt(const QByteArray &plain, QByteArray &cipher)
{
    QBuffer in(const_cast<QByteArray *>(&plain));
    QBuffer out;
    cipher.clear();
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    if (!EncryptStream(in, out, plain.size()))
        return false;
    cipher = out.data();
    return true;
}

bool TCrypt::Decrypt(const QByteArray &cipher, QByteArray &plain)
{
    QBuffer in(const_cast<QByteArray *>(&cipher));
    QBuffer out;
    plain.clear();
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const bool ok = DecryptStream(in, out, cipher.size());
    if (!ok) {
        // DecryptStream writes plaintext before it can check the code, so a failed run can leave
        // unverified bytes here.
        OPENSSL_cleanse(out.buffer().data(), size_t(out.buffer().size()));
        return false;
    }
    plain = out.data();
    return true;
}

TEncryption::TEncryption(const QByteArray &APassPhrase, int AKeyMode, int ABufferSize)
    : m_pass(APassPhrase.left(128)), m_bufferSize(ABufferSize > 0 ? ABufferSize : 4096)
{
    if (AKeyMode >= 1 && AKeyMode <= 3)
        m_mode = AKeyMode;
    else if (m_pass.size() < 32)
        m_mode = 1;
    else if (m_pass.size() < 48)
        m_mode = 2;
    else
        m_mode = 3;
}

bool TEncryption::EncryptStream(QIODevice &in, QIODevice &out, qint64 count)
{
    // The counter starts at 1 in each stream, so it is the new salt that keeps two streams under
    // one pass phrase from sharing a keystream.
    QByteArray salt(SaltLength(), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) != 1)
        return false;
    WinZipAes aes;
    if (!aes.init(m_pass, KeyLength(), salt))
        return false;
    if (out.write(salt) != salt.size() || out.write(aes.verifier) != aes.verifier.size())
        return false;
    QByteArray buf(m_bufferSize, '\0');
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, m_bufferSize);
        if (!readExactly(in, buf.data(), n))
            return false;
        if (!aes.crypt(reinterpret_cast<unsigned char *>(buf.data()), n) || !aes.authenticate(buf.constData(), n))
            return false;
        if (out.write(buf.constData(), n) != n)
            return false;
        count -= n;
    }
    OPENSSL_cleanse(buf.data(), size_t(buf.size()));
    const QByteArray code = aes.code();
    return code.size() == kMacLength && out.write(code) == kMacLength;
}

bool TEncryption::DecryptStream(QIODevice &in, QIODevice &out, qint64 count)
{
    // What remains is the ciphertext length. For AES-256 the overhead is 16 + 2 + 10 = 28 bytes,
    // so a 100-byte stream holds 72 bytes of text and one of 28 holds none; anything shorter is
    // refused.
    count -= HeaderLength() + kMacLength;
    if (count < 0)
        return false;
    QByteArray salt(SaltLength(), '\0');
    QByteArray verifier(kVerifierLength, '\0');
    if (!readExactly(in, salt.data(), salt.size()) || !readExactly(in, verifier.data(), verifier.size()))
        return false;
    WinZipAes aes;
    // The two-byte verifier stops most wrong pass phrases early, but about 1 in 65536 passes by
    // chance, so the code at the end decides.
    if (!aes.init(m_pass, KeyLength(), salt) || !sameBytes(verifier, aes.verifier))
        return false;
    QByteArray buf(m_bufferSize, '\0');
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, m_bufferSize);
        if (!readExactly(in, buf.data(), n))
            return false;
        if (!aes.authenticate(buf.constData(), n) || !aes.crypt(reinterpret_cast<unsigned char *>(buf.data()), n))
            return false;
        if (out.write(buf.constData(), n) != n)
            return false;
        count -= n;
    }
    OPENSSL_cleanse(buf.data(), size_t(buf.size()));
    QByteArray code(kMacLength, '\0');
    if (!readExactly(in, code.data(), kMacLength))
        return false;
    // If code() fails it returns an empty array, whose size does not match, so the result is
    // false.
    return sameBytes(code, aes.code());
}
