// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/ui/enginewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "common/nametext.h"
#include "download/session/enginesession.h"
#include "download/ui/elidedlabel.h"
#include "languagelib/languagelibrary.h"
#include "theme/theme.h"

namespace {

// File names, nicks and server texts reach every line of this window.
QString latin1(const QByteArray& text)
{
    return decodeName(text);
}

} // namespace

// The pictures live in this static library; the linker keeps them only when asked.
// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(download);
}

EngineWindow::EngineWindow(EngineSession& session, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    initResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Download"));
    setWindowIcon(windowIconPicture());
    trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    buildControls();
    applyTheme();
    setFixedSize(windowWidth, collapsedHeight);
    move(firstPosition);
    wireSession();
    showEverything();
}

EngineWindow::~EngineWindow() = default;

QPoint EngineWindow::cascadePosition(int slot, const QRect& available)
{
    if (slot <= 0) return firstPosition;
    // Ten steps down the diagonal, then the next ten start a little further right; a
    // place that would leave the screen wraps round to its other side.
    const QSize size(windowWidth, expandedHeight);
    QPoint p = firstPosition + QPoint(cascadeStep, cascadeStep) * (slot % 10) +
               QPoint(cascadeStep * 2, 0) * (slot / 10);
    if (!available.isEmpty()) {
        const int roomX = qMax(1, available.width() - size.width());
        const int roomY = qMax(1, available.height() - size.height());
        p.setX(available.left() + (p.x() - available.left()) % roomX);
        p.setY(available.top() + (p.y() - available.top()) % roomY);
    }
    return p;
}

void EngineWindow::moveToSlot(int slot)
{
    const QScreen* screen = this->screen();
    move(cascadePosition(slot, screen ? screen->availableGeometry() : QRect()));
}

QIcon EngineWindow::windowIconPicture()
{
    initResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/download/trwdownload-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon EngineWindow::progressPicture(int index)
{
    initResources();
    QIcon icon;
    if (index < 0 || index > 10) return icon;
    for (int size : {16, 32})
        icon.addFile(QStringLiteral(":/download/progress%1-%2.png")
                         .arg(index, 2, 10, QLatin1Char('0'))
                         .arg(size),
                     QSize(size, size));
    return icon;
}

void EngineWindow::buildControls()
{
    auto label = [this](const char* name, const QString& text, QRect geometry,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1StringView(name));
        l->setGeometry(geometry);
        l->setAlignment(align);
        return l;
    };
    auto value = [this](const char* name, QRect geometry,
                        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new ElidedLabel(this);
        l->setObjectName(QLatin1StringView(name));
        l->setGeometry(geometry);
        l->setAlignment(align);
        return l;
    };
    st2 = value("st2", QRect(8, 8, 329, 17), Qt::AlignCenter);
    st2->setFullText(QStringLiteral("Starting..."));
    st1 = value("st1", QRect(8, 24, 329, 17), Qt::AlignCenter);
    pro = new QProgressBar(this);
    pro->setObjectName(QStringLiteral("pro"));
    pro->setGeometry(8, 40, 329, 17);
    pro->setRange(0, 100);
    pro->setValue(0);
    pro->setTextVisible(false);
    Label5 = label("Label5", QStringLiteral("Estimated time left:"), QRect(8, 64, 104, 17));
    ttimeleft = value("ttimeleft", QRect(112, 64, 233, 17));
    Label2 = label("Label2", QStringLiteral("Download to:"), QRect(8, 80, 104, 17));
    tdldir = value("tdldir", QRect(112, 80, 233, 17));
    Label4 = label("Label4", QStringLiteral("Transfer rate:"), QRect(8, 96, 104, 17));
    tkabs = value("tkabs", QRect(112, 96, 233, 17));
    fitCaptions();

    check = new QCheckBox(QStringLiteral("&Close this dialog box when download completes"), this);
    check->setObjectName(QStringLiteral("check"));
    check->setGeometry(8, 120, 321, 17);

    show_hide_log = new QPushButton(QStringLiteral("Details >>"), this);
    show_hide_log->setObjectName(QStringLiteral("show_hide_log"));
    show_hide_log->setGeometry(112, 144, 105, 25);
    connect(show_hide_log, &QPushButton::clicked, this, &EngineWindow::toggleDetails);

    Command1 = new QPushButton(QStringLiteral("Cancel"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(224, 144, 113, 25);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    log = new QPlainTextEdit(this);
    log->setObjectName(QStringLiteral("log"));
    log->setGeometry(8, 176, 337, 121);
    log->setReadOnly(true);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    log->setFont(font);
    log->setVisible(false);

    // Escape closes a window whose download is over; while one runs, only the button
    // or the close box cancels it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escapeCloses"));
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_session.outcome() != EngineSession::Outcome::Running) close();
    });

    ico = new QSystemTrayIcon(windowIcon(), this);
    ico->setObjectName(QStringLiteral("ico"));
    connect(ico, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A single click restores too: some notification areas never report double clicks.
        if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) restoreFromTray();
    });
}

