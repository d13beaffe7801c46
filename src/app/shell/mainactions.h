#pragma once
// The main window's commands as data: one row per action with its caption,
// hint, keys and numeric tag (the tag is the command number the keyboard
// layout maps keys onto). Rows whose feature is not built yet still exist,
// disabled, so menus never change shape.
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QObject;

struct TActionDef {
    const char *name;     // ActionXxx
    const char *caption;  // with "&" accelerator
    const char *hint;     // status tip / tool tip; also the name in the key layout
    const char *category; // keyboard-layout category
    int tag;              // 0: not in the keyboard layout
    const char *keys;     // "F2;Ctrl+S" (portable text), may be empty
    const char *icon;     // theme icon name, may be empty
};

const QList<TActionDef> &MainActionDefs();

class TActionRegistry {
public:
    // Creates one QAction per row, translated, owned by `owner`.
    void Create(QObject *owner, const QList<TActionDef> &defs);
    QAction *get(const QString &name) const; // nullptr when unknown
    QAction *operator[](const char *name) const { return get(QString::fromLatin1(name)); }
    QList<QAction *> all() const { return m_order; }

private:
    QHash<QString, QAction *> m_byName;
    QList<QAction *> m_order;
};
