/*
 * Sets up the shared list dialog for tidying projects: entries can be removed but not edited, and
 * the protected one answers with a translated refusal.
 */
#include "project/ui/projectorder.h"

#include "app/core/translation.h"

TEditHistListOptions ProjectOrderOptions(int AActiveIndex)
{
    TEditHistListOptions options;
    options.ShowEdit = false;
    options.ShowRemove = true;
    options.ProtectedIndex = AActiveIndex;
    options.ProtectedMessage = ActiveProjectRemoveMessage();
    return options;
}

QString ActiveProjectRemoveMessage()
{
    return tl("The active project cannot be removed from the list.\r\n"
              "Open another project first, or use \"Close project\".");
}
