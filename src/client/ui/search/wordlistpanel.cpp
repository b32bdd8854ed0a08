// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/search/wordlistpanel.h"

#include "client/search/searchdriver.h"
#include "client/ui/frame/captiontable.h"
#include "client/ui/frame/filedialogs.h"
#include "client/ui/frame/pagestyle.h"
#include "common/nametext.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

QLineEdit* makeDisplay(const char* objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(objectName));
    field->setFocusPolicy(Qt::NoFocus);
    PageStyle::markAsDisplay(field);
    return field;
}

// The width at which `field` shows `text` whole, frame and margins included.
int widthForText(const QLineEdit* field, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, field)
                                         : 0;
    const QMargins textMargins = field->textMargins();
    const QMargins contents = field->contentsMargins();
    // QLineEdit keeps two pixels free on either side of its text.
    const int inner = field->fontMetrics().horizontalAdvance(text) + 4 + textMargins.left() +
                      textMargins.right() + contents.left() + contents.right();
    // A character's width of slack: style sheets add padding the style does not report.
    return field->style()
               ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, field->height()),
                                  field)
               .width() +
           field->fontMetrics().averageCharWidth();
}

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

WordListPanel::WordListPanel(SearchDriver& driver, const QString& folder, QWidget* parent)
    : QWidget(parent), m_driver(driver), m_folder(folder)
{
    setObjectName(QStringLiteral("twl"));
    PageStyle::makeCard(this);

    auto* label11 = new QLabel(QStringLiteral("Current WordList Entry:"), this);
    label11->setObjectName(QStringLiteral("Label11"));
    auto* label10 = new QLabel(QStringLiteral("Next WordList Entry:"), this);
    label10->setObjectName(QStringLiteral("Label10"));
    m_curword = makeDisplay("curword", this);
    m_nextword = makeDisplay("nextword", this);

    m_wordload = makeButton("wordload", "Load", this);
    m_go = makeButton("Command10", "Go", this);
    m_go->setProperty("primary", true);
    m_close = makeButton("Command9", "Close", this);
    connect(m_wordload, &QPushButton::clicked, this, &WordListPanel::openDialog);
    connect(m_go, &QPushButton::clicked, this, &WordListPanel::onGo);
    connect(m_close, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_wordload);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_go);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(label11, 0, 0);
    grid->addWidget(m_curword, 0, 1);
    grid->addWidget(label10, 1, 0);
    grid->addWidget(m_nextword, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(&m_driver, &SearchDriver::wordDisplayChanged, this, &WordListPanel::updateDisplay);
    updateDisplay(m_driver.curword(), m_driver.nextword());
}

bool WordListPanel::loadFile(const QString& path)
{
    QByteArray box;
    const bool ok = m_driver.loadWordList(path, &box);
    if (!ok && !box.isEmpty()) showError(QString::fromLatin1(box));
    // The display is refreshed whatever the reader made of the file; a refused file has
    // left the entries as they were.
    m_driver.refreshWordDisplay();
    return ok;
}

void WordListPanel::filesChosen(const QStringList& paths)
{
    if (paths.isEmpty()) return;
    if (paths.size() > 1) {
        showError(QStringLiteral("Please select only one File!"));
        return;
    }
    loadFile(paths.first());
}

void WordListPanel::applyTexts(const LanguageModule& language)
{
    static constexpr KeyedCaption kCaptions[] = {
        {"t2s8", "Label11"},    {"t2s9", "Label10"},   {"t2s10", "wordload"},
        {"t2s11", "Command10"}, {"t2s12", "Command9"},
    };
    applyKeyedCaptions(*this, kCaptions, language);
}

void WordListPanel::openDialog()
{
    // Opened once and kept, non-modal, so the search tab stays live behind it.
    if (!m_dialog) {
        m_dialog = new QFileDialog(window(), QStringLiteral("Open TRW-WordList"), m_folder,
                                   QStringLiteral("TRW-WordList File (*.twl)"));
        m_dialog->setObjectName(QStringLiteral("twldialog"));
        m_dialog->setFileMode(QFileDialog::ExistingFiles);
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        connect(m_dialog, &QFileDialog::filesSelected, this, &WordListPanel::filesChosen);
        closeCompletionWithDialog(m_dialog);
    }
    m_dialog->open();
}

void WordListPanel::showError(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), text,
                                QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("twlerror"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void WordListPanel::updateDisplay(const QByteArray& curword, const QByteArray& nextword)
{
    // The hint is the longest text the panel itself puts here; it is read whole. A longer
    // entry scrolls, and its tip shows it all.
    const QString hint = QString::fromLatin1(m_driver.noWordlistText);
    for (QLineEdit* field : {m_curword, m_nextword}) {
        const QString text = decodeName(field == m_curword ? curword : nextword);
        field->setMinimumWidth(widthForText(field, hint));
        field->setText(text);
        field->setCursorPosition(0);
        field->setToolTip(text);
    }
}

void WordListPanel::onGo()
{
    // Without servers or entries nothing happens; missing account data is reported by
    // the driver's accountMissing. Either way the panel stays.
    if (!m_driver.go()) return;
    hide();
    Q_EMIT closed();
}
