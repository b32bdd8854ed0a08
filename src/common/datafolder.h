// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The data folder both programs keep "TRW.ini", "servers.ini" and "TRW.que" in:
// $TRW_HOME when set, else the user's configuration folder for the application. It is
// created when missing; on failure the path is still returned and `error` (when given)
// says why.
QString ResolveAppDir(QString* error = nullptr);
