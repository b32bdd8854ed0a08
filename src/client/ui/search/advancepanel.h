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
class SettingBinder;

// The advanced search options: maximum results, the line speed, bitrate and frequency
// comparisons, how many servers the walk searches at once, the names' encoding and how
// many downloads the download manager runs at once. Each list and count is bound to its
// key of the settings, which the driver searches with; while the search method fixes
// the bitrate and frequency, those lists show the method's entries and are disabled.
class AdvancePanel : public QWidget
{
    Q_OBJECT

public:
    AdvancePanel(SearchDriver& driver, ClientSettings& settings, QWidget* parent = nullptr);

    // The language library's captions of the labels and the close button.
    void applyTexts(const LanguageModule& language);

Q_SIGNALS:
    // "Close" (Command8) hid the panel.
    void closed();

private:
    QComboBox* addList(const char* objectName, const QByteArrayList& entries);
    // The method's presets over the bitrate and frequency lists, from driver.form().
    void showMethodPresets();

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
    SettingBinder* m_binder = nullptr;
};
