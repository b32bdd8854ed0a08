// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/banner/bannerview.h"

#include "client/banner/bannermarkup.h"
#include "theme/theme.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImageReader>
#include <QLinearGradient>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Shows a web page or a single picture in a text browser strip, with a painted picture of its own
// when there is nothing usable to show. Navigate() drops the previous loads and requests the page;
// pageFinished() picks the markup and render() lays it out, which asks loadResource() for pictures
// and starts their downloads. Each picture that arrives goes into m_images and the markup is
// rendered again. Bodies gather in m_bodies under a size limit until takeBody() removes them.
// loadFinished() is emitted once neither the page nor a picture is still loading.
const QUrl kOwnPicture(QStringLiteral("trw:banner"));

bool isWebAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Arc angles are in sixteenths of a degree, so each arc runs from 200 to 340 degrees, the lower
// part of its ellipse. Position and size change together, which keeps the centre near (36, 32): 14
// + 44/2 for the first arc, 32 + 8/2 for the last.
QImage paintOwnPicture(const QString& slogan)
{
    QImage image(472, 64, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient fill(0, 0, image.width(), 0);
    fill.setColorAt(0, Theme::kNavy);
    fill.setColorAt(1, Theme::kTeal);
    p.fillRect(image.rect(), fill);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::kTealLight, 2));
    // A net drawn as a few arcs, the program's mark.
    for (int i = 0; i < 4; ++i)
        p.drawArc(QRect(14 + i * 6, 10 + i * 4, 44 - i * 12, 44 - i * 8), 200 * 16, 140 * 16);
    QFont title = p.font();
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(72, 4, 390, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Trawler"));
    QFont line = p.font();
    line.setPixelSize(13);
    line.setBold(false);
    p.setFont(line);
    p.setPen(Theme::kTealLight);
    p.drawText(QRect(74, 36, 390, 22), Qt::AlignLeft | Qt::AlignVCenter, slogan);
    return image;
}

} // namespace

BannerView::BannerView(QWidget* parent, QNetworkAccessManager* network)
    : QTextBrowser(parent), m_network(network ? network : new QNetworkAccessManager(this))
{
    // A manager passed in without a parent is adopted and dies with the view; one that has a
    // parent stays with its owner.
    if (!m_network->parent()) m_network->setParent(this);
    setObjectName(QStringLiteral("banner"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The browser must not follow links itself: a click only emits anchorClicked, and openLink()
    // decides what happens.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &BannerView::openLink);
}

BannerView::~BannerView()
{
    // The reply handlers use m_bodies and m_imageLoads, so the loads must end while these members
    // still exist.
    dropLoads();
}

QByteArray BannerView::dnsErrorLocation(const QByteArray& address)
{
    return "about:dnserror#" + address;
}

bool BannerView::Busy() const
{
    if (m_page) return true;
    for (const QPointer<QNetworkReply>& load : m_imageLoads)
        if (load) return true;
    return false;
}

void BannerView::setProxyFrom(bool useproxy, bool socksproxy, const QByteArray& host, int port,
                              const QByteArray& user, const QByteArray& password)
{
    // The proxy is used only when both switches are on. It is set on the manager, so it also holds
    // for anyone else sharing that manager.
    if (useproxy && socksproxy)
        m_network->setProxy(QNetworkProxy(
            QNetworkProxy::Socks5Proxy, QString::fromLatin1(host), quint16(qBound(0, port, 65535)),
            QString::fromLatin1(user), QString::fromLatin1(password)));
    else
        m_network->setProxy(QNetworkProxy::NoProxy);
}

QNetworkReply* BannerView::get(const QUrl& url, qint64 limit)
{
    QNetworkRequest request(url);
    // Redirects may go from http to https but not back.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_network->get(request);
    // The network stops reading once this much waits in the reply, so a server that sends
    // without end is read no further than the limit before it is cut off.
    reply->setReadBufferSize(64 * 1024);
    // The entry must exist before data arrives, since the handler below ignores a reply it does
    // not find here.
    m_bodies.insert(reply, Body{{}, limit, false});
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const auto it = m_bodies.find(reply);
        if (it == m_bodies.end() || it->tooLarge) return;
        // One byte beyond the limit is asked for, so that a body of exactly the limit passes: with
        // a limit of 1000 and 990 bytes held, up to 11 are read, and only 1001 bytes abort the
        // load.
        it->bytes += reply->read(it->limit + 1 - it->bytes.size());
        if (it->bytes.size() <= it->limit) return;
        // Set before abort(), which emits finished(): that handler takes the entry out of
        // m_bodies, so `it` must not be used afterwards.
        it->tooLarge = true;
        it->bytes.clear();
        reply->abort();
    });
    return reply;
}

