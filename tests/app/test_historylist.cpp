/*
 * Checks a list of recently used strings that keeps the newest first, its storage as numbered keys
 * in an ini section, and the combo box built on it. The tests go from the list alone, through the
 * functions that read and write numbered keys, to the box, which takes up its text when it loses
 * focus and saves its list when destroyed. Most ini data stays in memory; a temporary folder is
 * used where a real file matters.
 */
#include "app/core/historylist.h"
#include "app/core/unicodeinifile.h"
#include "app/ui/historycombo.h"

#include "common/testutil.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HistoryList, AddMovesCaseVariantToTopWithNewSpelling)
{
    THistoryList h;
    h.AddString("/www/Index.html");
    h.AddString("/www/a.css");
    // An empty string is ignored: the list below has two entries.
    h.AddString("");
    // Comparison ignores case, so this replaces the first entry instead of adding a third, and the
    // latest spelling wins.
    h.AddString("/WWW/index.HTML");
    EXPECT_EQ(h.Items(), QStringList({"/WWW/index.HTML", "/www/a.css"}));
    h.RemString("/www/A.CSS");
    EXPECT_EQ(h.Items(), QStringList({"/WWW/index.HTML"}));
}

TEST(HistoryList, MaxLenCutsFromTheEndAndIsClamped)
{
    THistoryList h(3);
    for (const char *s : {"a", "b", "c", "d"})
        h.AddString(s);
    EXPECT_EQ(h.Items(), QStringList({"d", "c", "b"}));
    // A smaller limit takes effect at once and drops the oldest entry, "b".
    h.SetMaxLen(2);
    EXPECT_EQ(h.Items(), QStringList({"d", "c"}));
    // The limit is held between 1 and 100, so 0 becomes 1 and 1000 becomes 100.
    h.SetMaxLen(0);
    EXPECT_EQ(h.MaxLen(), 1);
    h.SetMaxLen(1000);
    EXPECT_EQ(h.MaxLen(), 100);
    int changes = 0;
    // Connected only after the limit changes above, so the counter sees ClearAll alone.
    h.SetOnChange([&] { ++changes; });
    h.ClearAll();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(changes, 1);
}

TEST(HistoryList, SingleSpaceEntryRoundTripsAsQuestionMark)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("t.ini");
    THistoryList h;
    h.AddString("x");
    h.AddString(" ");
    ASSERT_TRUE(h.SaveToIni(name, "FileFind", true));
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString("FileFind", "History0", ""), "?");
    EXPECT_EQ(ini.ReadString("FileFind", "History1", ""), "x");

    THistoryList back;
    back.LoadFromIni(name, "FileFind");
    EXPECT_EQ(back.Items(), QStringList({" ", "x"}));
}

TEST(HistoryList, LoadSkipsGapsAndReadsOnlyMaxLenKeys)
{
    TMemIniFile ini(QString{});
    // With a limit of 5, the keys History0 to History4 are read. History1 is empty and History4 is
    // missing, so both are skipped, and History5 lies beyond the limit. The order follows the
    // numbers, not the lines, and neither section nor key names depend on case. Loading also
    // discards "old".
    ini.SetText("[S]\nHistory0=a\nHistory1=\nHistory3=?\nhistory2=b\nHistory5=beyond\n");
    THistoryList h(5);
    h.AddString("old");
    h.LoadFromIni(ini, "s");
    EXPECT_EQ(h.Items(), QStringList({"a", "b", " "}));
}

TEST(HistoryList, SaveEraseRemovesStaleKeys)
{
    TMemIniFile ini(QString{});
    ini.SetText("[S]\nHistory0=a\nHistory1=b\nHistory2=c\nKeep=1\n");
    THistoryList h;
    h.AddString("z");
    h.SaveToIni(ini, "S", false);
    // Without erasing, only History0 is overwritten; History1, History2 and Keep stay, which makes
    // four keys.
    EXPECT_EQ(ini.ReadSection("S").size(), 4);
    h.SaveToIni(ini, "S", true);
    // Erasing clears the whole section first, so the unrelated Keep goes too.
    EXPECT_EQ(ini.ReadSection("S"), QStringList({"History0"}));
}

TEST(NumberedList, WriterAndReaderOptions)
{
    TMemIniFile ini(QString{});
    ini.SetText("[MailtoList]\nName5=stale\n");
    TNumberedListOptions w;
    w.Prefix = "Name";
    w.MaxCount = 2;
    w.EraseFirst = true;
    w.ReplaceQuotes = true;
    // EraseFirst removes the old Name5, and MaxCount 2 stops before "c".
    WriteNumberedList(ini, "MailtoList", {"say \"hi\"", "b", "c"}, w);
    EXPECT_EQ(ini.ReadSection("MailtoList"), QStringList({"Name0", "Name1"}));
    EXPECT_EQ(ini.ReadString("MailtoList", "Name0", ""), "say #hi#");

    QStringList back{"untouched"};
    TNumberedListOptions r;
    r.Prefix = "Name";
    // The reader needs the same option as the writer to turn # back into quotes.
    r.ReplaceQuotes = true;
    // A missing section is reported as false and leaves the target list as it was.
    EXPECT_FALSE(ReadNumberedList(ini, "Missing", back, r));
    EXPECT_EQ(back, QStringList({"untouched"}));
    EXPECT_TRUE(ReadNumberedList(ini, "MailtoList", back, r));
    EXPECT_EQ(back, QStringList({"say \"hi\"", "b"}));

    TNumberedListOptions plain; // prefix History, no quote replacement
    WriteNumberedList(ini, "AnchorList", {"a\"b"}, plain);
    EXPECT_EQ(ini.ReadString("AnchorList", "History0", ""), "a\"b");
}

