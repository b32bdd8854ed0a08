// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/banner/bannerbrowser.h"
#include "client/banner/bannermarkup.h"
#include "client/banner/bannerwatch.h"
#include "client/ui/banner/bannerview.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "directoryserver.h"
#include "socksproxy.h"

using namespace Qt::StringLiterals;

namespace {

// A view whose state the test sets; it remembers every navigation.
class FakeBrowser : public BannerBrowser
{
public:
    // Arrives at once: the address becomes the location in the same call, so the next tick of a
    // watch finds the view on the banner unless the test moves it. `busy` is left as the test set
    // it.
    void Navigate(const QByteArray& address) override
    {
        navigations << address;
        location = address;
    }
    QByteArray LocationURL() const override { return location; }
    bool Busy() const override { return busy; }

    QByteArrayList navigations;
    QByteArray location;
    bool busy = false;
};

// A reply that fails at once as a host lookup does when the name is unknown.
class UnknownHostReply : public QNetworkReply
{
public:
    // The error and the finished state are set here, but the signals wait for a timer of 0 ms.
    // Emitted from the constructor they would be lost, as nobody can connect before
    // createRequest() has returned the reply. With the reply as the timer's context, nothing is
    // emitted once it is deleted.
    UnknownHostReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly);
        setError(HostNotFoundError, QStringLiteral("Host not found"));
        setFinished(true);
        QTimer::singleShot(0, this, [this] {
            Q_EMIT errorOccurred(HostNotFoundError);
            Q_EMIT finished();
        });
    }
    void abort() override {}

protected:
    // There is no body, so a reader gets the end or error value at once.
    qint64 readData(char*, qint64) override { return -1; }
};

// Resolves nothing: every request ends as an unknown host, without asking any resolver.
class NoNamesNetwork : public QNetworkAccessManager
{
public:
    // Counts what reaches the network layer, apart from the watch's own count of navigations.
    int requests = 0;

protected:
    // The manager's requests all pass through this virtual, so overriding it keeps real lookups
    // out. The reply is a child of the manager and is deleted with it at the latest.
    QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override
    {
        ++requests;
        return new UnknownHostReply(request, this);
    }
};

// The key under which a test registers the page in `server.routes`. The user name is put in
// unencoded, so it must be one that bannerAddress() leaves unchanged, such as "joe".
QByteArray bannerPath(const QByteArray& user)
{
    return "/cgi-bin/trw.cgi?build=0023&user=" + user;
}

// Encodes a picture of one colour in memory. Such a picture compresses very well, which lets a
// large one stay small in bytes.
QByteArray pngOf(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Looks the picture up by its `src` as written in the page, not by its full address. If the
// document holds no image under that name the result is a null QImage, which is how a refused
// picture shows.
QImage shownPicture(BannerView& view, const char* path)
{
    return view.document()
        ->resource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(path)))
        .value<QImage>();
}

// Host and port in the form setHost() and bannerAddress() take. The numeric loopback address needs
// no name lookup.
QByteArray hostOf(const DirectoryServer& server)
{
    return "127.0.0.1:" + QByteArray::number(server.port());
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds a test from the slot of the
// same name with `_data`. The class has no fields: each test builds the views, watches and servers
// it needs, so none depends on an earlier one.
class TestBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressForm_data();
    void addressForm();
    void watchRules();
    void aChangedUserNameNavigatesOnTheNextTick();
    void anEmptyHostContactsNothing();
    void theViewShowsThePageWithItsPicture();
    void anAlwaysRedirectingServerIsAskedAtMostOncePerGap();
    void anUnknownHostStopsTheReloading();
    void theBannerGoesThroughSocks5BehindAFirewall();
    void anEndlessPageIsReadNoFurtherThanItsLimit_data();
    void anEndlessPageIsReadNoFurtherThanItsLimit();
    void picturesDecodeOnlyWithinTheirPixelBounds();
    void markupShape_data();
    void markupShape();
    void deepMarkupShowsOnlyItsPicturesAndLinks();
    void aLinkNoBrowserTookIsReported();
};

