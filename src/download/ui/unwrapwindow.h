// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class Unwrapster;

// The small window that shows one archive being expanded: the current file in `st`,
// its progress in `ak`, the progress through the whole archive in `all`. It offers no
// way to interrupt the expansion and closes itself when the expansion ends.
class UnwrapWindow : public QWidget
{
    Q_OBJECT

public:
    explicit UnwrapWindow(QWidget* parent = nullptr);
    ~UnwrapWindow() override;

    static constexpr int windowWidth = 312;
    static constexpr int windowHeight = 94;

    // Shows the window centred on the screen with the caption "Loading...", then
    // starts the expansion. False when this window is already busy.
    bool expand(const QString& archivePath, const QString& saveFolder);

    Unwrapster& unwrapster() { return *m_unwrapster; }

    // How the captions read in the window's language; as they are by default.
    std::function<QString(const QString&)> translate = [](const QString& text) { return text; };

protected:
    // Without a close box the window cannot be closed while it expands; a window
    // manager's close request is refused as well.
    void closeEvent(QCloseEvent* event) override;

Q_SIGNALS:
    // The expansion ended (successfully or not) and the window has closed.
    void finished();

private:
    void buildControls();
    void centreOnScreen();

    Unwrapster* m_unwrapster = nullptr;
    QLabel* st = nullptr;
    QProgressBar* ak = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* all = nullptr;
};
