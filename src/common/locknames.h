// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

// Where the programs put the lock files they share.

// The lock beside a local file that one engine downloads into: a second engine for the
// same file finds it held and leaves the file alone.
QString LocalFileLockPath(const QString& localFile);

// The lock in the data folder that keeps one login exchange at a time with `server`
// ("host:port" as the lists hold it) for the account of that folder. The server text
// comes from outside: it only ever names a file inside `dataFolder`.
QString LoginLockPath(const QString& dataFolder, const QByteArray& server);
