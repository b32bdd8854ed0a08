// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

struct Hunt;

// `trw --hunt-add`, `--hunt-remove` and `--hunt-list`: the hunts file of the data folder
// edited or listed without windows. Each returns the exit status: 0 when done, 1 when the
// file could not be read or written or the hunt is not there (or there already), with the
// reason on `err`.
namespace HeadlessHuntCommands {

int add(const QString& appdir, const Hunt& hunt, std::FILE* err);
int remove(const QString& appdir, const QByteArray& name, std::FILE* err);
// One tab-separated line per hunt after a header line: name, search text, method,
// interval in minutes, on ("1"/"0"), category, word list, last run, next run (local time
// "yyyy-MM-dd HH:mm", empty when never; "now" when a hunt that never ran is due), new
// files of the last run.
int list(const QString& appdir, std::FILE* out, std::FILE* err);

// The method's name on the command line ("normal", "wordlist", "wrapster", "video").
QByteArray methodName(int method);

} // namespace HeadlessHuntCommands
