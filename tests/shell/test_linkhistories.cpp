// The link, image and map dialogs' lists outlive the run: chosen in one
// start, written when the program ends, offered again in the next.
#include "app/core/unicodeinifile.h"
#include "document/ui/editorcontrol.h"
#include "document/ui/mdiform.h"
#include "mainwindowtest.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"

#include <QAction>
#include <QComboBox>
#include <Qsci/qsciscintilla.h>

namespace {

// Answers the image and link dialogs while an instance is in scope: each hook fills in fixed
// values and returns true, as an accepted dialog would. The hooks are static, so they outlive the
// instance unless the destructor clears them, which also happens when a failed assertion leaves
// the scope early.
struct THooks {
    THooks()
    {
        TImageDialog::Hook = [](const TImageRequest &, QString &image, TImageAttrs &) {
            image = QStringLiteral("pics/a.png");
            return true;
        };
        TURLEingabeDialog::Hook = [](const TLinkRefRequest &, TLinkRefValues &values) {
            values.Url = QStringLiteral("page.html#top");
            values.Text = QStringLiteral("Home");
            return true;
        };
    }
    ~THooks()
    {
        TImageDialog::Hook = nullptr;
        TURLEingabeDialog::Hook = nullptr;
    }
};

} // namespace

using LinkHistoryTest = MainWindowTest;

TEST_F(LinkHistoryTest, ChosenLinksAndImagesAreOfferedAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartShown());
    {
        THooks hooks;
        TMDIForm *w = m_docs->ActiveDocument();
        w->TextBuffer->SetText("");
        w->TextBuffer->Sci()->setFocus();
        // The key goes to the Scintilla widget itself, hence the focus set just before. The link
        // is then inserted at the caret, which has to stand behind the new image tag for the
        // expected text to come out.
        QTest::keyClick(w->TextBuffer->Sci(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        w->findChild<QAction *>("ActionLink")->trigger();
        EXPECT_EQ(w->TextBuffer->Text(), "<img src=\"pics/a.png\" border=\"0\"><a href=\"page.html#top\">Home</a>");
    }
    MarkupShared().UrlFilter = "Pages|*.html|all|*.*";
    {
        testutil::MessageRecorder rec({}, QMessageBox::No);
        m_main->close();
    }
    // Read while m_main still exists, so the values must have been written by close() and not by
    // the destructor.
    const auto ini = TUnicodeIniFile::CreateForRead(iniName());
    EXPECT_EQ(ini->ReadString("ImageList", "History0", ""), "pics/a.png");
    EXPECT_EQ(ini->ReadString("UrlList", "History0", ""), "page.html#top");
    EXPECT_EQ(ini->ReadString("UrlList", "FileFilter", ""), "Pages|*.html|all|*.*");
    m_main.reset();
    EXPECT_EQ(MarkupShared().ImageList.Count(), 1); // kept in memory until the next start reads the file

    // Without this the entry still in memory would satisfy the next check even if the file were
    // never read. The link list is not emptied, so the count of 1 below also shows that loading
    // adds no second copy.
    MarkupShared().ImageList.ClearAll();
    ASSERT_NO_FATAL_FAILURE(StartShown());
    EXPECT_EQ(MarkupShared().ImageList.Items(), QStringList{"pics/a.png"});
    TURLEingabeDialog dlg;
    dlg.Prepare({}, {});
    ASSERT_EQ(dlg.cbFile->count(), 1);
    EXPECT_EQ(dlg.cbFile->itemText(0), "page.html#top");
    EXPECT_EQ(TURLEingabeDialog::LinkFilter(), "Pages|*.html|all|*.*");
}
