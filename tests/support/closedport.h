// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A port on 127.0.0.1 that nothing listens on, so a connection to it is refused. The port
// stays bound (never listening) by a socket kept open for the life of the test process: a
// port merely closed again could be handed to a listener of a test running beside this one.
// 0 when no socket could be bound.
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // No SO_REUSEADDR: that keeps every other socket, listener or not, off the port.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    return ntohs(address.sin_port);
}
