#pragma once
// Shows a TLanguageList as radio entries of a menu ("Desktop &language").
//
// SetMenu(menu) removes the entries from the previous menu and adds them to
// the new one: a separator first when the menu already held entries, then one
// checkable entry per language in one exclusive group (group number 123,
// kept in the action property "radioGroup"), captioned with the display name,
// tag index + 1 (QAction::data()), checked for the selected code. The entries
// follow the list: they are rebuilt when it reloads or re-sorts and the check
// moves when a code is selected.
//
// Choosing an entry checks it and calls OnLanguageItemClick(sender, code)
// with the entry's code ("" for "&System default"); the handler decides
// whether to store it and select it in the list (SetSelectedLanguageCode).
#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QActionGroup;
#include "app/core/languagelist.h"

using TLanguageMenuEvent = std::function<void(QObject *sender, const QString &code)>;

class TLanguageMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int kRadioGroup = 123;

    explicit TLanguageMenu(TLanguageList *list, QObject *parent = nullptr);
    ~TLanguageMenu() override;

    QMenu *Menu() const { return FMenu; }
    void SetMenu(QMenu *menu);
    // Entries the menu had before the list was added.
    int MenuSizeBefore() const { return FMenuSizeBefore; }
    // The list's entries in the menu (separator excluded), in list order.
    const QList<QAction *> &Actions() const { return FActions; }

    TLanguageMenuEvent OnLanguageItemClick;

private:
    void RemoveEntries();
    void Rebuild();
    void Check(int index);

    QPointer<TLanguageList> FList;
    QPointer<QMenu> FMenu;
    int FMenuSizeBefore = 0;
    QActionGroup *FGroup = nullptr;
    QPointer<QAction> FSeparator;
    QList<QAction *> FActions;
};
