// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/users/whoiswindow.h"

#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/twips.h"
#include "client/users/whoisquery.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 3825;
constexpr int kHeight = 3720;

} // namespace

WhoisWindow::WhoisWindow(std::unique_ptr<WhoisQuery> query, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_query(std::move(query))
{
    static_assert(std::tuple_size_v<decltype(m_values)> == WhoisQuery::FieldCount);
    setObjectName(QStringLiteral("whois"));
    setAttribute(Qt::WA_DeleteOnClose);
    Theme::apply(this);

    m_title = new TitleStrip(this);
    m_title->setIconVisible(false);
    m_title->setButtons(0);
    m_title->setTitle(decodeName(m_query->title()));

    m_frame = new QGroupBox(QStringLiteral("Please wait..."), this);
    m_frame->setObjectName(QStringLiteral("stat"));
    auto* grid = new QGridLayout(m_frame);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    for (int field = 0; field < WhoisQuery::FieldCount; ++field) {
        auto* caption = new QLabel(decodeName(WhoisQuery::caption(field)), m_frame);
        caption->setObjectName(QStringLiteral("caption(%1)").arg(field));
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        auto* value = new QLabel(m_frame);
        value->setObjectName(QStringLiteral("resp(%1)").arg(field));
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A long value may be cut at the window's edge; the captions never are.
        value->setMinimumWidth(1);
        grid->addWidget(caption, field, 0);
        grid->addWidget(value, field, 1);
        m_values[size_t(field)] = value;
    }
    grid->setColumnStretch(1, 1);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    new ToolWindowKeys(
        this, m_ok, [this] { m_ok->click(); }, [this] { close(); });

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 8);
    body->setSpacing(6);
    body->addWidget(m_frame, 1);
    body->addWidget(m_ok, 0, Qt::AlignHCenter);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    frame->addWidget(m_title);
    frame->addLayout(body, 1);

    connect(m_query.get(), &WhoisQuery::titleChanged, this,
            [this](const QByteArray& text) { m_title->setTitle(translate(decodeName(text))); });
    connect(m_query.get(), &WhoisQuery::fieldsChanged, this, &WhoisWindow::showFields);
    connect(m_query.get(), &WhoisQuery::frameCaptionCleared, this,
            [this] { m_frame->setTitle(QString()); });
    connect(m_query.get(), &WhoisQuery::errorOccurred, this, &WhoisWindow::showError);
    showFields();
}

WhoisWindow::~WhoisWindow() = default;

// "01 h 02 min. 05 sec.": the units in the window's language, a word at a time.
QString WhoisWindow::timeWords(const QString& text) const
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words)
        word = translate(word);
    return words.join(QLatin1Char(' '));
}

QLabel* WhoisWindow::valueLabel(int field) const
{
    return field >= 0 && field < WhoisQuery::FieldCount ? m_values[size_t(field)] : nullptr;
}

void WhoisWindow::showFields()
{
    for (int field = 0; field < WhoisQuery::FieldCount; ++field) {
        const QString text = decodeName(m_query->value(field));
        // The time is this program's own wording; the other values are the server's, whose
        // own words the tip keeps.
        const bool time = field == WhoisQuery::OnlineSinceField;
        m_values[size_t(field)]->setText(time ? timeWords(text) : translate(text));
        m_values[size_t(field)]->setToolTip(time ? timeWords(text) : text);
    }
    fitContents();
}

// The classic fixed size, grown where this desktop's fonts or the values need more room,
// but never past twice the classic width, whatever a server sends. The theme's style
// sheet changes fonts and margins, so the size is measured after polishing.
void WhoisWindow::fitContents()
{
    const QSize classic(Twips::toPixelsX(kWidth, this), Twips::toPixelsY(kHeight, this));
    ensurePolished();
    QSize size = classic.expandedTo(sizeHint());
    size.setWidth(qMin(size.width(), 2 * classic.width()));
    setFixedSize(size);
}

// Raised from network handlers: never modal-blocking, one box at a time.
void WhoisWindow::showError(const QByteArray& text)
{
    if (m_errorBox) {
        m_errorBox->setText(decodeName(text));
        m_errorBox->raise();
        return;
    }
    m_errorBox = new QMessageBox(QMessageBox::Critical, QStringLiteral("Whois error!"),
                                 decodeName(text), QMessageBox::Ok, this);
    m_errorBox->setObjectName(QStringLiteral("whois_error"));
    m_errorBox->setAttribute(Qt::WA_DeleteOnClose);
    m_errorBox->open();
}
