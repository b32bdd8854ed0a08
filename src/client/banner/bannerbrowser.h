// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

// The three operations the banner uses on the view that shows its page.
class BannerBrowser
{
public:
    virtual ~BannerBrowser() = default;
    // Starts loading `address`, dropping a load still running.
    virtual void Navigate(const QByteArray& address) = 0;
    // The address of the page shown: after a redirect the address redirected to; for a
    // host that could not be found, an address that contains "dnserror".
    virtual QByteArray LocationURL() const = 0;
    // True while a page loads.
    virtual bool Busy() const = 0;
};
