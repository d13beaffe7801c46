// No command looks available without doing anything: every enabled action
// that a user can reach in the main window and its document windows (menu
// bar with the merged document menus, tool bars, drop-down and context
// menus, keys) has a handler. Commands whose feature is not built yet stay
// disabled; a feature that lands connects its command and passes this walk
// without further ado.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/mdiform.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <functional>

namespace {

// QObject::receivers is protected; a member pointer taken through a
// derived class reads it for any object.
struct Receivers : QObject {
    static int of(const QObject *o, const char *signal) { return (o->*(&Receivers::receivers))(signal); }
};

int actionReceivers(const QAction *a)
{
    return Receivers::of(a, SIGNAL(triggered(bool))) + Receivers::of(a, SIGNAL(toggled(bool)));
}

// The menus, tool bars, buttons and groups that show an action connect to
// it themselves; what each kind adds is measured on a probe, so only the
// connections beyond those count as a handler.
struct FrameworkCosts {
    int menu = 0, menuBar = 0, toolBar = 0, toolButton = 0, widget = 0, group = 0, groupTriggered = 0;

    FrameworkCosts()
    {
        auto delta = [](const std::function<void(QAction *)> &attach) {
            QAction a;
            const int before = actionReceivers(&a);
            attach(&a);
            return actionReceivers(&a) - before;
        };
        {
            QMenu m;
            menu = delta([&](QAction *a) { m.addAction(a); });
        }
        {
            QMenuBar b;
            menuBar = delta([&](QAction *a) { b.addAction(a); });
        }
        {
            QToolButton b;
            toolButton = delta([&](QAction *a) { b.setDefaultAction(a); });
        }
        {
            QToolBar t;
            QAction a;
            const int before = actionReceivers(&a);
            t.addAction(&a);
            int buttons = 0;
            for (QObject *o : a.associatedObjects())
                buttons += qobject_cast<QToolButton *>(o) ? 1 : 0;
            toolBar = actionReceivers(&a) - before - buttons * toolButton;
        }
        {
            QWidget w;
            widget = delta([&](QAction *a) { w.addAction(a); });
        }
        {
            QActionGroup g(nullptr);
            group = delta([&](QAction *a) { g.addAction(a); });
            QMenu m;
            QAction a;
            a.setCheckable(true);
            g.addAction(&a);
            m.addAction(&a);
            groupTriggered = Receivers::of(&g, SIGNAL(triggered(QAction *)));
        }
    }

    int expected(const QAction *a) const
    {
        int n = a->actionGroup() ? group : 0;
        for (const QObject *o : a->associatedObjects()) {
            if (qobject_cast<const QMenu *>(o))
                n += menu;
            else if (qobject_cast<const QMenuBar *>(o))
                n += menuBar;
            else if (qobject_cast<const QToolBar *>(o))
                n += toolBar;
            else if (qobject_cast<const QToolButton *>(o))
                n += toolButton;
            else if (o->isWidgetType())
                n += widget;
        }
        return n;
    }

