// Reply and listing parsers, fed with lines captured from real servers.
#include <gtest/gtest.h>

#include "transfer/core/ftperror.h"
#include "transfer/core/ftplisting.h"
#include "transfer/core/ftpoperations.h"
#include "transfer/core/ftpreply.h"

namespace {

// Feeds a reply line by line and expects feed() to return true at the last line and at no earlier
// one. Every case that uses it thus also checks where the reply ends, before take() hands over the
// result.
TFtpReply parse(const QStringList &lines)
{
    TFtpReplyParser p;
    for (int i = 0; i < lines.size(); ++i) {
        const bool done = p.feed(lines[i]);
        EXPECT_EQ(done, i == lines.size() - 1) << lines[i].toStdString();
    }
    return p.take();
}

} // namespace

TEST(FtpReply, SingleAndMultiLine)
{
    TFtpReply r = parse({QStringLiteral("230 Login successful.")});
    EXPECT_EQ(r.code, 230);
    EXPECT_EQ(r.firstLine(), QStringLiteral("Login successful."));

    // "211-not the end" starts with the right code but has a hyphen after it, so it is still part
    // of the reply; the code followed by a blank ends it.
    r = parse({QStringLiteral("211-Features:"), QStringLiteral(" MDTM"), QStringLiteral("211-not the end"),
               QStringLiteral(" UTF8"), QStringLiteral("211 End")});
    EXPECT_EQ(r.code, 211);
    EXPECT_EQ(r.lines.size(), 5);
    // Of the five lines the first and the last frame the reply and are dropped. The three between
    // are features, without their leading blank.
    EXPECT_EQ(FtpParseFeatures(r), (QStringList{QStringLiteral("MDTM"), QStringLiteral("211-not the end"), QStringLiteral("UTF8")}));

    // A bare code ends the reply too.
    r = parse({QStringLiteral("220-Welcome"), QStringLiteral("220")});
    EXPECT_EQ(r.code, 220);
}

TEST(FtpReply, GarbageIsAProtocolError)
{
    // One parser takes both lines, so the second must be refused even after the first has thrown.
    // The first line has no digits at its start, the second only two where a code has three.
    TFtpReplyParser p;
    EXPECT_THROW(p.feed(QStringLiteral("HTTP/1.1 400 Bad Request")), EFtpError);
    EXPECT_THROW(p.feed(QStringLiteral("99 too short")), EFtpError);
}

TEST(FtpReply, PathReplyWithDoubledQuotes)
{
    // Inside the quotes a doubled quote stands for one. After b come three: the first two give the
    // quote that belongs to the name, the third closes the path, and " created" is ignored.
    EXPECT_EQ(FtpParsePathReply(QStringLiteral("\"/home/a \"\"b\"\"\" created")), QStringLiteral("/home/a \"b\""));
    EXPECT_EQ(FtpParsePathReply(QStringLiteral("\"/\" is the current directory")), QStringLiteral("/"));
    // Without a quoted path the result is empty; the comparison does not tell a null QString from
    // an empty one.
    EXPECT_EQ(FtpParsePathReply(QStringLiteral("Directory created")), QString());
}

