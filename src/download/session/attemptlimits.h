// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <QObject>

class QTimer;

// The bounds that make every run of the engine end, in the window as without it: how
// often a failed attempt may start again, how long the run may go without getting any
// further, and how long a peer may stay silent during its exchange. It only counts and
// times; the session decides what an expiry means for the state it is in.
class AttemptLimits : public QObject
{
    Q_OBJECT

public:
    // How far the run has got; only a stage beyond the furthest one so far is progress,
    // so attempts that fail the same way again and again do not hold the run for ever.
    enum class Stage
    {
        Started,
        LoggedIn,
        Acknowledged,
        PeerConnected,
    };

    explicit AttemptLimits(QObject* parent = nullptr);

    // A failed attempt starts again at most maxRestarts times, a run that gets no further
    // for progressLimit gives up, and a peer that sends nothing for peerSilenceLimit ends
    // its exchange. Set before the run begins; tests shorten them.
    int maxRestarts = 5;
    std::chrono::milliseconds progressLimit{120000};
    std::chrono::milliseconds peerSilenceLimit{60000};

    // The run starts: nothing counted yet, the progress watch runs.
    void begin();
    // One more restart of a failed attempt; false when the restarts are used up.
    bool takeRestart();
    int restarts() const { return m_restarts; }

    void reached(Stage stage);
    // File bytes were written: progress whatever the stage.
    void fileProgress();
    // A wait the user asked for (the queue-limit countdown) is no lack of progress.
    void pauseProgressWatch();
    void resumeProgressWatch();

    // A peer exchange begins, the peer sent something, or the exchange is over.
    void watchPeer();
    void peerSpoke();
    void stopPeerWatch();

    // The run has ended: nothing fires any more.
    void stop();

Q_SIGNALS:
    void noProgress(); // progressLimit passed without progress
    void peerSilent(); // the peer sent nothing for peerSilenceLimit

private:
    QTimer* m_progressWatch;
    QTimer* m_peerWatch;
    int m_restarts = 0;
    Stage m_furthest = Stage::Started;
};