// The value column starts at 112 as designed, or further right when this platform's font
// or the language's captions are wider than the ones the layout was drawn for, so no
// caption is clipped.
void EngineWindow::fitCaptions()
{
    int valueX = 112;
    for (QLabel* caption : {Label5, Label2, Label4})
        valueX = std::max(valueX, 8 + caption->sizeHint().width() + 4);
    for (QLabel* caption : {Label5, Label2, Label4})
        caption->resize(valueX - 8, 17);
    // Before the window has its size the fields take the designed width.
    const int fullWidth = testAttribute(Qt::WA_Resized) ? width() : windowWidth;
    for (ElidedLabel* field : {ttimeleft, tdldir, tkabs})
        field->setGeometry(valueX, field->y(), fullWidth - 8 - valueX, 17);
}

void EngineWindow::applyTexts(const LanguageLibrary& language)
{
    m_translate = [&language](const QString& text) { return language.translated(text); };
    for (QLabel* caption : {Label5, Label2, Label4})
        caption->setText(shown(caption->text()));
    check->setText(shown(check->text()));
    show_hide_log->setText(shown(show_hide_log->text()));
    fitCaptions();
    showEverything();
}

QString EngineWindow::shown(const QString& english) const
{
    return m_translate(english);
}

// "[Source 1 of 2: ann on host:port] Downloading...": the source and the line each in the
// language's words.
QString EngineWindow::shownStatus(const QByteArray& text) const
{
    const QString line = latin1(text);
    const qsizetype end = line.indexOf(QLatin1String("] "));
    if (line.startsWith(QLatin1Char('[')) && end > 0)
        return QLatin1Char('[') + shown(line.mid(1, end - 1)) + QLatin1String("] ") +
               shown(line.mid(end + 2));
    return shown(line);
}

// "01 min. 05 sec. ( 1.2 mb of 4.7 mb )": a word at a time.
QString EngineWindow::shownTimeLeft(const QByteArray& text) const
{
    QStringList words = latin1(text).split(QLatin1Char(' '));
    for (QString& word : words)
        word = shown(word);
    return words.join(QLatin1Char(' '));
}

// The main window's look: its palette and tooltips, the teal bar of its Status panel,
// and the log in its message view's dark blue, white text as designed.
void EngineWindow::applyTheme()
{
    Theme::apply(this);
    setStyleSheet(styleSheet() +
                  QStringLiteral("QLabel#st2 { color: %1; }"
                                 "QLabel#Label5, QLabel#Label2, QLabel#Label4 { color: %2; }"
                                 "QProgressBar#pro { background: %3; border: 1px solid %4;"
                                 " border-radius: 4px; }"
                                 "QProgressBar#pro::chunk { background: %5; border-radius: 3px; }"
                                 "QPlainTextEdit#log { background: %6; color: white;"
                                 " border: 1px solid %1; border-radius: 4px; }")
                      .arg(Theme::kNavy.name(), Theme::kMuted.name(), Theme::kTealLight.name(),
                           Theme::kBorder.name(), Theme::kTeal.name(),
                           Theme::kLogBackground.name()));
}

