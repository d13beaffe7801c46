// Stored passwords: the format round trip, damaged texts, and the cipher
// checked against two outside implementations (7-Zip and python3-cryptography).
#include "common/testutil.h"
#include "app/core/unicodeinifile.h"
#include "project/core/ascii85.h"
#include "project/core/encryption.h"
#include "project/core/passwordcrypt.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Checks password storage from the bottom up: the pass phrase taken from the key text, the Ascii85
// text form, the stored password, its settings, and the cipher below them. EncryptPassword and
// DecryptPassword join these layers, so several tests build a value by hand from
// UnscrambleKeyText, TEncryption and ascii85 to reach one layer alone. Damaged input is expected
// to give an empty password rather than an error. The last group exchanges data with a Python
// script and 7-Zip, so that a mistake made alike in both directions here would still show. Bytes
// are compared as hex to keep failure messages readable.
std::string hex(const QByteArray &b) { return b.toHex().toStdString(); }

// Accepts the 85 digits from '!' to 'u' plus 'z', the short form for a group of four zero bytes.
// An empty text passes.
bool storedAlphabet(const QString &text)
{
    for (const QChar c : text)
        if (!((c >= u'!' && c <= u'u') || c == u'z'))
            return false;
    return true;
}

// --- pass phrase -------------------------------------------------------

TEST(PasswordKey, DefaultsGiveAShortPassPhrase)
{
    const TPasswordKeySettings def;
    bool usable = false;
    const QByteArray pass = UnscrambleKeyText(def.PasswordKeyText, def.KeyTextMask, &usable);
    EXPECT_TRUE(usable);
    // n(0) = 5 and the five characters that follow it.
    EXPECT_EQ(hex(pass), "50cba34abc");
}

TEST(PasswordKey, UnusableKeyTexts)
{
    // The mask is part of the rule: the same default key text is usable with its own mask and
    // unusable with 0. An empty key text counts as usable and gives an empty pass phrase, while
    // bad hex digits or a single byte do not.
    struct Case {
        const char *key;
        int mask;
        bool usable;
        const char *pass;
    } cases[] = {
        {"", 0x51, true, ""},
        // Without a mask the default key says 20 characters: more than 24 bytes hold.
        {TPasswordKeySettings::kDefaultKeyText, 0x00, false, ""},
        {"E4C1075B9A3DF2680BC5E19D74A2F03B86D15EC92A7B4FXY", 0x51, false, ""},
        {"E4", 0x51, false, ""},
        // n(0) = 1 from the low nibbles 1 and 0 (second byte high), then n(1)
        // from the high nibbles: first byte high, second byte low.
        {"01004A70", 0x00, true, "47"},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected value, so the check below also fails if the
        // function leaves the flag untouched.
        bool usable = !c.usable;
        EXPECT_EQ(hex(UnscrambleKeyText(QString::fromLatin1(c.key), quint8(c.mask), &usable)), c.pass) << c.key;
        EXPECT_EQ(usable, c.usable) << c.key;
    }
}

// --- Ascii85 -----------------------------------------------------------

