#pragma once
// Stored passwords of project files. A password never reaches a file in
// plain text: it is padded to a fixed length, encrypted in the WinZip AES
// format with a pass phrase built from a key text, and written as Ascii85.
#include <QByteArray>
#include <QString>

// Program-wide, not per project. Passwords stored under other values of the
// two settings cannot be decrypted and read as empty passwords.
struct TPasswordKeySettings {
    static constexpr const char *kDefaultKeyText = "E4C1075B9A3DF2680BC5E19D74A2F03B86D15EC92A7B4F01";
    // With the default key text this gives a pass phrase of 5 characters.
    static constexpr quint8 kDefaultMask = 0x51;

    QString PasswordKeyText = QString::fromLatin1(kDefaultKeyText);
    quint8 KeyTextMask = kDefaultMask;
};

class TMemIniFile;

// The values in force; the settings file sets them at start.
TPasswordKeySettings &PasswordKeySettings();

// Section "Passwords" of the settings file, keys "PasswordKeyText" and
// "KeyTextMask". A pair that cannot build a pass phrase is ignored (the
// defaults stay). Written only when they differ from the defaults, so that
// the key text is not copied into every settings file.
inline constexpr const char *kPasswordSection = "Passwords";
TPasswordKeySettings ReadPasswordKeySettings(const TMemIniFile &AIni);
void WritePasswordKeySettings(TMemIniFile &AIni, const TPasswordKeySettings &AKey);

// The cipher's pass phrase from a key text (hexadecimal digit pairs). Empty
// for an empty key text and for one that cannot be used (not hexadecimal, or
// a length byte beyond what the key text holds); *usable tells which.
QByteArray UnscrambleKeyText(const QString &AKeyText, quint8 AMask, bool *usable = nullptr);
QByteArray UnscrambleKeyText(const QString &AKeyText);

// Plain passwords are 8-bit text in code page 1252. An empty password gives
// an empty text; so does a failure of the random generator.
QString EncryptPassword(const QByteArray &APassword, const TPasswordKeySettings &AKey);
QString EncryptPassword(const QByteArray &APassword);
// An empty, damaged or foreign text gives an empty password.
QByteArray DecryptPassword(const QString &AText, const TPasswordKeySettings &AKey);
QByteArray DecryptPassword(const QString &AText);
