// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class BannerBrowser;

// Keeps the banner page on the banner strip: navigates to the banner address at start,
// and the watch timer `banneruberwachung` loads it again whenever the view shows another
// page. A banner server that always redirects would have it reload ten times a second,
// so a navigation never starts sooner than `minimumGap` after the previous one; only
// the first one and one for a changed user name go at once.
class BannerWatch : public QObject
{
    Q_OBJECT

public:
    explicit BannerWatch(BannerBrowser& view, QObject* parent = nullptr);

    // The address: "http://" and the host (unless it names its scheme), then
    // "/cgi-bin/trw.cgi?build=", the build number, "&user=" and the user name as typed;
    // only the bytes that would break the address ("%", "&", "#", "+", blanks, controls
    // and bytes above 127) are percent-encoded.
    static QByteArray bannerAddress(const QByteArray& host, const QByteArray& userName);

    // The [CFG] key `bannerhost`; empty means not configured, and nothing is contacted.
    void setHost(const QByteArray& host) { m_host = host.trimmed(); }
    QByteArray host() const { return m_host; }
    // Where the current user-name text comes from (the field `tname`).
    void setUserNameSource(std::function<QByteArray()> source) { m_userName = std::move(source); }
    QByteArray address() const;

    // The first navigation, then the watch timer for the rest of the life of the window.
    void start();
    // One tick of the watch timer.
    void tick();

    int navigationCount() const { return m_navigations; }
    QTimer& timer() { return m_banneruberwachung; }

    // Durations in milliseconds, set short by tests.
    int watchInterval = 100;
    int minimumGap = 60000;

Q_SIGNALS:
    void navigated(const QByteArray& address);

private:
    void navigate(const QByteArray& address, const QByteArray& userName);

    BannerBrowser& m_view;
    QByteArray m_host;
    std::function<QByteArray()> m_userName;
    QTimer m_banneruberwachung;
    QElapsedTimer m_lastStart; // invalid until the first navigation
    QByteArray m_lastUserName;
    int m_navigations = 0;
};