TEST(Ascii85, KnownGroups)
{
    // Four bytes form one big-endian number written as five base-85 digits, each offset by '!'.
    // "Man " is 0x4D616E20 = 1298230816, with digits 24, 73, 80, 78, 61, which print as 9jqo^. A
    // short last group of n bytes takes n + 1 digits, so "M" needs two. Five zero bytes give
    // "z!!", because the short form stands for a full group only.
    struct Case {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        {"Man ", "9jqo^"},
        {QByteArray(4, '\0'), "z"},
        {QByteArray("\0\0\0\0\0", 5), "z!!"},
        {"Man", "9jqo"},
        {"M", "9`"},
        {"\xFF\xFF\xFF\xFF", "s8W-!"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ascii85::encode(c.bytes).toStdString(), c.text);
        const auto back = ascii85::decode(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(hex(*back), hex(c.bytes)) << c.text;
    }
}

TEST(Ascii85, RejectsWhatCannotBeStored)
{
    // The reasons in turn: 'v' lies past the last digit, 'z' stands inside a group, a single
    // left-over digit cannot carry a byte, the group is one above 0xFFFFFFFF ("s8W-!"), a blank is
    // not skipped, and '~' is no digit.
    for (const char *bad : {"9jqo^v", "9jqz^", "9jqo^9", "s8W-\"", "9j o^", "~>"})
        EXPECT_FALSE(ascii85::decode(bad).has_value()) << bad;
}

// --- the stored format ------------------------------------------------

TEST(StoredPassword, RoundTripAndLength)
{
    // The sizes 62, 63 and 64 sit around the padding limit. Up to 63 characters plus the length
    // prefix fill 64 bytes; with 8 bytes of salt, 2 of check value and 10 of authentication code
    // that makes 84. These are 21 groups of 4, hence 105 digits.
    const QByteArray cases[] = {
        "x",
        "secret",
        "with blanks and \"quotes\" = ; [section]",
        QByteArray("8-bit \xE4\xF6\xFC\x80\xFF"),
        QByteArray(62, 'a'),
        QByteArray(63, 'b'),
        QByteArray(64, 'c'),
    };
    for (const QByteArray &pwd : cases) {
        const QString text = EncryptPassword(pwd);
        EXPECT_TRUE(storedAlphabet(text)) << text.toStdString();
        // 84 bytes for up to 63 characters: 105 digits unless a "z" group occurs.
        if (pwd.size() <= 63 && !text.contains(u'z')) {
            EXPECT_EQ(text.size(), 105);
        }
        EXPECT_EQ(hex(DecryptPassword(text)), hex(pwd));
    }
}

TEST(StoredPassword, EmptyInEmptyOut)
{
    EXPECT_EQ(EncryptPassword(QByteArray()), QString());
    EXPECT_EQ(DecryptPassword(QString()), QByteArray());
}

TEST(StoredPassword, SamePasswordTwiceGivesTwoTexts)
{
    const QString a = EncryptPassword("hunter2");
    const QString b = EncryptPassword("hunter2");
    // The salt is drawn anew for each encryption, so equal passwords cannot be recognised by
    // comparing their stored texts.
    EXPECT_NE(a, b);
    EXPECT_EQ(DecryptPassword(a), "hunter2");
    EXPECT_EQ(DecryptPassword(b), "hunter2");
}

TEST(StoredPassword, LongPasswordKeepsItsFirst64Characters)
{
    QByteArray pwd;
    // Uses 70 characters, six over the limit. The expected result is a silent cut to the first 64,
    // not a refusal.
    for (int i = 0; i < 70; ++i)
        pwd += char('A' + i % 26);
    EXPECT_EQ(DecryptPassword(EncryptPassword(pwd)), pwd.left(64));
}

TEST(StoredPassword, AnyChangedCharacterGivesEmptyPassword)
{
    const QString text = EncryptPassword("p4ssw0rd");
    // Puts a wrong digit at each position in turn, so salt, check value, encrypted bytes and
    // authentication code are all hit. A position that already holds 'A' gets 'B', since writing
    // the same character would change nothing.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString damaged = text;
        damaged[i] = QChar(damaged[i] == u'A' ? u'B' : u'A');
        EXPECT_EQ(DecryptPassword(damaged), QByteArray()) << "position " << i;
    }
}

TEST(StoredPassword, DamagedOrForeignTextsGiveEmptyPassword)
{
    const QString good = EncryptPassword("p4ssw0rd");
    // Besides foreign texts, these cover lengths that no longer fit. Adding "!!" decodes to one
    // more zero byte, which shifts the place where the authentication code is looked for. Dropping
    // the first five characters moves the start of the salt.
    const QString cases[] = {
        QStringLiteral("hello world"),
        QStringLiteral("z"),
        QStringLiteral("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"),
        good.left(good.size() - 1),
        good.left(20),
        good + QStringLiteral("!!"),
        QStringLiteral("Grüße") + good,
        good.mid(5),
    };
    for (const QString &t : cases)
        EXPECT_EQ(DecryptPassword(t), QByteArray()) << t.toStdString();

    TPasswordKeySettings other;
    other.KeyTextMask = 0x31; // also usable, another pass phrase
    EXPECT_EQ(DecryptPassword(good, other), QByteArray());
    EXPECT_EQ(DecryptPassword(EncryptPassword("p4ssw0rd", other), other), "p4ssw0rd");
}

