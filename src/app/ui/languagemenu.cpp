/*
 * Mirrors a language list into a menu owned by someone else. The list's Changed signal rebuilds
 * all entries and its Selected signal only moves the check mark, while a click goes out through
 * OnLanguageItemClick. List and menu are held by guarded pointers, so either may be destroyed
 * first.
 */
#include "app/ui/languagemenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "app/core/languagelist.h"

TLanguageMenu::TLanguageMenu(TLanguageList *list, QObject *parent)
    : QObject(parent)
    , FList(list)
{
    FGroup = new QActionGroup(this);
    FGroup->setExclusive(true);
    connect(FList, &TLanguageList::Changed, this, &TLanguageMenu::Rebuild);
    connect(FList, &TLanguageList::Selected, this, &TLanguageMenu::Check);
}

TLanguageMenu::~TLanguageMenu()
{
    RemoveEntries();
}

void TLanguageMenu::SetMenu(QMenu *menu)
{
    if (menu == FMenu)
        return;
    RemoveEntries();
    FMenu = menu;
    // Counted after the old entries are gone and before the new ones arrive, so it covers foreign
    // entries only. Rebuild relies on it to decide about the separator.
    FMenuSizeBefore = menu ? int(menu->actions().size()) : 0;
    Rebuild();
}

void TLanguageMenu::RemoveEntries()
{
    for (QAction *a : std::as_const(FActions)) {
        if (FMenu)
            FMenu->removeAction(a);
        FGroup->removeAction(a);
        // Later: the entry may be the one whose click is being handled.
        a->deleteLater();
    }
    FActions.clear();
    if (FSeparator) {
        if (FMenu)
            FMenu->removeAction(FSeparator);
        FSeparator->deleteLater();
    }
}

void TLanguageMenu::Rebuild()
{
    RemoveEntries();
    if (!FMenu || !FList)
        return;
    if (FMenuSizeBefore > 0)
        FSeparator = FMenu->addSeparator();
    const int selected = FList->SelectedIndex();
    for (int i = 0; i < FList->Count(); ++i) {
        auto *a = new QAction(FList->Name(i), this);
        a->setCheckable(true);
        a->setData(i + 1);
        a->setProperty("radioGroup", kRadioGroup);
        a->setChecked(i == selected);
        FGroup->addAction(a);
        FMenu->addAction(a);
        // Copied into the handler, so the click reports this entry's own code and does not depend
        // on its position in the list.
        const QString code = FList->Code(i);
        connect(a, &QAction::triggered, this, [this, a, code] {
            a->setChecked(true);
            if (OnLanguageItemClick)
                OnLanguageItemClick(a, code);
        });
        FActions.append(a);
    }
}

void TLanguageMenu::Check(int index)
{
    // An index outside the entries, such as -1, leaves the check mark where it is.
    if (index >= 0 && index < FActions.size())
        FActions[index]->setChecked(true);
}
