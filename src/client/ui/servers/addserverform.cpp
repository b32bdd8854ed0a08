// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/servers/addserverform.h"

#include "client/servers/serverlist.h"
#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/windowplace.h"
#include "theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The servers take single-byte text only; a character beyond Latin-1 would be sent as "?".
bool fitsLatin1(const QString& text)
{
    // The text goes to Latin-1 and back, and any character lost on the way makes the two differ:
    // "Köln" returns unchanged, while "Łódź" does not. Empty text passes.
    return QString::fromLatin1(text.toLatin1()) == text;
}

} // namespace

// The list is kept by reference, so it must outlive the form.
AddServerForm::AddServerForm(ServerList& servers, QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint), m_servers(servers)
{
    setObjectName(QStringLiteral("addserverform"));
    styleToolWindow(this, Theme::kSurface, PageStyle::primaryButtonRules());
    setWindowTitle(QStringLiteral("Add Server"));
    // Both accept() and reject() end in QDialog::done(), which with this attribute also deletes
    // the form. It therefore has to be created with new, and a pointer to it must not be used once
    // it has closed.
    setAttribute(Qt::WA_DeleteOnClose);

    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("txt_serveraddress"));
    m_address->setPlaceholderText(QStringLiteral("host:port"));
    m_network = new QLineEdit(this);
    m_network->setObjectName(QStringLiteral("txt_servernetwork"));
    auto* addressLabel = PageStyle::makeLabel("lbl_serveraddress", "Server IP:", this);
    auto* networkLabel = PageStyle::makeLabel("lbl_servernetwork", "Server Network:", this);
    addressLabel->setBuddy(m_address);
    networkLabel->setBuddy(m_network);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lbl_serverproblem"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::kErrorText.name()));
    m_problem->hide();

    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("cmd_add"));
    add->setProperty("primary", true);
    // Enter in either field presses this button and so runs addServer().
    add->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmd_cancel"));
    connect(add, &QPushButton::clicked, this, &AddServerForm::addServer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(m_address, 0, 1);
    grid->addWidget(networkLabel, 1, 0);
    grid->addWidget(m_network, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(6);
    body->addLayout(grid);
    body->addWidget(m_problem);
    body->addLayout(buttons);

    frameToolWindow(this, QStringLiteral("Add Server"), 0, body);
    // Room for 28 letters "x" in the field's own font: at 7 pixels a letter, 196 pixels.
    m_address->setMinimumWidth(m_address->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28);
    centreOnOwner(this, owner);
    m_address->setFocus();
}

QString AddServerForm::problemText() const
{
    // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
    // false as long as the form is not on screen.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void AddServerForm::addServer()
{
    const QString address = m_address->text().trimmed();
    const QString network = m_network->text().trimmed();
    QByteArray problem;
    // This has to look at the typed text, because after toLatin1() a lost character can no longer
    // be told from one that was really entered.
    if (!fitsLatin1(address) || !fitsLatin1(network))
        problem = "the servers only take Western European (Latin-1) characters";
    const ServerRow row{address.toLatin1(), network.toLatin1()};
    // The list's own check runs only if the first one passed, so its answer cannot overwrite the
    // Latin-1 reason. An empty result accepts the row.
    if (problem.isEmpty()) problem = ServerList::rowProblem(row);
    if (!problem.isEmpty()) {
        // `translate` is called at each refusal, so the owner may set it at any time after
        // construction.
        m_problem->setText(translate(QString::fromLatin1(problem)));
        m_problem->show();
        // Room for the reason below the fields, rather than squeezing them.
        adjustSize();
        m_address->setFocus();
        return;
    }
    // The row joins the list before the signal, so a directly connected slot already finds it
    // there. accept() comes last because it closes the form and leads to its deletion.
    m_servers.addRow(row.address, row.network);
    Q_EMIT serverAdded(row.address);
    accept();
}
