// The file browser of the side panel: which entries show, going up,
// new subfolders, deleting to the trash; and the panel driven in the
// main window.
#include "app/shell/documentmanager.h"
#include "app/shell/filebrowser.h"
#include "app/shell/hauptform.h"
#include "common/testutil.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

struct AcceptCase {
    const char *name;
    bool isDir;
    bool shown;
};

TEST(FileBrowser, ShowsFoldersAndFilesOfTheSevenTypes)
{
    TFileBrowser b;
    // Runs with the browser's default type lists. A file needs a listed extension, in either case,
    // so "page.HTM" shows while "README" and "logo.png" do not. Folders need none. A leading tilde
    // hides files and folders alike, even with a listed extension as in "~template.html".
    const AcceptCase cases[] = {
        {"index.html", false, true},  {"page.HTM", false, true},   {"site.htt", false, true},
        {"style.css", false, true},   {"app.js", false, true},     {"form.php", false, true},
        {"notes.txt", false, true},   {"logo.png", false, false},  {"README", false, false},
        {"~template.html", false, false}, {"~preview.htm", false, false}, {"images", true, true},
        {"~work", true, false},       {"archive.zip", false, false},
    };
    for (const AcceptCase &c : cases)
        EXPECT_EQ(b.Accepts(QString::fromLatin1(c.name), c.isDir), c.shown) << c.name;
}

TEST(FileBrowser, TypeListsAreComparedAsWritten)
{
    // The extension is lower-cased, the list is not: capitals match nothing.
    TFileBrowser b;
    QStringList lists = DefaultTypeLists();
    // Only the HTML entry is replaced. "page.html" gives "html", which is not equal to "HTML";
    // "page.HTM" is lowered to "htm" and matches the second entry.
    lists[ftHtml] = QStringLiteral("HTML,htm");
    b.SetTypeLists(lists);
    EXPECT_FALSE(b.Accepts(QStringLiteral("page.html"), false));
    EXPECT_TRUE(b.Accepts(QStringLiteral("page.HTM"), false));
}

TEST(FileBrowser, GoUpEndsAtTheComputer)
{
    TFileBrowser b;
    // SetFolder adds the closing slash, and each GoUp takes off one part but keeps a slash at the
    // end. Above "/" comes the empty string, and going up from there stays there.
    b.SetFolder(QStringLiteral("/srv/web/site"));
    EXPECT_EQ(b.Folder(), QStringLiteral("/srv/web/site/"));
    EXPECT_EQ(b.GoUp(), QStringLiteral("/srv/web/"));
    EXPECT_EQ(b.GoUp(), QStringLiteral("/srv/"));
    EXPECT_EQ(b.GoUp(), QStringLiteral("/"));
    EXPECT_EQ(b.GoUp(), QString()); // the computer itself
    EXPECT_EQ(b.GoUp(), QString());
}

TEST(FileBrowser, NewSubdirectory)
{
    QTemporaryDir tmp;
    TFileBrowser b;
    b.SetFolder(tmp.path());
    const TFileBrowser::TResult ok = b.NewSubdirectory(QStringLiteral("images"));
    EXPECT_TRUE(ok.Ok);
    EXPECT_TRUE(QFileInfo(tmp.filePath("images")).isDir());

    // "images" fails because the step above has just created it. The others are empty, blank, the
    // parent folder, or contain a separator of either kind.
    for (const char *name : {"images", "", "  ", "a/b", "..", "a\\b"}) {
        const TFileBrowser::TResult r = b.NewSubdirectory(QString::fromLatin1(name));
        EXPECT_FALSE(r.Ok) << name;
        // The message is built from the path the call itself reports, so the two have to agree
        // even for odd names.
        EXPECT_EQ(r.Error, QStringLiteral("Cannot create directory: %1!").arg(r.Path)) << name;
    }
    // "a/b" must be refused as a whole, without leaving its first part behind as a folder.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("a")));
    EXPECT_EQ(TFileBrowser::Title(QStringLiteral("Homepage")), QStringLiteral("Project: Homepage"));
}

