// The document window: loading with the encoding decision, saving safely,
// the charset header, the external-change check and closing.
#include "document/ui/mdiform.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

#include <Qsci/qsciscintilla.h>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>
#include <utime.h>

namespace {

using testutil::MessageRecorder;
using testutil::readFile;
using testutil::writeFile;

QByteArray page(const char *charset, const QByteArray &body = "Gr\xC3\xBC\xC3\x9F" "e")
{
    return QByteArray("<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + charset
           + "\">\r\n</head><body>" + body + "</body></html>\r\n";
}

// Stands in for the main window and records what a document asks of it. The tests declare it
// before the windows that get its address, so it is destroyed after them and their pointer stays
// valid.
class Owner : public TDocumentOwner {
public:
    QString saveAsName;
    int statusCalls = 0;
    QList<int> closed;
    QList<int> previous, next;
    void PreviousMDI(int id) override { previous << id; }
    void NextMDI(int id) override { next << id; }
    void ShowStatus(bool) override { ++statusCalls; }
    // An empty saveAsName plays the part of a cancelled name dialog.
    QString AskSaveAsName(TMDIForm *) override { return saveAsName; }
    void CloseMDI(int, int docId, const QString &, TTextStatus) override { closed << docId; }
    // GetTextName cuts this prefix off, so the closing slash belongs to it: without it
    // "/srv/web/a/b.html" would not shorten to "a/b.html".
    QString HtmPath() const override { return QStringLiteral("/srv/web/"); }
    QString LanguageTag(int id) const override { return id == 1033 ? QStringLiteral("en-US") : QStringLiteral("de-DE"); }
    // The order counts, because the language test picks the menu items by index, after the leading
    // "None".
    QList<QPair<QString, int>> DictLangList() const override
    {
        return {{QStringLiteral("English"), 1033}, {QStringLiteral("Deutsch"), 1031}};
    }
};

TEST(MDIForm, FixtureFilesOpenAndSaveByteIdentical)
{
    QTemporaryDir dir;
    // The samples mix CRLF, LF and CR ends, so a save that unified line breaks would fail. The
    // UTF-16 ones give their length because the zero bytes would end a plain literal. A lone E9 is
    // no valid UTF-8 sequence, which is why that file is taken as seAnsi.
    const QList<std::pair<QByteArray, TSynEncoding>> files = {
        {"\xEF\xBB\xBF" "caf\xC3\xA9\r\n", seUTF8},
        {"caf\xC3\xA9\nx", seUTF8},
        {"\xFF\xFE" + QByteArray("a\0\r\0", 4), seUTF16LE},
        {"\xFE\xFF" + QByteArray("\0a\0\n", 4), seUTF16BE},
        {"caf\xE9\r", seAnsi},
        {"", seUTF8}, // ASCII only (nothing at all): UTF-8 without a project
    };
    int i = 0;
    for (const auto &[bytes, enc] : files) {
        // The counter moves on here, so a failure reported below with 1 belongs to f0.txt.
        const QString name = dir.filePath(QStringLiteral("f%1.txt").arg(i++));
        writeFile(name, bytes);
        TMDIForm w(nullptr, ftText);
        // The file's own mark decides for non-HTML types: keep UseBom as found.
        ASSERT_TRUE(w.LoadText(name));
        EXPECT_EQ(w.Encoding, enc) << i;
        EXPECT_EQ(w.Status, tsOld);
        EXPECT_FALSE(w.TextBuffer->Modified());
        // Loading leaves UseBom alone, and saving follows it, so the mark found in the file has to
        // be copied over. Otherwise a mark could be added or lost and the bytes would differ.
        w.UseBom = w.FileInfo().HadBom;
        ASSERT_TRUE(w.SaveText());
        EXPECT_EQ(readFile(name), bytes) << i;
    }
}

TEST(MDIForm, HtmlEncodingDecisionOnLoad)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("p.html"));
    {
        // Detected UTF-8, document ANSI (no project): the header is rewritten,
        // the document is modified and will be written in 1252.
        writeFile(name, page("UTF-8"));
        // No Encoding is set, so the window keeps its initial seAnsi, which wins over the UTF-8
        // detected in the file.
        TMDIForm w(nullptr, ftHtml);
        ASSERT_TRUE(w.LoadText(name));
        EXPECT_EQ(w.Encoding, seAnsi);
        EXPECT_TRUE(w.TextBuffer->Text().contains(QStringLiteral("charset=ISO-8859-1\"")));
        EXPECT_TRUE(w.TextBuffer->Modified());
        ASSERT_TRUE(w.SaveText());
        // The body shrinks as well: C3 BC becomes FC and C3 9F becomes DF, one byte for each
        // letter.
        EXPECT_EQ(readFile(name), page("ISO-8859-1", "Gr\xFC\xDF" "e"));
        // The reload marks it modified even though the header already agrees.
        writeFile(name, page("ISO-8859-1"));
        // The header names ISO-8859-1 but the body is still UTF-8 bytes, so a save would write
        // something else than the file holds. That difference is what the modified flag reports.
        ASSERT_TRUE(w.ReLoadText());
        EXPECT_TRUE(w.TextBuffer->Modified());
    }
    {
        // Pure ASCII in a UTF-8 project: stays, not modified.
        writeFile(name, page("UTF-8", "plain"));
        TMDIForm w(nullptr, ftHtml);
        w.Encoding = seUTF8;
        ASSERT_TRUE(w.LoadText(name));
        EXPECT_EQ(w.Encoding, seUTF8);
        EXPECT_FALSE(w.TextBuffer->Modified());
    }
    {
        // Other types take the detected encoding whatever the project says.
        const QString css = dir.filePath(QStringLiteral("s.css"));
        writeFile(css, "\xFF\xFE" + QByteArray("p\0", 2));
        TMDIForm w(nullptr, ftCss);
        w.Encoding = seUTF8;
        w.UseBom = false;
        ASSERT_TRUE(w.LoadText(css));
        EXPECT_EQ(w.Encoding, seUTF16LE);
        EXPECT_FALSE(w.UseBom); // the mark never changes UseBom
    }
}

