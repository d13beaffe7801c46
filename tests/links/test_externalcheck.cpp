// External links asked of a small HTTP server the test runs on 127.0.0.1
// (port 0), next to a host that accepts connections and never answers.
#include "links/core/externalcheck.h"
#include "links/core/linkcheck.h"
#include "common/testutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// Answers by path; records "METHOD /path" of every request.
class TTestServer : public QObject {
public:
    explicit TTestServer(bool silent = false) : Silent(silent)
    {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left. The server has no thread of its own: it answers only while the calling thread
        // processes events.
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = Server.nextPendingConnection()) {
                // The socket would otherwise belong to Server; as a child of this object it lives
                // until the test server goes.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [this, s] { Read(s); });
            }
        });
    }
    // Port 0 lets the system pick a free port, so Url gives a usable address only after this has
    // succeeded.
    bool Listen() { return Server.listen(QHostAddress::LocalHost, 0); }
    QString Url(const QString &path) const
    {
        // The path is filled in last, so a percent sign in it is not taken for a place marker.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Server.serverPort()).arg(path);
    }
    QStringList Requests;

private:
    void Read(QTcpSocket *s)
    {
        // A request may arrive in pieces, so the bytes are gathered per socket until the blank
        // line that ends the headers.
        QByteArray &buf = Buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        // A silent server stops here even when the request is complete: nothing is recorded or
        // answered, and the connection stays open.
        if (end < 0 || Silent)
            return;
        // A request line such as "HEAD /ok HTTP/1.1" splits into method, path and version; value()
        // gives an empty string where a part is lacking.
        const QList<QByteArray> first = buf.left(buf.indexOf("\r\n")).split(' ');
        buf.remove(0, end + 4);
        const QByteArray method = first.value(0), path = first.value(1);
        Requests << QString::fromLatin1(method + ' ' + path);
        QByteArray status = "200 OK", extra;
        // The order matters for /nohead-missing: a GET gets 404 here, while a HEAD falls through
        // to the last branch and gets 405.
        if (path == "/missing" || (path == "/nohead-missing" && method == "GET"))
            status = "404 Not Found";
        else if (path == "/r1")
            status = "302 Found", extra = "Location: /r2\r\n";
        else if (path == "/r2")
            status = "301 Moved Permanently", extra = "Location: " + Url("/ok").toLatin1() + "\r\n";
        else if (path == "/loop")
            status = "302 Found", extra = "Location: /loop\r\n";
        else if (path.startsWith("/nohead") && method == "HEAD")
            status = "405 Method Not Allowed";
        const QByteArray body = method == "HEAD" ? QByteArray() : QByteArray(100000, 'x');
        s->write("HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n" + body);
        // Qt closes the connection only after the pending bytes are written, so the answer is not
        // cut short.
        s->disconnectFromHost();
    }

    bool Silent;
    QTcpServer Server;
    QHash<QTcpSocket *, QByteArray> Buffers;
};

// Short time-out, no pause between requests to a host, and no cache, so that the requests a test
// counts are its own.
TExternalOptions quickOptions()
{
    TExternalOptions o;
    o.TimeoutMs = 700;
    o.HostIntervalMs = 0;
    o.UseCache = false;
    return o;
}

TEST(ExternalCheck, StatusesRedirectsAndRefusedHead)
{
    TTestServer server;
    ASSERT_TRUE(server.Listen());
    // The status is that of the last answer. /r1 goes by /r2 to /ok, two redirects ending in 200;
    // /loop stops after five with its 302 still in hand.
    const struct {
        const char *Path;
        TExternalResult::TState State;
        int Status;
        int Redirects;
    } cases[] = {
        {"/ok", TExternalResult::esOk, 200, 0},
        {"/missing", TExternalResult::esBroken, 404, 0},
        {"/r1", TExternalResult::esRedirected, 200, 2},
        {"/loop", TExternalResult::esBroken, 302, 5},
        {"/nohead", TExternalResult::esOk, 200, 0},
        {"/nohead-missing", TExternalResult::esBroken, 404, 0},
    };
    QStringList urls;
    for (const auto &c : cases)
        urls << server.Url(QString::fromLatin1(c.Path));
    const QHash<QString, TExternalResult> res = CheckExternalLinks(urls, quickOptions());
    for (const auto &c : cases) {
        const TExternalResult r = res.value(server.Url(QString::fromLatin1(c.Path)));
        EXPECT_EQ(r.State, c.State) << c.Path;
        EXPECT_EQ(r.Status, c.Status) << c.Path;
        EXPECT_EQ(r.Redirects, c.Redirects) << c.Path;
    }
    EXPECT_EQ(res.value(server.Url("/r1")).FinalUrl, server.Url("/ok"));
    EXPECT_TRUE(res.value(server.Url("/loop")).Detail.contains("more than 5 redirects"));
    // HEAD first; GET only where HEAD was refused.
    EXPECT_EQ(server.Requests.filter("GET").size(), 2) << server.Requests.join(", ").toStdString();
    // The two GETs belong to /nohead and /nohead-missing, the paths that answer HEAD with 405. The
    // 404 for /missing is taken from HEAD alone.
    EXPECT_TRUE(server.Requests.contains("GET /nohead"));
    // The first request and the five redirects followed make six.
    EXPECT_EQ(server.Requests.count("HEAD /loop"), 6);
}

