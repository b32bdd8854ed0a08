// SPDX-License-Identifier: GPL-3.0-or-later

#include "napsimprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Runs a server as a child process and reads back what it logs. start() writes the configuration,
// launches the program and scans its standard output for the port, then makes standard error the
// read channel. receivedOfType() depends on that switch, because its waits watch only the current
// read channel, so start() has to succeed first.
NapsimProcess::NapsimProcess(const QString& program, bool keepLog)
    : m_program(program.isEmpty() ? qEnvironmentVariable("TRW_NAPSIM") : program),
      m_keepLog(keepLog)
{
}

NapsimProcess::~NapsimProcess()
{
    if (m_process.state() == QProcess::NotRunning) return;
    // With --exit-on-stdin-close this asks the child to end; it is killed only after three more
    // seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool NapsimProcess::start(const QString& dir, const QString& name, const QByteArray& config)
{
    const QString configPath = QDir(dir).filePath(name + QLatin1String(".cfg"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) return false;
    file.close();

    if (!m_keepLog) m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(m_program,
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--config"),
                     configPath, QStringLiteral("--exit-on-stdin-close")});
    if (!m_process.waitForStarted(5000)) return false;
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    // One budget of ten seconds for all reads together, as each wait gets only what remains.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime()))) break;
        out += m_process.readAllStandardOutput();
        const QRegularExpressionMatch m = listening.match(QString::fromLatin1(out));
        if (m.hasMatch()) {
            m_port = quint16(m.captured(1).toUInt());
            m_process.setReadChannel(QProcess::StandardError);
            return m_port != 0;
        }
    }
    return false;
}

// m_log is kept between calls, so each call scans the whole log again and returns earlier packets
// too.
QByteArrayList NapsimProcess::receivedOfType(int type)
{
    // napsim logs a packet right after it arrived; give the pipe a moment to drain.
    while (m_process.waitForReadyRead(300))
        m_log += m_process.readAllStandardError();
    m_log += m_process.readAllStandardError();
    // The blank after the number keeps type 20 from matching "type 203".
    const QByteArray prefix = " type " + QByteArray::number(type) + ' ';
    QByteArrayList found;
    for (const QByteArray& line : m_log.split('\n')) {
        const qsizetype at = line.indexOf(prefix);
        if (line.startsWith("conn ") && at > 0) found << line.mid(at + prefix.size());
    }
    return found;
}
