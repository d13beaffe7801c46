// Publishing to a local folder: real folders with templates, "~" files,
// symbolic links, read-only files, file times 2 s / 3 s apart and the case
// modes; synchronisation, deleting the copy, refused destinations, Cancel
// and dry runs.
#include <gtest/gtest.h>

#include "publishtestutil.h"
#include "transfer/core/publish.h"
#include "transfer/core/transferlog.h"

#include <QTemporaryDir>

using namespace publishtest;

namespace {

// The #var block sets title to Home, and [%title] takes that value. The expected page is just
// "<h1>Home</h1>\n", so neither the block nor the line end after it may reach the output.
const QByteArray kTemplate = "<!-- #var\ntitle=Home\n-->\n<h1>[%title]</h1>\n";

// Google Test builds a new fixture object for each test, so every test has its own temporary
// folder with site and dest side by side in it. Tests change project and log first and then call
// run(), which builds a publisher from them; between two runs of one test, only the files on disk
// and these members carry over.
class PublishLocal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to build
        // paths from an invalid temporary folder.
        ASSERT_TRUE(tmp.isValid());
        site = tmp.filePath(QStringLiteral("site"));
        // Only the path is set here; the folder is not created. A first publish therefore has to
        // make it, and a test of a refused run can check that it still does not exist.
        dest = tmp.filePath(QStringLiteral("dest"));
        QDir().mkpath(site);
        // The project path ends in a slash, while site has none, because the tests append "/name"
        // to site themselves.
        project.ProjPath = site + QLatin1Char('/');
        project.TransferMode = tmDirect;
        project.RemotePath = dest;
        log.LogName = tmp.filePath(QStringLiteral("tessel.log"));
    }

    // Writes seven files, of which a run over all project files should publish five: index.html,
    // style.css, img/logo.png, sub/deep/page.htm, and home.htt as home.html. notes.txt and
    // ~preview.html are there to be left out. The return type is void because the ASSERT macros
    // need it.
    void makeSite()
    {
        ASSERT_TRUE(write(site + QStringLiteral("/index.html"), "<p>index</p>"));
        ASSERT_TRUE(write(site + QStringLiteral("/style.css"), "p{}"));
        ASSERT_TRUE(write(site + QStringLiteral("/notes.txt"), "not a site type"));
        ASSERT_TRUE(write(site + QStringLiteral("/~preview.html"), "working file"));
        ASSERT_TRUE(write(site + QStringLiteral("/home.htt"), kTemplate));
        ASSERT_TRUE(write(site + QStringLiteral("/img/logo.png"), QByteArray(5000, 'x')));
        ASSERT_TRUE(write(site + QStringLiteral("/sub/deep/page.htm"), "<p>deep</p>"));
    }

    // Runs one transfer with a publisher and FTP object of its own, so a second call finds only
    // what the first left on disk. choice replaces whatever TransferChoice base holds; the other
    // options pass through unchanged. Tests that need the publisher itself, to cancel or to
    // delete, build one instead of calling this.
    TPublishResult run(int choice, Recorder &rec, const TPublishOptions &base = {})
    {
        TExtFtp ftp;
        TPublisher pub(project, ftp, rec, log);
        TPublishOptions o = base;
        o.TransferChoice = choice;
        return pub.Transfer(o);
    }

    QTemporaryDir tmp;
    QString site, dest;
    TProjectInfo project{QString()};
    TPublishLogSettings log;
};

} // namespace