TEST(FtpReply, DataPortOfPassiveReplies)
{
    // Here -1 means that no port was found. A passive reply gives the port in its last two
    // numbers, high byte first: 195,80 is 195 * 256 + 80 = 50000, and 4,1 is 1025. The extended
    // form gives it whole, between delimiters that need not be "|", with the two fields before it
    // empty. Port 0 and anything above 65535 are refused.
    const struct {
        const char *line;
        int pasv, epsv;
    } cases[] = {
        {"Entering Passive Mode (127,0,0,1,195,80).", 195 * 256 + 80, -1},
        {"Entering Passive Mode 10,0,0,5,4,1", 1025, -1}, // no parentheses
        {"Entering Extended Passive Mode (|||50001|)", -1, 50001},
        {"Entering Extended Passive Mode (!!!21!)", -1, 21},
        // Parts beyond a byte: refused, never multiplied (an int overflow).
        {"Entering Passive Mode (127,0,0,1,2147483647,0).", -1, -1},
        {"Entering Passive Mode (127,0,0,1,99999999999999999999,1).", -1, -1},
        {"Entering Passive Mode (127,0,0,1,256,0).", -1, -1},
        {"Entering Passive Mode (127,0,0,1,0,0).", -1, -1},
        {"Entering Extended Passive Mode (|||65536|)", -1, -1},
        {"Entering Extended Passive Mode (|||99999999999|)", -1, -1},
        {"Entering Extended Passive Mode (|||0|)", -1, -1},
        {"Entering Extended Passive Mode (|1|::1|21|)", -1, -1},
        {"", -1, -1},
    };
    // Each text goes to both parsers, so a reply of one kind must also be refused by the parser
    // for the other.
    for (const auto &c : cases) {
        EXPECT_EQ(FtpParsePasvPort(QString::fromLatin1(c.line)), c.pasv) << c.line;
        EXPECT_EQ(FtpParseEpsvPort(QString::fromLatin1(c.line)), c.epsv) << c.line;
    }
}

TEST(FtpReply, ModTimeWithAndWithoutFraction)
{
    EXPECT_EQ(FtpParseModTime(QStringLiteral("20240305141516")),
              QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16), Qt::UTC));
    // The digits after the point are a decimal fraction of a second: .25 is 250 milliseconds, not
    // 25.
    EXPECT_EQ(FtpParseModTime(QStringLiteral("20240305141516.25")),
              QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16, 250), Qt::UTC));
    // Ten digits stop at the hour, which is too short. The next text has the full length, but its
    // month is 13.
    EXPECT_FALSE(FtpParseModTime(QStringLiteral("2024030514")).isValid());
    EXPECT_FALSE(FtpParseModTime(QStringLiteral("20241305141516")).isValid());
}

// One listing line and the entry it must give. The server name serves only to tell in a failure
// message which row broke.
struct ListCase {
    const char *server;
    const char *line;
    // Picks the parser: true for the facts of an MLSD line, false for the free-form LIST line.
    bool mlsd;
    const char *name;
    TFtpListEntry::Type type;
    // -1 where the line gives no size, as for the IIS folder; a Unix-style folder line carries a
    // number, and that is kept.
    qint64 size;
    const char *time;  // ISO, empty for none
    // MLSD times are in UTC, LIST times in a clock the line does not name. A row without a time
    // does not have this flag checked.
    bool utc;
    const char *target;
};

// Holds no state of its own: it only ties the rows to TEST_P, which makes a separate test of each.
class FtpListLines : public ::testing::TestWithParam<ListCase> {};

// "now" for lines without a year: 15 June 2024.
static const QDateTime kNow(QDate(2024, 6, 15), QTime(12, 0));

TEST_P(FtpListLines, Parses)
{
    const ListCase &c = GetParam();
    // Only the LIST parser needs "now", to find the year that some lines leave out; an MLSD time
    // carries its year.
    const std::optional<TFtpListEntry> e = c.mlsd ? ParseMlsdLine(QString::fromUtf8(c.line))
                                                  : ParseListLine(QString::fromUtf8(c.line), kNow);
    // Must be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(e.has_value()) << c.server << ": " << c.line;
    EXPECT_EQ(e->name, QString::fromUtf8(c.name)) << c.server;
    EXPECT_EQ(e->type, c.type) << c.server;
    EXPECT_EQ(e->size, c.size) << c.server;
    if (*c.time) {
        // The format has to take milliseconds for the row that ends in .123. For UTC rows the time
        // is then relabelled, not converted: setTimeSpec keeps the clock reading and changes only
        // the zone it is read in.
        QDateTime want = QDateTime::fromString(QString::fromLatin1(c.time), Qt::ISODateWithMs);
        if (c.utc)
            want.setTimeSpec(Qt::UTC);
        EXPECT_EQ(e->modified, want) << c.server << " got " << e->modified.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(e->timeIsUtc, c.utc);
    } else {
        EXPECT_FALSE(e->modified.isValid()) << c.server;
    }
    EXPECT_EQ(e->linkTarget, QString::fromUtf8(c.target)) << c.server;
}

