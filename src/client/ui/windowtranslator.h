// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

class LanguageModule;

// Puts the language library's further texts (kTrwlngMoreTexts) into the windows: a whole
// window tree on request, and, once watching, every window, menu and box of the program
// each time it is shown. Only texts still in English change, so a caption the library
// gave by its control's name stays as it is.
class WindowTranslator : public QObject
{
    Q_OBJECT

public:
    explicit WindowTranslator(const LanguageModule& language, QObject* parent = nullptr);
    ~WindowTranslator() override;

    // Every caption, title, tip, tab, list entry, field hint and unit below `root`, `root`
    // included.
    void translateTree(QObject* root) const;
    // Translates each window of the application as it is shown, until destroyed.
    void watchApplication();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LanguageModule& m_language;
    bool m_watching = false;
};
