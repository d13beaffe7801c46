#pragma once
// The WinZip AES encryption format: PBKDF2-HMAC-SHA1 key derivation, AES in
// counter mode with WinZip's little-endian counter, and a 10-byte HMAC-SHA1
// authentication code. A stream is salt, 2-byte password verification
// value, ciphertext (as long as the plaintext) and authentication code -
// exactly the data of a WinZip AES zip entry.
#include <QByteArray>
#include <QIODevice>

class TCrypt {
public:
    virtual ~TCrypt() = default;
    // Reads count bytes of in and writes the result to out.
    virtual bool EncryptStream(QIODevice &in, QIODevice &out, qint64 count) = 0;
    // count is the whole encrypted length, header and trailer included. True
    // only when both the verification value and the authentication code
    // match; the plaintext written before a failing code must be discarded.
    virtual bool DecryptStream(QIODevice &in, QIODevice &out, qint64 count) = 0;

    bool Encrypt(const QByteArray &plain, QByteArray &cipher);
    // cipher on failure: empty.
    bool Decrypt(const QByteArray &cipher, QByteArray &plain);
};

class TEncryption : public TCrypt {
public:
    static constexpr int kMacLength = 10;
    static constexpr int kVerifierLength = 2;
    static constexpr int kIterations = 1000;

    // The pass phrase is cut to 128 characters. Key mode 1, 2, 3 selects
    // AES-128, -192, -256; any other value selects by the pass phrase's
    // length (below 32: 128, below 48: 192, else 256).
    TEncryption(const QByteArray &APassPhrase, int AKeyMode, int ABufferSize);

    bool EncryptStream(QIODevice &in, QIODevice &out, qint64 count) override;
    bool DecryptStream(QIODevice &in, QIODevice &out, qint64 count) override;

    int KeyMode() const { return m_mode; }     // 1, 2 or 3
    int KeyLength() const { return 8 + 8 * m_mode; } // bytes: 16, 24, 32
    int SaltLength() const { return 4 + 4 * m_mode; } // 8, 12, 16
    int HeaderLength() const { return SaltLength() + kVerifierLength; }

private:
    QByteArray m_pass;
    int m_mode;
    int m_bufferSize;
};
