#pragma once
// How the project list is tidied up: the shared list dialog with "Edit"
// hidden and the active project kept from removal.
#include "app/ui/edithistlistdialog.h"

// Options for the "Order of Projects" list with the active project at
// AActiveIndex (-1: none is protected).
TEditHistListOptions ProjectOrderOptions(int AActiveIndex);
// The message shown when the user tries to remove the active project.
QString ActiveProjectRemoveMessage();