TEST_F(PublishLocal, FirstPublishThenNothingChanged)
{
    makeSite();
    Recorder rec;
    TPublishResult r = run(tsAllFiles | tcSubDirs, rec);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(tree(dest), QStringList({"home.html", "img/logo.png", "index.html", "style.css", "sub/deep/page.htm"}));
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/home.html")), QByteArray("<h1>Home</h1>\n"));
    // The count is checked twice, in the returned result and in what the observer was told at the
    // end, since the two reach the caller by different ways.
    EXPECT_EQ(r.NCop, 5);
    EXPECT_EQ(rec.closeCop, 5);
    EXPECT_EQ(rec.closeDel, 0);
    // The template's page goes out under the page's name.
    EXPECT_TRUE(rec.copied().contains(QStringLiteral("home.html")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("        Processing HTML template: home.htt"))) << rec.log.join('\n').toStdString();
    EXPECT_TRUE(rec.log.contains(QStringLiteral("  Direct destination ==> ") + dest));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("      Root directory")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("      Directory: sub/deep")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("    5 file(s) copied")));
    // Copies carry the source's time.
    EXPECT_EQ(mtime(dest + QStringLiteral("/index.html")).toSecsSinceEpoch(),
              mtime(site + QStringLiteral("/index.html")).toSecsSinceEpoch());
    // Progress counted every candidate file.
    ASSERT_FALSE(rec.progress.empty());
    // Seven files lie in the site, but the total is five: the "~" file and the .txt file are not
    // counted, and the template counts once, for its page.
    EXPECT_EQ(rec.progress.back().filesTotal, 5);
    EXPECT_EQ(rec.progress.back().filesDone, 5);

    // A fresh recorder keeps the first run's five copies out of the checks on the second. The
    // second run can find nothing to do only because the copies were given their sources' times.
    Recorder again;
    r = run(tsAllFiles | tcSubDirs, again);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.NCop, 0);
    EXPECT_TRUE(again.copied().isEmpty());
    EXPECT_EQ(again.closeCop, 0);
    EXPECT_TRUE(again.log.contains(QStringLiteral("    Nothing to do!")));

    // The log file holds both sections, each closed.
    const QString file = QString::fromLatin1(testutil::readFile(log.LogName));
    // Both runs used the same log name, so two headings and two "Finished: " lines show that the
    // second run added to the file and did not replace it.
    EXPECT_EQ(file.count(QStringLiteral("Tessel (Vers. ")), 2);
    EXPECT_EQ(file.count(QStringLiteral("Finished: ")), 2);
    EXPECT_TRUE(file.contains(QStringLiteral("\r\n        File copied: index.html - ")));
}

TEST_F(PublishLocal, LogSwitchedOffWritesNoFile)
{
    makeSite();
    log.UseLog = false;
    Recorder rec;
    run(tsAllFiles | tcSubDirs, rec);
    EXPECT_FALSE(QFileInfo::exists(log.LogName));
    EXPECT_FALSE(rec.log.isEmpty()); // the observer still gets every line
}

TEST_F(PublishLocal, TimeStampsTwoAndThreeSecondsApart)
{
    // All four times derive from this one value, so the gaps are exactly 2 and 3 seconds however
    // long the writes take. They are set after the writes because writing a file renews its time.
    const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-100);
    ASSERT_TRUE(write(site + QStringLiteral("/two.html"), "new two"));
    ASSERT_TRUE(write(site + QStringLiteral("/three.html"), "new three"));
    ASSERT_TRUE(write(dest + QStringLiteral("/two.html"), "old two"));
    ASSERT_TRUE(write(dest + QStringLiteral("/three.html"), "old three"));
    ASSERT_TRUE(setTime(site + QStringLiteral("/two.html"), t));
    ASSERT_TRUE(setTime(site + QStringLiteral("/three.html"), t));
    // A copy 2 seconds older than its source still counts as current, so two.html keeps "old two".
    // One that is 3 seconds older is out of date, so three.html is replaced.
    ASSERT_TRUE(setTime(dest + QStringLiteral("/two.html"), t.addSecs(-2)));
    ASSERT_TRUE(setTime(dest + QStringLiteral("/three.html"), t.addSecs(-3)));
    Recorder rec;
    run(tsAllFiles | tcSubDirs, rec);
    EXPECT_EQ(rec.copied(), QStringList({"three.html"}));
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/two.html")), QByteArray("old two"));
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/three.html")), QByteArray("new three"));

    // "Overwrite all" copies the current one too.
    Recorder all;
    // After the run above, three.html is current as well, so without tcOverwrite this run would
    // copy neither file.
    run(tsAllFiles | tcSubDirs | tcOverwrite, all);
    EXPECT_EQ(all.copied(), QStringList({"three.html", "two.html"}));
}

