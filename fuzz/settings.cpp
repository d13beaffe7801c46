// The settings file: the INI reader (every encoding it recognises) and the
// program settings and password key read from it.
#include "fuzzutil.h"

#include "app/core/programsettings.h"
#include "app/core/unicodeinifile.h"
#include "project/core/passwordcrypt.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIniEncoding encoding = TIniEncoding::ieAnsi;
    const QString text = TMemIniFile::DecodeBytes(fuzzutil::Bytes(data, size), encoding);
    TMemIniFile ini(QStringLiteral("/nonexistent/markloom-fuzz.ini"));
    ini.SetText(text);
    for (const QString &section : ini.ReadSections()) {
        for (const auto &kv : ini.ReadSectionValues(section)) {
            ini.ReadInteger(section, kv.first, 0);
            ini.ReadInt64(section, kv.first, 0);
            ini.ReadBool(section, kv.first, false);
        }
    }
    TSettingsContext ctx;
    ctx.ProjectFileUsable = [](const QString &) { return true; };
    TProgramSettings settings(ctx);
    settings.Read(ini, ctx);
    ReadPasswordKeySettings(ini);
    // What is written back reads back the same.
    const QString again = ini.ToText();
    TMemIniFile copy(QStringLiteral("/nonexistent/markloom-fuzz.ini"));
    copy.SetText(again);
    if (copy.ToText() != again)
        abort();
    TIniEncoding out = encoding;
    TMemIniFile::EncodeText(again, out);
    return 0;
}
