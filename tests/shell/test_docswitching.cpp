// Switching documents: every road to another document (ActivateDocument,
// back and forward, the "&Window" list, "Select &Document") moves the folder
// tree to its file, and the keyboard's back and forward keys switch like
// the mouse buttons do.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/mdiform.h"
#include "mainwindowtest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <Qsci/qsciscintilla.h>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

class DocumentSwitching : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
        // Three files in three folders, used in the order a, b, c.
        for (const char *folder : {"a", "b", "c"}) {
            const QString dir = m_sites + "/" + folder;
            QDir().mkpath(dir);
            const QString file = dir + "/" + folder + ".html";
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<p>x</p>\n");
            f.close();
            testutil::MessageRecorder rec;
            ASSERT_TRUE(m_docs->OpenDocumentFile(file));
        }
        // Only the three files stay: the first start's new text goes.
        for (TMDIForm *w : m_docs->Windows())
            if (w->Status == tsNew)
                w->close();
        ASSERT_EQ(m_docs->Count(), 3);
    }
    QString activeName() const { return QFileInfo(m_docs->ActiveDocument()->TextName).fileName(); }
    QString treeFolder() const { return QDir(m_main->BrowserFolder()).dirName(); }
    int indexOf(const char *name) const
    {
        for (TMDIForm *w : m_docs->Windows())
            if (QFileInfo(w->TextName).fileName() == QLatin1String(name))
                return w->WinIndex;
        return -1;
    }
    // The tree shows another folder first, so following it is what moves it.
    void elsewhere() { m_main->ShowFolder(m_sites); }
};

TEST_F(DocumentSwitching, TheFolderTreeFollowsEveryRoadToADocument)
{
    ASSERT_EQ(activeName(), QStringLiteral("c.html"));
    elsewhere();
    m_docs->ActivateDocument(indexOf("a.html"));
    EXPECT_EQ(activeName(), QStringLiteral("a.html"));
    EXPECT_EQ(treeFolder(), QStringLiteral("a"));

    elsewhere();
    m_docs->PreviousMDI(m_docs->ActiveDocument()->DocId);
    EXPECT_EQ(treeFolder(), QDir(m_docs->ActiveDocument()->TextPath).dirName());
    elsewhere();
    m_docs->NextMDI(m_docs->ActiveDocument()->DocId);
    EXPECT_EQ(activeName(), QStringLiteral("a.html"));
    EXPECT_EQ(treeFolder(), QStringLiteral("a"));

    // "&Window": the entry of b.
    elsewhere();
    QMenu *window = m_main->WindowMenu();
    emit window->aboutToShow();
    QAction *entryB = nullptr;
    for (QAction *a : window->actions())
        if (a->property("documentItem").toBool() && a->text().endsWith("b.html"))
            entryB = a;
    ASSERT_TRUE(entryB);
    entryB->trigger();
    EXPECT_EQ(activeName(), QStringLiteral("b.html"));
    EXPECT_EQ(treeFolder(), QStringLiteral("b"));

    // "Select &Document": the line of c.
    elsewhere();
    m_docs->SelectDocumentList(QPoint(400, 100));
    QListWidget *list = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *l = qobject_cast<QListWidget *>(w); l && l->isVisible())
            list = l;
    ASSERT_TRUE(list);
    const QList<QListWidgetItem *> rows = list->findItems("c/c.html", Qt::MatchEndsWith);
    ASSERT_EQ(rows.size(), 1);
    emit list->itemClicked(rows.first());
    EXPECT_EQ(activeName(), QStringLiteral("c.html"));
    EXPECT_EQ(treeFolder(), QStringLiteral("c"));
}

TEST_F(DocumentSwitching, KeyboardBackAndForwardKeysSwitchDocuments)
{
    // Used order c, b, a: "back" goes to b, then a, then c again; from the
    // same start "forward" goes to a.
    auto press = [this](Qt::Key key) {
        QWidget *editor = m_docs->ActiveDocument()->TextBuffer->Sci();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(editor, &up);
    };
    ASSERT_EQ(activeName(), QStringLiteral("c.html"));
    TMDIForm *c = m_docs->ActiveDocument();
    const QString before = c->TextBuffer->Text();
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Back);
        seen << activeName();
    }
    EXPECT_EQ(seen, QStringList({"b.html", "a.html", "c.html"}));
    press(Qt::Key_Forward);
    EXPECT_EQ(activeName(), QStringLiteral("a.html"));
    EXPECT_EQ(treeFolder(), QStringLiteral("a"));
    // The keys reach no text.
    EXPECT_EQ(c->TextBuffer->Text(), before);
    EXPECT_FALSE(c->TextBuffer->Modified());
}

} // namespace