TEST_F(PublishLocal, SyncRemovesOnlyTypedFilesWithoutSourceAndNeverFollowsLinks)
{
    makeSite();
    Recorder first;
    // Publishing first gives each publishable file its copy, so whatever is planted in dest after
    // this has no source in the site.
    run(tsAllFiles | tcSubDirs, first);
    QTemporaryDir outside;
    ASSERT_TRUE(write(outside.filePath(QStringLiteral("keep.html")), "outside"));
    ASSERT_TRUE(write(dest + QStringLiteral("/gone.html"), "orphan"));
    ASSERT_TRUE(write(dest + QStringLiteral("/sub/old.css"), "orphan"));
    // This file and the next two have no source either, yet must stay: one has a "~" name, one a
    // type the site does not publish, and one is a .txt in a folder the site does not have.
    ASSERT_TRUE(write(dest + QStringLiteral("/~work.html"), "working file"));
    ASSERT_TRUE(write(dest + QStringLiteral("/data.bin"), "not a site type"));
    ASSERT_TRUE(write(dest + QStringLiteral("/extra/x.txt"), "folder stays"));
    // The folder behind this link holds keep.html, a site type without a source. If the
    // synchronisation went through the link, it would delete that file, so its survival is the
    // proof that the link was not entered.
    ASSERT_TRUE(QFile::link(outside.path(), dest + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("keep.html")), dest + QStringLiteral("/link.html")));
    ASSERT_TRUE(write(dest + QStringLiteral("/locked.htm"), "read-only orphan"));
    // Some platforms refuse to delete a file that is marked read-only, while on Unix the folder's
    // permissions decide. The orphan has to go in both cases.
    QFile::setPermissions(dest + QStringLiteral("/locked.htm"), QFileDevice::ReadOwner);

    Recorder rec;
    TPublishResult r = run(tsAllFiles | tcSubDirs | tcSync, rec);
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString();
    // Sorting makes the check independent of the order in which folders are visited. The names
    // come without their folder: sub/old.css appears as old.css.
    QStringList deleted = rec.deleted();
    deleted.sort();
    EXPECT_EQ(deleted, QStringList({"gone.html", "link.html", "locked.htm", "old.css"}));
    EXPECT_EQ(r.NDel, 4);
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/~work.html")));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/data.bin")));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/extra/x.txt")));
    // The link went, never what it pointed to.
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("keep.html"))));
    EXPECT_TRUE(QFileInfo(dest + QStringLiteral("/linked")).isSymLink());
    EXPECT_EQ(rec.closeDel, 4);
    EXPECT_TRUE(rec.log.contains(QStringLiteral("    Synchronize files")));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("    4 file(s) deleted")));
}

// The copy's name differs from the source's, so the synchronisation has to compare names after the
// case mode is applied. Otherwise index.html would look like an orphan beside Index.HTML, be
// deleted and be copied again in every run.
TEST_F(PublishLocal, CaseModesNameTheCopyAndSyncKeepsIt)
{
    ASSERT_TRUE(write(site + QStringLiteral("/Index.HTML"), "index"));
    ASSERT_TRUE(write(site + QStringLiteral("/Pics/Logo.PNG"), "logo"));
    project.CaseMode = tcLower;
    Recorder rec;
    run(tsAllFiles | tcSubDirs | tcSync, rec);
    EXPECT_EQ(tree(dest), QStringList({"index.html", "pics/logo.png"}));
    Recorder again;
    TPublishResult r = run(tsAllFiles | tcSubDirs | tcSync, again);
    EXPECT_EQ(r.NDel, 0) << again.log.join('\n').toStdString();
    EXPECT_EQ(r.NCop, 0);
    EXPECT_EQ(tree(dest), QStringList({"index.html", "pics/logo.png"}));

    // Upper case gets a destination of its own: on a file system that ignores case, INDEX.HTML and
    // the index.html already published would be the same file.
    QTemporaryDir upper;
    project.RemotePath = upper.path();
    project.CaseMode = tcUpper;
    Recorder up;
    run(tsAllFiles | tcSubDirs | tcSync, up);
    EXPECT_EQ(tree(upper.path()), QStringList({"INDEX.HTML", "PICS/LOGO.PNG"}));
}

