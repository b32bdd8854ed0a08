// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/search/resultbuffer.h"

#include <QByteArray>

#include <vector>

class QueueModel;
class ResultListModel;

// Puts the files of `rows` into the download manager's category `category`, which is
// added when the manager has none of that name. Files it holds already, in any category,
// and files whose details would break a line of its file are left out. Returns how many
// went in.
int fileIntoCategory(QueueModel& all, const QByteArray& category,
                     const std::vector<ResultRow>& rows);

// Moves `rows` into `list` with `origin` as the name of where they came from; rows whose
// files the list holds already are dropped.
void moveIntoList(ResultListModel& list, std::vector<ResultRow>& rows, const QByteArray& origin,
                  bool filesizeinbyte);
