#pragma once
// The order in which the project selection shows the listed projects.
#include <QList>
#include <QStringList>

// List indices of ANames in display order: by name ignoring case (equal
// names in list order) when AAlphabetical, else in list order.
QList<int> ProjectDisplayOrder(const QStringList &ANames, bool AAlphabetical);
