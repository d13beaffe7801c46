/*
 * Checks path helpers that work on the text alone: completing the name of an ini file, testing
 * whether one folder lies inside another, and taking apart, changing or shortening file names.
 */
#include "app/core/paths.h"

#include <gtest/gtest.h>

TEST(Paths, IniOptionResolution)
{
    const QString app = QStringLiteral("/home/u/.config/Kestrel-Works/");
    struct Case { const char *value, *expected; };
    const Case cases[] = {
        {"other", "/home/u/.config/Kestrel-Works/other.ini"},          // relative, gets .ini
        {"work.cfg", "/home/u/.config/Kestrel-Works/work.cfg"},        // has an extension
        {"/srv/cfg/work", "/srv/cfg/work.ini"},                         // absolute
        {"/srv/cfg.d/work", "/srv/cfg.d/work.ini"},                     // dot only in the folder
        {"D:\\cfg\\work", "D:\\cfg\\work.ini"},                         // stored Windows name
        {"sub/x", "/home/u/.config/Kestrel-Works/sub/x.ini"},
    };
    // A relative value is appended to the program folder, and ".ini" is added only if the last
    // component has no dot. A name with a drive letter counts as absolute.
    for (const auto &c : cases)
        EXPECT_EQ(paths::ResolveIniOption(QString::fromLatin1(c.value), app), QString::fromLatin1(c.expected))
            << c.value;
}

TEST(Paths, FolderContainmentComparesWholeComponents)
{
    const auto cs = Qt::CaseSensitive;
    EXPECT_TRUE(paths::IsSameOrSubFolder("/web/site", "/web/site/", cs));
    EXPECT_TRUE(paths::IsSameOrSubFolder("/web/site/img", "/web/site", cs));
    // A plain prefix test would accept this, as "/web/site2" begins with "/web/site".
    EXPECT_FALSE(paths::IsSameOrSubFolder("/web/site2", "/web/site", cs));
    EXPECT_FALSE(paths::IsSameOrSubFolder("/web/Site/img", "/web/site", cs));
    EXPECT_TRUE(paths::IsSameOrSubFolder("/anything", "/", cs));
    // An empty folder contains nothing, unlike the root "/".
    EXPECT_FALSE(paths::IsSameOrSubFolder("/web", "", cs));
}

TEST(Paths, VersionAndNames)
{
    EXPECT_EQ(paths::ShortFileVersion("6.3.0.5"), "6.3.0");
    EXPECT_EQ(paths::ShortFileVersion("1.2"), "1.2");
    EXPECT_EQ(paths::ChangeFileExt("/a.b/tessel.ini", ".log"), "/a.b/tessel.log");
    // The dot in the folder "a.b" is not taken for the start of an extension.
    EXPECT_EQ(paths::ChangeFileExt("/a.b/tessel", ".key"), "/a.b/tessel.key");
    EXPECT_EQ(paths::ExtractFilePath("/a/b/c.html"), "/a/b/");
    EXPECT_EQ(paths::ExtractFileName("/a/b/c.html"), "c.html");
    EXPECT_EQ(paths::IncludeTrailingDelimiter("/a"), "/a/");
    const QString m = paths::MinimizeName("/home/user/projects/site/pages/index.html", 20);
    // The path of 41 characters is cut to exactly the limit, dots included, and its end stays
    // readable.
    EXPECT_EQ(m.size(), 20);
    EXPECT_TRUE(m.contains("..."));
    EXPECT_TRUE(m.endsWith(".html"));
}
