// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

// The protocol's message types, named for what they carry; the value is the number in
// the packet header.
enum class MessageType : quint16
{
    Error = 0,                  // server error text; the server closes
    Login = 2,                  // user, password, data port, client name, link speed
    LoginAck = 3,               // the server accepted the login
    AddShareFile = 100,         // a file this client shares
    RemoveShareFile = 102,      // a shared file withdrawn
    Search = 200,               // search request
    SearchRespond = 201,        // one search result
    SearchRespondEnd = 202,     // no more results for this search
    DownloadRequest = 203,      // ask the server for a peer's file
    DownloadAck = 204,          // the peer's address and data port for a download
    PrivateMessage = 205,       // both directions
    DownloadError = 206,        // the file or its sharer is gone
    UserSignoff = 210,          // a user signed off (also the answer to browsing one offline)
    BrowseRequest = 211,        // ask for a user's shared files
    BrowseResponse = 212,       // one of them
    BrowseResponseEnd = 213,    // no more of them
    Stats = 214,                // users, files and gigabytes on the server
    JoinChannel = 400,          // join a channel
    PartChannel = 401,          // leave it
    SayToChannel = 402,         // say something in it
    PublicMessage = 403,        // someone said something in a channel
    ErrorMessage = 404,         // an error text; the connection stays
    JoinChannelAck = 405,       // the join was accepted
    UserJoinedChannel = 406,    // someone joined a channel
    UserPartedChannel = 407,    // someone left it
    AltDownloadRequest = 500,   // ask a firewalled peer to connect to us
    AltDownloadAck = 501,       // the peer will connect
    WhoisRequest = 603,         // ask about a user
    WhoisRespond = 604,         // what the server knows about the user
    UploadRequest = 607,        // a peer wants one of our files
    AcceptUpload = 608,         // we let it have the file
    UploadQueueLimit = 619,     // we refuse: our queue is full
    DownloadQueueReached = 620, // the peer refuses: its queue is full
    MotdLine = 621,             // one line of the message of the day
    PingRequest = 751,          // ping, both directions
    PingRespond = 752,          // pong, both directions
    LinkedServers = 10112,      // the servers this one is linked with (OpenNap)
};
