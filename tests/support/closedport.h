// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A port on 127.0.0.1 that nothing listens on: taken from a listener that is closed again
// at once, so a connection to it is refused. 0 when no listener could be opened.
#include <QHostAddress>
#include <QTcpServer>

inline quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
