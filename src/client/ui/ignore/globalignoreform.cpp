// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/ignore/globalignoreform.h"

#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/twips.h"
#include "client/ui/frame/windowplace.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edits the list of globally ignored words on a copy, m_words, which the owner sees only when
// accept() emits the joined text; closing in another way drops the changes. Adding and removing
// change m_words first, then showEntries() fills the list box from it again. This keeps row n of
// the box equal to entry n of m_words, which removeSelected() relies on.
constexpr int kWidthTwips = 3435;
constexpr int kHeightTwips = 3030;

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(caption), parent);
    // The object name is also the key by which button() finds it later.
    button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

GlobalIgnoreForm::GlobalIgnoreForm(const QByteArray& glignoreword, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_words(glignoreword)
{
    setObjectName(QStringLiteral("form4"));
    styleToolWindow(this, Theme::kSurface, PageStyle::primaryButtonRules());
    setWindowTitle(QStringLiteral("Global Ignore"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The placeholder is real text here, not QLineEdit's own placeholder, so text() returns it
    // until the focus comes in and eventFilter() clears it.
    m_addtxt = new QLineEdit(QString::fromLatin1(GlobalIgnoreList::kPlaceholder), this);
    m_addtxt->setObjectName(QStringLiteral("addtxt"));
    m_addtxt->installEventFilter(this);
    QPushButton* plus = makeButton("Command1", "+", this);
    m_ignolistbx = new QListWidget(this);
    m_ignolistbx->setObjectName(QStringLiteral("ignolistbx"));
    m_ignolistbx->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QPushButton* minus = makeButton("Command2", "-", this);
    QPushButton* ok = makeButton("Command3", "OK", this);
    ok->setProperty("primary", true);
    QPushButton* cancel = makeButton("Command4", "Cancel", this);
    // Ties the width to the font: at a font height of 16 pixels, each of the two is 32 wide.
    for (QPushButton* small : {plus, minus})
        small->setFixedWidth(small->fontMetrics().height() * 2);

    connect(plus, &QPushButton::clicked, this, &GlobalIgnoreForm::addWord);
    connect(minus, &QPushButton::clicked, this, &GlobalIgnoreForm::removeSelected);
    connect(ok, &QPushButton::clicked, this, &GlobalIgnoreForm::accept);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Enter takes a word typed in the box, else it is "OK".
    new ToolWindowKeys(
        this, m_addtxt,
        [this, plus, ok] {
            // The focus test matters because the placeholder counts as text while the focus is
            // elsewhere. A box holding only blanks is not typing either, so Enter then means "OK".
            const bool typing = m_addtxt->hasFocus() && !m_addtxt->text().trimmed().isEmpty();
            if (!typing) {
                ok->click();
                return;
            }
            // The box is emptied afterwards even if addWord() did not take the word.
            plus->click();
            m_addtxt->clear(); // the next Enter is "OK"
        },
        [cancel] { cancel->click(); });

    auto* grid = new QGridLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    grid->addWidget(m_addtxt, 0, 0);
    grid->addWidget(plus, 0, 1);
    grid->addWidget(m_ignolistbx, 1, 0);
    grid->addWidget(minus, 1, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    m_title = frameToolWindow(this, QStringLiteral("Global Ignore"), 0, grid);
    // At 96 dpi, 15 twips to the pixel, this is 229 by 202 pixels.
    fixClassicSize(this, kWidthTwips, kHeightTwips);
    showEntries();
    centreOnOwner(this);
}

// Null when no button has that name.
QPushButton* GlobalIgnoreForm::button(const char* objectName) const
{
    return findChild<QPushButton*>(QLatin1String(objectName));
}

// Rebuilds the whole list, which also drops the selection in it.
void GlobalIgnoreForm::showEntries()
{
    m_ignolistbx->clear();
    for (const QByteArray& word : m_words.entries())
        m_ignolistbx->addItem(decodeName(word));
}

void GlobalIgnoreForm::addWord()
{
    // The list is rebuilt only when the word was taken; a refused one leaves the view and its
    // selection alone.
    if (m_words.add(m_addtxt->text().toUtf8())) showEntries();
}

void GlobalIgnoreForm::removeSelected()
{
    QList<int> rows;
    for (const QListWidgetItem* item : m_ignolistbx->selectedItems())
        rows << m_ignolistbx->row(item);
    if (rows.isEmpty()) return;
    // The rows go over in one call because they are numbers from before the removal. Taken singly,
    // removing row 1 would move the old row 3 to 2, and a later "remove 3" would hit the wrong
    // word.
    m_words.remove(rows);
    showEntries();
}

void GlobalIgnoreForm::accept()
{
    // Sent before closing, since closing also sets off the form's deletion.
    Q_EMIT accepted(m_words.joined());
    close();
}

bool GlobalIgnoreForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only the exact placeholder is cleared on entering, so a typed word survives a change of
    // focus; a box left empty gets the placeholder back. The event goes on to the line edit, which
    // needs it for its cursor.
    if (watched == m_addtxt) {
        const QString placeholder = QString::fromLatin1(GlobalIgnoreList::kPlaceholder);
        if (event->type() == QEvent::FocusIn && m_addtxt->text() == placeholder)
            m_addtxt->clear();
        else if (event->type() == QEvent::FocusOut && m_addtxt->text().isEmpty())
            m_addtxt->setText(placeholder);
    }
    return QWidget::eventFilter(watched, event);
}