void TestBanner::addressForm_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("plain") << QByteArray("banner.example.org") << QByteArray("joe")
                           << QByteArray("http://banner.example.org/cgi-bin/trw.cgi?build=0023"
                                         "&user=joe");
    QTest::newRow("scheme and slash kept once")
        << QByteArray("http://b.example.org:8080/") << QByteArray("Joe_99[x]")
        << QByteArray("http://b.example.org:8080/cgi-bin/trw.cgi?build=0023&user=Joe_99[x]");
    // Without a user name the parameter stays, with an empty value.
    QTest::newRow("empty user") << QByteArray("b") << QByteArray()
                                << QByteArray("http://b/cgi-bin/trw.cgi?build=0023&user=");
    // Only what would end the value or the address is encoded.
    QTest::newRow("breaking bytes")
        << QByteArray("b") << QByteArray("a&b=c#d e+f%g\x01\xE4")
        << QByteArray("http://b/cgi-bin/trw.cgi?build=0023&user=a%26b=c%23d%20e%2Bf%25g%01%E4");
}

void TestBanner::addressForm()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, address);
    QCOMPARE(BannerWatch::bannerAddress(host, user), address);
}

// Calls tick() by hand, with no event loop running in between, so each count follows from exactly
// the ticks made here. The gap is 0, so where no navigation happens another rule must have held it
// back.
void TestBanner::watchRules()
{
    FakeBrowser view;
    BannerWatch watch(view);
    watch.setHost("b.example.org");
    watch.setUserNameSource([] { return QByteArray("joe"); });
    watch.minimumGap = 0;
    watch.start();
    // start() navigates by itself, before any tick; the host and the name source therefore have to
    // be set first.
    QCOMPARE(view.navigations.size(), 1);
    // The default interval in milliseconds, as this test does not set `watchInterval`.
    QCOMPARE(watch.timer().interval(), 100);
    QVERIFY(watch.timer().isActive());

    // On the banner address: nothing is loaded again.
    for (int i = 0; i < 5; ++i)
        watch.tick();
    QCOMPARE(view.navigations.size(), 1);

    // Elsewhere but still loading: nothing either.
    view.location = "http://elsewhere.example.org/";
    // The location alone would call for a return to the banner; a load under way is given time to
    // end first.
    view.busy = true;
    watch.tick();
    QCOMPARE(view.navigations.size(), 1);

    // Loaded elsewhere: back to the banner.
    view.busy = false;
    // Only `busy` changed since the last tick, and the count goes from 1 to 2. The fake's
    // Navigate() also puts the location back on the banner address.
    watch.tick();
    QCOMPARE(view.navigations.size(), 2);
    QCOMPARE(view.navigations.last(), watch.address());

    // A failed lookup is left on screen.
    view.location = BannerView::dnsErrorLocation(watch.address());
    // The view is idle, off the banner address and free of any gap, as in the step before. Only
    // the form of the error location keeps the count at 2.
    watch.tick();
    QCOMPARE(view.navigations.size(), 2);
}

void TestBanner::aChangedUserNameNavigatesOnTheNextTick()
{
    FakeBrowser view;
    BannerWatch watch(view);
    QByteArray name = "joe";
    watch.setHost("b");
    // The name is captured by reference, so the assignment further down is what the watch gets
    // when it asks again.
    watch.setUserNameSource([&] { return name; });
    watch.start(); // the gap below is the default minute
    view.location = "http://b/redirected";
    // The view is idle and elsewhere, which with a gap of 0 would navigate. Here the gap since
    // start() holds it back.
    watch.tick();
    QCOMPARE(view.navigations.size(), 1); // within the minute after the first start

    name = "ann";
    // The gap is still running and the location has not changed, so the new name alone causes this
    // navigation: a changed name does not wait for the gap.
    watch.tick();
    QCOMPARE(view.navigations.size(), 2);
    QCOMPARE(view.navigations.last(), QByteArray("http://b/cgi-bin/trw.cgi?build=0023&user=ann"));
}

