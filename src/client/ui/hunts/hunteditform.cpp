// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/hunts/hunteditform.h"

#include "client/settings/searchoptions.h"
#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/windowplace.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// Shows one hunt in a small tool window and hands back a changed copy. The constructor fills the
// fields from the hunt, lays them out and frames them with a title strip. OK, or Enter, emits
// accepted() with the result of edited() but leaves the form open, so the receiver either closes
// it or calls refuse() to show why not. Cancel, Escape and the strip's close button close it
// without a result, and closing deletes the form.
HuntEditForm::HuntEditForm(const Hunt& hunt, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_hunt(hunt)
{
    // Has to come before styleToolWindow(), whose rule finds the window by this name.
    setObjectName(QStringLiteral("hunt_edit_form"));
    setAttribute(Qt::WA_DeleteOnClose);
    styleToolWindow(this, Theme::kSurface, PageStyle::primaryButtonRules());
    const QString title = QStringLiteral("Hunt ") + QString::fromUtf8(hunt.name);
    setWindowTitle(title);

    m_text = new QLineEdit(decodeName(hunt.text), this);
    m_text->setObjectName(QStringLiteral("hunt_text"));
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("hunt_method"));
    // The items keep the order of methods(), because the hunt stores its method as a position in
    // this list.
    for (const QByteArray& entry : SearchOptions::methods())
        m_method->addItem(QString::fromLatin1(entry));
    m_method->setCurrentIndex(hunt.method);
    m_wordlist = new QLineEdit(QFile::decodeName(hunt.wordlist), this);
    m_wordlist->setObjectName(QStringLiteral("hunt_wordlist"));
    m_every = new QSpinBox(this);
    m_every->setObjectName(QStringLiteral("hunt_every"));
    // The range goes in before the value: a spin box starts with 0 to 99 and would cut a larger
    // value down to 99.
    m_every->setRange(Hunt::kMinEvery, Hunt::kMaxEvery);
    m_every->setSuffix(QStringLiteral(" min"));
    m_every->setValue(hunt.every);
    m_category = new QLineEdit(QString::fromLatin1(hunt.category), this);
    m_category->setObjectName(QStringLiteral("hunt_category"));
    m_category->setPlaceholderText(QStringLiteral("no download-manager category"));
    m_on = new QCheckBox(QStringLiteral("On"), this);
    m_on->setObjectName(QStringLiteral("hunt_on"));
    m_on->setChecked(hunt.on);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("hunt_problem"));
    m_problem->setWordWrap(true);
    // Takes no room in the grid until refuse() shows it.
    m_problem->hide();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("hunt_ok"));
    ok->setProperty("primary", true);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("hunt_cancel"));
    connect(ok, &QPushButton::clicked, this, [this] { Q_EMIT accepted(edited()); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 10, 12, 12);
    int row = 0;
    // Adds one caption and field, then steps the shared row counter, which the rows below go on
    // using.
    const auto add = [&](const char* caption, QWidget* field) {
        grid->addWidget(new QLabel(QLatin1String(caption), this), row, 0);
        grid->addWidget(field, row++, 1);
    };
    add("Search:", m_text);
    add("Method:", m_method);
    add("Word list:", m_wordlist);
    add("Every:", m_every);
    add("Category:", m_category);
    grid->addWidget(m_on, row++, 1);
    grid->addWidget(m_problem, row++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // Mask 1 leaves only the close button in the strip.
    m_title = frameToolWindow(this, title, 1, grid);
    connect(m_title, &TitleStrip::closeRequested, this, &QWidget::close);
    // A frameless tool window has no dialog to give it these: Enter is "OK", Escape
    // "Cancel", and the search text has the focus.
    new ToolWindowKeys(
        this, m_text, [ok] { ok->click(); }, [this] { close(); });
    // Comes after the layout is complete, so that the size hint covers strip and fields, and
    // before centring, which uses the window's size.
    resize(qMax(sizeHint().width(), 420), sizeHint().height());
    centreOnOwner(this, owner);
}

Hunt HuntEditForm::edited() const
{
    // Starts from the hunt the form was opened with, so whatever has no field here, such as the
    // name, is kept.
    Hunt h = m_hunt;
    // Texts the servers cannot receive become '?', as the search box would not send them.
    h.text = encodeWindows1252(m_text->text());
    h.method = m_method->currentIndex();
    // Spaces around the path are dropped, and it goes back to the file system's encoding, the
    // reverse of the decoding in the constructor.
    h.wordlist = QFile::encodeName(m_wordlist->text().trimmed());
    h.every = m_every->value();
    // Characters outside Latin-1 are replaced here.
    h.category = m_category->text().trimmed().toLatin1();
    h.on = m_on->isChecked();
    return h;
}

// Changes only the texts; positions stay, so edited() still returns the right method. With fewer
// captions than methods the rest keep their text, and surplus captions are ignored.
void HuntEditForm::setMethodCaptions(const QStringList& captions)
{
    for (int i = 0; i < m_method->count() && i < captions.size(); ++i)
        m_method->setItemText(i, captions.at(i));
}

// The form stays open with its entries untouched, so the user can correct them and press OK again.
// The message stays until another refusal replaces it.
void HuntEditForm::refuse(const QByteArray& problem)
{
    m_problem->setText(QString::fromUtf8(problem));
    m_problem->show();
}
