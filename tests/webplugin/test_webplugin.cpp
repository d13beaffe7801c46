// The preview and the reference in a program built as the real one is: the
// web engine's windows in their plugin, not linked in. A start loads none of
// the engine; the first F12 and F11 load it and work as always.
#include "../shell/mainwindowtest.h"
#include "app/core/unicodeinifile.h"
#include "app/shell/previewcontroller.h"
#include "app/shell/projectcontroller.h"
#include "project/ui/projectdialog.h"
#include "project/ui/selectprojectdialog.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "preview/core/webmodule.h"

#include <QFile>
#include <QSignalSpy>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

namespace {

// Whether the engine's library is in this process.
bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

class WebPluginTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A settings file from an earlier run without a project offers a
        // new one: accepted as offered, saved where suggested.
        TProjectDialog::SetHook([](TProjectDialog &) { return true; });
        TSelectProjectDialog::SetHook([](TSelectProjectDialog &) { return TSelectProjectDialog::mrOpen; });
        TProjectController::SetFileAsk(
            [](bool save, const QString &, const QString &start, const QString &) { return save ? start : QString(); });
        qputenv("MARKLOOM_WEB_MODULE", MARKLOOM_BINARY_DIR "/lib/markloom/libmarkloom_webengine.so");
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        TProjectDialog::SetHook({});
        TSelectProjectDialog::SetHook({});
        TProjectController::SetFileAsk({});
    }
    TPreviewController *preview() const { return m_main->findChild<TPreviewController *>("PreviewController"); }
    void press(Qt::Key key)
    {
        QsciScintilla *editor = m_docs->ActiveDocument()->TextBuffer->Sci();
        editor->setFocus();
        QTest::keyClick(editor, key);
    }
};

} // namespace

TEST_F(WebPluginTest, AStartLoadsNoWebEngineAndTheFirstPreviewAndReferenceDo)
{
    const QString ref = m_tmp.filePath("ref/index.htm");
    QDir().mkpath(m_tmp.filePath("ref"));
    testutil::writeFile(ref, "<h1>HTML reference</h1>");
    writeConfig([&](TUnicodeIniFile &ini) {
        ini.WriteInteger("Config", "HTMLHelp", 2);
        ini.WriteString("Config", "HTMLRefPath", ref);
    });
    ASSERT_NO_FATAL_FAILURE(StartShown());
    EXPECT_FALSE(webmodule::Linked());
    EXPECT_FALSE(webmodule::Loaded());
    EXPECT_FALSE(engineMapped());
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)); // no OpenGL made at start
    EXPECT_EQ(preview()->PreviewWindow(), nullptr);
    ASSERT_TRUE(m_main->Actions["ActionPreview"]->isEnabled());

    const QString page = m_sites + "/page.html";
    testutil::writeFile(page, "<h1>Preview</h1>");
    ASSERT_TRUE(m_docs->OpenDocumentFile(page));
    press(Qt::Key_F12);
    QWidget *view = reinterpret_cast<QWidget *>(preview()->PreviewWindow());
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(view, SIGNAL(PageLoaded(bool)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() >= 1; }, 60000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), m_docs->ActiveDocument()->Caption());
    EXPECT_TRUE(engineMapped());
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

    // The reference window came with it and opens on its key.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    QWidget *help = reinterpret_cast<QWidget *>(preview()->HelpWin());
    ASSERT_NE(help, nullptr);
    QSignalSpy helpLoaded(help, SIGNAL(PageLoaded(bool)));
    press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpLoaded.count() >= 1; }, 60000));
    EXPECT_TRUE(helpLoaded.first().first().toBool());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Html reference");
}
