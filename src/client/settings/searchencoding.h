// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// How the search words go out ([Options] `encoding`, "Names:" of the advanced options).
// Servers match the bytes they are sent against the bytes sharers announced, and
// sharers announce in UTF-8 or in their Windows code page.
namespace SearchEncoding {

enum Encoding
{
    Automatic = 0, // plain ASCII once; other text in Windows-1252 and in UTF-8
    Latin1 = 1,    // Windows-1252
    Utf8 = 2,
};

// "Automatic", "Latin-1", "UTF-8": the list's entries, in [Options] position order.
const QByteArrayList& entries();

// The requests one search makes of each server, in the order they go out. `text` is
// the search text in any encoding (it is read as a name is). Automatic sends a text
// that Windows-1252 cannot hold in UTF-8 only, rather than with question marks.
QByteArrayList wordForms(QByteArrayView text, int encoding);

// Whether `c` can go out under `encoding`: everything but Latin-1 takes every character.
bool canSend(char32_t c, int encoding);

} // namespace SearchEncoding
