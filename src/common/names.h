// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Remote paths are the peers' Windows-style paths: the file name follows the last '\'.
// With `keep` true the path is returned as it is.
QByteArray FileNameOfPath(QByteArrayView path, bool keep);

// Undoes the disguised-extension naming: "base|wav.mp3" becomes "base.wav". A name
// whose eighth character from the end is not '|' (or that is shorter than eight
// characters) comes back unchanged.
QByteArray RestoreFileName(QByteArrayView name);

// Every '|' becomes '_', except in a text that begins with '|', which is returned as it is.
QByteArray ReplaceBars(QByteArrayView text);

// The short name of a remote path as lists show it and the engine names the local file.
QByteArray DisplayName(QByteArrayView remotePath);
// The same written at the end of `out`; `remotePath` must not lie in `out`.
void AppendDisplayName(QByteArray& out, QByteArrayView remotePath);
// The same written at `to`, which has room for remotePath.size() bytes (the name is never
// longer); returns its length.
qsizetype WriteDisplayName(char* to, QByteArrayView remotePath);
