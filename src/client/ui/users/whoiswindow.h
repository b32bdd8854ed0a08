// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class TitleStrip;
class WhoisQuery;

// A whois window `whois`: a small frameless tool window with a title strip without
// buttons, the frame `stat` with ten caption labels and their values `resp(0)` to
// `resp(9)`, and the button `Command1` "OK", which closes and destroys it (and ends its
// connection). It shows what its WhoisQuery fetches; errors come up in a box.
class WhoisWindow : public QWidget
{
    Q_OBJECT

public:
    // The window owns `query`; the caller starts it.
    explicit WhoisWindow(std::unique_ptr<WhoisQuery> query, QWidget* parent = nullptr);
    ~WhoisWindow() override;

    WhoisQuery& query() const { return *m_query; }
    TitleStrip* titleStrip() const { return m_title; }
    QLabel* valueLabel(int field) const;
    QGroupBox* frame() const { return m_frame; }
    QPushButton* okButton() const { return m_ok; }
    // The "Whois error!" box while it is up.
    QMessageBox* errorBox() const { return m_errorBox; }

    // Turns the texts that arrive later (title, status, values) into the language
    // library's words; shown as they come without it.
    std::function<QString(const QString&)> translate = [](const QString& text) { return text; };

private:
    void showFields();
    QString timeWords(const QString& text) const;
    void fitContents();
    void showError(const QByteArray& text);

    std::unique_ptr<WhoisQuery> m_query;
    TitleStrip* m_title = nullptr;
    QGroupBox* m_frame = nullptr;
    std::array<QLabel*, 10> m_values{};
    QPushButton* m_ok = nullptr;
    QPointer<QMessageBox> m_errorBox;
};
