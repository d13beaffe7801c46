#pragma once
// Where the program's own data lives (character lists, the page new HTML
// documents start from, catalogues on disk). Run from the build folder or a
// portable copy the data lies beside the program; installed, it lies where
// the install layout puts it (<prefix>/share/markloom for <prefix>/bin).
#include <QString>

namespace paths {

// The data folder of the install layout, relative to the programs' folder,
// as the build was configured ("../share/markloom" for the usual one).
QString InstalledDataFromPrograms();

// The data folder for a program in progPath (with trailing "/"): progPath
// itself when it holds the data, else the install layout's data folder
// (dataFromPrograms, relative to progPath) when that holds it, else
// progPath. Always with trailing "/".
QString FindDataPath(const QString &progPath, const QString &dataFromPrograms = InstalledDataFromPrograms());

// The data folder of the running program, decided once on first use.
QString DataPath();

} // namespace paths
