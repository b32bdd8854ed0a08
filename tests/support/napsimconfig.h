// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// napsim's configuration file: single-byte text, one setting per line as "key = value".
// Blank lines and lines whose first non-blank character is '#' are ignored. A value that
// is a word or a number may be followed by "# comment"; text values (login-ack,
// refuse-login, motd, stats, error404, whois, file) run to the end of the line, '#'
// included. Any other key, or a line that does not read, is an error with its line number.
//
//   login-ack = anon@napsim           payload of the login acknowledgement (3)
//   refuse-login = Invalid password   refuse every login with this text (0), then close
//   motd = Welcome                    one message-of-the-day line (621); repeat, order kept
//   stats = 3 42 17                   payload of the statistics (214); "off" sends none
//   search = answer                   answer | silent | close | 404 | 404end | trickle | flood
//   trickle-bytes = 1                 trickle: an empty result packet (201), again and again,
//   trickle-ms = 30                   this many bytes every this many milliseconds
//   flood-count = 10000               flood: this many distinct results, each payload padded
//   flood-payload = 2040              to this many bytes, then the end of results (202)
//   flood-tag = b                     flood: goes into the folder name of every result
//   ping-flood = 0                    > 0: after the login this many pings (751), reading
//   ping-flood-payload = 16           nothing more, payloads this long; then it closes
//   utf8-search = silent              a search holding UTF-8 sequences is answered in this
//                                     search mode instead, as by a Latin-1-only server
//   filter = on                       on: answer only files holding every search word; off
//   max-results = on                  on: send at most MAX_RESULTS answers; off: every match
//   error404 = invalid search request the text the 404 search modes send
//   download = ack                    ack | offline | queuelimit | silent (for 203)
//   alt-download = ack                the same for the alternate download (500 -> 501)
//   queue-limit = 3                   the limit that queuelimit reports (620)
//   ping = on                         on: answer 751 with 752; off
//   ping-delay = 0                    milliseconds before the 752 goes out
//   browse = answer                   answer | noend | close | silent | flood (for 211): answer
//   sends
//                                     212 per file of the nick, then 213 (for a nick without
//                                     files the sign-off notice 210 first); noend leaves out
//                                     the 213; close closes instead of the 213; flood sends
//                                     flood-count answers of about flood-payload bytes
//   chunk = 0                         > 0: write replies in pieces of this many bytes
//   reply-delay = 0                   milliseconds before each request's answer goes out
//   whois = nick | payload            the whole 604 payload for that nick
//   file = nick | path | size | bitrate | freq | length | speed | port [| ip]
//   content = holiday.wrp             the bytes the sharer of the file line before serves
//                                     (--serve-files), from a file beside the config; its
//                                     size replaces the announced one
//   sharer = nick | not-shared        how the nick's files listed above are served: serves |
//                                     queue-full (620 from the server) | not-shared | invalid
//                                     (the peer's refusal) | other-bytes (another file of the
//                                     same size)
//
// The fields of "file" and "whois" are separated by " | " (blank, bar, blank), so a bar
// inside a path ("Song|wav.mp3") stays part of the path. port is the sharer's data port
// (0 = firewalled); ip is dotted ("127.0.0.1") or an address number, 127.0.0.1 if left out.

#include <QByteArray>
#include <QString>

class NapServer;

struct NapsimConfigError
{
    int line = 0; // 1-based; 0 when the error is about the file as a whole
    QString message;

    QString toString() const; // "line 3: unknown key 'colour'"
};

namespace NapsimConfig {

inline constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
inline constexpr qint64 MaxContentSize = 16 * 1024 * 1024;

// Applies every setting of `text` to `server`; "content" files are looked up in `folder`.
// On an error, returns false with the first error; the settings before the bad line have
// already been applied.
bool apply(const QByteArray& text, NapServer& server, NapsimConfigError* error,
           const QString& folder = QStringLiteral("."));

// Reads the file (at most MaxFileSize bytes) and applies it.
bool load(const QString& path, NapServer& server, NapsimConfigError* error);

} // namespace NapsimConfig
