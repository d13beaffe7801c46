// What a new document starts with: the skeletons, the caret line, the
// charset placeholder and the choice of the template page.
#include "document/core/newtext.h"

#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// The order is line then column, as in the "$line,column" text, while TBufferCoord is written
// column first: "$3,7" gives lineNo 3 and column 7, which is {7, 3} as a coordinate. Refused lines
// carry zeros that are not compared.
struct CaretCase {
    const char *line;
    bool isCaretLine;
    int lineNo, column;
};

class CaretLine : public ::testing::TestWithParam<CaretCase> {};

TEST_P(CaretLine, OnlyTheDollarLineColumnFormCounts)
{
    const CaretCase c = GetParam();
    const std::optional<TBufferCoord> pos = ParseCaretLine(QString::fromUtf8(c.line));
    // Fatal on purpose: a wrong verdict ends the case here, and the numbers below are compared
    // only when a position came back.
    ASSERT_EQ(pos.has_value(), c.isCaretLine) << c.line;
    if (pos) {
        EXPECT_EQ(pos->Line, c.lineNo);
        EXPECT_EQ(pos->Char, c.column);
    }
}

// The dollar sign must be the very first character, though spaces around the numbers are accepted.
// Both numbers are required and nothing may follow them. "$0,0" is a caret line raised to 1, 1,
// because lines and columns count from 1. A number too large for a 32-bit int refuses the whole
// line instead of being cut to some limit.
INSTANTIATE_TEST_SUITE_P(Lines, CaretLine,
                         ::testing::Values(CaretCase{"$3,7", true, 3, 7}, CaretCase{"$12,5", true, 12, 5},
                                           CaretCase{"$  4 ,  2 ", true, 4, 2}, CaretCase{"$0,0", true, 1, 1},
                                           CaretCase{"$x,y", false, 0, 0}, CaretCase{"$3", false, 0, 0},
                                           CaretCase{"$3,", false, 0, 0}, CaretCase{"$,7", false, 0, 0},
                                           CaretCase{"$name = 'x';", false, 0, 0},
                                           CaretCase{" $3,7", false, 0, 0}, CaretCase{"$3,7,1", false, 0, 0},
                                           CaretCase{"$99999999999,1", false, 0, 0}, CaretCase{"", false, 0, 0}));

// An empty list means the type has no skeleton. A last "" is a line of its own, so the text before
// it ends in a line break.
struct SkeletonCase {
    TFileTypes type;
    TSynEncoding encoding;
    QStringList lines;
};

TEST(NewText, SkeletonOfEveryType)
{
    // Only the style sheet rows repeat a type with several encodings, because its first line names
    // the charset. ftHtml has no lines here: its text comes from a page picked by
    // ChooseHtmlTemplate.
    const QList<SkeletonCase> cases = {
        {ftCss, seAnsi, {"@charset \"ISO-8859-1\";", ""}},
        {ftCss, seUTF8, {"@charset \"UTF-8\";", ""}},
        {ftCss, seUTF16BE, {"@charset \"UTF-16\";", ""}},
        {ftPhp, seAnsi, {"<?php", "", "?>"}},
        {ftVbs, seAnsi, {"' Visual Basic Script", ""}},
        {ftPerl, seUTF8, {"#!/bin/perl", "require \"cgi-lib.pl\";", ""}},
        {ftJs, seAnsi, {}},
        {ftText, seAnsi, {}},
        {ftHtml, seAnsi, {}},
    };
    for (const SkeletonCase &c : cases)
        EXPECT_EQ(NewTextSkeleton(c.type, c.encoding), c.lines) << int(c.type) << "/" << int(c.encoding);
}

TEST(NewText, CharsetPlaceholderInEitherCase)
{
    // Only a percent sign followed by s or S is a marker, so the one in "100%" stays.
    EXPECT_EQ(ReplaceCharsetPlaceholder("charset=%s; %S; 100%", seUTF16BE), "charset=UTF-16; UTF-16; 100%");
    // Two markers side by side are both replaced, with nothing lost between them.
    EXPECT_EQ(ReplaceCharsetPlaceholder("%s%s", seAnsi), "ISO-8859-1ISO-8859-1");
    EXPECT_EQ(ReplaceCharsetPlaceholder("no marker", seUTF8), "no marker");
}

