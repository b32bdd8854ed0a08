// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QString>

// One napsim server as a child process on a port it picked itself. It ends with its
// owner: its stdin is closed when this object goes away.
class NapsimProcess
{
public:
    // `program` is the napsim binary; empty takes $TRW_NAPSIM. Without `keepLog` what
    // napsim logs goes nowhere, so a long run cannot fill the pipe, and receivedOfType()
    // finds nothing.
    explicit NapsimProcess(const QString& program = {}, bool keepLog = true);
    ~NapsimProcess();
    NapsimProcess(const NapsimProcess&) = delete;
    NapsimProcess& operator=(const NapsimProcess&) = delete;

    // Writes `config` to a file in `dir`, starts napsim and waits for its port.
    bool start(const QString& dir, const QString& name, const QByteArray& config);
    quint16 port() const { return m_port; }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(m_port); }

    // Payloads of every packet of `type` napsim logged so far, in order.
    QByteArrayList receivedOfType(int type);

private:
    QProcess m_process;
    QString m_program;
    bool m_keepLog = true;
    quint16 m_port = 0;
    QByteArray m_log;
};
