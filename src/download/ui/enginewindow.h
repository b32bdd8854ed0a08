// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class ElidedLabel;
class EngineSession;
class LanguageLibrary;
class QCheckBox;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;

// The engine's window: shows the session's log, status line, progress and caption, and
// forwards the button, the check box and the close box. All transfer logic lives in
// EngineSession; this class only draws its state.
class EngineWindow : public QWidget
{
    Q_OBJECT

public:
    explicit EngineWindow(EngineSession& session, QWidget* parent = nullptr);
    ~EngineWindow() override;

    // Inner heights of the two window sizes: the system's 200 and 332 pixels overall,
    // less the 27 pixels of title bar and frame the window manager adds around them.
    static constexpr int collapsedHeight = 173;
    static constexpr int expandedHeight = 305;
    static constexpr int windowWidth = 353;
    // Where the window opens: the designed corner for the first engine window, and
    // one step down and right for each further one open at the same time.
    static constexpr QPoint firstPosition{363, 304};
    static constexpr int cascadeStep = 28;
    static QPoint cascadePosition(int slot, const QRect& available);
    // Opens the window at the place of `slot` (CascadeSlot); -1 keeps the first place.
    void moveToSlot(int slot);

    // Whether "minimize to tray" may hide the window. Without a notification area the
    // window minimizes normally, so it can never be lost; tests may switch it on.
    bool trayAvailable = false;

    // "Details >>": switches between the collapsed and the expanded height.
    void toggleDetails();

    // The captions and the status texts in the language library's words from here on;
    // the log keeps the engine's own lines. `language` must outlive the window.
    void applyTexts(const LanguageLibrary& language);

    // The pictures: the window icon before any progress, and progress picture 0..10.
    static QIcon windowIconPicture();
    static QIcon progressPicture(int index);

    QSystemTrayIcon* trayIcon() const { return ico; }

Q_SIGNALS:
    // The program should end now; emitted once the session asked for it and any
    // start-up error box has been dismissed.
    void programEnded(int exitCode);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void applyTheme();
    void wireSession();
    void showEverything();
    void appendLogLine(const QByteArray& line);
    void showCheckState(int state);
    void showProgress(qint64 value, qint64 maximum);
    void showDisplay();
    void showDownloadDir();
    void fitStatus();
    void fitCaptions();
    QString shown(const QString& english) const;
    QString shownStatus(const QByteArray& text) const;
    QString shownTimeLeft(const QByteArray& text) const;
    void applyOntop(bool on);
    void showStartupError(const QString& text, const QString& title);
    void endProgram(int exitCode);
    void minimizeToTray();
    void refreshTray();
    void restoreFromTray();

    EngineSession& m_session;
    ElidedLabel* st2 = nullptr;
    ElidedLabel* st1 = nullptr;
    QProgressBar* pro = nullptr;
    QLabel* Label5 = nullptr;
    ElidedLabel* ttimeleft = nullptr;
    QLabel* Label2 = nullptr;
    ElidedLabel* tdldir = nullptr;
    QLabel* Label4 = nullptr;
    ElidedLabel* tkabs = nullptr;
    QCheckBox* check = nullptr;
    QPushButton* show_hide_log = nullptr;
    QPushButton* Command1 = nullptr;
    QPlainTextEdit* log = nullptr;
    QSystemTrayIcon* ico = nullptr;
    QPointer<QMessageBox> m_errorBox;
    std::function<QString(const QString&)> m_translate = [](const QString& text) { return text; };
    int m_pendingExit = -1; // exit code waiting for the error box to close
    bool m_ending = false;
};