TEST(NewText, CaretIsKeptInsideTheText)
{
    // The lengths are 2, 4 and 0. The caret may stand one past the last character, so the highest
    // columns are 3, 5 and 1.
    const QStringList lines = {"ab", "abcd", ""};
    EXPECT_EQ(ClampCaret({7, 3}, lines), (TBufferCoord{1, 3}));
    EXPECT_EQ(ClampCaret({9, 2}, lines), (TBufferCoord{5, 2}));
    // The line has to be limited before the column: 40 becomes 3, and column 2 is then measured
    // against that empty line and becomes 1. Measured the other way round, the column could end up
    // outside the line.
    EXPECT_EQ(ClampCaret({2, 40}, lines), (TBufferCoord{1, 3}));
    EXPECT_EQ(ClampCaret({3, 1}, lines), (TBufferCoord{3, 1}));
    // A text without lines still has a caret position, the very first one.
    EXPECT_EQ(ClampCaret({3, 2}, {}), (TBufferCoord{1, 1}));
}

// The template choice on real folders: a project, a sub-folder of it and the
// program's folder, each with or without its page.
enum class Answer { NotAsked, Cancel, Project, Sub };
// None stands for an empty File, which leaves the new document without a page.
enum class Pick { None, ProjectTemplate, SubTemplate, ProgramPage };

// The three flags say which pages are written to disk before the choice is made. The name becomes
// the end of the test's name, so it must be unique and hold only letters, digits or underscores.
struct ChoiceCase {
    const char *name;
    bool projectTemplate, subTemplate, programPage;
    const char *dir; // "", "project", "sub", "network"
    Answer answer;
    Pick expected;
    const char *notice; // "", "project", "program"
};

class TemplateChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TemplateChoice, PicksTheFirstExistingPage)
{
    const ChoiceCase c = GetParam();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Folder names end in a slash throughout, because file names are appended to them directly.
    const QString project = tmp.filePath("site/");
    const QString sub = project + "news/";
    const QString prog = tmp.filePath("bin/");
    // This creates the project folder as well, since the sub-folder lies inside it.
    QDir().mkpath(sub);
    QDir().mkpath(prog);
    if (c.projectTemplate) {
        ASSERT_TRUE(testutil::writeFile(project + "~template.html", "<p>project</p>"));
    }
    if (c.subTemplate) {
        ASSERT_TRUE(testutil::writeFile(sub + "~template.html", "<p>sub</p>"));
    }
    if (c.programPage) {
        ASSERT_TRUE(testutil::writeFile(prog + "default.html", "<p>%s</p>"));
    }

    // An empty dir stands for a document made without the user choosing a folder. The network path
    // is only a string in UNC form; no such share has to exist.
    const QString dir = QString::fromLatin1(c.dir) == "project" ? project
                        : QString::fromLatin1(c.dir) == "sub"   ? sub
                        : QString::fromLatin1(c.dir) == "network" ? QStringLiteral("\\\\server\\share\\")
                                                                  : QString();
    int asked = 0;
    QString title, start, root;
    // Stands in for the folder dialog: it counts the calls, keeps the arguments for the checks
    // below and answers as the case says. The default branch returns false with the folder
    // untouched, which means cancelled. In a NotAsked case a call would show up in the counter.
    const TTemplateFolderAsk ask = [&](const QString &t, const QString &s, const QString &r, QString &folder) {
        ++asked;
        title = t;
        start = s;
        root = r;
        switch (c.answer) {
        case Answer::Project: folder = project; return true;
        case Answer::Sub: folder = sub; return true;
        default: return false;
        }
    };
    const TTemplateChoice choice = ChooseHtmlTemplate(dir, project, prog, ask);