namespace {

// sendEvent delivers the event directly and returns after it was handled, so the box needs neither
// a visible window nor real focus.
void focusIn(QWidget *w)
{
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

// The reason matters: the box treats an opening popup differently from really being left.
void focusOut(QWidget *w, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent e(QEvent::FocusOut, reason);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(HistoryCombo, LeavingTheBoxAddsItsTextAndSetsModified)
{
    THistoryCombo box;
    box.setEditText("Foo");
    focusIn(&box);
    box.setEditText("FOO");
    focusOut(&box);
    // A change of case alone does not count as modified, yet the new spelling still enters the
    // list.
    EXPECT_FALSE(box.Modified());
    EXPECT_EQ(box.History().Items(), QStringList({"FOO"}));
    EXPECT_EQ(box.count(), 1);

    focusIn(&box);
    box.setEditText("bar");
    focusOut(&box, Qt::PopupFocusReason); // the drop-down opening: nothing happens
    EXPECT_EQ(box.History().Count(), 1);
    // The edit was still pending after the popup event, so really leaving the box now adds "bar".
    focusOut(&box);
    EXPECT_TRUE(box.Modified());
    EXPECT_EQ(box.History().Items(), QStringList({"bar", "FOO"}));
    EXPECT_EQ(box.currentText(), "bar");

    box.SetAutoUpdate(false);
    focusIn(&box);
    box.setEditText("baz");
    focusOut(&box);
    EXPECT_TRUE(box.Modified());
    // With automatic updating off, "baz" is not added and the count stays at 2.
    EXPECT_EQ(box.History().Count(), 2);
}

TEST(HistoryCombo, FindItemDeleteItemAndPlainLook)
{
    THistoryCombo box;
    EXPECT_TRUE(box.IsPlain()); // empty list: plain text field
    box.AddItem("Beta");
    box.AddItem("alpha");
    EXPECT_FALSE(box.IsPlain());
    // The search matches the start of an entry and ignores case. "alpha" was added last, so it is
    // at 0 and "Beta" at 1.
    EXPECT_EQ(box.FindItem("BE"), 1);
    EXPECT_EQ(box.FindItem("al"), 0);
    EXPECT_EQ(box.FindItem("x"), -1);
    box.SetReadOnly(true);
    EXPECT_TRUE(box.IsPlain());
    EXPECT_TRUE(box.lineEdit()->isReadOnly());
    box.SetReadOnly(false);
    box.DeleteItem("beta");
    EXPECT_EQ(box.count(), 1);
    box.DeleteItem("alpha");
    EXPECT_TRUE(box.IsPlain());
    box.History().AddString("via the list"); // shows without an explicit refresh
    EXPECT_EQ(box.count(), 1);
    EXPECT_EQ(box.itemText(0), "via the list");
}

TEST(HistoryCombo, DestructionWritesTheListToItsSection)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("tessel.ini");
    {
        // The inner block ends the writer before the box opens the same file.
        auto ini = TUnicodeIniFile::CreateForWrite(name, false);
        ini->WriteString("FindDirs", "History0", "/old");
        ini->WriteString("FindDirs", "History1", "/older");
    }
    {
        // The box writes its list in its destructor, so this block must end before the file is
        // read again. Removing "/older" and adding "/new" leaves "/new" and "/old".
        THistoryCombo box;
        box.LoadFromIni(name, "FindDirs");
        EXPECT_EQ(box.count(), 2);
        box.SetEraseSection(true);
        box.DeleteItem("/older");
        box.AddItem("/new");
    }
    TMemIniFile ini(name);
    EXPECT_EQ(ini.Encoding(), TIniEncoding::ieUtf16LE);
    EXPECT_EQ(ini.ReadSection("FindDirs"), QStringList({"History0", "History1"}));
    EXPECT_EQ(ini.ReadString("FindDirs", "History0", ""), "/new");
    EXPECT_EQ(ini.ReadString("FindDirs", "History1", ""), "/old");
    EXPECT_EQ(ini.ReadString("Unicode", "Encoding", ""), "UTF-16LE");

    // A missing file is not loaded, but the list still goes there at the end.
    const QString fresh = dir.filePath("fresh.ini");
    {
        THistoryCombo box;
        box.LoadFromIni(fresh, "FileFind");
        EXPECT_EQ(box.count(), 0);
        box.AddItem("term");
    }
    EXPECT_EQ(TMemIniFile(fresh).ReadString("FileFind", "History0", ""), "term");
}