void TestBanner::anEmptyHostContactsNothing()
{
    DirectoryServer server;
    QVERIFY(server.listen());
    BannerView view;
    view.showOwnPicture();
    BannerWatch watch(view);
    watch.setHost("");
    watch.setUserNameSource([] { return QByteArray("joe"); });
    // A tick each millisecond lets many of them pass quickly.
    watch.watchInterval = 1;
    watch.start();
    QSignalSpy ticks(&watch.timer(), &QTimer::timeout);
    // The timer runs even with an empty host. Twenty ticks are twenty chances to navigate, and the
    // checks below show that none was taken.
    QTRY_VERIFY(ticks.count() >= 20);
    QCOMPARE(watch.navigationCount(), 0);
    QVERIFY(view.LocationURL().isEmpty());
    QVERIFY(!view.Busy());
    QCOMPARE(server.connectionCount(), 0);
    // The strip is not blank: it shows the project's picture.
    QVERIFY(view.toHtml().contains(QLatin1String("trw:banner")));
}

void TestBanner::theViewShowsThePageWithItsPicture()
{
    DirectoryServer server;
    QVERIFY(server.listen());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        // The block ends the buffer's life before `png` is put into a response.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    server.routes.insert(bannerPath("joe"),
                         DirectoryServer::httpResponse(
                             "200 OK", "text/html",
                             "<html><body><a href=\"/go\"><img src=\"/pic.png\"></a> Banner "
                             "text</body></html>"));
    // The page names this picture by a path only, so the view has to resolve it against the page's
    // address to reach this route.
    server.routes.insert("/pic.png", DirectoryServer::httpResponse("200 OK", "image/png", png));

    BannerView view;
    // The spy is attached before Navigate(), so the signal cannot be missed. The other tests that
    // wait for a load do the same.
    QSignalSpy done(&view, &BannerView::loadFinished);
    const QByteArray address = BannerWatch::bannerAddress(hostOf(server), "joe");
    view.Navigate(address);
    // Busy is true as soon as Navigate() returns, before any event is handled. A watch that ticks
    // right after a navigation relies on this to leave it alone.
    QVERIFY(view.Busy());
    QVERIFY(done.wait(10000));
    QVERIFY(!view.Busy());
    QCOMPARE(view.LocationURL(), address);
    // Checked right after loadFinished without further waiting: the signal comes only once the
    // page's picture has been requested too.
    QCOMPARE(server.requestCount("/pic.png"), 1);
    QVERIFY(view.toPlainText().contains(QLatin1String("Banner text")));
    // The document keeps the picture under the relative name from the page, so the full address
    // would not be the key.
    const QVariant shown =
        view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/pic.png")));
    QCOMPARE(shown.value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(server.requestCount("/pic.png"), 1); // kept, not fetched again
}

// The server always leads away from the banner address, so the watch wants to go back after every
// load. With a tick every 5 ms and a gap of 400 ms, some 80 ticks fall into one gap, and the gap
// alone limits the requests.
void TestBanner::anAlwaysRedirectingServerIsAskedAtMostOncePerGap()
{
    DirectoryServer server;
    QVERIFY(server.listen());
    const QByteArray elsewhere = "http://" + hostOf(server) + "/elsewhere.html";
    server.routes.insert(bannerPath("joe"),
                         DirectoryServer::httpResponse("302 Found", "text/html", {},
                                                       "Location: " + elsewhere + "\r\n"));
    server.routes.insert("/elsewhere.html",
                         DirectoryServer::httpResponse("200 OK", "text/html", "<p>ad</p>"));

    BannerView view;
    BannerWatch watch(view);
    watch.setHost(hostOf(server));
    watch.setUserNameSource([] { return QByteArray("joe"); });
    watch.watchInterval = 5;
    watch.minimumGap = 400;
    QList<qint64> starts;
    QElapsedTimer clock;
    clock.start();
    // Connected before start(), so the first navigation is recorded as well and `starts.at(0)` is
    // the one made by start().
    connect(&watch, &BannerWatch::navigated, this, [&] { starts << clock.elapsed(); });
    watch.start();

    // Shows that the redirect was followed: the view reports where it ended, not the address it
    // was given.
    QTRY_COMPARE_WITH_TIMEOUT(view.LocationURL(), elsewhere, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(starts.size(), 3, 10000);
    // The redirect is followed by a new navigation each time, but never sooner than the gap.
    QVERIFY2(starts.at(1) - starts.at(0) >= 400, qPrintable(QString::number(starts.at(1))));
    QVERIFY(starts.at(2) - starts.at(1) >= 400);
    // The third navigation has started; its request may still be on the way.
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(bannerPath("joe")), 3, 10000);
}

