// A project file (an INI file with a stored password) read into its record.
#include "fuzzutil.h"

#include "project/core/projectinfo.h"

MARKLOOM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TProjectInfo project(fuzzutil::WriteInput(QStringLiteral("site.prj"), data, size));
    ReadProjectFile(3, project, 1031);
    for (const TFileListEntry &e : project.FileList)
        project.FullName(e.Name);
    project.MakeRelative(project.ActiveFile);
    return 0;
}