QByteArray BannerView::takeBody(QNetworkReply* reply, bool* tooLarge)
{
    Body body = m_bodies.take(reply);
    // Collects what was still waiting in the reply after the last readyRead.
    if (!body.tooLarge && reply->error() == QNetworkReply::NoError)
        body.bytes += reply->read(body.limit + 1 - body.bytes.size());
    *tooLarge = body.tooLarge || body.bytes.size() > body.limit;
    // A failed load gives nothing, even if part of it arrived, so callers need only test for an
    // empty body.
    return *tooLarge || reply->error() != QNetworkReply::NoError ? QByteArray() : body.bytes;
}

// Only by its header's size, within the bounds per picture and per page: a few small files
// must not decode to gigabytes.
QImage BannerView::decodeImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads the size from the header without decoding; a picture whose format cannot tell its size
    // is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    // Widened before multiplying, as 50000 by 50000 would overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > maxImagePixels || m_pagePixels + pixels > maxPagePixels) return {};
    // The limit is in megabytes at four bytes a pixel. The division rounds down, hence the added
    // 1, and a limit of 0 would switch the check off.
    reader.setAllocationLimit(int(std::max<qint64>(1, maxImagePixels * 4 / (1024 * 1024) + 1)));
    QImage image = reader.read();
    if (!image.isNull()) m_pagePixels += pixels;
    return image;
}

void BannerView::dropLoads()
{
    const auto drop = [this](QNetworkReply* reply) {
        if (!reply) return;
        m_bodies.remove(reply);
        // Disconnected before abort(), whose finished() would otherwise run imageFinished() and
        // change m_imageLoads during the loop below.
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    };
    drop(m_page);
    m_page = nullptr;
    for (const QPointer<QNetworkReply>& load : std::as_const(m_imageLoads))
        drop(load);
    m_imageLoads.clear();
}

void BannerView::Navigate(const QByteArray& address)
{
    // Must come first, so that no late reply puts its picture or text into the new page.
    dropLoads();
    m_images.clear();
    m_pagePixels = 0;
    m_location = address;
    const QUrl url = QUrl::fromEncoded(address);
    if (!url.isValid() || !isWebAddress(url)) {
        m_location = dnsErrorLocation(address);
        showOwnPicture();
        // Emitted before Navigate() returns, so a listener has to be connected beforehand.
        Q_EMIT loadFinished();
        return;
    }
    m_page = get(url, maxPageBytes);
    connect(m_page, &QNetworkReply::finished, this, &BannerView::pageFinished);
}

void BannerView::pageFinished()
{
    QNetworkReply* reply = m_page;
    // Cleared before rendering, so that Busy() below counts only the pictures.
    m_page = nullptr;
    if (!reply) return;
    reply->deleteLater();
    const QByteArray requested = m_location;
    if (reply->error() == QNetworkReply::HostNotFoundError) {
        m_location = dnsErrorLocation(requested);
        m_base.clear();
        m_html = QStringLiteral("<p style=\"color:%1\">The banner server could not be "
                                "found.</p>")
                     .arg(Theme::kMuted.name());
        render();
        Q_EMIT loadFinished();
        return;
    }
    // The address finally reached, so that a redirect shows as another page.
    if (reply->url().isValid()) m_location = reply->url().toEncoded();
    // Relative picture names and links resolve against the address reached, so this has to be set
    // before render().
    m_base = reply->url();
    bool tooLarge = false;
    const QByteArray body = takeBody(reply, &tooLarge);
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    if (body.isEmpty()) {
        showOwnPicture();
    } else if (type.startsWith(QLatin1String("image/"))) {
        // Stored under its own address, so that render() finds it in m_images instead of
        // downloading it again. A picture that cannot be decoded is stored as a null image and is
        // not requested again either.
        m_images.insert(m_base, decodeImage(body));
        m_html = QStringLiteral("<img src=\"%1\">").arg(m_base.toString().toHtmlEscaped());
        render();
    } else {
        // Text not marked as UTF-8 is read as Latin-1, in which every byte is a character.
        const bool utf8 = type.contains(QLatin1String("utf-8")) ||
                          body.left(1024).toLower().contains("charset=utf-8");
        showMarkup(utf8 ? QString::fromUtf8(body) : QString::fromLatin1(body));
    }
    // If render() started picture loads, the last imageFinished() emits the signal instead.
    if (!Busy()) Q_EMIT loadFinished();
}

