// Links, images, anchors, mail, dates, file data and script commands on the
// real editor adapter, their dialogs answered through the dialogs' hooks.
// Texts are marked: "«" is the anchor of a selection, "|" the caret.
#include "commandrun.h"
#include "markedtext.h"

#include "common/testutil.h"
#include "document/ui/editorcontrol.h"
#include "markup/core/insertcommands.h"
#include "markup/ui/inputtextdialog.h"
#include "markup/ui/linkfiledialog.h"
#include "markup/ui/markupactions.h"
#include "markup/ui/markupshared.h"
#include "markup/ui/refdialogs.h"
#include "markup/ui/valuedialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

using namespace markedtext;

namespace {

// Tests the commands that ask for something before they insert text. The table cases go through
// Answers, whose hooks note each question and give back the case's TAnswer, while TCommandRun runs
// the command on the marked text and returns the marked result. The RefTexts tests call the text
// functions directly. The RefFileCommands fixture keeps an editor and its actions for commands
// that need a real file, a date or the clipboard; its hooks are static, so TearDown clears them.
// The literals are UTF-8, which S() has to decode for the mark "«" to be recognised.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// One answer serves whichever dialog the command opens, so a field's meaning depends on the hook
// that reads it. {true, "me", "x.org"} gives the mail dialog the name me and the base x.org, but
// would give the link dialog a target and a text.
struct TAnswer {
    bool Ok = true;
    const char *Link = ""; // link, image, file (relative to the folder), anchor name
    const char *Text = ""; // link text, alt text, mail base
    const char *Title = "";
    const char *Target = "";
    // With a negative index the list hook returns srPrompt and the command goes on to the input
    // dialog, whose hook then answers with Link. {true, "b", "", "", "", -1} thus ends in
    // href="#b".
    int Index = 0; // list choice; -1: "Prompt"
    const char *Size = nullptr; // size text left in the file size dialog
};

// The cases fill this by position, so a new member belongs at the end and needs a default, or the
// existing rows shift.
struct TCase {
    const char *Label;
    const char *Before;
    const char *Command;
    TAnswer Answer;
    const char *After;
    // Start of the first question that was recorded; null leaves the questions unchecked.
    const char *Asked = nullptr;
    TFileTypes Type = ftHtml;
};

// The style sheet cases use this too: their rule is inserted although a dialog would be refused,
// so it does not hang on an answer.
const TAnswer kCancel{false};

const TCase kCases[] = {
    // links
    {"link on a selected word", "«Home|", "ActionLink", {true, "index.html", "Home"},
     "<a href=\"index.html\">Home</a>|", "ref:Insert reference|Home||"},
    {"link without text: caret between the tags", "|", "ActionLink", {true, "a.html"}, "<a href=\"a.html\">|</a>"},
    {"title and target, a quote in the title escaped", "|", "ActionLink",
     {true, "a.html", "T", "say \"hi\"", "_blank"},
     "<a href=\"a.html\" title=\"say &quot;hi&quot;\" target=\"_blank\">T</a>|"},
    {"cancelled link", "«w|", "ActionLink", kCancel, "«w|"},
    {"link in a style sheet", "|", "ActionLink", kCancel, "a {|}", nullptr, ftCss},

    // images
    {"image with hint and size", "|", "ActionImage", {true, "img/a.png", "A"},
     "<img src=\"img/a.png\" alt=\"A\" border=\"0\">|", "image:"},
    {"image in a style sheet", "|", "ActionImage", kCancel, "img {|}", nullptr, ftCss},

    // anchors
    {"named anchor around the selection", "«Top|", "ActionTarget", {true, "top"}, "<a name=\"top\">«Top|</a>",
     "input:New anchor|Name:|"},
    {"link to an anchor of the page", "<a name=\"top\">T</a> |", "ActionGoto", {true, "", "", "", "", 0},
     "<a name=\"top\">T</a> <a href=\"#top\">|</a>", "list:Select local anchor||top (1): T|prompt"},
    {"no anchors: the name is asked", "|", "ActionGoto", {true, "here"}, "<a href=\"#here\">|</a>",
     "input:Goto anchor|Name:|"},
    {"anchors, but the user types the name", "<a name=\"a\">x</a>|", "ActionGoto", {true, "b", "", "", "", -1},
     "<a name=\"a\">x</a><a href=\"#b\">|</a>"},

    // mail
    {"mail link around the selection", "«Me|", "ActionMailto", {true, "me", "x.org"},
     "<a href=\"mailto:me@x.org\">Me</a>|"},
    {"mail address without text: caret between the tags", "|", "ActionMailto", {true, "me", "@x.org"},
     "<a href=\"mailto:me@x.org\">|</a>"},
    {"no address, text: caret behind mailto:", "«T|", "ActionMailto", {true, "", ""}, "<a href=\"mailto:|\">T</a>"},
    {"no address, no text", "|", "ActionMailto", {true, "", ""}, "<a href=\"mailto:|\"></a>"},
    {"coded mail with the link text", "«Mail|", "ActionMailtoCode", {true, "a", "@b.c"},
     "<script language=\"JavaScript\" type=\"text/javascript\">\r\n    MailEncode('Mail',\r\n"
     "    '201:168:137:171:231:170');\r\n  </script>\r\n|"},
    {"coded mail without text: caret on the first argument", "|", "ActionMailtoCode", {true, "a", "@b.c"},
     "<script language=\"JavaScript\" type=\"text/javascript\">\r\n    MailEncode('|',\r\n"
     "    '201:168:137:171:231:170');\r\n  </script>\r\n"},
    // The link text stays one script string: no raw line break, no end tag.
    {"coded mail with a text of two lines and an end tag", "«A\r\n</script>B|", "ActionMailtoCode", {true, "a", "@b.c"},
     "<script language=\"JavaScript\" type=\"text/javascript\">\r\n    MailEncode('A\\r\\n<\\/script>B',\r\n"
     "    '201:168:137:171:231:170');\r\n  </script>\r\n|"},
    {"coded mail without an address is a plain one", "|", "ActionMailtoCode", {true, "", ""},
     "<a href=\"mailto:|\"></a>"},

    // scripts
    {"script block: caret on its middle line", "|", "ActionJSBody", {},
     "  <script language=\"JavaScript\" type=\"text/javascript\">\r\n    <!--\r\n  |\r\n    //-->\r\n  </script>\r\n"},
    {"script link: caret behind the colon", "|", "ActionJSLink", {}, "javascript:|('')"},
    {"external script", "|", "ActionJSInclude", {true, "js/a.js"},
     "<script language=\"JavaScript\" src=\"js/a.js\"></script>\r\n|"},
};

// The dialogs' hooks for one case; they record what each was asked.
struct Answers : TDialogHooks {
    // The hooks copy the answer but hold a pointer to this object for Asked, so it must stay in
    // place until the command has run. They note the question before they answer, so a cancelled
    // dialog leaves its entry too.
    Answers(const TAnswer &a, const QString &folder)
    {
        // The entry is built before the values are overwritten and so shows what the command had
        // filled in: with "Home" selected it reads "ref:Insert reference|Home||", title and
        // address being empty. The values are replaced on a cancel as well, and the command has to
        // ignore them then.
        Set(TURLEingabeDialog::Hook, [this, a](const TLinkRefRequest &r, TLinkRefValues &v) {
            Asked << S("ref:") + r.Caption + u'|' + v.Text + u'|' + v.Title + u'|' + v.Url;
            v.Url = S(a.Link);
            v.Text = S(a.Text);
            v.Title = S(a.Title);
            v.Target = S(a.Target);
            return a.Ok;
        });
        // Only the address and the alt text are set; the border="0" in the expected tag does not
        // come from this answer.
        Set(TImageDialog::Hook, [this, a](const TImageRequest &, QString &image, TImageAttrs &attrs) {
            Asked << S("image:") + image;
            image = S(a.Link);
            attrs.Alt = S(a.Text);
            return a.Ok;
        });
        // The history stands last in the entry because it varies with what ran before; a case can
        // then compare the fixed part in front of it.
        Set(TInputTextDialog::Hook, [this, a](const TInputTextRequest &r, QString &text) {
            Asked << S("input:") + r.Title + u'|' + r.Label + u'|' + r.History.join(u',');
            text = S(a.Link);
            return a.Ok;
        });
        // The casts give the three returns one type, which a lambda without a stated return type
        // needs. The index is written only on srOk.
        Set(TSelectFromListDialog::Hook, [this, a](const TSelectFromListRequest &r, int &index) {
            Asked << S("list:") + r.Title + u'|' + r.Description + u'|' + r.Items.join(u',') +
                         (r.AllowPrompt ? S("|prompt") : QString());
            if (!a.Ok)
                return int(TSelectFromListDialog::srCancel);
            if (a.Index < 0)
                return int(TSelectFromListDialog::srPrompt);
            index = a.Index;
            return int(TSelectFromListDialog::srOk);
        });
        // The list of names is recorded, the second list is not, so a case cannot check what bases
        // were offered.
        Set(TMailAdrDialog::Hook, [this, a](const QStringList &names, const QStringList &, QString &name, QString &base) {
            Asked << S("mail:") + names.join(u',');
            name = S(a.Link);
            base = S(a.Text);
            return a.Ok;
        });
        // A file dialog returns a full path, so the case's relative one is put below the folder:
        // "js/a.js" becomes /site/pages/js/a.js, with cleanPath merging the double slash. The
        // command has to turn it back into js/a.js.
        Set(TLinkFileDialog::Hook, [this, a, folder](const TLinkFileRequest &r, QString &file) {
            Asked << S("file:") + r.Title;
            file = QDir::cleanPath(folder + u'/' + S(a.Link));
            return a.Ok;
        });
    }
};

class RefCommandTable : public ::testing::TestWithParam<TCase> {};

TEST_P(RefCommandTable, Editor)
{
    const TCase &c = GetParam();
    const QString folder = S("/site/pages/");
    // The hooks must be in place before the command runs, or it would open a real dialog and wait.
    Answers answers(c.Answer, folder);
    TCommandRun run(S(c.Before), c.Type, 2, folder);
    // A fixed key makes the coded address predictable; the expected texts in the table hold for
    // 201 only.
    run.Actions.MailKey = [] { return 201; };
    const QString after = run.Run(c.Command);
    // As std::string the texts are compared by content and printed readably when they differ.
    EXPECT_EQ(after.toStdString(), c.After) << c.Label;
    if (c.Asked) {
        // first() must not be called on an empty list, so a command that asked nothing ends the
        // test here.
        ASSERT_FALSE(answers.Asked.isEmpty()) << c.Label;
        // What the lists offer depends on the cases before; the start is the dialog's.
        EXPECT_TRUE(answers.Asked.first().startsWith(S(c.Asked))) << c.Label << ": " << answers.Asked.first().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, RefCommandTable, ::testing::ValuesIn(kCases), CommandCaseName<TCase>);

// ---- texts ---------------------------------------------------------------------------

TEST(RefTexts, MailCodeRoundTrip)
{
    // The key comes first, then each character combined with it by exclusive or: "a" is 97, and 97
    // xor 201 is 168; "@" is 64 and gives 137. Five characters and the key make the six parts
    // counted below.
    const QString code = MailCode(S("a@b.c"), 201);
    EXPECT_EQ(code, S("201:168:137:171:231:170"));
    EXPECT_EQ(code.split(u':').size(), 6);
    EXPECT_EQ(DecodeMailCode(code).value_or(QString()), S("a@b.c"));
    // The code may still carry the quotes it has as a script argument.
    EXPECT_EQ(DecodeMailCode(S("'") + code + S("'")).value_or(QString()), S("a@b.c"));
    EXPECT_FALSE(DecodeMailCode(S("201")).has_value()); // the key alone: no ":"
    EXPECT_FALSE(DecodeMailCode(S("256:1:2")).has_value()); // low byte 0
}

TEST(RefTexts, RemoteSchemes)
{
    // Scheme names are matched without case. In the second list, file.txt shows that a word like a
    // scheme is not enough without its colon.
    for (const char *l : {"http://x", "HTTPS://x", "ftp://x", "mailto:a@b", "news:x", "ldap:x", "telnet://x"})
        EXPECT_TRUE(IsRemoteLink(S(l))) << l;
    for (const char *l : {"index.html", "sub/a.htm#top", "#top", "file.txt"})
        EXPECT_FALSE(IsRemoteLink(S(l))) << l;
}

TEST(RefTexts, DatesInEveryFormat)
{
    const QDate d(2024, 3, 5);
    const QLocale en(QLocale::English);
    // The position in this array is the format number. Day and month are single digits and differ,
    // so a missing zero or a swap shows up, and the English locale fixes the month names.
    const char *expected[] = {"2024-03-05", "5.3.2024", "5.3.24", "05.03.2024", "5. Mar 2024", "5. March 2024",
                              "03/05/2024"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(FormatDate(d, i, en).toStdString(), expected[i]) << i;
}

TEST(RefTexts, SizeTextAroundTheCaret)
{
    const QString line = S("<p>Size: 12,5 kB here</p>");
    // Position 8 is the blank before the number, so a size right behind the caret is found too.
    // The range runs from 9 up to but not including 16, the seven characters of "12,5 kB".
    const auto r = SizeTextRange(line, 8);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(line.mid(r->first, r->second - r->first), S("12,5 kB"));
    // A letter that could be a unit is no size without a number before it.
    EXPECT_FALSE(SizeTextRange(S("<b>B</b>"), 0).has_value());
    EXPECT_FALSE(SizeTextRange(S("no letter"), 0).has_value());
}

TEST(RefTexts, ScriptArgumentOfTheClipboard)
{
    // A pair of CR and LF becomes one blank, and so does either of them alone. The result starts
    // with a blank of its own.
    EXPECT_EQ(JsArgumentText(S("a\r\nb"), 80), S(" a b"));
    EXPECT_EQ(JsArgumentText(S("a\nb\rc"), 80), S(" a b c"));
    EXPECT_EQ(JsArgumentText(S("it's <b> & \"q\""), 80), S(" it&lsquo;s &lt;b&gt; &amp; &quot;q&quot;"));
    // Lines end in a continuation at the right edge; no character is lost.
    const QString t = JsArgumentText(S("one two three four five six"), 10);
    // The limit of 10 is shorter than the text, so at least one continuation must appear.
    EXPECT_TRUE(t.contains(S("\\\r\n")));
    QString joined = t;
    joined.remove(S("\\\r\n"));
    // With the continuations taken out the words must be whole and in order; simplified() removes
    // the blank put in front.
    EXPECT_EQ(joined.simplified(), S("one two three four five six"));
}

TEST(RefTexts, HashesOfAFile)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(S("abc.txt"));
    ASSERT_TRUE(testutil::writeFile(f, "abc"));
    EXPECT_EQ(HashFileHex(S("MD5"), f), S("900150983cd24fb0d6963f7d28e17f72"));
    // 160 bits written as hex digits of four bits each make 40.
    EXPECT_EQ(HashFileHex(S("SHA1"), f).size(), 40);
    EXPECT_EQ(HashFileHex(S("SHA256"), f), S("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A file that cannot be read gives an empty string and not the hash of empty data.
    EXPECT_TRUE(HashFileHex(S("MD5"), dir.filePath(S("missing"))).isEmpty());
}

TEST(RefTexts, ImageAttributesReadAndWritten)
{
    // Names are read without case and written in lower case, as ALT shows. An attribute without a
    // member to check here, such as onclick, must come out again as it went in.
    const TImageAttrs a = ParseImageAttrs(S(" ALT=\"x\" width=\"10\" height=\"20\" align=\"left\" border=\"1\""
                                            " hspace=\"3\" usemap=\"#m\" onclick=\"f()\""));
    EXPECT_EQ(a.Alt, S("x"));
    EXPECT_EQ(a.Border, 1);
    EXPECT_EQ(ImageAttrText(a), S(" alt=\"x\" width=\"10\" height=\"20\" align=\"left\" border=\"1\" hspace=\"3\""
                                  " usemap=\"#m\" onclick=\"f()\""));
    // Attributes that were absent stay absent: no border is made up for an empty tag.
    EXPECT_EQ(ImageAttrText(ParseImageAttrs(QString())), QString());
}

// ---- file data, dates, clipboard ---------------------------------------------------------

class RefFileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.SetOptions(DefaultEditorOptions);
        // This folder, with its slash, is where the first file question starts.
        actions.SetTextPath([this] { return dir.path() + u'/'; });
        // The shared object remembers files from earlier tests, and a remembered file would decide
        // the start folder in place of the text path.
        MarkupShared().LastLocalFile.clear();
        MarkupShared().LastSizeFile.clear();
    }
    // The hooks refer to locals of the finished test, so a later call through them would reach
    // dead variables.
    void TearDown() override
    {
        AskOpenFileHook = nullptr;
        TFileSizeDialog::Hook = nullptr;
        TDateDialog::Hook = nullptr;
    }
    // Loads the marked text anew on each call, so several commands can follow one another in a
    // test. An ASSERT is not possible in a function that returns a value, hence the check for null
    // after the EXPECT.
    QString Run(const char *before, const char *command)
    {
        Load(editor, S(before));
        QAction *a = actions.Action(S(command));
        EXPECT_NE(a, nullptr) << command;
        if (a)
            a->trigger();
        return Render(StateOf(editor));
    }
    // The order counts: editor and actions are built from the members above them. On the way down
    // the editor goes before its parent window, which therefore does not delete it a second time.
    QTemporaryDir dir;
    QWidget window;
    TEditorControl editor{&window};
    TMarkupActions actions{&window, &editor, [] { return ftHtml; }};
};

TEST_F(RefFileCommands, FileSizeReplacesTheSizeTextBehindTheCaret)
{
    const QString f = dir.filePath(S("big.bin"));
    // 1536 bytes are 1.536 kB, shown as "1,54 kB" with a decimal comma, and exactly 1.50 KiB when
    // divided by 1024.
    ASSERT_TRUE(testutil::writeFile(f, QByteArray(1536, 'x')));
    QStringList asked;
    AskOpenFileHook = [&](const QString &title, const QString &start) {
        asked << title + u'|' + start;
        return f;
    };
    // Returning true with the arguments untouched accepts the suggested text, so the first
    // insertion shows the defaults.
    TFileSizeDialog::Hook = [&](const QString &file, bool &decimal, bool &comma, QString &text) {
        asked << file + u'|' + text;
        EXPECT_TRUE(decimal);
        EXPECT_TRUE(comma);
        return true;
    };
    EXPECT_EQ(Run("<p>|12,5 kB</p>", "ActionFileSize").toStdString(), "<p>1,54 kB|</p>");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], S("Select file|") + dir.path() + u'/');
    EXPECT_EQ(asked[1], f + S("|1,54 kB"));
    EXPECT_EQ(MarkupShared().LastSizeFile, f);