TEST(FileBrowser, NewSubdirectoryInAReadOnlyFolderFails)
{
    QTemporaryDir tmp;
    testutil::RestrictedFolder ro(tmp.filePath("ro"));
    ASSERT_TRUE(ro.makeReadOnly());
    TFileBrowser b;
    b.SetFolder(ro.path());
    const TFileBrowser::TResult r = b.NewSubdirectory(QStringLiteral("new"));
    EXPECT_FALSE(r.Ok);
    // Just the presence of a text is checked here; its wording is covered by the test above.
    EXPECT_FALSE(r.Error.isEmpty());
}

// Points HOME and XDG_DATA_HOME into a temporary folder and switches QStandardPaths to its test
// locations, so what these tests delete does not end up in the user's own trash. The old values
// are read before they are overwritten, since TearDown needs them to put the environment back for
// later tests.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", tmp.path().toUtf8());
        qputenv("XDG_DATA_HOME", tmp.filePath("data").toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_DATA_HOME", m_oldData);
        QStandardPaths::setTestModeEnabled(false);
    }
    // Creates missing parent folders, writes the file and returns its full path; rel is taken
    // relative to the temporary folder. Tests that do not care about the content get "x".
    QString make(const QString &rel, const QByteArray &content = "x")
    {
        const QString p = tmp.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        EXPECT_TRUE(testutil::writeFile(p, content));
        return p;
    }
    QTemporaryDir tmp;
    QByteArray m_oldHome, m_oldData;
};

TEST_F(TrashTest, DeleteEntryMovesToTheTrash)
{
    const QString page = make("site/page.html", "<p>");
    // DeleteQuestion only builds the text; the file is still there for the DeleteEntry call that
    // follows.
    EXPECT_EQ(TFileBrowser::DeleteQuestion(page), QStringLiteral("Delete file: %1?").arg(page));
    const TFileBrowser::TResult r = TFileBrowser::DeleteEntry(page);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(page));
    // The path no longer exists, so the second attempt has to report an error and not count as
    // done.
    const TFileBrowser::TResult again = TFileBrowser::DeleteEntry(page);
    EXPECT_FALSE(again.Ok);
    EXPECT_EQ(again.Error, QStringLiteral("Cannot delete file: %1!").arg(page));
}

TEST_F(TrashTest, DeletingAFolderNeverReachesThroughALink)
{
    const QString outside = make("keep/precious.html", "keep me");
    make("site/sub/a.html");
    // The link sits inside the folder to be deleted and leads to "keep" outside it. A deletion
    // that walked through it would take precious.html along, so the file's content is compared at
    // the end.
    ASSERT_TRUE(QFile::link(tmp.filePath("keep"), tmp.filePath("site/sub/link")));
    const TFileBrowser::TResult r = TFileBrowser::DeleteEntry(tmp.filePath("site/sub"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("site/sub")));
    EXPECT_EQ(testutil::readFile(outside), QByteArray("keep me"));
}

// The panel in the main window.
class BrowserPanel : public TrashTest {
protected:
    // The base class goes first, so the window already starts with the redirected environment. The
    // folder answer is set before Init(), so a question for a folder during the start gets m_sites
    // and opens no dialog.
    void SetUp() override
    {
        TrashTest::SetUp();
        QDir::setCurrent(tmp.path());
        m_sites = tmp.filePath("sites");
        QDir().mkpath(m_sites);
        THauptForm::SetFolderAsk([this](const QString &, const QString &) { return m_sites; });
        m_main = std::make_unique<THauptForm>(QStringList{"tessel"});
        ASSERT_TRUE(m_main->Init());
        m_list = m_main->findChild<QTreeView *>(QStringLiteral("FileList"));
        ASSERT_TRUE(m_list);
    }
    // Runs in the reverse order of SetUp: the window is destroyed, with questions answered No,
    // while the temporary folder and the redirected environment are still in place.
    void TearDown() override
    {
        THauptForm::SetFolderAsk({});
        {
            testutil::MessageRecorder rec({}, QMessageBox::No);
            m_main.reset();
        }
        TrashTest::TearDown();
    }
    // Names the list shows now.
    QStringList shown() const
    {
        QStringList names;
        const QModelIndex root = m_list->rootIndex();
        for (int r = 0; r < m_list->model()->rowCount(root); ++r)
            names << m_list->model()->index(r, 0, root).data().toString();
        names.sort();
        return names;
    }
    // The model reads folders in the background: wait until it shows these.
    bool shows(const QStringList &expected)
    {
        return QTest::qWaitFor([&] { return shown() == expected; });
    }
    // Waits until the name is listed, then looks up its row and makes it the current one, which
    // the panel's open and delete commands work on. Returns false if the name does not turn up in
    // time.
    bool select(const QString &name)
    {
        if (!QTest::qWaitFor([&] { return shown().contains(name); }))
            return false;
        const QModelIndex root = m_list->rootIndex();
        for (int r = 0; r < m_list->model()->rowCount(root); ++r) {
            const QModelIndex idx = m_list->model()->index(r, 0, root);
            if (idx.data().toString() == name) {
                m_list->setCurrentIndex(idx);
                return true;
            }
        }
        return false;
    }
    QString m_sites;
    std::unique_ptr<THauptForm> m_main;
    QTreeView *m_list = nullptr;
};

