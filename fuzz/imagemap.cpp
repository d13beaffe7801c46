// Image maps: a map element and image tag read from text, and the map
// written back from what was read.
#include "fuzzutil.h"

#include "markup/core/imagemap.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzutil::Bytes(data, size));
    SplitImageTag(text);
    ReadArea(text);
    const QString name = MapElementName(text);
    TAreaList areas = ReadMapAreas(text);
    for (TAreaDataObject &a : areas)
        NormaliseArea(a);
    NameUnnamedAreas(areas);
    FindArea(areas, QPoint(10, 10));
    const QString written = MapText(name, areas, 2);
    if (const auto where = FindMapElement(written, name))
        if (where->first < 0 || where->second > written.size())
            abort();
    FindMapElement(text, name);
    return 0;
}
