// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>

// The message log every part of the search client writes into. It only formats and
// announces lines; the window's message view and the headless search's stderr are sinks
// connected to lineAdded.
class MessageLog : public QObject
{
    Q_OBJECT

public:
    enum Kind
    {
        Motd = 0,
        Error = 1,
        Status = 2,
        Plain = 3,
        Heading = 4,
    };

    struct Line
    {
        int kind = Plain;
        QByteArray text;    // the inserted text without its CR LF ("<STAT>Connected!")
        quint32 colour = 0; // 0xAARRGGBB, as QColor::fromRgb takes it
        bool bold = false;
    };

    explicit MessageLog(QObject* parent = nullptr);

    // Appends one line of kind `ttype`; any other kind than 0 to 4 adds nothing.
    void addtomsgs(int ttype, const QByteArray& data);

    // The line `addtomsgs` would insert, or false for an unknown kind. Control
    // characters in `data` are shown escaped ("\x1b").
    static bool formatLine(int ttype, const QByteArray& data, Line* line);

Q_SIGNALS:
    void lineAdded(const MessageLog::Line& line);
};