TEST_F(BrowserPanel, ListsTypedFilesAndFolders)
{
    const QString site = tmp.filePath("sites/site");
    make("sites/site/index.html");
    make("sites/site/~template.html");
    make("sites/site/logo.png");
    make("sites/site/style.css");
    QDir().mkpath(site + "/images");
    QDir().mkpath(site + "/~work");
    m_main->ShowFolder(site);
    // Of the six entries made above, the two with a tilde and the picture are filtered out.
    EXPECT_TRUE(shows({"images", "index.html", "style.css"})) << shown().join(",").toStdString();
    EXPECT_EQ(m_main->BrowserFolder(), site + "/");
}

TEST_F(BrowserPanel, DeleteAsksFirstAndUpdatesTheList)
{
    const QString page = make("sites/site/old.html");
    make("sites/site/new.html");
    m_main->ShowFolder(tmp.filePath("sites/site"));
    ASSERT_TRUE(select("old.html"));
    {
        // One prepared answer, No: the file must survive, and exactly one question may have been
        // asked.
        testutil::MessageRecorder rec({QMessageBox::No});
        m_main->BrowserDeleteFile();
        ASSERT_EQ(rec.requests().size(), 1u);
        EXPECT_EQ(rec.requests()[0].text, QStringLiteral("Delete file: %1?").arg(page));
        EXPECT_EQ(rec.requests()[0].title, QStringLiteral("Project: ") + m_main->ProjectName());
    }
    EXPECT_TRUE(QFileInfo::exists(page));
    // Selected again, so the second attempt does not depend on what the refused one left selected.
    ASSERT_TRUE(select("old.html"));
    {
        testutil::MessageRecorder rec({QMessageBox::Yes});
        m_main->BrowserDeleteFile();
    }
    EXPECT_FALSE(QFileInfo::exists(page));
    // The list has to drop the file by itself; ShowFolder is not called again.
    EXPECT_TRUE(shows({"new.html"})) << shown().join(",").toStdString();
}

TEST_F(BrowserPanel, GoUpProjectFolderAndOpening)
{
    const QString page = make("sites/sub/page.html", "<p>x</p>");
    m_main->ShowFolder(m_sites + "/sub");
    m_main->BrowserGoUp();
    EXPECT_EQ(m_main->BrowserFolder(), m_sites + "/");
    // From the root of the file system the way up leads to the computer, shown as an empty folder
    // name.
    m_main->ShowFolder(QStringLiteral("/"));
    m_main->BrowserGoUp();
    EXPECT_EQ(m_main->BrowserFolder(), QString());
    m_main->BrowserGotoProject();
    // Both sides are cleaned because BrowserFolder() ends with a slash and the project's path may
    // be written differently.
    EXPECT_EQ(QDir::cleanPath(m_main->BrowserFolder()), QDir::cleanPath(m_main->Paths.HtmPath));

    // Opening a folder moves there; opening a file opens the document and
    // the list selects it.
    m_main->ShowFolder(m_sites);
    ASSERT_TRUE(select("sub"));
    m_main->BrowserOpenFile();
    EXPECT_EQ(m_main->BrowserFolder(), m_sites + "/sub/");
    ASSERT_TRUE(select("page.html"));
    m_main->BrowserOpenFile();
    ASSERT_TRUE(m_main->Documents()->ActiveDocument());
    EXPECT_EQ(m_main->Documents()->ActiveDocument()->TextName, page);
    EXPECT_EQ(m_main->BrowserSelection(), page);
}

} // namespace