    // Binary prefixes with a point; the next question starts in that folder.
    TFileSizeDialog::Hook = [&](const QString &, bool &decimal, bool &comma, QString &text) {
        decimal = false;
        comma = false;
        text = S("1.50 KiB");
        return true;
    };
    EXPECT_EQ(Run("|", "ActionFileSize").toStdString(), "1.50 KiB|");
    // The start is now the folder of the remembered file, without the slash that the text path has
    // at its end.
    EXPECT_EQ(asked.last(), S("Select file|") + dir.path());
    // The binary choice made above is kept in the shared object, so it is set back for what runs
    // later.
    MarkupShared().SetFileSzDec(true);

    // A size text that cannot be read is refused.
    TFileSizeDialog::Hook = [&](const QString &, bool &, bool &, QString &text) {
        text = S("lots");
        return true;
    };
    // Set up before the command so that the message is recorded; the text must stay as it was.
    testutil::MessageRecorder rec;
    EXPECT_EQ(Run("a|", "ActionFileSize").toStdString(), "a|");
    ASSERT_EQ(rec.requests().size(), 1u);
    EXPECT_EQ(rec.requests()[0].text, S("Invalid file size format!"));
}

TEST_F(RefFileCommands, HashesOfTheChosenFile)
{
    const QString f = dir.filePath(S("abc.txt"));
    ASSERT_TRUE(testutil::writeFile(f, "abc"));
    AskOpenFileHook = [&](const QString &, const QString &) { return f; };
    EXPECT_EQ(Run("|", "ActionHashMD5").toStdString(), "MD5: 900150983cd24fb0d6963f7d28e17f72|");
    const QString sha1 = Run("|", "ActionHashSHA1");
    EXPECT_TRUE(sha1.startsWith(S("SHA1: ")));
    // Six characters for "SHA1: ", forty digits and one for the caret mark; the SHA256 line below
    // has 8, 64 and 1.
    EXPECT_EQ(sha1.size(), 6 + 40 + 1);
    const QString sha256 = Run("|", "ActionHashSHA256");
    EXPECT_EQ(sha256.size(), 8 + 64 + 1);
    // An empty path stands for a cancelled file question, after which nothing is inserted.
    AskOpenFileHook = [&](const QString &, const QString &) { return QString(); };
    EXPECT_EQ(Run("x|", "ActionHashMD5").toStdString(), "x|");
}

