// The lists and choices the link, image and map dialogs keep in the
// settings file between runs, and the link dialog's own file filter.
#include "app/core/unicodeinifile.h"
#include "markup/core/attrcommands.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"
#include "search/ui/filefilterdialog.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Checks that link and image histories, filters and dialog options survive a save to an ini file
// and a reload, and that the filter button and the mask lookup work on the same filter strings.
// MarkupShared() returns one object that outlives a test, so a test that changes it declares a
// SharedReset. Its destructor loads from an empty path, which brings the defaults back even when
// an ASSERT leaves the test early.
struct SharedReset {
    ~SharedReset() { MarkupShared().LoadFromIni(QString()); }
};

} // namespace

TEST(MarkupHistories, KeptInTheirSectionsAndReadBackInTheNextRun)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("prog.ini");
    {
        // Another owner's section must survive the write.
        auto other = TUnicodeIniFile::CreateForWrite(ini, false);
        other->WriteString("Config", "StdPath", "/sites/");
        ASSERT_TRUE(other->UpdateFile());
    }
    SharedReset reset;
    TMarkupShared &m = MarkupShared();
    m.LoadFromIni(ini);
    // The newest entry comes first: after these three calls History0 is a.html#top, History1 the
    // blank and b.html the last.
    m.UrlList.AddString("b.html");
    m.UrlList.AddString(" ");
    m.UrlList.AddString("a.html#top");
    m.UrlFilter = "Pages|*.htm;*.html|all|*.*";
    m.LinkList.AddString("/site/img/x.gif");
    m.ImageList.AddString("pics/a.png");
    m.MapPlace = {QRect(30, 40, 500, 300), 0};
    m.MapPlaceKnown = true;
    m.RtOptions.Wrap = false;
    m.RtOptions.UseTableData = true;
    m.RtOptions.LineLength = 120;
    QString error;
    ASSERT_TRUE(m.SaveToIni(&error)) << error.toStdString();

    // The raw keys are read as well, since a fault shared by saving and loading would cancel
    // itself out in a plain round trip.
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    EXPECT_EQ(file->ReadString("Config", "StdPath", ""), "/sites/");
    EXPECT_EQ(file->ReadString("UrlList", "History0", ""), "a.html#top");
    EXPECT_EQ(file->ReadString("UrlList", "History1", ""), "?"); // a single blank
    EXPECT_EQ(file->ReadString("UrlList", "FileFilter", ""), "Pages|*.htm;*.html|all|*.*");
    EXPECT_EQ(file->ReadString("ImageMap", "Width", ""), "500");
    EXPECT_EQ(file->ReadString("RemoveTags", "LineLength", ""), "120");

    // Dropping the values here proves that what is seen after the next load comes from the file
    // and not from memory.
    m.LoadFromIni(QString()); // a run without a settings file knows nothing
    EXPECT_EQ(m.UrlList.Count(), 0);
    EXPECT_FALSE(m.MapPlaceKnown);
    EXPECT_TRUE(m.RtOptions.Wrap);

    m.LoadFromIni(ini);
    EXPECT_EQ(m.UrlList.Items(), (QStringList{"a.html#top", " ", "b.html"}));
    EXPECT_EQ(m.UrlFilter, "Pages|*.htm;*.html|all|*.*");
    EXPECT_EQ(m.LinkList.Items(), QStringList{"/site/img/x.gif"});
    EXPECT_EQ(m.ImageList.Items(), QStringList{"pics/a.png"});
    ASSERT_TRUE(m.MapPlaceKnown);
    EXPECT_EQ(m.MapPlace.Bounds, QRect(30, 40, 500, 300));
    EXPECT_FALSE(m.RtOptions.Wrap);
    EXPECT_TRUE(m.RtOptions.UseTableData);
    EXPECT_EQ(m.RtOptions.LineLength, 120);
}

TEST(MarkupHistories, ListsKeepTheirLengthsAndALineLengthOutOfRangeIsHeld)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("prog.ini");
    SharedReset reset;
    TMarkupShared &m = MarkupShared();
    m.LoadFromIni(ini);
    // Thirty entries exceed both limits. The image list keeps 25 with i29 in front, so the five
    // oldest, i0 to i4, fall out.
    for (int i = 0; i < 30; ++i) {
        m.UrlList.AddString(QString("u%1").arg(i));
        m.ImageList.AddString(QString("i%1").arg(i));
    }
    ASSERT_TRUE(m.SaveToIni(nullptr));
    {
        auto file = TUnicodeIniFile::CreateForWrite(ini, false);
        // Written past SaveToIni, as a user editing the file could do; loading brings 5000 down to
        // the limit of 250.
        file->WriteInteger("RemoveTags", "LineLength", 5000);
        ASSERT_TRUE(file->UpdateFile());
    }
    m.LoadFromIni(ini);
    EXPECT_EQ(m.UrlList.Count(), 15);
    EXPECT_EQ(m.ImageList.Count(), 25);
    EXPECT_EQ(m.ImageList[0], "i29");
    EXPECT_EQ(m.RtOptions.LineLength, 250);
}

TEST(MarkupHistories, FilterButtonEditsTheLinkFilterInTheFilterDialog)
{
    SharedReset reset;
    MarkupShared().LoadFromIni(QString());
    QString shownTitle, shownFilter;
    // The hook answers in place of the user: it notes what the dialog was given, removes row 2,
    // the entry for images, and accepts.
    TFileFilterDialog::SetHook([&](TFileFilterDialog &dlg) {
        shownTitle = dlg.windowTitle();
        shownFilter = dlg.BuildFilter();
        dlg.SelectRow(2);
        dlg.RemoveRow();
        return true;
    });
    TURLEingabeDialog dlg;
    dlg.Prepare({}, {});
    dlg.btnFilter->click();
    // The hook refers to locals of this test, so it has to be gone before they are.
    TFileFilterDialog::SetHook({});
    EXPECT_EQ(shownTitle, "File filter for links");
    EXPECT_TRUE(shownFilter.startsWith("HTML document (*.htm;*.html;*.htt;*.php)|*.htm;*.html;*.htt;*.php|all images"));
    EXPECT_EQ(MarkupShared().UrlFilter, "HTML document (*.htm;*.html;*.htt;*.php)|*.htm;*.html;*.htt;*.php|all (*.*)|*.*");
    EXPECT_EQ(TURLEingabeDialog::LinkFilter(), MarkupShared().UrlFilter);
}

TEST(MarkupHistories, FileChooserStartsOnTheEntryOfTheLinksExtension)
{
    // The result counts pairs of description and masks from 0. The entry *.* does not count as a
    // match, so css gives -1 and not 2.
    const QString filter = "Pages|*.htm;*.HTML|Pictures|*.gif;*.png|all|*.*";
    EXPECT_EQ(FilterEntryOf(filter, "html"), 0); // masks compare without case
    EXPECT_EQ(FilterEntryOf(filter, "PNG"), 1);
    EXPECT_EQ(FilterEntryOf(filter, "css"), -1);
    EXPECT_EQ(FilterEntryOf(filter, ""), -1);
    // The filter dialog's form, masks in the description too: Qt gets them once.
    EXPECT_EQ(QtFileFilter("Pages (*.htm;*.html)|*.htm;*.html|all (*.*)|*.*"),
              "Pages (*.htm *.HTM *.html *.HTML);;all (*.*)");
}