TEST_F(PublishLocal, SelectionsOfTheDialog)
{
    makeSite();
    ASSERT_TRUE(write(site + QStringLiteral("/sub/a.htm"), "a"));
    ASSERT_TRUE(write(site + QStringLiteral("/sub/b.txt"), "b"));
    struct Case {
        const char *what;
        int choice;
        QString current, directory, filter;
        QStringList expected;
    };
    // The folder rows show that a folder selection goes by the filter and not by the site's types:
    // sub/b.txt is published there, but not by the "all project files" row. Without tcSubDirs,
    // sub/deep/page.htm stays out.
    const Case cases[] = {
        {"only current file", tsCurrentFile, site + "/sub/a.htm", {}, {}, {"sub/a.htm"}},
        {"project files of the current folder", tsCurrentDir, site + "/sub/a.htm", {}, {}, {"sub/a.htm"}},
        {"all files in a folder, filter, no types", tsFolder, {}, site + "/sub", "*.txt", {"sub/b.txt"}},
        {"all files in a folder with sub-folders", tsFolder | tcSubDirs, {}, site + "/sub", "*.*",
         {"sub/a.htm", "sub/b.txt", "sub/deep/page.htm"}},
        {"all project files", tsAllFiles | tcSubDirs, {}, {}, {},
         {"home.html", "img/logo.png", "index.html", "style.css", "sub/a.htm", "sub/deep/page.htm"}},
    };
    for (const Case &c : cases) {
        // Each case starts without a destination, so the tree compared below holds only what this
        // one selection published.
        QDir(dest).removeRecursively();
        Recorder rec;
        TPublishOptions o;
        o.CurrentFile = c.current;
        o.Directory = c.directory;
        o.Filter = c.filter.isEmpty() ? QStringLiteral("*.*") : c.filter;
        run(c.choice, rec, o);
        EXPECT_EQ(tree(dest), c.expected) << c.what << "\n" << rec.log.join('\n').toStdString();
    }

    // The changed documents, each into its folder.
    QDir(dest).removeRecursively();
    Recorder rec;
    TPublishOptions o;
    // Changed documents are taken whatever their type, so b.txt goes out. The path outside the
    // project is dropped without failing the others.
    o.ChangedFiles = {site + QStringLiteral("/sub/b.txt"), site + QStringLiteral("/index.html"), QStringLiteral("/elsewhere/x.html")};
    TPublishResult r = run(tsChangedFiles | tcSync, rec, o);
    EXPECT_EQ(tree(dest), QStringList({"index.html", "sub/b.txt"}));
    EXPECT_EQ(r.NDel, 0);
}

TEST_F(PublishLocal, FolderOutsideTheProjectIsRefused)
{
    makeSite();
    QTemporaryDir beside;
    ASSERT_TRUE(write(beside.filePath(QStringLiteral("a.html")), "a"));
    Recorder rec;
    TPublishOptions o;
    o.Directory = beside.path();
    const TPublishResult r = run(tsFolder | tcSync, rec, o);
    EXPECT_TRUE(r.Failed);
    // This has to be an ASSERT: with an empty list, the index on the next line would be out of
    // range.
    ASSERT_EQ(rec.messages.size(), 1);
    EXPECT_EQ(rec.messages[0], QStringLiteral("File: %1\r\nnot found in project directory!").arg(beside.path()));
    EXPECT_FALSE(QFileInfo::exists(dest));

    Recorder cur;
    // o still holds the outside folder from the first run. With tsCurrentFile the current file is
    // what gets refused, and the message is a different one.
    o.CurrentFile = beside.filePath(QStringLiteral("a.html"));
    const TPublishResult r2 = run(tsCurrentFile, cur, o);
    EXPECT_TRUE(r2.Failed);
    ASSERT_EQ(cur.messages.size(), 1);
    EXPECT_TRUE(cur.messages[0].endsWith(QStringLiteral("\r\nis not part of project")));
}

