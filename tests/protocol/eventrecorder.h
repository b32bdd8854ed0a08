// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "protocol/trw.h"

#include <functional>
#include <QByteArrayList>
#include <QObject>

// Records every signal of a protocol client as one line "Name|arg|arg...", in the order
// raised, so tests compare whole event sequences. `onEvent` runs after each line is
// recorded, which lets a test act from inside an event.
class EventRecorder : public QObject
{
public:
    // The client becomes the parent, so destroying it deletes a recorder that still exists. Create
    // the recorder with new, or let a local one go out of scope before the client does.
    explicit EventRecorder(trw* client) : QObject(client)
    {
        using B = const QByteArray&;
        // With this as the context object, the connections end with the recorder, so no lambda
        // runs on a dead one. Sharing the client's thread makes the calls direct: the line is
        // stored before the emit returns.
        connect(client, &trw::NapsterConnecting, this, [this] { add("Connecting", {}); });
        connect(client, &trw::NapsterConnected, this, [this] { add("Connected", {}); });
        connect(client, &trw::NapsterDisConnected, this, [this] { add("DisConnected", {}); });
        connect(client, &trw::NapsterConnectionError, this, [this](B e, qint32 n) {
            // The text comes first and the number follows in decimal: "x" and 5 give
            // "ConnectionError|x|5".
            add("ConnectionError", {e, QByteArray::number(n)});
        });
        connect(client, &trw::NapsterStats, this, [this](B a, B b, B c) {
            add("Stats", {a, b, c});
        });
        connect(client, &trw::NapsterSearchRespond, this, [this](const SearchRespond& r) {
            // The fields are copied into byte arrays of their own, so the line outlives the
            // packet. payloadSize is not recorded, so comparing lines says nothing about it.
            add("SearchRespond",
                {r.filename.toByteArray(), r.tsize.toByteArray(), r.bitrate.toByteArray(),
                 r.freq.toByteArray(), r.tlength.toByteArray(), r.nick.toByteArray(),
                 r.TIp.toByteArray(), r.Tspeed.toByteArray()});
        });
        connect(client, &trw::NapsterSearchRespondEnd, this,
                [this] { add("SearchRespondEnd", {}); });
        // Recorded names are often shorter than the signal's, and tests must use the recorded one,
        // here "Motd".
        connect(client, &trw::NapsterReciveMotdLine, this, [this](B a) { add("Motd", {a}); });
        connect(client, &trw::NapsterGetPingRequest, this,
                [this](B a) { add("PingRequest", {a}); });
        connect(client, &trw::NapsterGetPingRespond, this,
                [this](B a) { add("PingRespond", {a}); });
        connect(client, &trw::NapsterGetPrivMSG, this, [this](B a, B b) {
            add("PrivMSG", {a, b});
        });
        connect(client, &trw::NapsterDownloadAck, this, [this](B a, B b, B c, B d, B e) {
            add("DownloadAck", {a, b, c, d, e});
        });
        connect(client, &trw::NapsterAltDownloadAck, this, [this](B a, B b, B c, B d, B e) {
            add("AltDownloadAck", {a, b, c, d, e});
        });
        connect(client, &trw::NapsterDownloadQueryReached, this, [this](B a, B b) {
            add("DownloadQueryReached", {a, b});
        });
        connect(client, &trw::NapsterDownloadError, this, [this](B a, B b) {
            add("DownloadError", {a, b});
        });
        connect(client, &trw::NapsterDownloadRequest, this, [this](B a, B b) {
            add("DownloadRequest", {a, b});
        });
        connect(client, &trw::NapsterPublicMessage, this, [this](B a, B b, B c) {
            add("PublicMessage", {a, b, c});
        });
        // The small j is part of the recorded name, and count() compares case.
        connect(client, &trw::NapsterjoinChannelOk, this,
                [this](B a) { add("joinChannelOk", {a}); });
        connect(client, &trw::NapsterWhoisRespond, this,
                [this](B a, B b, B c, B d, B e, B f, B g, B h, B i, B j) {
                    add("WhoisRespond", {a, b, c, d, e, f, g, h, i, j});
                });
        connect(client, &trw::NapsterUserJoinChannel, this, [this](B a, B b, B c, B d) {
            add("UserJoinChannel", {a, b, c, d});
        });
        connect(client, &trw::NapsterUserPartChannel, this, [this](B a, B b, B c, B d) {
            add("UserPartChannel", {a, b, c, d});
        });
        connect(client, &trw::NapsterFileBrowseResponse, this,
                [this](B a, B b, B c, B d, B e, B f) {
                    add("FileBrowseResponse", {a, b, c, d, e, f});
                });
        connect(client, &trw::NapsterFileBrowseResponseEnd, this,
                [this] { add("FileBrowseResponseEnd", {}); });
        connect(client, &trw::NapsterUserSignoff, this, [this](B a) { add("UserSignoff", {a}); });
        connect(client, &trw::OpenNapLinkedServer, this, [this](B a, B b, B c, B d, B e) {
            add("LinkedServer", {a, b, c, d, e});
        });
    }

    // Grows from construction on; nothing in this class empties it.
    QByteArrayList lines;
    std::function<void(const QByteArray& line)> onEvent;

    int count(const QByteArray& name) const
    {
        int n = 0;
        // The bar keeps one name from matching a longer one: "SearchRespond" counts
        // "SearchRespond|a.mp3|..." but not "SearchRespondEnd". The equality test catches events
        // without arguments, which have no bar.
        for (const QByteArray& l : lines)
            n += (l == name || l.startsWith(name + '|')) ? 1 : 0;
        return n;
    }

private:
    void add(const char* name, const QByteArrayList& args)
    {
        QByteArray line(name);
        // The bar goes before each argument, so an empty one still shows: Motd with empty text
        // gives "Motd|", while Connected stays bare.
        for (const QByteArray& a : args)
            line += '|' + a;
        lines.append(line);
        // Runs last, so a handler finds its own line in the list, and events it sets off are
        // recorded after it. It gets the local line rather than the list's element, so it may
        // clear or extend the list. Calling an empty std::function would throw, hence the test.
        if (onEvent) onEvent(line);
    }
};