TEST(StoredPassword, LengthPrefixBeyondTheTextGivesEmptyPassword)
{
    // A well-encrypted value whose prefix claims more than follows.
    const QByteArray pass = UnscrambleKeyText(TPasswordKeySettings().PasswordKeyText);
    // The prefix holds the length plus 33, so 0x7F claims 94 characters where five follow. The
    // second value needs its explicit size of 5, because the constructor would otherwise stop at
    // the zero byte.
    for (const QByteArray &plain : {QByteArray("\x7Fshort"), QByteArray("\x01\x00" "abc", 5), QByteArray("\x05")}) {
        QByteArray cipher;
        // Encrypting with the real pass phrase makes the check value and the authentication code
        // correct, so a rejection can come only from the length prefix.
        ASSERT_TRUE(TEncryption(pass, 0, 4096).Encrypt(plain, cipher));
        EXPECT_EQ(DecryptPassword(QString::fromLatin1(ascii85::encode(cipher))), QByteArray()) << hex(plain);
    }
}

TEST(StoredPassword, SettingsReadBackAndUnusableOnesIgnored)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    {
        auto ini = TUnicodeIniFile::CreateForWrite(name, true);
        TPasswordKeySettings key;
        WritePasswordKeySettings(*ini, key);
        // Default settings are not written to the file. An entry appears once a value differs, as
        // the mask does below.
        EXPECT_FALSE(ini->ValueExists(QString::fromLatin1(kPasswordSection), QStringLiteral("PasswordKeyText")));
        key.KeyTextMask = 0x31;
        WritePasswordKeySettings(*ini, key);
        // The changes must be flushed here, because the file is opened again by name for reading
        // after this block.
        ASSERT_TRUE(ini->UpdateFile());
    }
    auto ini = TUnicodeIniFile::CreateForRead(name);
    EXPECT_EQ(ReadPasswordKeySettings(*ini).KeyTextMask, 0x31);

    TMemIniFile bad(dir.filePath(QStringLiteral("none.ini")));
    // A mask of 0 makes the default key text unusable, as the key text cases above show. The
    // reader is expected to fall back to the default mask instead of returning settings that
    // cannot decrypt.
    bad.WriteInteger(QString::fromLatin1(kPasswordSection), QStringLiteral("KeyTextMask"), 0);
    EXPECT_EQ(ReadPasswordKeySettings(bad).KeyTextMask, TPasswordKeySettings::kDefaultMask);
}

// --- the cipher --------------------------------------------------------

TEST(Encryption, KeyModeAndLayout)
{
    // Mode 0 chooses by pass phrase length: below 32 gives key mode 1, from 32 to 47 mode 2, from
    // 48 mode 3. An explicit 1, 2 or 3 wins over the length, so 5 characters with mode 3 stay at
    // 3.
    struct Case {
        int passLength, mode, expectMode;
    } cases[] = {{5, 0, 1}, {31, 0, 1}, {32, 0, 2}, {47, 0, 2}, {48, 0, 3}, {300, 7, 3}, {5, 3, 3}, {60, 1, 1}, {5, 2, 2}};
    for (const auto &c : cases) {
        TEncryption e(QByteArray(c.passLength, 'k'), c.mode, 4096);
        EXPECT_EQ(e.KeyMode(), c.expectMode) << c.passLength << "/" << c.mode;
        QByteArray cipher, plain;
        ASSERT_TRUE(e.Encrypt("0123456789", cipher));
        // The output is salt, 2 bytes of check value, the data at unchanged length and 10 bytes of
        // authentication code. In key mode 1 the salt has 8 bytes, so ten characters of input give
        // 30.
        EXPECT_EQ(cipher.size(), e.SaltLength() + 2 + 10 + 10);
        EXPECT_EQ(e.SaltLength(), 4 + 4 * c.expectMode);
        ASSERT_TRUE(e.Decrypt(cipher, plain));
        EXPECT_EQ(plain, "0123456789");
    }
}

TEST(Encryption, WrongPassPhraseOrShortInputFails)
{
    QByteArray cipher, plain = "kept";
    ASSERT_TRUE(TEncryption("right", 1, 4096).Encrypt("payload", cipher));
    EXPECT_FALSE(TEncryption("wrong", 1, 4096).Decrypt(cipher, plain));
    // A failed decryption must empty the output, so neither the old "kept" nor half-decrypted
    // bytes can be taken for a result.
    EXPECT_TRUE(plain.isEmpty());
    // Salt, check value and code alone take 8 + 2 + 10 = 20 bytes in key mode 1, so 19 bytes
    // cannot be a complete value.
    EXPECT_FALSE(TEncryption("right", 1, 4096).Decrypt(cipher.left(19), plain));
    EXPECT_TRUE(TEncryption("right", 1, 4096).Decrypt(cipher, plain));
}