void TestBanner::anUnknownHostStopsTheReloading()
{
    // The pointer is kept to read the request count at the end.
    auto* network = new NoNamesNetwork;
    BannerView view(nullptr, network);
    BannerWatch watch(view);
    watch.setHost("banner.unknown.test");
    watch.setUserNameSource([] { return QByteArray("joe"); });
    watch.watchInterval = 1;
    // Without a gap only the rule for a failed lookup can stop the reloading.
    watch.minimumGap = 0;
    watch.start();
    QTRY_VERIFY(view.LocationURL().contains("dnserror"));
    // Created after the error location has appeared, so the twenty ticks counted are all ticks
    // that saw the failure.
    QSignalSpy ticks(&watch.timer(), &QTimer::timeout);
    QTRY_VERIFY(ticks.count() >= 20);
    // One navigation and one request in all, both from start().
    QCOMPARE(watch.navigationCount(), 1);
    QCOMPARE(network->requests, 1);
    QVERIFY(view.toPlainText().contains(QLatin1String("could not be found")));
}

void TestBanner::theBannerGoesThroughSocks5BehindAFirewall()
{
    DirectoryServer server;
    QVERIFY(server.listen());
    server.routes.insert(bannerPath("joe"),
                         DirectoryServer::httpResponse("200 OK", "text/html", "<p>via</p>"));
    SocksProxy proxy;
    QVERIFY(proxy.listen());
    const QByteArray address = BannerWatch::bannerAddress(hostOf(server), "joe");

    BannerView view;
    // One spy serves all three loads, since each wait() needs a new emission.
    QSignalSpy done(&view, &BannerView::loadFinished);
    // SOCKS5 switched on without the firewall box stays unused.
    view.setProxyFrom(false, true, "127.0.0.1", proxy.port());
    view.Navigate(address);
    QVERIFY(done.wait(10000));
    QCOMPARE(proxy.connectionCount(), 0);
    QCOMPARE(server.connectionCount(), 1);

    // With both switches on the load goes through the proxy, which makes the connection to the
    // server itself. The server's count therefore rises from 1 to 2 along with the proxy's from 0
    // to 1.
    view.setProxyFrom(true, true, "127.0.0.1", proxy.port());
    view.Navigate(address);
    QVERIFY(done.wait(10000));
    QCOMPARE(proxy.connectionCount(), 1);
    // The proxy numbers its connections from 1. The port it was asked for is the web server's, not
    // its own.
    QCOMPARE(proxy.requestedPort(1), server.port());
    QCOMPARE(server.connectionCount(), 2);
    QVERIFY(view.toPlainText().contains(QLatin1String("via")));

    // A proxy that wants a login gets the one of the settings.
    proxy.loginUser = "puser";
    proxy.loginPassword = "ppass";
    view.setProxyFrom(true, true, "127.0.0.1", proxy.port(), "puser", "ppass");
    view.Navigate(address);
    QVERIFY(done.wait(10000));
    // The second connection overall, hence the index 2 for the login it received.
    QCOMPARE(proxy.connectionCount(), 2);
    QCOMPARE(proxy.loginUserSent(2), QByteArray("puser"));
    QCOMPARE(proxy.loginPasswordSent(2), QByteArray("ppass"));
    QCOMPARE(server.connectionCount(), 3);
}

