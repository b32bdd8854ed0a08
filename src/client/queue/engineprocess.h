// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QProcess>

// An engine process of the download manager's queue. Besides what QProcess does, it can
// let the engine go on after the client has quit: a QProcess destroyed while its
// program runs would end it.
class EngineProcess : public QProcess
{
    Q_OBJECT

public:
    using QProcess::QProcess;
    ~EngineProcess() override;

    // From now on the engine is no longer followed: the object forgets it without ending
    // it, and may be deleted. Its output then goes nowhere, which the engine started
    // with "--status-lines" ignores.
    void leaveRunning();
};