TEST(MDIForm, ChangeEncodingRoundTripsAndUndoes)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("p.html"));
    writeFile(name, page("UTF-8"));
    TMDIForm w(nullptr, ftHtml);
    w.Encoding = seUTF8;
    w.UseBom = false;
    ASSERT_TRUE(w.LoadText(name));
    EXPECT_EQ(w.GetEncodingFromHeader(), seUTF8);
    w.TextBuffer->SetSelection({1, 3}, {7, 3});
    for (TSynEncoding e : {seUTF16BE, seUTF16LE, seAnsi, seUTF8}) {
        w.ChangeEncoding(e);
        EXPECT_EQ(w.Encoding, e);
        // The header does not tell the two byte orders apart: after a change to seUTF16BE it reads
        // back as seUTF16LE, while Encoding keeps the exact value.
        EXPECT_EQ(w.GetEncodingFromHeader(), e == seUTF16BE ? seUTF16LE : e);
        EXPECT_EQ(w.TextBuffer->BlockBegin(), (TBufferCoord{1, 3}));
        EXPECT_EQ(w.TextBuffer->BlockEnd(), (TBufferCoord{7, 3}));
        EXPECT_TRUE(w.ActionToUtf8->isChecked() == (e == seUTF8));
    }
    // The loop ends on the encoding it began with, yet the edits made on the way still count as a
    // change.
    EXPECT_TRUE(w.TextBuffer->Modified());
    w.ChangeEncoding(seUTF16LE);
    w.UseBom = true;
    ASSERT_TRUE(w.SaveText());
    const QByteArray saved = readFile(name);
    ASSERT_TRUE(saved.startsWith("\xFF\xFE"));
    // Loading it back in a UTF-16 project gives the same text.
    TMDIForm back(nullptr, ftHtml);
    // The project encoding must equal the file's here. With another one the load would rewrite the
    // header and set the modified flag, as in the load test above.
    back.Encoding = seUTF16LE;
    ASSERT_TRUE(back.LoadText(name));
    EXPECT_EQ(back.TextBuffer->Text(), w.TextBuffer->Text());
    EXPECT_FALSE(back.TextBuffer->Modified());
    // Undo brings the old charset back: the rewrite is an ordinary edit.
    while (w.TextBuffer->CanUndo())
        w.TextBuffer->Undo();
    EXPECT_EQ(w.GetEncodingFromHeader(), seUTF8);
    // Without a header nothing in the text changes.
    TMDIForm plain(nullptr, ftHtml);
    plain.TextBuffer->SetText(QStringLiteral("<p>x</p>"));
    // Clears the flag left by SetText, so the check below sees just what ChangeEncoding did.
    plain.TextBuffer->SetModified(false);
    plain.ChangeEncoding(seUTF8);
    EXPECT_FALSE(plain.TextBuffer->Modified());
    EXPECT_EQ(plain.Encoding, seUTF8);
}

