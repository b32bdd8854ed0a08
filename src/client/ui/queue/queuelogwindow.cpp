// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/queue/queuelogwindow.h"

#include "client/queue/queuerunner.h"
#include "common/nametext.h"
#include "common/outsidetext.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

// Shows the log of one queue run in a read-only view and redraws it whole at each change the
// runner reports for that key. The constructor fills the view once itself, so lines written
// earlier show at once.
QueueLogWindow::QueueLogWindow(QueueRunner& runner, const QByteArray& key, QWidget* owner)
    : QWidget(owner, Qt::Tool), m_runner(runner), m_key(key)
{
    setObjectName(QStringLiteral("entrylog"));
    setAttribute(Qt::WA_DeleteOnClose);
    // There may be no run for the key; the title then ends after the dash. It is set only here.
    const QueueRun* run = runner.run(key);
    setWindowTitle(QStringLiteral("Log - ") +
                   QString::fromUtf8(decodeNameUtf8(run ? run->filename : QByteArray())));
    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("txt_log"));
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    resize(560, 360);
    connect(&runner, &QueueRunner::runChanged, this, [this](const QByteArray& changed) {
        if (changed == m_key) refresh();
    });
    refresh();
}

void QueueLogWindow::refresh()
{
    // Looked up afresh each time, so no pointer to a run is kept between signals; without a run
    // the view becomes empty.
    const QueueRun* run = m_runner.run(m_key);
    QByteArray text;
    if (run) {
        // The lines meant for the queue stay out of the view, as the engine window shows it.
        for (const QByteArray& line : run->log)
            if (!line.startsWith("#TRW ")) text += escapeControls(line) + '\n';
    }
    const QString shown = QString::fromUtf8(decodeNameUtf8(text));
    // Unchanged text is left alone, which keeps the reader's selection and scroll position.
    if (shown == m_view->toPlainText()) return;
    // Read before the text is replaced, as that resets scrolling; a reader at the end stays there.
    QScrollBar* bar = m_view->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    m_view->setPlainText(shown);
    if (atEnd) bar->setValue(bar->maximum());
}
