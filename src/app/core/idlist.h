#pragma once
// Document ids in most-recently-used order; element 0 is the id used last.
#include <QList>

class TIdList {
public:
    void Clear();
    int NewId();
    void Add(int n);        // moves n to the front, inserting it when absent
    int Remove(int n);      // returns the new front id, 0 when empty
    int IndexOf(int n) const;
    int Previous();         // "back": front id to the end, returns the new front
    int Next();             // "forward": last id to the front and returned
    int Count() const { return fList.size(); }
    int Front() const { return fList.isEmpty() ? 0 : fList.first(); }
    const QList<int> &Ids() const { return fList; }

private:
    QList<int> fList;
    int IdNr = 0;
};