void BannerView::showMarkup(const QString& html)
{
    // Measured before the document sees it: markup nested too deeply or with too many elements is
    // reduced to its pictures and links.
    const BannerMarkup::Shape shape = BannerMarkup::measure(html);
    m_html = shape.depth > maxMarkupDepth || shape.elements > maxMarkupElements
                 ? BannerMarkup::picturesAndLinks(html, 2 * maxImages)
                 : html;
    render();
}

void BannerView::render()
{
    document()->setBaseUrl(m_base);
    setHtml(m_html);
    // The pictures are asked for now, not when the strip is first painted, so that a
    // hidden strip is not busy for ever and Busy covers the whole page.
    QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat format = it.fragment().charFormat(); format.isImageFormat())
                doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
}

QImage BannerView::ownPicture()
{
    if (m_ownPicture.isNull()) m_ownPicture = paintOwnPicture(m_slogan);
    return m_ownPicture;
}

void BannerView::setSlogan(const QString& slogan)
{
    if (slogan == m_slogan) return;
    m_slogan = slogan;
    // Must be cleared first, or ownPicture() would return the one with the old slogan.
    m_ownPicture = QImage();
    // The document keeps the picture it loaded: one already shown is drawn again.
    document()->addResource(QTextDocument::ImageResource, kOwnPicture, ownPicture());
    viewport()->update();
}

void BannerView::showOwnPicture()
{
    m_base.clear();
    m_html = QStringLiteral("<img src=\"%1\">").arg(kOwnPicture.toString());
    render();
}

QVariant BannerView::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource) return {};
    if (name == kOwnPicture) return ownPicture();
    const QUrl url = m_base.resolved(name);
    // A null image counts as found too, so a picture still loading or failed is not fetched at
    // every render.
    const auto it = m_images.constFind(url);
    if (it != m_images.constEnd()) return *it;
    // Only pictures of the web, never local files a page names.
    if (isWebAddress(url) && m_images.size() < maxImages) fetchImage(url);
    return {};
}

void BannerView::fetchImage(const QUrl& url)
{
    m_images.insert(url, QImage()); // asked for once, shown when it arrives
    QNetworkReply* reply = get(url, maxImageBytes);
    m_imageLoads.append(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, url] { imageFinished(reply, url); });
}

void BannerView::imageFinished(QNetworkReply* reply, const QUrl& url)
{
    reply->deleteLater();
    // Removed before Busy() is asked, or the last picture would still count as loading.
    m_imageLoads.removeAll(reply);
    bool tooLarge = false;
    const QByteArray body = takeBody(reply, &tooLarge);
    if (!body.isEmpty()) {
        const QImage image = decodeImage(body);
        // On failure the null placeholder stays and the page is not laid out again.
        if (!image.isNull()) {
            m_images.insert(url, image);
            render();
        }
    }
    if (!Busy()) Q_EMIT loadFinished();
}

void BannerView::openLink(const QUrl& link)
{
    const QUrl url = m_base.resolved(link);
    // Other schemes, such as file, are ignored without a signal.
    if (!isWebAddress(url) && url.scheme() != QLatin1String("mailto")) return;
    const bool opened = openExternally ? openExternally(url) : QDesktopServices::openUrl(url);
    if (!opened)
        Q_EMIT linkNotOpened(
            QStringLiteral("No web browser could be started for %1").arg(url.toDisplayString()));
}
