// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Text that came from outside (a server's notices, a peer's replies, file names) made
// safe to print: every control character (below 0x20, and 0x7F) becomes "\xNN" with two
// small hex digits, so a server cannot start lines of its own, move the cursor or colour
// a terminal. Other bytes, backslashes included, stay as they are.
QByteArray escapeControls(QByteArrayView text);

// True when `text` holds a character escapeControls would change.
bool hasControls(QByteArrayView text);
