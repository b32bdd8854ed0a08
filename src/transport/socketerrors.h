// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractSocket>
#include <QByteArray>

// Error numbers the system's users compare against are the classic Winsock codes
// (10048 address in use, 10061 refused, ...); Qt's socket errors map onto them.
int SocketErrorNumber(QAbstractSocket::SocketError error);

// Numbers used for failures that happen before any socket work.
namespace ConnectorErrors {
inline constexpr int InvalidArgument = 5;   // a value outside its range
inline constexpr int Overflow = 6;          // a number too large for its field
inline constexpr int TypeMismatch = 13;     // a text that is not a number
inline constexpr int NotConnected = 10057;  // sending without a connection
inline constexpr int SendQueueFull = 10055; // the peer leaves what is sent unread (no buffer space)
} // namespace ConnectorErrors