// Tries eight destinations, each with a synchronising transfer and with DeleteServer, which makes
// sixteen runs. Each must fail with exactly one message and leave the files under tmp as they
// were.
TEST_F(PublishLocal, DangerousDestinationsAreRefusedBeforeAnythingIsTouched)
{
    makeSite();
    const QString inside = site + QStringLiteral("/sub");
    const struct {
        const char *what;
        QString dest;
    } cases[] = {
        {"empty", QString()},
        {"relative", QStringLiteral("dest")},
        {"file-system root", QStringLiteral("/")},
        {"home folder", QDir::homePath()},
        {"project folder", site},
        {"project folder with a trailing slash", site + QLatin1Char('/')},
        {"inside the project", inside},
        {"around the project", tmp.path()},
    };
    // The snapshot covers all of tmp, so it would show a change in the site as well as a stray new
    // folder beside it.
    const QStringList before = tree(tmp.path());
    for (const auto &c : cases) {
        project.RemotePath = c.dest;
        for (bool deleting : {false, true}) {
            Recorder rec;
            TExtFtp ftp;
            TPublisher pub(project, ftp, rec, log);
            TPublishOptions o;
            o.TransferChoice = tsAllFiles | tcSubDirs | tcSync;
            const TPublishResult r = deleting ? pub.DeleteServer() : pub.Transfer(o);
            EXPECT_TRUE(r.Failed) << c.what;
            EXPECT_EQ(rec.messages.size(), 1) << c.what;
            EXPECT_EQ(r.NDel + r.NCop, 0) << c.what;
        }
    }
    QStringList after = tree(tmp.path());
    // The runs themselves may write the log into tmp, and it was not there when the first snapshot
    // was taken, so it is left out of the comparison.
    after.removeAll(QStringLiteral("tessel.log"));
    EXPECT_EQ(after, before);
}

TEST_F(PublishLocal, DeleteLocalTreeRemovesTheCopyButNotWhatLinksPointTo)
{
    makeSite();
    Recorder first;
    run(tsAllFiles | tcSubDirs, first);
    QTemporaryDir outside;
    ASSERT_TRUE(write(outside.filePath(QStringLiteral("precious.html")), "keep"));
    // The link sits one level down, so the deletion meets it while emptying sub. It must remove
    // the link itself, because sub can only be removed once it is empty.
    ASSERT_TRUE(QFile::link(outside.path(), dest + QStringLiteral("/sub/linked")));
    Recorder rec;
    TExtFtp ftp;
    TPublisher pub(project, ftp, rec, log);
    const TPublishResult r = pub.DeleteServer();
    EXPECT_TRUE(r.ok()) << rec.log.join('\n').toStdString();
    EXPECT_EQ(r.NDel, 6); // five files and the link
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath(QStringLiteral("precious.html"))));
    EXPECT_TRUE(rec.log.contains(QStringLiteral("      Directory deleted: sub/deep")));
    EXPECT_EQ(rec.log.filter(QStringLiteral("Delete files on server: ")).size(), 1);
    EXPECT_EQ(rec.closeDel, 6);

    // Already gone: "Directory not found: " for the root, nothing to do.
    Recorder none;
    // The recorder is handed over when a publisher is built, so each of the following deletions
    // needs a new publisher to report to its own recorder.
    TPublisher pub2(project, ftp, none, log);
    const TPublishResult r2 = pub2.DeleteServer();
    EXPECT_EQ(r2.NDel, 0);
    EXPECT_TRUE(none.log.contains(QStringLiteral("      *** Directory not found: ")));
    EXPECT_TRUE(none.log.contains(QStringLiteral("    Nothing to do!")));

    // An empty destination: its folder goes, nothing to do.
    QDir().mkpath(dest);
    Recorder empty;
    TPublisher pub3(project, ftp, empty, log);
    pub3.DeleteServer();
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_TRUE(empty.log.contains(QStringLiteral("    Nothing to do!")));
}

