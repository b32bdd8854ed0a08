#pragma once

#include <QByteArray>
#include <QString>

#include "download/session/engineerror.h"

class QTcpServer;

// The decisions the start-up sequence takes before it contacts anything: what to do
// with a local file of the same name, and which local port the listener takes.
class StartupPlan
{
public:
    enum class LocalFile
    {
        Fresh,    // no local file: download from the start
        Replaced, // a local file under 10 bytes was deleted: download from the start
        Resume,   // a partial local file: ask from resumebyte on and check last10bytes
        SameSize, // the local file is complete: cancel
        Bigger,   // the local file is larger than the remote one: cancel
        Failed,   // the local file or the size could not be used: start-up error
    };

    struct LocalDecision
    {
        LocalFile kind = LocalFile::Fresh;
        QByteArray line; // the log line the decision writes, empty for none
        qint64 resumebyte = -1;
        QByteArray last10bytes;
        EngineError error = EngineError::TypeMismatch; // for Failed

        bool goesAhead() const
        {
            return kind == LocalFile::Fresh || kind == LocalFile::Replaced ||
                   kind == LocalFile::Resume;
        }
    };

    // Looks at the local file `FullDownloadFile` against the expected size text; a too
    // small file is deleted here.
    static LocalDecision decideLocalFile(const QString& FullDownloadFile,
                                         const QByteArray& FullFilesize);

    enum class PortResult
    {
        Found,    // listening on `port`
        NoneLeft, // every port up to the last one is taken
        Failed,   // another error than "address in use": nothing listens
    };

    struct PortSearch
    {
        PortResult result = PortResult::Failed;
        int port = 0; // the port listened on, or the last one tried
    };

    // `calculateport`: listens on `firstPort`, moving up while the port is in use.
    static PortSearch calculateport(QTcpServer& wtcp, int firstPort, int lastPort);
};