    bool handled(const QAction *a) const
    {
        if (actionReceivers(a) > expected(a))
            return true;
        // A radio group may answer for all of its entries at once.
        const QActionGroup *g = a->actionGroup();
        return g && Receivers::of(g, SIGNAL(triggered(QAction *))) > groupTriggered;
    }
};

// Where a user meets the action, for the failure message.
QString placeOf(const QAction *a)
{
    QStringList places;
    for (const QObject *o : a->associatedObjects()) {
        if (const auto *m = qobject_cast<const QMenu *>(o))
            places << QStringLiteral("menu \"%1\"").arg(m->title().isEmpty() ? m->objectName() : m->title());
        else if (qobject_cast<const QToolBar *>(o) || qobject_cast<const QToolButton *>(o))
            places << QStringLiteral("tool bar %1").arg(o->objectName());
    }
    if (!a->shortcut().isEmpty())
        places << QStringLiteral("key ") + a->shortcut().toString(QKeySequence::PortableText);
    return places.join(QStringLiteral(", "));
}

class ActionHandlers : public MainWindowTest {
protected:
    // Every action of the window and of what it shows: menus (with their
    // submenus), tool bars, the menus of drop-down buttons, context menus
    // and the actions that only carry a key.
    QList<QAction *> reachableActions() const
    {
        QSet<QAction *> seen;
        QList<QAction *> out;
        std::function<void(QAction *)> add = [&](QAction *a) {
            if (!a || seen.contains(a))
                return;
            seen.insert(a);
            out << a;
            if (QMenu *m = a->menu())
                for (QAction *sub : m->actions())
                    add(sub);
        };
        auto addMenu = [&](QMenu *m) {
            if (!m)
                return;
            add(m->menuAction());
        };
        for (QAction *a : m_main->menuBar()->actions())
            add(a);
        for (QMenu *m : m_main->MenuBarMenus())
            addMenu(m);
        for (QWidget *w : m_main->findChildren<QWidget *>()) {
            for (QAction *a : w->actions())
                add(a);
            if (auto *b = qobject_cast<QToolButton *>(w))
                addMenu(b->menu());
            if (auto *m = qobject_cast<QMenu *>(w))
                addMenu(m);
        }
        for (QAction *a : m_main->findChildren<QAction *>())
            add(a);
        for (TMDIForm *w : m_docs->Windows()) {
            for (QAction *a : w->Actions())
                add(a);
            for (QMenu *m : w->MDIMenu())
                addMenu(m);
            addMenu(w->pmEditor);
        }
        return out;
    }

    QStringList deadCommands() const
    {
        static const FrameworkCosts costs;
        QStringList dead;
        for (QAction *a : reachableActions()) {
            if (a->isSeparator() || a->menu() || qobject_cast<QWidgetAction *>(a) || !a->isEnabled())
                continue;
            if (!costs.handled(a))
                dead << QStringLiteral("%1 \"%2\" (%3)").arg(a->objectName(), a->text(), placeOf(a));
        }
        return dead;
    }

    // What the menus look like while a user opens them.
    void openEverything()
    {
        for (QMenu *m : m_main->findChildren<QMenu *>())
            emit m->aboutToShow();
        for (TMDIForm *w : m_docs->Windows()) {
            w->UpdateControls();
            w->PrepareEditorMenu();
        }
    }
};

TEST_F(ActionHandlers, EveryEnabledCommandOfBothWindowsDoesSomething)
{
    Start();
    // A file on the recent list, and documents of a spelling type, a
    // template and a style sheet, so every kind of entry is there.
    const QString page = m_sites + "/index.html";
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><a href=\"x.html\">x</a></body></html>\n");
    }
    // A template brings "Save as HTML".
    const QString templ = m_sites + "/page.htt";
    {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>t</body></html>\n");
    }
    {
        testutil::MessageRecorder rec;
        ASSERT_TRUE(m_docs->OpenDocumentFile(page));
        ASSERT_TRUE(m_docs->OpenDocumentFile(templ));
        m_docs->NewDocument(ftCss, false);
        m_docs->NewDocument(ftText, false);
    }
    const QList<TMDIForm *> windows = m_docs->Windows();
    ASSERT_GE(windows.size(), 4);
    // Each document in turn is the active one, with its menus merged in.
    for (TMDIForm *w : windows) {
        m_docs->ActivateDocument(w->WinIndex);
        ASSERT_EQ(m_docs->ActiveDocument(), w);
        openEverything();
        const QStringList dead = deadCommands();
        EXPECT_TRUE(dead.isEmpty()) << "with " << w->TextName.toStdString() << " active, enabled without a handler:\n  "
                                    << dead.join(QStringLiteral("\n  ")).toStdString();
        if (w->TextName == templ) {
            EXPECT_TRUE(m_main->Actions["ActionSaveHtml"]->isEnabled());
        }
    }
}

} // namespace
