// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The client's build identity and what it writes about itself into the message log.
struct BannerLine
{
    int kind; // MessageLog kind: 3 plain, 4 heading
    QByteArray text;
};

// The lines of the start-up banner, in order. When `language` is not empty a language
// library is in use, and the banner names it with its version text ("v 3") and its
// translator.
QList<BannerLine> startupBannerLines(const QByteArray& language = {},
                                     const QByteArray& version = {},
                                     const QByteArray& translator = {});

// The build text file's name: "Public0023.txt".
QString buildTextFileName();
