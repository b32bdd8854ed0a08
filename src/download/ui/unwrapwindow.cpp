// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/ui/unwrapwindow.h"

#include "download/wrapster/unwrapster.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <limits>

namespace {

// Progress bars count in int; archives past 2 GiB are shown scaled down.
void setProgress(QProgressBar* bar, qint64 value, qint64 maximum)
{
    // Halves the maximum until it fits an int and shifts the value by the same amount, so the
    // ratio stays. For 3 GiB, 3221225472 is too large, and one shift gives 1610612736.
    int shift = 0;
    while ((maximum >> shift) > std::numeric_limits<int>::max())
        ++shift;
    // The maximum goes first because QProgressBar ignores a value outside its current range.
    bar->setMaximum(int(maximum >> shift));
    bar->setValue(int(qBound<qint64>(0, value, maximum) >> shift));
}

} // namespace

// CustomizeWindowHint drops the default title bar buttons and WindowTitleHint brings back only the
// title.
UnwrapWindow::UnwrapWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("unwrapfr"));
    setWindowTitle(QStringLiteral("Wrapster Unpacker"));
    setFixedSize(windowWidth, windowHeight);
    buildControls();

    m_unwrapster = new Unwrapster(this);
    // `translate` is looked up at each signal, so a function assigned after construction applies
    // from the next caption on.
    connect(m_unwrapster, &Unwrapster::captionChanged, this,
            [this](const QString& caption) { setWindowTitle(translate(caption)); });
    connect(m_unwrapster, &Unwrapster::currentFileChanged, this,
            [this](const QString& text) { st->setText(translate(text)); });
    connect(m_unwrapster, &Unwrapster::currentProgress, this,
            [this](qint64 value, qint64 maximum) { setProgress(ak, value, maximum); });
    connect(m_unwrapster, &Unwrapster::allProgress, this,
            [this](qint64 value, qint64 maximum) { setProgress(all, value, maximum); });
    // Unwrapster clears its running flag before this signal; otherwise closeEvent() would refuse
    // the close(). The window is hidden before its own finished() goes out, so a receiver finds it
    // free for reuse.
    connect(m_unwrapster, &Unwrapster::finished, this, [this] {
        close();
        Q_EMIT finished();
    });
}

UnwrapWindow::~UnwrapWindow() = default;

// Fixed pixel positions are enough because the window cannot be resized; the lowest bar ends at 64
// + 17 = 81 of the 94 pixels.
void UnwrapWindow::buildControls()
{
    st = new QLabel(QStringLiteral("Current File:"), this);
    st->setObjectName(QStringLiteral("st"));
    st->setGeometry(8, 8, 281, 17);

    ak = new QProgressBar(this);
    ak->setObjectName(QStringLiteral("ak"));
    ak->setGeometry(8, 24, 297, 17);
    ak->setTextVisible(false);
    ak->setValue(0);

    Label2 = new QLabel(QStringLiteral("All Files:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 48, 281, 17);

    all = new QProgressBar(this);
    all->setObjectName(QStringLiteral("all"));
    all->setGeometry(8, 64, 296, 17);
    all->setTextVisible(false);
    all->setValue(0);
}

void UnwrapWindow::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), size());
    // Centres within the area that panels leave free. On a free area of 1920 by 1040 at 0,0 the
    // centre is 959,519 and the 312 by 94 window goes to 804,473.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void UnwrapWindow::closeEvent(QCloseEvent* event)
{
    if (m_unwrapster->isRunning()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool UnwrapWindow::expand(const QString& archivePath, const QString& saveFolder)
{
    // Tested before anything is reset, so a refused request leaves the display of the running
    // expansion alone.
    if (m_unwrapster->isRunning()) return false;
    st->setText(translate(QStringLiteral("Current File:")));
    Label2->setText(translate(QStringLiteral("All Files:")));
    ak->setValue(0);
    all->setValue(0);
    centreOnScreen();
    show();
    // Must come before tunwrapster(), which emits captionChanged() before it returns and so
    // replaces this caption when the archive opens.
    setWindowTitle(translate(QStringLiteral("Loading...")));
    // Also true when the archive cannot be opened; the window then closes from the event loop
    // through finished().
    return m_unwrapster->tunwrapster(archivePath, saveFolder);
}
