// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QWidget>

class QPlainTextEdit;
class QueueRunner;

// The log of one entry of the download manager's queue run, as its engine writes it
// (the engine window's log view for an engine that runs without its window). It follows
// the run while it is open.
class QueueLogWindow : public QWidget
{
    Q_OBJECT

public:
    QueueLogWindow(QueueRunner& runner, const QByteArray& key, QWidget* owner);

    QByteArray key() const { return m_key; }
    QPlainTextEdit* view() const { return m_view; }

private:
    void refresh();

    QueueRunner& m_runner;
    QByteArray m_key;
    QPlainTextEdit* m_view = nullptr;
};