// Web and mail links go to the desktop; when it has no browser for one the view says so,
// naming the link resolved against the page. Other schemes never leave the view.
void TestBanner::aLinkNoBrowserTookIsReported()
{
    BannerView view;
    QList<QUrl> handed;
    bool browserThere = false;
    // Stands in for the desktop, so no real browser is started. The return value says whether the
    // link was taken, and the flag is captured by reference so the test can change the answer
    // midway.
    view.openExternally = [&](const QUrl& url) {
        handed.append(url);
        return browserThere;
    };
    QSignalSpy notOpened(&view, &BannerView::linkNotOpened);

    // Emitting the signal has the effect of a click, without a page or a mouse event.
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("http://example.org/shop")));
    QCOMPARE(handed.size(), 1);
    QCOMPARE(notOpened.size(), 1);
    QCOMPARE(notOpened.first().first().toString(),
             QStringLiteral("No web browser could be started for http://example.org/shop"));

    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    // Both counts stay at 1: a link of another scheme is neither handed over nor reported as not
    // opened.
    QCOMPARE(handed.size(), 1);
    QCOMPARE(notOpened.size(), 1);

    browserThere = true;
    Q_EMIT view.anchorClicked(QUrl(QStringLiteral("mailto:someone@example.org")));
    QCOMPARE(handed.size(), 2);
    // The mail link was handed over and taken, so no second report is made.
    QCOMPARE(notOpened.size(), 1);
}

// Supplies main() with the application object the view needs as a widget. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestBanner)
#include "tst_banner.moc"

// A page without end, plain or chunked: the view stops reading at its limit, and what the
// server could hand over is the limit and the sockets' buffers, not the whole stream.
void TestBanner::anEndlessPageIsReadNoFurtherThanItsLimit_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("plain") << false;
    QTest::newRow("chunked") << true;
}

void TestBanner::anEndlessPageIsReadNoFurtherThanItsLimit()
{
    QFETCH(bool, chunked);
    DirectoryServer server;
    QVERIFY(server.listen());
    server.endless = chunked ? DirectoryServer::Endless::Chunked : DirectoryServer::Endless::Plain;
    // Neither form tells the client how long the body is. The chunked one would end with a last
    // chunk and the plain one with the closing of the connection, and the endless server sends
    // neither.
    server.response = chunked ? "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n"_ba
                              : "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                "Connection: close\r\n\r\n<html>"_ba;
    BannerView view;
    QSignalSpy done(&view, &BannerView::loadFinished);
    view.Navigate(BannerWatch::bannerAddress(hostOf(server), "joe"));
    // loadFinished has to come although the server does not end the page, so reaching the limit
    // counts as the end of the load.
    QVERIFY(done.wait(20000));
    // The project's own picture is shown in place of the page that was cut off.
    QVERIFY(view.toHtml().contains(QLatin1String("trw:banner")));
    // Not reading on is not enough: the view must also drop the connection, here the server's
    // first.
    QTRY_VERIFY_WITH_TIMEOUT(!server.clientConnected(1), 10000);
    // Loopback buffers take a few MiB on each side; without the bound it is hundreds.
    QVERIFY2(server.bytesSent() < view.maxPageBytes + 16 * 1024 * 1024,
             QByteArray::number(server.bytesSent()).constData());
}

