// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/banner/bannerwatch.h"

#include "client/banner/bannerbrowser.h"
#include "client/settings/configvalues.h"

namespace {

// Keeps the banner view on the address that belongs to the current host and user name. start()
// loads it once and starts a timer; each tick compares the view's location with the address wanted
// now and loads again if they differ. Both go through navigate(), which records the time and user
// name that the next tick checks.
bool breaksAddress(unsigned char c)
{
    return c <= ' ' || c >= 0x7F || c == '%' || c == '&' || c == '#' || c == '+';
}

QByteArray encodeUserName(const QByteArray& name)
{
    QByteArray out;
    out.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (breaksAddress(c)) {
            out += '%';
            // Two upper-case hex digits per byte: "a b" becomes "a%20b", and a line feed "%0A",
            // where the padding supplies the zero.
            out += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

BannerWatch::BannerWatch(BannerBrowser& view, QObject* parent) : QObject(parent), m_view(view)
{
    m_banneruberwachung.setObjectName(QStringLiteral("banneruberwachung"));
    connect(&m_banneruberwachung, &QTimer::timeout, this, &BannerWatch::tick);
}

QByteArray BannerWatch::bannerAddress(const QByteArray& host, const QByteArray& userName)
{
    QByteArray base = host;
    // Trailing slashes go first, so "host/" and "host" give the same address without a double
    // slash.
    while (base.endsWith('/'))
        base.chop(1);
    if (!base.startsWith("http://")) base.prepend("http://");
    return base + "/cgi-bin/trw.cgi?build=" + kBuildNumber + "&user=" + encodeUserName(userName);
}

QByteArray BannerWatch::address() const
{
    return bannerAddress(m_host, m_userName ? m_userName() : QByteArray());
}

void BannerWatch::start()
{
    if (!m_host.isEmpty()) {
        const QByteArray user = m_userName ? m_userName() : QByteArray();
        navigate(bannerAddress(m_host, user), user);
    }
    // The timer starts even without a host; tick() then does nothing until one is set.
    m_banneruberwachung.start(watchInterval);
}

void BannerWatch::tick()
{
    // While a page loads its location is not settled, so comparing it could break off a load that
    // is fine.
    if (m_host.isEmpty() || m_view.Busy()) return;
    const QByteArray location = m_view.LocationURL();
    // A host that could not be found stays on screen and is not retried.
    if (location.contains("dnserror")) return;
    const QByteArray user = m_userName ? m_userName() : QByteArray();
    const QByteArray wanted = bannerAddress(m_host, user);
    if (location == wanted) return;
    // A new user name loads at once. Otherwise the gap limits how often a page is fetched again
    // when its location stays different, as after a redirect.
    const bool userChanged = user != m_lastUserName;
    if (!userChanged && m_lastStart.isValid() && m_lastStart.elapsed() < minimumGap) return;
    navigate(wanted, user);
}

void BannerWatch::navigate(const QByteArray& address, const QByteArray& userName)
{
    // Recorded before Navigate(), so the state is already current if the view calls back during
    // the load.
    m_lastStart.start();
    m_lastUserName = userName;
    ++m_navigations;
    m_view.Navigate(address);
    Q_EMIT navigated(address);
}
