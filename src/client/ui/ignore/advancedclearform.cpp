// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/ignore/advancedclearform.h"

#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/windowplace.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Lets the user remove result rows by file name, user name or server, then reports how many went.
// One index runs through the form: option button i belongs to m_kept[i], and eventFilter() copies
// that text into the box when the button gets the focus. removeMatching() works on the box's
// current text, which may have been edited, and on the checked button. It changes the shared
// result model directly, so that model must outlive the dialog.
constexpr int kWidthTwips = 3975;
constexpr int kHeightTwips = 2760;

} // namespace

AdvancedClearForm::AdvancedClearForm(ResultListModel& results, const QByteArray& DaFileName,
                                     const QByteArray& DaUname, const QByteArray& DaServer,
                                     QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint),
      m_results(results), m_kept{DaFileName, DaUname, DaServer}
{
    setObjectName(QStringLiteral("Form2"));
    styleToolWindow(this, Theme::kSurface, PageStyle::primaryButtonRules());
    setWindowTitle(QStringLiteral("Advanced Clear "));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(4);
    body->addWidget(PageStyle::makeLabel("Label1", "Remove all Entrys wich contains in ", this));
    const char* const captions[3] = {"the Filename Field", "the Username Field",
                                     "the Server Field"};
    for (int i = 0; i < 3; ++i) {
        m_selecte[i] = new QRadioButton(QLatin1String(captions[i]), this);
        m_selecte[i]->setObjectName(QStringLiteral("selecte(%1)").arg(i));
        m_selecte[i]->installEventFilter(this);
        body->addWidget(m_selecte[i]);
    }
    // Checking a button from code does not give it the focus, so eventFilter() does not fill the
    // box; the file name is put in directly below.
    m_selecte[0]->setChecked(true);
    m_contains = new QLineEdit(decodeName(DaFileName), this);
    m_contains->setObjectName(QStringLiteral("contains"));
    body->addWidget(m_contains);

    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("Command1"));
    remove->setProperty("primary", true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(remove, &QPushButton::clicked, this, &AdvancedClearForm::removeMatching);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // The keys click the buttons instead of calling the slots, so key and mouse take the same
    // path.
    new ToolWindowKeys(
        this, m_contains, [remove] { remove->click(); }, [cancel] { cancel->click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    body->addLayout(buttons);

    m_title = frameToolWindow(this, QStringLiteral("Advanced Clear "), 0, body);
    fixClassicSize(this, kWidthTwips, kHeightTwips);
    // Last, because centring needs the final size. At 96 dpi, 15 twips to the pixel, 3975 by 2760
    // twips are 265 by 184 pixels.
    centreOnOwner(this);
}

// Null for an index outside 0 to 2.
QRadioButton* AdvancedClearForm::option(int index) const
{
    return index >= 0 && index < 3 ? m_selecte[index] : nullptr;
}

// Option buttons with the same parent exclude each other, so when neither of the last two is
// checked the first one is meant.
AdvancedClear::Field AdvancedClearForm::chosenField() const
{
    if (m_selecte[1]->isChecked()) return AdvancedClear::UsernameField;
    if (m_selecte[2]->isChecked()) return AdvancedClear::ServerField;
    return AdvancedClear::FilenameField;
}

void AdvancedClearForm::removeMatching()
{
    const QByteArray contains = m_contains->text().toUtf8();
    const AdvancedClear::Field field = chosenField();
    const int count = AdvancedClear::removeMatching(m_results, field, contains);
    // The box belongs to the main window: this dialog is gone by the time it is read.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Status"),
                                decodeName(AdvancedClear::statusText(field, count, contains)),
                                QMessageBox::Ok, parentWidget());
    box->setObjectName(QStringLiteral("advancedClearStatus"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // With WA_DeleteOnClose, close() leaves the deletion to the event loop, so the rest of this
    // method still runs on a live object. The dialog goes first because it is modal to the window
    // the box belongs to.
    close();
    // open() returns at once, where exec() would start a nested event loop.
    box->open();
}

bool AdvancedClearForm::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever was typed in the box is replaced each time an option button gains the focus, by
    // mouse or by key. The event is passed on, so the button still reacts as usual.
    if (event->type() == QEvent::FocusIn)
        for (int i = 0; i < 3; ++i)
            if (watched == m_selecte[i]) m_contains->setText(decodeName(m_kept[i]));
    return QWidget::eventFilter(watched, event);
}
