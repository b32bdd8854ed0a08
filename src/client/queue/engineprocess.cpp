// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/queue/engineprocess.h"

EngineProcess::~EngineProcess() = default;

void EngineProcess::leaveRunning()
{
    disconnect();
    // QProcess ends a program that still runs when it is destroyed; one it believes to
    // have ended is left alone.
    setProcessState(QProcess::NotRunning);
}
