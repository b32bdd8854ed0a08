// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/search/advancepanel.h"

#include "client/search/searchdriver.h"
#include "client/settings/clientsettings.h"
#include "client/settings/searchencoding.h"
#include "client/settings/searchoptions.h"
#include "client/ui/frame/captiontable.h"
#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/settingbinder.h"
#include "common/settingskeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

using SettingsKeys::Setting;

// Builds the card with the extra search and download settings and keeps its controls in step with
// the stored settings. The controls are created first, then laid out, and then handed to a
// SettingBinder, which connects them with the settings. The search driver's form can take the
// bitrate and frequency lists out of the user's hands: at each formChanged, showMethodPresets
// either holds them at the form's presets or gives them back. Object names matter here, because
// the captions are matched to their widgets by them.
AdvancePanel::AdvancePanel(SearchDriver& driver, ClientSettings& settings, QWidget* parent)
    : QWidget(parent), m_driver(driver)
{
    setObjectName(QStringLiteral("advance"));
    PageStyle::makeCard(this);

    // The three comparison lists offer the same entries but belong to different values: compare1
    // to the line speed, compare2 to the bitrate and compare3 to the frequency.
    m_maxresult = addList("maxresult", SearchOptions::maxresult());
    m_compare1 = addList("compare1", SearchOptions::compare());
    m_speed = addList("speed", SearchOptions::speed());
    m_compare2 = addList("compare2", SearchOptions::compare());
    m_br = addList("br", SearchOptions::bitrate());
    m_br->setToolTip(QStringLiteral("in KB/s"));
    m_compare3 = addList("compare3", SearchOptions::compare());
    m_fre = addList("fre", SearchOptions::frequency());
    m_fre->setToolTip(QStringLiteral("in Hz"));

    m_parallel = new QSpinBox(this);
    m_parallel->setObjectName(QStringLiteral("parallel"));
    // The lower bound is 1, so a search cannot be set to use no server at all.
    m_parallel->setRange(1, SettingsKeys::kMaxParallel);
    m_parallel->setToolTip(QStringLiteral("How many servers are searched at the same time"));

    m_encoding = new QComboBox(this);
    m_encoding->setObjectName(QStringLiteral("encoding"));
    for (const QByteArray& entry : SearchEncoding::entries())
        m_encoding->addItem(QString::fromLatin1(entry));
    m_encoding->setToolTip(
        QStringLiteral("The encoding searches go out in; Automatic sends words with other "
                       "than plain ASCII letters both as Latin-1 and as UTF-8"));
    m_encoding->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_downloads = new QSpinBox(this);
    m_downloads->setObjectName(QStringLiteral("downloads"));
    m_downloads->setRange(1, SettingsKeys::kMaxDownloads);
    m_downloads->setToolTip(
        QStringLiteral("How many downloads the Download Manager runs at the same time"));

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command8"));
    // The panel is only hidden, so its controls and bindings stay for the next showing. closed()
    // follows the hiding, so a receiver finds the panel already hidden.
    connect(close, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });

    // Column 0 holds the captions. In rows 1 to 3 the comparison stands in column 1 and the value
    // it applies to in column 2.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(PageStyle::makeLabel("Label9", "Maxresults:", this), 0, 0);
    grid->addWidget(m_maxresult, 0, 1);
    grid->addWidget(PageStyle::makeLabel("Label14", "LineSpeed:", this), 1, 0);
    grid->addWidget(m_compare1, 1, 1);
    grid->addWidget(m_speed, 1, 2);
    grid->addWidget(PageStyle::makeLabel("Label13", "Bitrate:", this), 2, 0);
    grid->addWidget(m_compare2, 2, 1);
    grid->addWidget(m_br, 2, 2);
    grid->addWidget(PageStyle::makeLabel("Label12", "Freq:", this), 3, 0);
    grid->addWidget(m_compare3, 3, 1);
    grid->addWidget(m_fre, 3, 2);
    grid->addWidget(PageStyle::makeLabel("lbl_parallel", "Servers at once:", this), 4, 0);
    grid->addWidget(m_parallel, 4, 1);
    grid->addWidget(PageStyle::makeLabel("lbl_encoding", "Names:", this), 5, 0);
    grid->addWidget(m_encoding, 5, 1);
    grid->addWidget(PageStyle::makeLabel("lbl_downloads", "Downloads at once:", this), 6, 0);
    grid->addWidget(m_downloads, 6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    grid->addLayout(buttons, 7, 0, 1, 3);
    // Columns 1 and 2 share the spare width equally, while the captions keep the width they need.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    // The driver follows the same settings, so what the lists show is what the next
    // request sends.
    m_binder = new SettingBinder(settings, this);
    // The binder is given only the panel, so every control must already exist as its child here.
    m_binder->bindAll(this);
    connect(&m_driver, &SearchDriver::formChanged, this, &AdvancePanel::showMethodPresets);
    // Called once by hand, since the form's present state was set before the signal was connected.
    showMethodPresets();
}

QComboBox* AdvancePanel::addList(const char* objectName, const QByteArrayList& entries)
{
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String(objectName));
    for (const QByteArray& entry : entries)
        list->addItem(QString::fromLatin1(entry));
    // Equal widths for every list, wide enough for "EQUAL TO" and "48000 Hz".
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Both of those texts have 8 characters, so 9 leaves one to spare.
    list->setMinimumContentsLength(9);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return list;
}

// Each pair joins a language text's key to the object name of its widget; renaming a widget in the
// constructor means changing it here too. Widgets outside the table, such as "lbl_parallel", are
// not touched by this method.
void AdvancePanel::applyTexts(const LanguageModule& language)
{
    static constexpr KeyedCaption kCaptions[] = {
        {"t2s29", "Label9"},  {"t2s30", "Label14"},  {"t2s31", "Label13"},
        {"t2s32", "Label12"}, {"t2s33", "Command8"},
    };
    applyKeyedCaptions(*this, kCaptions, language);
}

// Bitrate and frequency, each with its comparison, are treated as one group: the form frees or
// fixes all four together. The result count and the line speed are not in the table and stay open
// to the user.
void AdvancePanel::showMethodPresets()
{
    const SearchForm& form = m_driver.form();
    const bool free = form.bitrateFrequencyEnabled;
    const struct
    {
        Setting key;
        QComboBox* list;
        int preset;
    } fixed[] = {{Setting::compare2, m_compare2, form.compare2},
                 {Setting::br, m_br, form.br},
                 {Setting::compare3, m_compare3, form.compare3},
                 {Setting::fre, m_fre, form.fre}};
    for (const auto& [key, list, preset] : fixed) {
        // While fixed, a setting is held at the form's number written as text, so a preset of 3 is
        // passed as "3"; once free, the hold is released.
        if (free)
            m_binder->release(key);
        else
            m_binder->hold(key, QByteArray::number(preset));
        // Set on both paths, so a list that was greyed out becomes usable again when the form
        // frees it.
        list->setEnabled(free);
    }
}
