// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/headless/engineheadless.h"

#include <QTimer>

#include "common/nametext.h"
#include "download/session/enginesession.h"
#include "download/wrapster/unwrapster.h"

// Ties a session to two output streams, an unpacker and one exit signal. Each line is flushed at
// once, so a reader on a pipe sees it as it comes. The session's two ways of ending meet in end(),
// which passes on the first code alone. The session must outlive this object, since the destructor
// still writes to it.
EngineHeadless::EngineHeadless(EngineSession& session, std::FILE* out, std::FILE* err,
                               QObject* parent)
    : QObject(parent), m_session(session), m_out(out), m_err(err), m_unwrap(new Unwrapster(this))
{
    connect(&session.display(), &EngineDisplay::logLine, this, [this](const QByteArray& raw) {
        const QByteArray line = nameForTerminal(raw);
        std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
        std::fputc('\n', m_out);
        std::fflush(m_out);
    });
    connect(&session, &EngineSession::startupError, this,
            [this](const QString& text, const QString& title) {
                std::fprintf(m_err, "%s: %s\n", title.toLocal8Bit().constData(),
                             text.toLocal8Bit().constData());
                std::fflush(m_err);
            });
    connect(&session, &EngineSession::finished, this, [this](bool success) {
        end(success                         ? 0
            : m_session.localFileComplete() ? kAlreadyComplete
            : m_session.localFileBusy()     ? kFileBusy
                                            : 1);
    });
    connect(&session, &EngineSession::programEnd, this, &EngineHeadless::end);

    connect(m_unwrap, &Unwrapster::logLine, this, [this](const QString& line) {
        std::fprintf(m_out, "%s\n", line.toLocal8Bit().constData());
        std::fflush(m_out);
    });
    session.unpacker = [this](const QString& archive, const QString& folder,
                              const std::function<void()>& done) {
        // Connected before the start, so a finish raised during the call is not missed;
        // single-shot, so the next archive does not run this `done` again.
        const QMetaObject::Connection connection =
            connect(m_unwrap, &Unwrapster::finished, this, done, Qt::SingleShotConnection);
        if (!m_unwrap->tunwrapster(archive, folder)) {
            // After a refused start the connection must go, or a later archive's finish would run
            // this `done` a second time.
            disconnect(connection);
            done();
        }
    };
}

EngineHeadless::~EngineHeadless()
{
    // The stored function captures `this`, so it must not stay behind in the session.
    m_session.unpacker = nullptr;
}

void EngineHeadless::run()
{
    QTimer::singleShot(0, this, [this] { m_session.start(); });
}

void EngineHeadless::end(int code)
{
    if (m_ended) return;
    m_ended = true;
    Q_EMIT exitRequested(code);
}
