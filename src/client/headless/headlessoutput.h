// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdio>

// Lines of the windowless forms: written whole and flushed, so a reader sees each line
// as soon as it is complete.
void writeHeadlessLine(std::FILE* to, QByteArrayView line);