TEST(MDIForm, AnsiSaveOffersUtf8WhenCodePageCannotHoldTheText)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("r.txt"));
    writeFile(name, "old");
    TMDIForm w(nullptr, ftText);
    ASSERT_TRUE(w.LoadText(name));
    // Set after the load, because a text file takes the detected encoding and plain ASCII such as
    // "old" is detected as UTF-8.
    w.Encoding = seAnsi;
    w.UseBom = false;
    w.TextBuffer->SetText(QStringLiteral("\u041C\u0438\u0440"));
    {
        MessageRecorder rec({QMessageBox::Cancel});
        // Cancel has to stop the save before the file is touched: the old bytes and the unsaved
        // edits both remain.
        EXPECT_FALSE(w.SaveText());
        EXPECT_EQ(rec.requests().size(), 1u);
        EXPECT_EQ(readFile(name), QByteArray("old"));
        EXPECT_TRUE(w.TextBuffer->Modified());
    }
    {
        MessageRecorder rec({QMessageBox::Yes});
        // Yes changes the document's Encoding too, not just this one write. With UseBom off the
        // file is the bare UTF-8 bytes.
        ASSERT_TRUE(w.SaveText());
        EXPECT_EQ(w.Encoding, seUTF8);
        EXPECT_EQ(readFile(name), QStringLiteral("\u041C\u0438\u0440").toUtf8());
    }
}