TEST(Encryption, SmallBufferGivesTheSameStream)
{
    // Chunking must not disturb the keystream: decrypt with a buffer of 5.
    QByteArray data;
    // A buffer of 5 is smaller than the 16-byte AES block and does not divide it, so unused
    // keystream bytes must carry over from one chunk to the next.
    for (int i = 0; i < 1000; ++i)
        data += char(i * 7);
    QByteArray cipher, plain;
    ASSERT_TRUE(TEncryption("phrase", 0, 4096).Encrypt(data, cipher));
    ASSERT_TRUE(TEncryption("phrase", 0, 5).Decrypt(cipher, plain));
    EXPECT_EQ(plain, data);
}

// --- outside peers -----------------------------------------------------

QString python()
{
    // Debian's interpreter, where python3-cryptography is installed.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// Runs the independent implementation; nullopt when it reports a mismatch.
std::optional<QByteArray> peer(const QStringList &args)
{
    QProcess p;
    p.start(python(), QStringList{testutil::sourcePath(QStringLiteral("tests/project/winzip_aes.py"))} + args);
    // waitForFinished also returns false when the program could not be started, so a missing
    // interpreter is reported here as well as a timeout after 60 seconds.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "winzip_aes.py did not run: " << p.errorString().toStdString();
        return std::nullopt;
    }
    const QByteArray err = p.readAllStandardError();
    // Output on stderr counts as a failure even with exit code 0, whereas a non-zero exit code
    // alone returns nullopt and leaves the verdict to the caller.
    if (!err.isEmpty())
        ADD_FAILURE() << "winzip_aes.py: " << err.toStdString();
    if (p.exitCode() != 0)
        return std::nullopt;
    return QByteArray::fromHex(p.readAllStandardOutput().trimmed());
}

TEST(EncryptionPeer, PythonDecryptsWhatWeEncrypt)
{
    const QByteArray pass = UnscrambleKeyText(TPasswordKeySettings().PasswordKeyText);
    QByteArray data;
    for (int i = 0; i < 100; ++i)
        data += char(255 - i);
    // The default pass phrase has 5 bytes, so mode 0 means key mode 1. Together with 2 and 3 this
    // covers all three key sizes.
    for (int mode : {0, 2, 3}) {
        TEncryption e(pass, mode, 4096);
        QByteArray cipher;
        ASSERT_TRUE(e.Encrypt(data, cipher));
        const auto plain = peer({QStringLiteral("decrypt"), QString::fromLatin1(pass.toHex()),
                                 QString::number(e.KeyLength() * 8), QString::fromLatin1(cipher.toHex())});
        ASSERT_TRUE(plain.has_value()) << "mode " << mode;
        EXPECT_EQ(hex(*plain), hex(data));
    }
}

TEST(EncryptionPeer, StoredTextWithZeroGroupsFromPython)
{
    // An all-zero salt gives two "z" groups at the front of the stored text,
    // which a random salt practically never does.
    const QByteArray pass = UnscrambleKeyText(TPasswordKeySettings().PasswordKeyText);
    // Builds the padded form by hand: the length 6 stored as character 39, the password, then '!'
    // up to 64 bytes.
    const QByteArray plain = QByteArray(1, char(6 + 33)) + "zgroup" + QByteArray(57, '!');
    const auto cipher = peer({QStringLiteral("encrypt"), QString::fromLatin1(pass.toHex()),
                              QStringLiteral("0000000000000000"), QString::fromLatin1(plain.toHex())});
    ASSERT_TRUE(cipher.has_value());
    const QString text = QString::fromLatin1(ascii85::encode(*cipher));
    EXPECT_TRUE(text.startsWith(QStringLiteral("zz"))) << text.toStdString();
    EXPECT_EQ(DecryptPassword(text), "zgroup");
}

