// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QWidget>

class ClientSettings;
class LanguageModule;
class QComboBox;
class QSpinBox;
class SearchDriver;

// The advanced search options: maximum results, the line speed, bitrate and frequency
// comparisons, and how many servers the walk searches at once. The driver's form is the
// truth; the panel mirrors it on formChanged and reports the user's picks back.
// "Downloads at once" (the download manager's queue) is bound to the settings' key.
class AdvancePanel : public QWidget
{
    Q_OBJECT

public:
    AdvancePanel(SearchDriver& driver, ClientSettings& settings, QWidget* parent = nullptr);

    // Takes the option positions and enabled states from driver.form().
    void syncFromDriver();
    // The language library's captions of the labels and the close button.
    void applyTexts(const LanguageModule& language);

Q_SIGNALS:
    // "Close" (Command8) hid the panel.
    void closed();

private:
    QComboBox* addList(const char* objectName, const QByteArrayList& entries);
    void reportOptions();

    SearchDriver& m_driver;
    QComboBox* m_maxresult = nullptr;
    QComboBox* m_compare1 = nullptr;
    QComboBox* m_speed = nullptr;
    QComboBox* m_compare2 = nullptr;
    QComboBox* m_br = nullptr;
    QComboBox* m_compare3 = nullptr;
    QComboBox* m_fre = nullptr;
    QSpinBox* m_parallel = nullptr;
    QComboBox* m_encoding = nullptr;
    QSpinBox* m_downloads = nullptr;
    ClientSettings& m_settings;
    bool m_syncing = false;
};
