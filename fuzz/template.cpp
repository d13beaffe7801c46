// Expanding an HTT template (read from a file, as the program does).
#include "fuzzutil.h"

#include "template/core/processtemplate.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = fuzzutil::WriteInput(QStringLiteral("page.htt"), data, size);
    ProcessTemplate(name, false, [](const TTemplateReport &) {});
    return 0;
}
