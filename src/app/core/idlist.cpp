/*
 * Hands out rising document ids and rotates their order, so Previous and Next step through the ids
 * without losing one.
 */
#include "app/core/idlist.h"

void TIdList::Clear()
{
    fList.clear();
    // Numbering restarts, so the next NewId returns 1 again.
    IdNr = 0;
}

int TIdList::NewId() { return ++IdNr; }

void TIdList::Add(int n)
{
    fList.removeAll(n);
    fList.prepend(n);
}

int TIdList::Remove(int n)
{
    fList.removeAll(n);
    return Front();
}

int TIdList::IndexOf(int n) const { return fList.indexOf(n); }

int TIdList::Previous()
{
    if (fList.size() < 2)
        return 0;
    // 1, 2, 3 becomes 2, 3, 1; Next turns it back.
    fList.append(fList.takeFirst());
    return fList.first();
}

int TIdList::Next()
{
    if (fList.size() < 2)
        return 0;
    fList.prepend(fList.takeLast());
    return fList.first();
}
