// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/messages/messagelog.h"

#include "common/outsidetext.h"

MessageLog::MessageLog(QObject* parent) : QObject(parent) {}

bool MessageLog::formatLine(int ttype, const QByteArray& rawData, Line* line)
{
    // Lines carry server notices and file names: a line break or an escape sequence in
    // them must not make up lines of their own in the view or on a terminal.
    const QByteArray data = escapeControls(rawData);
    constexpr auto rgb = [](quint32 r, quint32 g, quint32 b) {
        return 0xff000000u | (r << 16) | (g << 8) | b;
    };
    static constexpr quint32 kRed = rgb(255, 0, 0);
    static constexpr quint32 kGrey = rgb(100, 100, 100);
    static constexpr quint32 kGreen = rgb(0, 250, 0);
    switch (ttype) {
    case Motd:
        *line = {ttype, "<MoTD>" + data, kRed, false};
        return true;
    case Error:
        *line = {ttype, "<ERR>" + data, kGrey, false};
        return true;
    case Status:
        *line = {ttype, "<STAT>" + data, kGreen, false};
        return true;
    case Plain:
        *line = {ttype, data, kGreen, false};
        return true;
    case Heading:
        *line = {ttype, data, kGreen, true};
        return true;
    default:
        return false;
    }
}

void MessageLog::addtomsgs(int ttype, const QByteArray& data)
{
    Line line;
    if (formatLine(ttype, data, &line)) Q_EMIT lineAdded(line);
}