TEST_F(PublishLocal, FailedCopyKeepsTheOldFileAndEndsTheCopying)
{
    ASSERT_TRUE(write(site + QStringLiteral("/a.html"), "new a"));
    ASSERT_TRUE(write(site + QStringLiteral("/b.html"), "new b"));
    QDir().mkpath(dest);
    testutil::RestrictedFolder ro(dest, 64);
    // The old copy must be written and dated before the folder is made read-only. It is set a day
    // back so that a.html is due for copying and the run really tries to replace it.
    ASSERT_TRUE(write(dest + QStringLiteral("/a.html"), "old a"));
    ASSERT_TRUE(setTime(dest + QStringLiteral("/a.html"), QDateTime::currentDateTimeUtc().addDays(-1)));
    if (!ro.makeReadOnly())
        GTEST_SKIP() << "no read-only folder here";
    Recorder rec;
    const TPublishResult r = run(tsAllFiles | tcSubDirs, rec);
    EXPECT_TRUE(r.Failed);
    // b.html could not be written into this folder either, so a single error line, for a.html,
    // shows that the run stopped copying after the first failure.
    EXPECT_EQ(rec.lines(QStringLiteral("*** Error copying: ")), QStringList({"a.html"})) << rec.log.join('\n').toStdString();
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/a.html")), QByteArray("old a"));
    // A direct run shows its counters, not a failed run.
    EXPECT_EQ(rec.closeDel, 0);
}

TEST_F(PublishLocal, CancelDuringACopyLeavesNoShortFile)
{
    QByteArray big(24 * 1024 * 1024, 'z');
    ASSERT_TRUE(write(site + QStringLiteral("/big.png"), big));
    ASSERT_TRUE(write(dest + QStringLiteral("/big.png"), "old"));
    ASSERT_TRUE(setTime(dest + QStringLiteral("/big.png"), QDateTime::currentDateTimeUtc().addDays(-1)));
    Recorder rec;
    TExtFtp ftp;
    // The publisher is built here and not through run(), because the callback below has to reach
    // it while Transfer is still working. It must also exist before the lambda that captures it by
    // reference.
    TPublisher pub(project, ftp, rec, log);
    // Cancel as the copy of the file starts.
    rec.onStatus = [&](const QString &t) {
        if (t == QLatin1String("big.png"))
            pub.Cancel();
    };
    TPublishOptions o;
    const TPublishResult r = pub.Transfer(o);
    EXPECT_TRUE(r.Stopped);
    EXPECT_TRUE(rec.closeStopped);
    // The old content must be complete, not merely present: cancelling may neither shorten the
    // live file nor replace it with part of the 25,165,824 new bytes.
    EXPECT_EQ(testutil::readFile(dest + QStringLiteral("/big.png")), QByteArray("old"));
    EXPECT_EQ(tree(dest), QStringList({"big.png"})); // no temporary file left
}

TEST_F(PublishLocal, SymbolicLinksInTheSiteAreNotFollowedIntoFolders)
{
    makeSite();
    QTemporaryDir outside;
    ASSERT_TRUE(write(outside.filePath(QStringLiteral("secret.html")), "outside"));
    ASSERT_TRUE(QFile::link(outside.path(), site + QStringLiteral("/linkdir")));
    Recorder rec;
    run(tsAllFiles | tcSubDirs, rec);
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/linkdir")));

    // A destination file that is a link is not written through.
    ASSERT_TRUE(write(site + QStringLiteral("/out.html"), "new"));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.html")), dest + QStringLiteral("/out.html")));
    Recorder rec2;
    // out.html and the file behind the link were written moments apart, so by time alone the copy
    // could pass as current and be skipped. tcOverwrite makes the run attempt it and meet the
    // link.
    const TPublishResult r = run(tsAllFiles | tcSubDirs | tcOverwrite, rec2);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(testutil::readFile(outside.filePath(QStringLiteral("secret.html"))), QByteArray("outside"));
}