TEST_F(RefFileCommands, DateInTheChosenFormat)
{
    TDateDialog::Hook = [](int &format, QDate &date) {
        EXPECT_EQ(format, 0);
        // Format 3 is the one with two-digit day and month, "05.03.2024" in the list of
        // FormatDate.
        format = 3;
        date = QDate(2024, 3, 5);
        return true;
    };
    EXPECT_EQ(Run("|", "ActionDate").toStdString(), "05.03.2024|");
    EXPECT_EQ(Run("|", "ActionYear"), QString::number(QDate::currentDate().year()) + u'|');
    // The month's name changes with the day of the run, so the test asks only that something
    // stands before the caret.
    EXPECT_FALSE(Run("|", "ActionMonth").startsWith(u'|'));
}

TEST_F(RefFileCommands, ClipboardAsScriptArgument)
{
    QAction *a = actions.Action(S("ActionJsText"));
    ASSERT_NE(a, nullptr);
    QApplication::clipboard()->setText(S("a\r\nb"));
    // Whether the action is enabled follows the clipboard: text enables it, and clearing the
    // clipboard disables it again.
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(Run("«x|", "ActionJsText").toStdString(), " a b|");
    QApplication::clipboard()->clear();
    EXPECT_FALSE(a->isEnabled());
}

} // namespace