// Holds what the decryption test needs from one zip entry. For an AES entry the header's method is
// only the marker 99, and the real compression method is in the extra field.
struct ZipEntry {
    quint16 method = 0;
    quint16 strength = 0;
    quint16 actualMethod = 0;
    QByteArray data;
};

// The first local file header of a zip and its WinZip AES extra field (0x9901).
std::optional<ZipEntry> firstEntry(const QByteArray &zip)
{
    // The fixed part of a local file header is 30 bytes long. Checking that first keeps the reads
    // at fixed offsets inside the array.
    if (zip.size() < 30 || qFromLittleEndian<quint32>(zip.constData()) != 0x04034b50)
        return std::nullopt;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    ZipEntry e;
    e.method = u16(8);
    // For an AES entry the compressed size counts salt, check value and authentication code too,
    // so the cut-out data can go to Decrypt unchanged.
    const quint32 size = u32(18);
    const quint16 nameLength = u16(26), extraLength = u16(28);
    qsizetype extra = 30 + nameLength;
    const qsizetype dataAt = extra + extraLength;
    if (dataAt + qsizetype(size) > zip.size())
        return std::nullopt;
    // Extra records follow one another, each with a 2-byte id, a 2-byte length and that many
    // bytes. Unknown ids are stepped over by their length.
    while (extra + 4 <= dataAt) {
        const quint16 id = u16(extra), len = u16(extra + 2);
        // The AES record has at least 7 bytes: version (2), the letters "AE" (2), strength (1) and
        // real method (2). Counted from the record's start, they lie at offsets 4, 6, 8 and 9.
        if (id == 0x9901 && len >= 7 && zip.mid(extra + 6, 2) == "AE") {
            e.strength = quint8(zip.at(extra + 8));
            e.actualMethod = u16(extra + 9);
        }
        extra += 4 + len;
    }
    e.data = zip.mid(dataAt, size);
    return e;
}

TEST(EncryptionPeer, SevenZipEntryDecrypts)
{
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    ASSERT_FALSE(sevenZip.isEmpty()) << "7z (Debian p7zip-full) is needed for this test";
    QTemporaryDir dir;
    QByteArray content;
    // Adding i >> 8 breaks the 256-byte period that i * 31 alone would have: index 0 gives 0,
    // index 256 gives 1. With 6000 bytes the data is also larger than the 4096-byte buffer, so
    // swapped or repeated chunks would show.
    for (int i = 0; i < 6000; ++i)
        content += char(i * 31 + (i >> 8));
    ASSERT_TRUE(testutil::writeFile(dir.filePath(QStringLiteral("content.bin")), content));
    struct Case {
        const char *method;
        int keyMode;
        int strength;
    } cases[] = {{"AES128", 1, 1}, {"AES256", 3, 3}};
    for (const auto &c : cases) {
        const QString zip = dir.filePath(QStringLiteral("%1.zip").arg(QLatin1String(c.method)));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(sevenZip, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-pZip pass 42"),
                           QStringLiteral("-mem=%1").arg(QLatin1String(c.method)), QStringLiteral("-mx=0"), zip,
                           QStringLiteral("content.bin")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        const auto entry = firstEntry(testutil::readFile(zip));
        ASSERT_TRUE(entry.has_value()) << c.method;
        ASSERT_EQ(entry->method, 99) << "not an AES entry";
        ASSERT_EQ(entry->strength, c.strength);
        // -mx=0 asks for no compression. Otherwise the decrypted bytes would still be deflated and
        // could not be compared with the content.
        ASSERT_EQ(entry->actualMethod, 0) << "entry should be stored";

        QByteArray plain;
        EXPECT_TRUE(TEncryption("Zip pass 42", c.keyMode, 4096).Decrypt(entry->data, plain)) << c.method;
        // Compared before the wrong phrase is tried, because that call writes to the same output
        // array.
        EXPECT_EQ(plain, content) << c.method;
        EXPECT_FALSE(TEncryption("zip pass 42", c.keyMode, 4096).Decrypt(entry->data, plain));
        QByteArray flipped = entry->data;
        // Flips one bit in the middle of the entry, which lies in the encrypted content. The pass
        // phrase still matches, so only the authentication code can reveal the change.
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
        EXPECT_FALSE(TEncryption("Zip pass 42", c.keyMode, 4096).Decrypt(flipped, plain)) << "code not checked";
    }
}

} // namespace
