// The recent-files list and the other remembered lists of the settings file
// (history boxes, numbered lists), read from any INI text.
#include "fuzzutil.h"

#include "app/core/historylist.h"
#include "app/core/unicodeinifile.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIniEncoding encoding = TIniEncoding::ieAnsi;
    TMemIniFile ini(QStringLiteral("/nonexistent/markloom-fuzz.ini"));
    ini.SetText(TMemIniFile::DecodeBytes(fuzzutil::Bytes(data, size), encoding));
    for (const QString &section : ini.ReadSections()) {
        THistoryList recent;
        recent.LoadFromIni(ini, section);
        if (recent.Count() > recent.MaxLen())
            abort();
        // Written back and read again: the same list.
        TMemIniFile copy(QStringLiteral("/nonexistent/markloom-fuzz.ini"));
        recent.SaveToIni(copy, section, true);
        THistoryList again;
        again.LoadFromIni(copy, section);
        if (again.Items() != recent.Items())
            abort();
        QStringList list;
        for (bool quotes : {false, true})
            ReadNumberedList(ini, section, list, TNumberedListOptions{QString(), 20, false, quotes});
    }
    return 0;
}
