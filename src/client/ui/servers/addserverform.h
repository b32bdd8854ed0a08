// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class ServerList;

// "Add Server": one server typed in as host:port and its network, checked as a line of
// "servers.ini" is checked before it joins the end of the list. The reason a row is
// refused shows under the fields, which keep what was typed.
class AddServerForm : public QDialog
{
    Q_OBJECT

public:
    AddServerForm(ServerList& servers, QWidget* owner);

    QLineEdit* addressField() const { return m_address; }
    QLineEdit* networkField() const { return m_network; }
    QString problemText() const;

    // How a refusal reads in the window's language; as it is by default.
    std::function<QString(const QString&)> translate = [](const QString& text) { return text; };

Q_SIGNALS:
    // A row went into the list.
    void serverAdded(const QByteArray& address);

private:
    void addServer();

    ServerList& m_servers;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_network = nullptr;
    QLabel* m_problem = nullptr;
};