INSTANTIATE_TEST_SUITE_P(RealServers, FtpListLines, ::testing::Values(
    // vsftpd 3.0.3 LIST
    ListCase{"vsftpd", "-rw-r--r--    1 1000     1000      1048576 Mar 05 14:15 big.bin", false, "big.bin", TFtpListEntry::File, 1048576, "2024-03-05T14:15:00", false, ""},
    ListCase{"vsftpd", "drwxr-xr-x    2 1000     1000         4096 Nov 30  2023 images", false, "images", TFtpListEntry::Dir, 4096, "2023-11-30T00:00:00", false, ""},
    // a date later in the year than "now" without a year is last year's
    ListCase{"vsftpd", "-rw-r--r--    1 0        0              5 Dec 24 18:00 xmas.txt", false, "xmas.txt", TFtpListEntry::File, 5, "2023-12-24T18:00:00", false, ""},
    ListCase{"vsftpd", "lrwxrwxrwx    1 0        0              9 Jan 02 03:04 current -> v2/index", false, "current", TFtpListEntry::Link, 9, "2024-01-02T03:04:00", false, "v2/index"},
    // proftpd with owner names and blanks in the name
    ListCase{"proftpd", "-rw-r--r--   1 webuser  www-data      120 Jun  1 09:30 my page.html", false, "my page.html", TFtpListEntry::File, 120, "2024-06-01T09:30:00", false, ""},
    ListCase{"proftpd", "-rw-r--r--   1 webuser  www-data      120 Jun  1  2021  lead.txt", false, "lead.txt", TFtpListEntry::File, 120, "2021-06-01T00:00:00", false, ""},
    // pure-ftpd
    ListCase{"pure-ftpd", "-rw-r--r--    1 1000       1000             42 Feb 29  2024 leap.txt", false, "leap.txt", TFtpListEntry::File, 42, "2024-02-29T00:00:00", false, ""},
    // a listing without group column (some embedded servers)
    ListCase{"busybox", "-rw-r--r--    1 root         3 Jun 14 23:59 a", false, "a", TFtpListEntry::File, 3, "2024-06-14T23:59:00", false, ""},
    // pyftpdlib
    ListCase{"pyftpdlib", "-rw-r--r--   1 root     root           11 Jun 15 10:00 hello.txt", false, "hello.txt", TFtpListEntry::File, 11, "2024-06-15T10:00:00", false, ""},
    // IIS / DOS style
    ListCase{"IIS", "03-05-24  02:15PM       <DIR>          Scripts", false, "Scripts", TFtpListEntry::Dir, -1, "2024-03-05T14:15:00", false, ""},
    ListCase{"IIS", "12-31-99  12:05AM                 1234 old file.txt", false, "old file.txt", TFtpListEntry::File, 1234, "1999-12-31T00:05:00", false, ""},
    ListCase{"IIS", "2024-03-05  14:15                 77 iso.txt", false, "iso.txt", TFtpListEntry::File, 77, "2024-03-05T14:15:00", false, ""},
    // MLSD: proftpd, pure-ftpd, pyftpdlib
    ListCase{"proftpd", "modify=20240305141516;perm=adfrw;size=2048;type=file;unique=FD00U1234;UNIX.group=33;UNIX.mode=0644;UNIX.owner=33; index.html", true, "index.html", TFtpListEntry::File, 2048, "2024-03-05T14:15:16", true, ""},
    ListCase{"proftpd", "modify=20240305141516.123;perm=flcdmpe;type=dir;UNIX.mode=0755; css", true, "css", TFtpListEntry::Dir, -1, "2024-03-05T14:15:16.123", true, ""},
    ListCase{"proftpd", "modify=20240305141516;perm=adfrw;size=9;type=OS.unix=slink:/srv/target;UNIX.mode=0777; link", true, "link", TFtpListEntry::Link, 9, "2024-03-05T14:15:16", true, "/srv/target"},
    ListCase{"pure-ftpd", "type=file;size=11;modify=20240101000000;UNIX.mode=0644;UNIX.uid=1000;UNIX.gid=1000;unique=803g6a8; a;b c.txt", true, "a;b c.txt", TFtpListEntry::File, 11, "2024-01-01T00:00:00", true, ""},
    ListCase{"pyftpdlib", "type=file;size=5;perm=radfwMT;modify=20231231235959; five.txt", true, "five.txt", TFtpListEntry::File, 5, "2023-12-31T23:59:59", true, ""},
    ListCase{"no time", "type=file;size=5; untimed.txt", true, "untimed.txt", TFtpListEntry::File, 5, "", true, ""}
));

