// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/banner/bannerbrowser.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;

// The banner view `banner`: shows a simple web page with its pictures, fetched over
// HTTP by its own network manager, without a browser engine. It follows redirects, so
// that LocationURL is the address finally shown, and marks a host that cannot be found
// with a "dnserror" address. A link clicked in it opens in the desktop's browser.
class BannerView : public QTextBrowser, public BannerBrowser
{
    Q_OBJECT

public:
    // `network` (kept as a child when it has no parent) replaces the view's own manager.
    explicit BannerView(QWidget* parent = nullptr, QNetworkAccessManager* network = nullptr);
    ~BannerView() override;

    void Navigate(const QByteArray& address) override;
    QByteArray LocationURL() const override { return m_location; }
    bool Busy() const override;

    // Shows the project's own picture; used while no banner host is configured.
    void showOwnPicture();
    // The line under the name in that picture, in the window's language.
    QString slogan() const { return m_slogan; }
    void setSlogan(const QString& slogan);
    QImage ownPicture();
    // SOCKS5 only behind a firewall, as every other connection of the client, with the
    // proxy's login when a user name is given.
    void setProxyFrom(bool useproxy, bool socksproxy, const QByteArray& host, int port,
                      const QByteArray& user = {}, const QByteArray& password = {});
    QNetworkAccessManager& network() { return *m_network; }

    // Bounds on what one page and one picture may bring, and on pictures per page. Past
    // its limit a transfer is ended: no more than the limit and the socket buffers is read.
    qint64 maxPageBytes = 512 * 1024;
    qint64 maxImageBytes = 2 * 1024 * 1024;
    int maxImages = 16;
    // A picture is decoded only within these many pixels, alone and with the page's others.
    qint64 maxImagePixels = 2048 * 1024;
    qint64 maxPagePixels = 4096 * 1024;
    // Markup deeper or larger than this is shown as its pictures and links only.
    int maxMarkupDepth = 32;
    int maxMarkupElements = 2000;

    // The location of a page whose host could not be found.
    static QByteArray dnsErrorLocation(const QByteArray& address);

    // Hands a clicked link to the desktop; false when no browser took it.
    std::function<bool(const QUrl&)> openExternally;

Q_SIGNALS:
    // A page (with its pictures) finished loading, or failed.
    void loadFinished();
    // A clicked link could not be shown: the text says so, for the status line.
    void linkNotOpened(const QString& text);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void pageFinished();
    void imageFinished(QNetworkReply* reply, const QUrl& url);
    void fetchImage(const QUrl& url);
    void dropLoads();
    void render();
    void openLink(const QUrl& link);
    QNetworkReply* get(const QUrl& url, qint64 limit);
    // What `reply` brought, and whether it passed its limit.
    QByteArray takeBody(QNetworkReply* reply, bool* tooLarge);
    QImage decodeImage(const QByteArray& bytes);
    void showMarkup(const QString& html);

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_page;
    QList<QPointer<QNetworkReply>> m_imageLoads;
    QHash<QUrl, QImage> m_images;
    struct Body
    {
        QByteArray bytes;
        qint64 limit = 0;
        bool tooLarge = false;
    };
    QHash<QNetworkReply*, Body> m_bodies;
    qint64 m_pagePixels = 0; // of the pictures decoded for the page shown
    QByteArray m_location;
    QUrl m_base;
    QString m_html;
    QString m_slogan = QStringLiteral("one search, every server");
    QImage m_ownPicture;
};
