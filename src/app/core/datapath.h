#pragma once
// Where the program's own data lives (character lists, the page new HTML
// documents start from, catalogues on disk). Run from the build folder or a
// portable copy the data lies beside the program; installed under a prefix
// the program is in <prefix>/bin and the data in <prefix>/share/markloom.
#include <QString>

namespace paths {

// The data folder for a program in progPath (with trailing "/"): progPath
// itself when it holds the data, else the install layout's share folder
// when that holds it, else progPath. Always with trailing "/".
QString FindDataPath(const QString &progPath);

// The data folder of the running program, decided once on first use.
QString DataPath();

} // namespace paths
