// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A nick travels as one word of the login line: a blank would split it, and a control
// byte would end or garble it. Returns why `nick` cannot be used, naming the rule and
// `account` ("search" or "download", or nothing when the caller cannot tell), or an empty text when
// it can. An empty nick is no matter of this rule: the missing account has a message of its own.
QByteArray NickRefusal(QByteArrayView nick, QByteArrayView account);
