/*
 * Sorts indices instead of names, so a displayed row still leads back to its entry: b, A, a gives
 * 1, 2, 0.
 */
#include "project/core/projectorder.h"

#include <algorithm>

QList<int> ProjectDisplayOrder(const QStringList &ANames, bool AAlphabetical)
{
    QList<int> order;
    order.reserve(ANames.size());
    for (int i = 0; i < ANames.size(); ++i)
        order.append(i);
    if (AAlphabetical)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ANames.at(a).compare(ANames.at(b), Qt::CaseInsensitive) < 0;
        });
    return order;
}