void EngineWindow::wireSession()
{
    EngineSession* s = &m_session;
    EngineDisplay* d = &m_session.display();
    connect(d, &EngineDisplay::logLine, this, &EngineWindow::appendLogLine);
    connect(d, &EngineDisplay::logCleared, log, &QPlainTextEdit::clear);
    connect(d, &EngineDisplay::statusChanged, this,
            [this](const QByteArray& text) { st2->setFullText(shownStatus(text)); });
    connect(d, &EngineDisplay::progressChanged, this, &EngineWindow::showProgress);
    connect(d, &EngineDisplay::displayChanged, this, &EngineWindow::showDisplay);
    connect(d, &EngineDisplay::downloadDirChanged, this, &EngineWindow::showDownloadDir);
    connect(d, &EngineDisplay::command1TextChanged, this,
            [this](const QString& text) { Command1->setText(shown(text)); });
    connect(d, &EngineDisplay::checkStateChanged, this, &EngineWindow::showCheckState);
    connect(check, &QCheckBox::clicked, this, [this, d](bool checked) {
        check->setTristate(false);
        check->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        d->setCheckState(checked ? 1 : 0);
    });
    connect(s, &EngineSession::ontopChanged, this, &EngineWindow::applyOntop);
    connect(s, &EngineSession::beepRequested, this, [] { QApplication::beep(); });
    connect(s, &EngineSession::startupError, this, &EngineWindow::showStartupError);
    connect(s, &EngineSession::programEnd, this, &EngineWindow::endProgram);
}

// The session may already have run part of its sequence before the window exists.
void EngineWindow::showEverything()
{
    const EngineDisplay& d = m_session.display();
    log->clear();
    // Every line ends with CR LF, so the last piece of the split is no line of its own.
    QList<QByteArray> lines = d.log().split('\n');
    lines.removeLast();
    for (QByteArray line : std::as_const(lines)) {
        if (line.endsWith('\r')) line.chop(1);
        appendLogLine(line);
    }
    st2->setFullText(shownStatus(d.st2()));
    showDownloadDir();
    Command1->setText(shown(d.command1Text()));
    showCheckState(d.checkState());
    showProgress(d.progressValue(), d.progressMaximum());
    showDisplay();
    if (m_session.ontopOn()) applyOntop(true);
}

// 0 unchecked, 1 checked, 2 a greyed box (which the session counts as unchecked).
void EngineWindow::showCheckState(int state)
{
    const QSignalBlocker blocker(check);
    check->setTristate(state == 2);
    check->setCheckState(state == 2   ? Qt::PartiallyChecked
                         : state == 1 ? Qt::Checked
                                      : Qt::Unchecked);
}

void EngineWindow::appendLogLine(const QByteArray& line)
{
    // The caret goes to the end first, so the view follows the new line.
    log->moveCursor(QTextCursor::End);
    log->appendPlainText(latin1(line));
    log->moveCursor(QTextCursor::End);
    log->ensureCursorVisible();
}

void EngineWindow::showProgress(qint64 value, qint64 maximum)
{
    // The bar counts in int; larger files are shown in proportion.
    qint64 scale = 1;
    if (maximum > INT_MAX) scale = maximum / INT_MAX + 1;
    pro->setRange(0, int(std::max<qint64>(maximum / scale, 0)));
    pro->setValue(int(std::clamp<qint64>(value / scale, 0, pro->maximum())));
}

void EngineWindow::showDisplay()
{
    const EngineDisplay& d = m_session.display();
    st1->setFullText(shown(latin1(d.st1())));
    fitStatus();
    ttimeleft->setFullText(shownTimeLeft(d.ttimeleft()));
    tkabs->setFullText(shown(latin1(d.tkabs())));
    setWindowTitle(latin1(d.caption()));
    const int index = d.iconIndex();
    if (index >= 0 && index <= 10) setWindowIcon(progressPicture(index));
    if (ico->isVisible()) refreshTray();
}