TEST(ExternalCheck, HostThatDoesNotAnswerIsGivenUpOnce)
{
    TTestServer silent(true);
    ASSERT_TRUE(silent.Listen());
    TTestServer server;
    ASSERT_TRUE(server.Listen());
    QStringList urls;
    for (int i = 0; i < 12; ++i)
        urls << silent.Url(QStringLiteral("/page%1").arg(i));
    urls << server.Url("/ok");
    TExternalOptions o = quickOptions();
    // Two at a time, twelve pages that each waited 700 ms would need six rounds, 4200 ms, which is
    // just the bound tested below. Giving the host up after the first pair takes about 700 ms.
    o.PerHost = 2;
    QElapsedTimer clock;
    clock.start();
    const QHash<QString, TExternalResult> res = CheckExternalLinks(urls, o);
    // Twelve addresses, yet only the first two requests wait for the time-out.
    EXPECT_LT(clock.elapsed(), 12 * o.TimeoutMs / 2);
    for (int i = 0; i < 12; ++i) {
        const TExternalResult r = res.value(urls[i]);
        EXPECT_EQ(r.State, TExternalResult::esBroken);
        EXPECT_TRUE(r.Detail.startsWith("no answer within")) << r.Detail.toStdString();
    }
    EXPECT_EQ(res.value(server.Url("/ok")).State, TExternalResult::esOk);
}

TEST(ExternalCheck, AnswersAreKeptForTheRun)
{
    // The cache outlives a single call, so answers from earlier tests are dropped before requests
    // are counted.
    ClearExternalCache();
    TTestServer server;
    ASSERT_TRUE(server.Listen());
    TExternalOptions o = quickOptions();
    o.UseCache = true;
    CheckExternalLinks({server.Url("/missing")}, o);
    // The second call names /missing again, yet only /ok may reach the server: a failed answer is
    // kept just like a good one.
    const TExternalResult again = CheckExternalLinks({server.Url("/missing"), server.Url("/ok")}, o).value(server.Url("/missing"));
    EXPECT_EQ(again.Status, 404);
    EXPECT_EQ(server.Requests, QStringList({"HEAD /missing", "HEAD /ok"}));
    ClearExternalCache();
}

TEST(ExternalCheck, LinkCheckReportsBrokenAndRedirectedLinksAtTheirReferences)
{
    TTestServer server;
    ASSERT_TRUE(server.Listen());
    QTemporaryDir dir;
    const QByteArray page = "<a href=\"" + server.Url("/ok#part").toUtf8() + "\">ok</a>\n<a href=\""
                            + server.Url("/missing").toUtf8() + "\">gone</a> <img src=\"" + server.Url("/r1").toUtf8()
                            + "\">\n<a href=\"" + server.Url("/ok").toUtf8() + "\">ok again</a>\n";
    ASSERT_TRUE(testutil::writeFile(dir.filePath("index.html"), page));
    TLinkCheckRequest req;
    req.Root = dir.path();
    req.External = true;
    req.ExternalOptions = quickOptions();
    TLinkCheckResult res = RunLinkCheck(req);
    ASSERT_EQ(res.Pages.size(), 1);
    QStringList got;
    for (const TLinkFinding &f : res.Pages[0].Findings)
        got << QStringLiteral("%1:%2 %3 %4").arg(f.Line).arg(f.Column).arg(LinkKindName(f.Kind), f.Detail);
    // The column of the redirect is computed because the port in the address before it varies in
    // length. Adding 6 skips the five characters of src=" and turns the index into a one-based
    // column.
    EXPECT_EQ(got, QStringList({"2:10 broken-external 404 Not Found",
                                QStringLiteral("2:%1 redirect %2 (2 redirect(s))")
                                    .arg(page.split('\n')[1].indexOf("src=\"") + 6)
                                    .arg(server.Url("/ok"))}));
    EXPECT_EQ(res.Broken, 1);
    // A redirect that ends well is reported but counted apart from the broken links.
    EXPECT_EQ(res.Redirects, 1);
    EXPECT_EQ(res.ExternalChecked, 3); // /ok once, its fragment left out
    // Without the option nobody is asked.
    server.Requests.clear();
    // The faults on this page show only when the servers are asked, so without that there are no
    // findings, and a page without findings is not listed.
    req.External = false;
    res = RunLinkCheck(req);
    EXPECT_TRUE(res.Pages.isEmpty());
    EXPECT_TRUE(server.Requests.isEmpty());
}

} // namespace