// A small tmpfs that can be filled or made read-only; needs root.
class SmallFs {
public:
    // Mounts over the temporary folder, which hides whatever was in it, so files have to be
    // written after construction. When not root, or when the mount fails, mounted stays false and
    // dir is an ordinary folder; callers must check that before relying on the size limit.
    SmallFs()
    {
        if (geteuid() != 0 || !dir.isValid())
            return;
        mounted = mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", 0, "size=256k") == 0;
    }
    // The body of a destructor runs before the members are destroyed, so the folder is unmounted
    // before QTemporaryDir deletes it. A folder that is still a mount point could not be removed.
    ~SmallFs()
    {
        if (mounted)
            umount(dir.path().toLocal8Bit().constData());
    }
    // Writes 4 KiB blocks until one fails. QFile buffers, so write() alone may succeed on a full
    // disk; flush() is what brings the error out. The result is false just when the filler file
    // cannot be opened.
    bool fill()
    {
        QFile f(dir.filePath(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray chunk(4096, 'x');
        while (f.write(chunk) == chunk.size() && f.flush()) {
        }
        return true;
    }
    // A remount keeps the files already there, so the page written earlier can still be read and
    // compared.
    bool makeReadOnly()
    {
        return mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") == 0;
    }
    QTemporaryDir dir;
    bool mounted = false;
};

TEST(MDIForm, FailedSaveKeepsOldFileAndEdits)
{
    for (const char *kind : {"full", "read-only"}) {
        SCOPED_TRACE(kind);
        SmallFs fs;
        QString skipReason;
        const QString name = fs.dir.filePath(QStringLiteral("page.html"));
        const QByteArray old = page("UTF-8");
        writeFile(name, old);
        if (!fs.mounted) {
            // Write permission is taken from the folder, not from the file, so this case works
            // because saving needs to create or rename something beside the page. Root is not held
            // back by permissions, hence the check of the user.
            if (geteuid() != 0 && QByteArrayView(kind) == "read-only") {
                // Without root a read-only folder is enough.
                QFile::setPermissions(fs.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            } else {
                std::cout << "[  SKIPPED ] no small tmpfs could be mounted (needs root): " << kind << "\n";
                continue;
            }
        }
        TMDIForm w(nullptr, ftHtml);
        w.Encoding = seUTF8;
        w.UseBom = false;
        ASSERT_TRUE(w.LoadText(name));
        // Big enough not to fit in what is left.
        w.TextBuffer->SetText(QString(300 * 1024, QLatin1Char('z')));
        // The disk is filled or locked after the load, so the failure can come from the save
        // alone. The 300 KiB text would not fit into the 256 KiB file system even if it were
        // empty.
        if (fs.mounted) {
            if (QByteArrayView(kind) == "full")
                ASSERT_TRUE(fs.fill());
            else
                ASSERT_TRUE(fs.makeReadOnly());
        }
        MessageRecorder rec;
        // A failed save shows exactly one error, naming the file, and leaves the old bytes, the
        // modified flag and the status as they were.
        EXPECT_FALSE(w.SaveText());
        EXPECT_EQ(readFile(name), old);
        EXPECT_TRUE(w.TextBuffer->Modified());
        EXPECT_EQ(w.Status, tsOld);
        ASSERT_EQ(rec.requests().size(), 1u);
        EXPECT_EQ(rec.requests().front().kind, TMsgKind::mkError);
        EXPECT_TRUE(rec.requests().front().text.contains(name));
        // Closing: Yes with a failing save keeps the window and the edits.
        MessageRecorder ask({QMessageBox::Yes});
        // False means the window must stay open. Returning true here would let it close and lose
        // the edits.
        EXPECT_FALSE(w.AskForSave());
        EXPECT_TRUE(w.TextBuffer->Modified());
        // Gives the folder its write permission back, without which the temporary directory could
        // not delete the page.
        QFile::setPermissions(fs.dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(MDIForm, AskForSaveAnswers)
{
    QTemporaryDir dir;
    Owner owner;
    TMDIForm w(&owner, ftText);
    w.TextBuffer->SetText(QStringLiteral("x"));
    // The star marks a document without a file of its own yet, so answering Yes leads on to the
    // owner's AskSaveAsName.
    w.TextName = QStringLiteral("*New1");
    w.TextPath = dir.path() + QLatin1Char('/');
    {
        MessageRecorder rec({QMessageBox::Cancel});
        EXPECT_FALSE(w.AskForSave());
        EXPECT_TRUE(w.TextBuffer->Modified());
    }
    {
        MessageRecorder rec({QMessageBox::Yes}); // the name question is cancelled
        owner.saveAsName.clear();
        // Backing out of the name question counts as a cancel of the whole close, although the
        // first answer was Yes.
        EXPECT_FALSE(w.AskForSave());
        EXPECT_TRUE(w.TextBuffer->Modified());
    }
    {
        MessageRecorder rec({QMessageBox::Yes});
        owner.saveAsName = dir.filePath(QStringLiteral("new.txt"));
        EXPECT_TRUE(w.AskForSave());
        EXPECT_EQ(readFile(owner.saveAsName), QByteArray("x"));
        EXPECT_EQ(w.Status, tsOld);
    }
    w.TextBuffer->SetText(QStringLiteral("y"));
    {
        MessageRecorder rec({QMessageBox::No});
        EXPECT_TRUE(w.AskForSave());
        // No drops the edits by clearing the modified flag, and the file keeps the "x" of the last
        // save.
        EXPECT_FALSE(w.TextBuffer->Modified());
        EXPECT_EQ(readFile(owner.saveAsName), QByteArray("x"));
    }
}

TEST(MDIForm, ExternalChangeIsAskedAndNeverSilentlyDropsEdits)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("e.txt"));
    writeFile(name, "one");
    TMDIForm w(nullptr, ftText);
    ASSERT_TRUE(w.LoadText(name));
    w.WinIndex = 0;
    writeFile(name, "two");
    // The file may be written twice within the same second, and utime sets whole seconds. A time
    // 10 seconds ahead makes the change certain to be seen.
    struct utimbuf t {time(nullptr) + 10, time(nullptr) + 10};
    utime(name.toLocal8Bit().constData(), &t);
    {
        MessageRecorder rec({QMessageBox::No});
        w.UpdateText();
        ASSERT_EQ(rec.requests().size(), 1u);
        EXPECT_TRUE(rec.requests().front().text.contains(QStringLiteral("was changed by another application")));
        EXPECT_EQ(w.TextBuffer->Text(), QStringLiteral("one"));
    }
    {
        MessageRecorder rec; // the declined version is not asked about again
        w.UpdateText();
        EXPECT_TRUE(rec.requests().empty());
    }
    // The bytes are the same as before and just the time is newer, 20 seconds ahead instead of 10,
    // so it is the time that makes the window ask again.
    writeFile(name, "two");
    t = {time(nullptr) + 20, time(nullptr) + 20};
    utime(name.toLocal8Bit().constData(), &t);
    {
        MessageRecorder rec({QMessageBox::Yes}); // a newer one is, then reloaded
        w.UpdateText();
        EXPECT_EQ(rec.requests().size(), 1u);
        EXPECT_EQ(w.TextBuffer->Text(), QStringLiteral("two"));
    }
    {
        MessageRecorder rec;
        w.UpdateText(); // up to date: no question
        EXPECT_TRUE(rec.requests().empty());
    }
    // An explicit reload of a modified document asks first.
    w.TextBuffer->SetText(QStringLiteral("mine"));
    {
        MessageRecorder rec({QMessageBox::No});
        // Declining returns false and leaves the buffer as it was, so a caller can tell that
        // nothing was reloaded.
        EXPECT_FALSE(w.ReLoadText());
        EXPECT_EQ(w.TextBuffer->Text(), QStringLiteral("mine"));
    }
}

TEST(MDIForm, ReadOnlyFilesBackupsTemplatesAndNames)
{
    QTemporaryDir dir;
    Owner owner;
    const QString ro = dir.filePath(QStringLiteral("ro.txt"));
    writeFile(ro, "r");
    // No one has write permission now, which is what turns the status to tsReadOnly and puts the
    // star before the path in the caption.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TMDIForm r(&owner, ftText);
    ASSERT_TRUE(r.LoadText(ro));
    EXPECT_EQ(r.Status, tsReadOnly);
    EXPECT_EQ(r.Caption(), QLatin1Char('*') + ro);

    // Backups: *New2 in folder F is F/New2.tsv; a.html gets a.html.tsv.
    TMDIForm n(&owner, ftHtml);
    n.TextName = QStringLiteral("*New2");
    n.TextPath = dir.path() + QLatin1Char('/');
    n.TextBuffer->SetText(QStringLiteral("\u0416"));
    // The ANSI code page cannot hold this letter. The backup ignores Encoding and is written as
    // UTF-8 with a mark, so it needs no question and loses nothing; the document stays modified
    // because a backup is no save.
    n.Encoding = seAnsi;
    ASSERT_TRUE(n.SaveTextToTemp());
    EXPECT_EQ(n.TsvName, dir.filePath(QStringLiteral("New2.tsv")));
    EXPECT_EQ(readFile(n.TsvName), "\xEF\xBB\xBF" + QStringLiteral("\u0416").toUtf8()); // lossless
    EXPECT_TRUE(n.TextBuffer->Modified());

    const QString a = dir.filePath(QStringLiteral("a.html"));
    writeFile(a, "<p>\r\nab\r\n");
    TMDIForm d(&owner, ftHtml);
    ASSERT_TRUE(d.LoadText(a));
    d.TextBuffer->SetCaretXY({2, 2});
    d.TextBuffer->SetSelText(QStringLiteral("x"));
    ASSERT_TRUE(d.SaveTextToTemp());
    EXPECT_EQ(d.TsvName, a + QStringLiteral(".tsv"));
    EXPECT_EQ(readFile(a), QByteArray("<p>\r\nab\r\n")); // the file itself untouched
    d.UseBom = false;
    ASSERT_TRUE(d.SaveText());
    EXPECT_FALSE(QFile::exists(d.TsvName)); // saving removes the backup

    // A template carries the caret line and is followed by a break.
    const QString tpl = dir.filePath(QStringLiteral("~template.html"));
    d.TextBuffer->SetText(QStringLiteral("<p>\r\nab"));
    d.TextBuffer->SetCaretXY({3, 2});
    // The last line holds the caret as line, then column, the reverse of TBufferCoord: {3, 2}
    // becomes "$2,3". It goes to the file alone and must not show up in the editor's text.
    ASSERT_TRUE(d.SaveTemplate(tpl));
    EXPECT_EQ(readFile(tpl), QByteArray("<p>\r\nab\r\n$2,3\r\n"));
    EXPECT_TRUE(d.TextBuffer->Modified()); // the document's own file still lacks the edit
    EXPECT_EQ(d.TextBuffer->Text(), QStringLiteral("<p>\r\nab"));

    d.TextName = QStringLiteral("/srv/web/a/b.html");
    EXPECT_EQ(d.GetTextName(), QStringLiteral("a/b.html"));
    d.TextName = QStringLiteral("/other/x.html");
    EXPECT_EQ(d.GetTextName(), QStringLiteral("/other/x.html"));
}

TEST(MDIForm, LanguageCommaModeAndBookmarkRecycling)
{
    Owner owner;
    TMDIForm h(&owner, ftHtml), c(&owner, ftCss);
    h.SetTextLangId(1033);
    EXPECT_FALSE(h.DecComma());
    h.SetTextLangId(1031);
    EXPECT_TRUE(h.DecComma());
    // The id is dropped for CSS and TextLangId stays 0, which also explains the missing language
    // menu below.
    c.SetTextLangId(1033);
    EXPECT_EQ(c.TextLangId(), 0); // only HTML and text have a language
    EXPECT_NE(h.DocId, c.DocId);
    // Language items: "None" plus one per dictionary, for HTML and text only.
    ASSERT_TRUE(h.pmiSelectLanguage);
    EXPECT_FALSE(c.pmiSelectLanguage);
    const QList<QAction *> items = h.pmiSelectLanguage->actions();
    ASSERT_EQ(items.size(), 3);
    items[1]->trigger();
    EXPECT_EQ(h.TextLangId(), 1033);
    EXPECT_FALSE(h.DecComma());
    h.SetTextLangId(1031);
    h.UpdateControls();
    EXPECT_TRUE(items[2]->isChecked());

    h.TextBuffer->SetText(QString(QStringLiteral("line\r\n")).repeated(20));
    // Bookmark numbers run from 0 to 9, so this uses them up: number i sits on line i + 1.
    for (int i = 0; i < 10; ++i) {
        h.TextBuffer->SetCaretXY({1, i + 1});
        h.ActionSetBookmark->trigger();
    }
    h.TextBuffer->SetCaretXY({3, 15});
    h.ActionSetBookmark->trigger(); // all set: 0 is reused
    TBufferCoord p;
    ASSERT_TRUE(h.TextBuffer->GetBookmark(0, &p));
    EXPECT_EQ(p, (TBufferCoord{3, 15}));
    // MarkCount is the number to be reused next, not how many bookmarks are set. Reusing 0 moved
    // it on to 1.
    EXPECT_EQ(h.MarkCount(), 1);
    h.TextBuffer->ClearBookmark(3);
    h.ActionSetBookmark->trigger(); // a free number is taken first
    EXPECT_TRUE(h.TextBuffer->IsBookmarkSet(3));
    EXPECT_EQ(h.MarkCount(), 1);
    h.NewBookmark(5);
    h.TextBuffer->SetCaretXY({1, 1});
    h.JumpToBookmark(5);
    EXPECT_EQ(h.TextBuffer->CaretXY(), (TBufferCoord{1, 15}));
}

TEST(MDIForm, UnreadableAndOddFilesAreReportedClearly)
{
    QTemporaryDir dir;
    {
        MessageRecorder rec;
        TMDIForm w(nullptr, ftText);
        EXPECT_FALSE(w.LoadText(dir.filePath(QStringLiteral("missing.txt"))));
        ASSERT_EQ(rec.requests().size(), 1u);
        EXPECT_TRUE(rec.requests().front().text.contains(QStringLiteral("canceled")));
    }
    {
        const QString odd = dir.filePath(QStringLiteral("odd.txt"));
        // Three bytes after the mark are one UTF-16 unit and a half. The half is left out and a
        // warning shown, but the load still succeeds with "a".
        writeFile(odd, "\xFF\xFE" + QByteArray("a\0b", 3));
        MessageRecorder rec;
        TMDIForm w(nullptr, ftText);
        EXPECT_TRUE(w.LoadText(odd));
        EXPECT_EQ(w.TextBuffer->Text(), QStringLiteral("a"));
        ASSERT_EQ(rec.requests().size(), 1u);
        EXPECT_EQ(rec.requests().front().kind, TMsgKind::mkWarning);
    }
    {
        const QString bin = dir.filePath(QStringLiteral("b.txt"));
        // Zero bytes make the file look binary. It is reported once and loaded all the same,
        // unlike the missing file, where LoadText returns false. The literal is split because E is
        // a hex digit.
        writeFile(bin, QByteArray("\x7F" "ELF\0\0\x01\x02", 8));
        MessageRecorder rec;
        TMDIForm w(nullptr, ftText);
        EXPECT_TRUE(w.LoadText(bin));
        EXPECT_EQ(rec.requests().size(), 1u);
    }
}

} // namespace

namespace {

// The keys go to the inner editor widget, where the focus is while typing, and have to reach the
// owner from there. Each passes on the window's DocId once, F6 to PreviousMDI and F7 to NextMDI,
// while ordinary letters still end up in the text.
TEST(MDIForm, F6AndF7SwitchDocumentsWhenNoCommandTakesThem)
{
    Owner owner;
    TMDIForm w(&owner, ftText);
    QTest::keyClick(w.TextBuffer->Sci(), Qt::Key_F6);
    QTest::keyClick(w.TextBuffer->Sci(), Qt::Key_F7);
    EXPECT_EQ(owner.previous, QList<int>{w.DocId});
    EXPECT_EQ(owner.next, QList<int>{w.DocId});
    QTest::keyClicks(w.TextBuffer->Sci(), QStringLiteral("ok"));
    EXPECT_EQ(w.TextBuffer->Text(), QStringLiteral("ok"));
}

} // namespace