TEST(FtpListing, SkipsNoiseAndRefusesDangerousNames)
{
    const QStringList lines = {
        QStringLiteral("total 12"),
        QStringLiteral("drwxr-xr-x    2 0 0 4096 Jan 01  2024 ."),
        QStringLiteral("drwxr-xr-x    2 0 0 4096 Jan 01  2024 .."),
        QStringLiteral("-rw-r--r--    1 0 0    1 Jan 01  2024 ok.txt"),
        QStringLiteral("-rw-r--r--    1 0 0    1 Jan 01  2024 a\\b"),
        QStringLiteral("-rw-r--r--    1 0 0    1 Jan 01  2024 ../../etc/passwd"),
        QStringLiteral(""),
    };
    QStringList refused;
    // The callback receives each refused name with a reason. "total 12" and the empty line are no
    // entries at all, so they are skipped without a call.
    const auto entries = ParseFtpListing(lines, false, kNow, [&](const QString &n, const QString &) { refused << n; });
    // Guards the access to entries[0] below.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, QStringLiteral("ok.txt"));
    // The names must arrive in the order of the lines. In a LIST "." and ".." are reported like
    // other refused names, unlike the MLSD markers in the next test.
    EXPECT_EQ(refused, (QStringList{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a\\b"),
                                    QStringLiteral("../../etc/passwd")}));
}

TEST(FtpListing, MlsdDropsDirectoryMarkersSilently)
{
    const QStringList lines = {QStringLiteral("type=cdir;modify=20240101000000; /srv"),
                               QStringLiteral("type=pdir;modify=20240101000000; /"),
                               QStringLiteral("type=file;size=1;modify=20240101000000; x")};
    int refusedCount = 0;
    const auto entries = ParseFtpListing(lines, true, kNow, [&](const QString &, const QString &) { ++refusedCount; });
    ASSERT_EQ(entries.size(), 1u);
    // Zero shows that the markers are dropped by their type, before their names are judged: "/srv"
    // and "/" hold a slash and would otherwise count as refused.
    EXPECT_EQ(refusedCount, 0);
}

TEST(FtpListing, RefusedNameReasons)
{
    // An empty reason means that the name is accepted. The list holds both an empty string and a
    // string of one NUL character, which has length 1 and needs its own check.
    for (const QString &n : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                             QStringLiteral("a\\b"), QStringLiteral("a\rb"), QStringLiteral("a\nb"), QString(QChar(0))})
        EXPECT_FALSE(FtpRefusedNameReason(n).isEmpty()) << n.toStdString();
    // Only one or two dots alone have a special meaning in a path; three dots are an ordinary
    // name.
    EXPECT_TRUE(FtpRefusedNameReason(QStringLiteral("...")).isEmpty());
    EXPECT_TRUE(FtpRefusedNameReason(QStringLiteral("a b.txt")).isEmpty());
}