    if (c.answer == Answer::NotAsked) {
        EXPECT_EQ(asked, 0);
    } else {
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(title, "Select subdirectory of template for new document");
        // The dialog opens at the document's folder but is rooted at the project, so these two
        // differ when dir is the sub-folder.
        EXPECT_EQ(start, dir);
        EXPECT_EQ(root, project);
    }
    switch (c.expected) {
    case Pick::None: EXPECT_TRUE(choice.File.isEmpty()); break;
    case Pick::ProjectTemplate: EXPECT_EQ(choice.File, project + "~template.html"); break;
    case Pick::SubTemplate: EXPECT_EQ(choice.File, sub + "~template.html"); break;
    case Pick::ProgramPage: EXPECT_EQ(choice.File, prog + "default.html"); break;
    }
    // The flag has to be false when no page was found at all, and not just when a template was
    // taken.
    EXPECT_EQ(choice.ProgramDefault, c.expected == Pick::ProgramPage);
    // The expected message names the sub-folder, which holds because each case with a notice
    // answers with that folder.
    const QString notice = QString::fromLatin1(c.notice);
    if (notice.isEmpty())
        EXPECT_TRUE(choice.Notice.isEmpty()) << choice.Notice.toStdString();
    else
        EXPECT_EQ(choice.Notice, "No template found in:\n" + sub + "\n"
                                     + (notice == "project" ? "Using project default template!"
                                                            : "Using program default template!"));
}

// The flags are set so that a wrong pick shows. OwnNoTemplate has a page in the sub-folder, which
// must not be found without the question, and NetworkPathNotAsked has a project template that must
// be passed over.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateChoice,
    ::testing::Values(
        // Made by the main window on its own: the project's template, no question.
        ChoiceCase{"OwnProjectTemplate", true, true, true, "", Answer::NotAsked, Pick::ProjectTemplate, ""},
        ChoiceCase{"OwnNoTemplate", false, true, true, "", Answer::NotAsked, Pick::ProgramPage, ""},
        ChoiceCase{"OwnNothing", false, false, false, "", Answer::NotAsked, Pick::None, ""},
        // Asked at the project folder; picking the project itself: no message.
        ChoiceCase{"PickProject", true, false, true, "project", Answer::Project, Pick::ProjectTemplate, ""},
        ChoiceCase{"PickSub", true, true, true, "sub", Answer::Sub, Pick::SubTemplate, ""},
        // Sub-folder without a page: told, then the project's or the program's.
        ChoiceCase{"SubFallsToProject", true, false, true, "sub", Answer::Sub, Pick::ProjectTemplate, "project"},
        ChoiceCase{"SubFallsToProgram", false, false, true, "sub", Answer::Sub, Pick::ProgramPage, "program"},
        ChoiceCase{"SubFallsToNothing", false, false, false, "sub", Answer::Sub, Pick::None, "program"},
        // Cancel: the program's page even though the project has a template.
        ChoiceCase{"CancelUsesProgramPage", true, true, true, "project", Answer::Cancel, Pick::ProgramPage, ""},
        ChoiceCase{"NetworkPathNotAsked", true, true, true, "network", Answer::NotAsked, Pick::ProgramPage, ""}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return std::string(info.param.name); });

TEST(NewText, WithoutAProjectThereIsNoProjectTemplate)
{
    // An empty project folder must not turn "~template.html" into a name
    // relative to the working directory.
    QTemporaryDir tmp;
    // The current directory belongs to the whole process, so it is put back before the check and
    // before the temporary folder is removed.
    const QString old = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    ASSERT_TRUE(testutil::writeFile(tmp.filePath("~template.html"), "stray"));
    // With no folder given the question is not reached, so an empty callback is enough.
    const TTemplateChoice choice = ChooseHtmlTemplate(QString(), QString(), QString(), {});
    QDir::setCurrent(old);
    EXPECT_TRUE(choice.File.isEmpty());
}

} // namespace
