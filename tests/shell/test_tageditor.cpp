// Commands that rewrite markup, run through the main window as the user
// runs them: the case of tags from the "&Convert" menu, and "Edit tag"
// from the tool bar after a click into a tag and some typing.
#include "app/shell/documentmanager.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "mainwindowtest.h"
#include "markup/ui/refdialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

class TagEditorTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartShown());
    }
    void TearDown() override
    {
        TImageDialog::Hook = nullptr;
        MainWindowTest::TearDown();
    }
    TMDIForm *Open(const QString &name, const QByteArray &content)
    {
        const QString path = m_tmp.filePath(name);
        EXPECT_TRUE(testutil::writeFile(path, content));
        EXPECT_TRUE(m_docs->OpenDocumentFile(path));
        return m_docs->ActiveDocument();
    }
    // The item of the active document's menus in the menu bar.
    QAction *MenuItem(const QString &name) const
    {
        std::function<QAction *(const QList<QAction *> &)> find = [&](const QList<QAction *> &actions) -> QAction * {
            for (QAction *a : actions) {
                if (a->objectName() == name)
                    return a;
                if (a->menu())
                    if (QAction *found = find(a->menu()->actions()))
                        return found;
            }
            return nullptr;
        };
        for (QMenu *m : m_main->MenuBarMenus())
            if (QAction *a = find(m->actions()))
                return a;
        return nullptr;
    }
    // A left click on the character at pos of the editor.
    static void Click(TMDIForm *w, const TBufferCoord &pos)
    {
        QWidget *viewport = w->TextBuffer->Sci()->viewport();
        const QPoint at = viewport->mapFromGlobal(w->TextBuffer->ScreenPosOf(pos)) + QPoint(1, w->TextBuffer->LineHeight() / 2);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(TagEditorTest, TagCaseFromTheMenuChangesOnlyNames)
{
    const QByteArray page = "<?php if ($Count < $Max) { echo $Name; } ?>\r\n"
                            "<p class=Intro><a href=Page.html title='Go Home'>Home</a></p>\r\n"
                            "<script>var s = String.fromCharCode(65);</script>\r\n";
    TMDIForm *w = Open("page.php", page);
    ASSERT_EQ(w->FileType, ftPhp);
    QAction *upper = MenuItem("ActionUpperTags");
    ASSERT_NE(upper, nullptr);
    upper->trigger();
    EXPECT_EQ(w->TextBuffer->Text().toStdString(),
              "<?php if ($Count < $Max) { echo $Name; } ?>\r\n"
              "<P CLASS=Intro><A HREF=Page.html TITLE='Go Home'>Home</A></P>\r\n"
              "<SCRIPT>var s = String.fromCharCode(65);</SCRIPT>\r\n");
    MenuItem("ActionLowerTags")->trigger();
    EXPECT_EQ(w->TextBuffer->Text().toUtf8(), page);

    // A script file holds no tags at all.
    TMDIForm *js = Open("code.js", "if (a<b) { Run(); }\r\n");
    MenuItem("ActionLowerTags")->trigger();
    EXPECT_EQ(js->TextBuffer->Text(), "if (a<b) { Run(); }\r\n");
    EXPECT_FALSE(js->TextBuffer->Modified());
}

TEST_F(TagEditorTest, EditTagAfterTypingWorksOnTheTagAtTheCaret)
{
    int asked = 0;
    TImageDialog::Hook = [&](const TImageRequest &, QString &image, TImageAttrs &attrs) {
        ++asked;
        EXPECT_EQ(attrs.Alt, "AB");
        image = "b.png";
        return true;
    };
    TMDIForm *w = Open("page.html", "<p>x</p>\r\n<img src=\"a.png\" alt=\"A\" class=\"c\">\r\n");
    QsciScintilla *editor = w->TextBuffer->Sci();
    // Click behind the "A" of the alt text and type one more letter.
    Click(w, {24, 2});
    ASSERT_EQ(w->TextBuffer->CaretXY(), (TBufferCoord{24, 2}));
    QTest::keyClick(editor, 'B');
    QAction *editTag = w->findChild<QAction *>(QStringLiteral("ActionEditTag"));
    ASSERT_NE(editTag, nullptr);
    ASSERT_TRUE(editTag->isEnabled());
    editTag->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w->TextBuffer->Text().toStdString(), "<p>x</p>\r\n<img src=\"b.png\" alt=\"AB\" class=\"c\">\r\n");

    // Click into the tag, then type above it: the command finds no tag at
    // the caret and leaves the page alone.
    Click(w, {6, 2});
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor, "Hello ");
    const QString typed = w->TextBuffer->Text();
    editTag->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w->TextBuffer->Text(), typed);
}
