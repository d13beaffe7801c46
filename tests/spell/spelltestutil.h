#pragma once
// The Debian en-US and de-DE Hunspell dictionaries the spelling tests use,
// and folders of dictionaries made from them.
#include <QDir>
#include <QFile>
#include <QString>

namespace spelltest {

inline const QString kSystemDicts = QStringLiteral("/usr/share/hunspell/");

inline bool HaveDictionaries()
{
    for (const char *f : {"en_US.aff", "en_US.dic", "de_DE.aff", "de_DE.dic"})
        if (!QFile::exists(kSystemDicts + QLatin1String(f)))
            return false;
    return true;
}

// Copies a system dictionary pair into folder under another base name.
inline bool CopyDict(const QString &from, const QString &folder, const QString &to)
{
    QDir().mkpath(folder);
    return QFile::copy(kSystemDicts + from + QStringLiteral(".aff"), folder + QLatin1Char('/') + to + QStringLiteral(".aff"))
           && QFile::copy(kSystemDicts + from + QStringLiteral(".dic"), folder + QLatin1Char('/') + to + QStringLiteral(".dic"));
}

} // namespace spelltest

#define SKIP_WITHOUT_DICTIONARIES()                                                                                    \
    do {                                                                                                               \
        if (!spelltest::HaveDictionaries())                                                                            \
            GTEST_SKIP() << "hunspell-en-us and hunspell-de-de are not installed";                                     \
    } while (false)