// Pictures are bounded by what they decode to, alone and per page, not by their bytes:
// a small file can hold a picture of thousands of pixels square.
void TestBanner::picturesDecodeOnlyWithinTheirPixelBounds()
{
    DirectoryServer server;
    QVERIFY(server.listen());
    server.routes.insert(bannerPath("joe"), DirectoryServer::httpResponse(
                                                "200 OK", "text/html",
                                                "<img src=\"/small.png\"><img "
                                                "src=\"/huge.png\"><img src=\"/second.png\">"));
    // 16,000,000 pixels of one colour, or 64,000,000 bytes once decoded at four bytes each.
    const QByteArray huge = pngOf(4000, 4000, Qt::blue);
    QVERIFY(huge.size() < 1024 * 1024); // well within the byte limit
    server.routes.insert(
        "/small.png", DirectoryServer::httpResponse("200 OK", "image/png", pngOf(8, 8, Qt::red)));
    server.routes.insert("/huge.png", DirectoryServer::httpResponse("200 OK", "image/png", huge));
    server.routes.insert("/second.png", DirectoryServer::httpResponse("200 OK", "image/png",
                                                                      pngOf(8, 8, Qt::green)));
    BannerView view;
    // The small picture takes 8 * 8 = 64 of the 100 pixels. The second would bring the page to 128
    // and is left out, though alone it would fit.
    view.maxPagePixels = 100; // the small one fits, not a second of its size
    QSignalSpy done(&view, &BannerView::loadFinished);
    view.Navigate(BannerWatch::bannerAddress(hostOf(server), "joe"));
    QVERIFY(done.wait(10000));
    QTRY_VERIFY(!view.Busy());
    // Both pictures were fetched, so they are refused after their bytes have arrived and not by
    // leaving out the request.
    QCOMPARE(server.requestCount("/huge.png"), 1);
    QCOMPARE(server.requestCount("/second.png"), 1);
    QCOMPARE(shownPicture(view, "/small.png").pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(shownPicture(view, "/huge.png").isNull());
    QVERIFY(shownPicture(view, "/second.png").isNull());
}

void TestBanner::markupShape_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("elements");
    // Six elements, two each of table, tr and td, but a depth of 2: rows and cells add to the
    // count and not to the depth.
    QTest::newRow("nested tables") << u"<table><tr><td><table><tr><td>x</td></tr></table>"
                                      "</td></tr></table>"_s
                                   << 2 << 6;
    // End tags that are missing do not matter: three open tables give depth 3, and with two rows
    // and two cells there are 7 elements.
    QTest::newRow("unclosed tables") << u"<table><tr><td><table><tr><td><table>"_s << 3 << 7;
    // The elements are div, p, br, img, b and the self-closed div. The br and img are counted but
    // hold nothing open.
    QTest::newRow("closed and void elements")
        << u"<div><p>a<br><img src=x><b>b</b></div><div/>"_s << 2 << 6;
    // The tags inside the comment do not count, nor do the declaration and the processing
    // instruction; only the link is left.
    QTest::newRow("comments and declarations")
        << u"<!DOCTYPE html><!-- <div><div> --><?x?><a href=y>z</a>"_s << 1 << 1;
    // A "<" followed by a space opens no tag, so b is the only element.
    QTest::newRow("a stray < is text") << u"1 < 2 <b>x</b>"_s << 1 << 1;
}

void TestBanner::markupShape()
{
    QFETCH(QString, html);
    QFETCH(int, depth);
    QFETCH(int, elements);
    const BannerMarkup::Shape shape = BannerMarkup::measure(html);
    QCOMPARE(shape.depth, depth);
    QCOMPARE(shape.elements, elements);
}

// Thousands of nested tables, well under the page limit, would hold the window's thread
// for seconds to minutes: such a page shows its pictures and links only.
void TestBanner::deepMarkupShowsOnlyItsPicturesAndLinks()
{
    DirectoryServer server;
    QVERIFY(server.listen());
    QByteArray page = "<html><body>";
    // 10,000 rounds of 15 bytes make 150,000 bytes, and none of the tables is closed.
    for (int i = 0; i < 10000; ++i)
        page += "<table><tr><td>";
    page += "deep <a href='/go'><img src=\"/pic.png\" width=8></a>";
    server.routes.insert(bannerPath("joe"),
                         DirectoryServer::httpResponse("200 OK", "text/html", page));
    server.routes.insert(
        "/pic.png", DirectoryServer::httpResponse("200 OK", "image/png", pngOf(8, 8, Qt::red)));
    BannerView view;
    view.resize(472, 64);
    view.show();
    // The view is really shown, so that its document goes through the layout a user would wait
    // for.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Rules out the byte limit as the reason for the reduced page.
    QVERIFY(page.size() < view.maxPageBytes);
    QSignalSpy done(&view, &BannerView::loadFinished);
    view.Navigate(BannerWatch::bannerAddress(hostOf(server), "joe"));
    QVERIFY(done.wait(10000));
    QTRY_VERIFY(!view.Busy());
    // Laid out as the visible strip is.
    QVERIFY(view.document()->documentLayout()->documentSize().height() > 0);
    // No table at all, a block or two.
    QVERIFY(!view.toHtml().contains(QLatin1String("<table")));
    QVERIFY(view.document()->blockCount() < 5);
    // The page wrote this attribute in single quotes; toHtml() writes its own markup with double
    // quotes.
    QVERIFY(view.toHtml().contains(QLatin1String("href=\"/go\"")));
    // The picture is still fetched and kept under its name from the page.
    QCOMPARE(shownPicture(view, "/pic.png").pixelColor(0, 0), QColor(Qt::red));
}
