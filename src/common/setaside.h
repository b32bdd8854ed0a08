// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// A file the program owns but could not load (too large, unreadable) must not be
// overwritten by the next save: it is renamed out of the way, to "NAME.unloaded" or, when
// that is taken, "NAME.unloaded.2" and so on. Returns the new path, or an empty one with
// `reason` when nothing could be renamed; the file is then where it was.
QString SetAsideUnloaded(const QString& path, QString* reason);