// Until a transfer shows its percentage, the status line may take that row as well, so
// a long reason (both sides firewalled) reads whole on two lines.
void EngineWindow::fitStatus()
{
    const bool room = st1->fullText().isEmpty();
    st2->setGeometry(st2->x(), st2->y(), st2->width(),
                     room ? st1->geometry().bottom() - st2->y() : st1->height());
    st2->setMaxLines(room ? 2 : 1);
    st1->setVisible(!room);
}

// The shortened path as designed; the whole path, folder and all, on hover.
void EngineWindow::showDownloadDir()
{
    const EngineDisplay& d = m_session.display();
    tdldir->setFullText(d.tdldir());
    tdldir->setHoverText(QDir::toNativeSeparators(d.downloadFile()));
}

void EngineWindow::toggleDetails()
{
    if (!log->isVisible()) {
        show_hide_log->setText(shown(QStringLiteral("Details <<")));
        // With its log the window may grow, and the log with it, for long lines.
        setMinimumSize(windowWidth, expandedHeight);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(windowWidth, expandedHeight);
        log->setVisible(true);
    } else {
        show_hide_log->setText(shown(QStringLiteral("Details >>")));
        setFixedSize(windowWidth, collapsedHeight);
        log->setVisible(false);
    }
}

void EngineWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The designed places at the designed size; beyond it the texts, the bar and the log
    // take the added width and the log the added height.
    const int wider = width() - windowWidth;
    for (QWidget* row :
         {static_cast<QWidget*>(st2), static_cast<QWidget*>(st1), static_cast<QWidget*>(pro)})
        row->resize(329 + wider, row->height());
    for (ElidedLabel* field : {ttimeleft, tdldir, tkabs})
        field->resize(windowWidth - 8 - field->x() + wider, field->height());
    log->setGeometry(8, 176, 337 + wider, qMax(121, height() - 176 - 8));
}

void EngineWindow::applyOntop(bool on)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != on) {
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        if (wasVisible) show();
    }
    if (on && isVisible()) raise();
}

void EngineWindow::showStartupError(const QString& text, const QString& title)
{
    // Non-blocking: the session reports this from inside its start-up handlers.
    auto* box =
        new QMessageBox(QMessageBox::Critical, shown(title), shown(text), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("startupErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this] {
        if (m_pendingExit >= 0) endProgram(std::exchange(m_pendingExit, -1));
    });
    m_errorBox = box;
    box->show();
}

void EngineWindow::endProgram(int exitCode)
{
    if (m_errorBox && m_errorBox->isVisible()) {
        m_pendingExit = exitCode;
        return;
    }
    if (m_ending) return;
    m_ending = true;
    ico->hide();
    close();
    Q_EMIT programEnded(exitCode);
}

void EngineWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized() && trayAvailable && m_session.mindltotrayOn())
            QTimer::singleShot(0, this, &EngineWindow::minimizeToTray);
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow() && m_session.ontopOn()) raise();
    }
}

void EngineWindow::minimizeToTray()
{
    // The state may have changed since the minimize was seen.
    if (!isMinimized() || !isVisible() || !trayAvailable || !m_session.mindltotrayOn()) return;
    hide();
    refreshTray();
    ico->show();
}

void EngineWindow::refreshTray()
{
    if (ico->toolTip() != windowTitle()) ico->setToolTip(windowTitle());
    ico->setIcon(windowIcon());
}

void EngineWindow::restoreFromTray()
{
    showNormal();
    ico->hide();
    raise();
    activateWindow();
}

void EngineWindow::closeEvent(QCloseEvent* event)
{
    // Closing by any means ends the program: the session drops its connections and keeps
    // what the local file holds so far.
    m_session.shutdown();
    ico->hide();
    event->accept();
    if (!m_ending) {
        m_ending = true;
        Q_EMIT programEnded(0);
    }
}