TEST_F(PublishLocal, DryRunListsWhatTheRunThenDoes)
{
    makeSite();
    Recorder first;
    run(tsAllFiles | tcSubDirs, first);
    ASSERT_TRUE(write(site + QStringLiteral("/fresh.html"), "fresh"));
    // One minute ahead is well beyond the 2 seconds that still count as current, so style.css is
    // due again although its content has not changed.
    ASSERT_TRUE(setTime(site + QStringLiteral("/style.css"), QDateTime::currentDateTimeUtc().addSecs(60)));
    ASSERT_TRUE(write(dest + QStringLiteral("/orphan.css"), "orphan"));
    const QStringList before = tree(dest);

    Recorder dry;
    TPublishOptions o;
    o.DryRun = true;
    const TPublishResult d = run(tsAllFiles | tcSubDirs | tcSync, dry, o);
    EXPECT_TRUE(d.ok());
    EXPECT_EQ(tree(dest), before);
    // Three steps are expected: one deletion, which comes first in the plan, and two copies. The
    // ASSERT guards the indexing of Plan that follows.
    ASSERT_EQ(d.Plan.size(), 3u);
    EXPECT_EQ(d.Plan[0].kind, TPlannedAction::paDelete);
    EXPECT_EQ(d.Plan[0].path, QStringLiteral("orphan.css"));
    QStringList copies;
    for (const auto &a : d.Plan)
        if (a.kind == TPlannedAction::paCopy)
            copies << a.path + QLatin1Char(':') + PlannedReasonText(a.reason);
    // The reason tells the two copies apart: fresh.html has no copy yet, while style.css has one
    // that is older than its source.
    EXPECT_EQ(copies, QStringList({"fresh.html:new", "style.css:newer"}));

    Recorder real;
    // The same choice without DryRun has to do exactly what was planned. That also shows the dry
    // run left nothing behind that would change the outcome.
    run(tsAllFiles | tcSubDirs | tcSync, real);
    EXPECT_EQ(real.copied(), QStringList({"fresh.html", "style.css"}));
    EXPECT_EQ(real.deleted(), QStringList({"orphan.css"}));
}

TEST_F(PublishLocal, DeletionsAreShownAndAskedOnce)
{
    makeSite();
    Recorder first;
    run(tsAllFiles | tcSubDirs, first);
    ASSERT_TRUE(write(dest + QStringLiteral("/orphan.css"), "orphan"));
    Recorder no;
    no.previewDeletions = true;
    no.confirmDeletions = false;
    // Declining the list must end the run as stopped, with the orphan still in place. The second
    // run relies on that, since it needs the same orphan to ask about.
    TPublishResult r = run(tsAllFiles | tcSubDirs | tcSync, no);
    ASSERT_EQ(no.deletionLists.size(), 1u);
    ASSERT_EQ(no.deletionLists[0].size(), 1u);
    EXPECT_EQ(no.deletionLists[0][0].path, QStringLiteral("orphan.css"));
    EXPECT_TRUE(r.Stopped);
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/orphan.css")));

    Recorder yes;
    // confirmDeletions keeps the recorder's default here, and the deletion is expected to go ahead
    // after being shown once.
    yes.previewDeletions = true;
    r = run(tsAllFiles | tcSubDirs | tcSync, yes);
    EXPECT_EQ(yes.deletionLists.size(), 1u);
    EXPECT_EQ(r.NDel, 1);
}

TEST(TransferLog, SummaryAndTimes)
{
    QStringList lines;
    TTransferLog log(QString(), false, QStringLiteral("1.0"));
    // The sink gets the indent as a number and the text separately. Joining them here lets the
    // expected lines show the indentation as the log would.
    log.SetSink([&](int indent, const QString &t) { lines << QString(indent, QLatin1Char(' ')) + t; });
    log.WriteSummary(4, 0, 0);
    log.WriteSummary(4, 2, 3);
    // A deletion count of -1 marks a failed run: only the error line is written, and the 5 copied
    // files are not mentioned.
    log.WriteSummary(4, -1, 5);
    // With an empty name, this call and the next give one line between them. The six calls thus
    // yield 1, 2, 1, 1 and 1 lines, the six expected below.
    log.WriteDirectory(6, true, QString());
    log.WriteDirectory(6, false, QString());
    log.WriteError(8, QStringLiteral("Error copying: a"));
    EXPECT_EQ(lines, QStringList({"    Nothing to do!", "    2 file(s) deleted", "    3 file(s) copied",
                                  "    Error on file transfer!", "      Root directory", "        *** Error copying: a"}));
    // Single digits are padded with a zero, so month 1, minute 5 and second 9 become 01, 05 and
    // 09. A default QDateTime is invalid and gets a fixed text instead of an empty one.
    EXPECT_EQ(TTransferLog::FormatLogTime(QDateTime(QDate(2024, 1, 31), QTime(12, 5, 9))), QStringLiteral("2024-01-31 12:05:09"));
    EXPECT_EQ(TTransferLog::FormatLogTime(QDateTime()), QStringLiteral("invalid timestamp"));
}
