// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/servers/serverdirectoryform.h"

#include "client/servers/serverdirectory.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/twips.h"
#include "theme/theme.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Shows the progress of a server directory in a small frameless window that follows the
// directory's signals. A progress start sets the title and status, centres the window and raises
// it; later status changes replace only the text, and the end hides the window. The window keeps
// no progress state of its own beyond what its title and label show, so it can be shown again for
// the next run.
constexpr int kWidthTwips = 4500;
constexpr int kStatusTwips = 900; // the area under the strip that holds the status line

} // namespace

ServerDirectoryForm::ServerDirectoryForm(ServerDirectory& directory, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_directory(directory)
{
    setObjectName(QStringLiteral("napigatorfrm"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#napigatorfrm { background: %1; border: 1px solid %2; }"
                                 "#status { color: %3; }")
                      .arg(Theme::kCard.name(), Theme::kNavy.name(), Theme::kText.name()));

    m_title = new TitleStrip(this);
    m_title->setButtons(0);
    m_title->setIconVisible(false);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    // With 1440 twips to the inch, 900 come to 60 pixels at 96 dpi.
    m_status->setMinimumHeight(Twips::toPixelsY(kStatusTwips, this));

    auto* column = new QVBoxLayout(this);
    // One pixel on each side keeps the children off the border that the style sheet draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addWidget(m_status, 1);
    // The height comes from the filled layout, so this has to follow the addWidget() calls.
    setFixedSize(Twips::toPixelsX(kWidthTwips, this), sizeHint().height());

    connect(&m_directory, &ServerDirectory::progressShown, this,
            &ServerDirectoryForm::showProgress);
    connect(&m_directory, &ServerDirectory::statusChanged, this,
            [this](const QByteArray& status) { m_status->setText(shown(status)); });
    connect(&m_directory, &ServerDirectory::progressClosed, this, &QWidget::hide);

    // A progress that began before the connections above were made has already sent its signal, so
    // it is picked up here.
    if (m_directory.isProgressVisible()) showProgress(m_directory.progressCaption());
}

QString ServerDirectoryForm::shown(const QByteArray& text) const
{
    return translate(QString::fromLatin1(text));
}

QString ServerDirectoryForm::statusText() const
{
    return m_status->text();
}

QString ServerDirectoryForm::caption() const
{
    return m_title->title();
}

void ServerDirectoryForm::showProgress(const QByteArray& caption)
{
    const QString title = shown(caption);
    m_title->setTitle(title);
    setWindowTitle(title);
    // Read from the directory, since the label may still hold the text of an earlier run.
    m_status->setText(shown(m_directory.status()));
    centreOnOwner();
    show();
    raise();
}

void ServerDirectoryForm::centreOnOwner()
{
    QRect area;
    // window() climbs to the top-level window, so a parent nested deep in a page still centres the
    // form on the whole frame.
    if (QWidget* owner = parentWidget())
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = this->screen())
        area = screen->availableGeometry();
    // An area centred on (500, 400) puts a form of 300 by 100 at (350, 350). With neither owner
    // nor screen the rectangle stays invalid and the form is not moved.
    if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}
