// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/settings/configvalues.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ClientSettings;
class LanguageModule;
class MessageLog;
class SettingBinder;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeView;
class ServerDirectory;
class ServerList;

// The Options tab: the account panel, the client and engine options, the proxy settings
// and the server list with its directory download. Each option control is bound to its
// key of the client's settings: it shows the settings' value, and a user edit goes into
// the settings at once.
class OptionsPage : public QWidget
{
    Q_OBJECT

public:
    // Edits go into `settings`; the server frame shows `servers` and downloads them from
    // `directory`; what it did goes into `log`. `appdir` is the data folder.
    OptionsPage(ClientSettings& settings, ServerList& servers, ServerDirectory& directory,
                MessageLog& log, const QString& appdir, QWidget* parent = nullptr);

    // The server frame's caption follows the configured directory host, unless the
    // language library gave it a caption of its own.
    void refreshServerFrameCaption();
    void setServerFrameTranslation(const QByteArray& caption);
    // The language library's captions of the page's controls and of the server frame,
    // and its words for the nick rule.
    void applyTexts(const LanguageModule& language);

    QTabWidget* optTab() const { return m_opttab; }

    // The folder dialog of "..."; `then` runs once a folder is chosen (not on cancel).
    void chooseDownloadFolder(const std::function<void()>& then = {});
    // Marks the download folder when it does not exist.
    void refreshFolderMark();

    // "Load List" once its file is chosen: the rows of that file replace the list in
    // memory; one that cannot be read keeps the list and says why. False then.
    bool loadServerList(const QString& path);

    // Why a nick on the page cannot be used (the search account's, and the download
    // account's while it has its own), or an empty text.
    QByteArray nickRefusal() const;

    // Side by side where `available` pixels allow it, else one group below the other, so
    // the page never needs to be scrolled sideways.
    void fitWidth(int available);
    bool isCompact() const { return m_compact; }

protected:
    void showEvent(QShowEvent* event) override;

Q_SIGNALS:
    void saveAndApplyClicked(); // "Save && Apply" (Command3)
    void applyClicked();        // "Apply" (Command4)
    void optionChanged();       // any control changed by the user (and the settings with it)
    void globalIgnoreClicked(); // "Global Ignore": the owner opens the ignore window
    // The directory host or port was edited (and the settings with it): the owner points
    // the directory download there before the caption follows.
    void directoryEdited();

private:
    QWidget* buildGeneralPage();
    QWidget* buildConfigPage();
    QGroupBox* buildAccountFrame();
    QGroupBox* buildServerFrame();
    QGroupBox* buildProxyFrame();
    QCheckBox* addCheck(const char* objectName, const char* caption);

    void updateAccountPanel();
    void showServerFrameCaption(const QByteArray& host);
    void showFirewallRule();
    void settingChanged(SettingsKeys::Setting key);
    void saveServerList();
    void removeSelectedServers();
    void openAddServer();
    void chooseServerList();
    void userEdited(SettingsKeys::Setting key);
    // Shows or hides the nick rule under the account fields; true when there is nothing
    // to refuse.
    bool showNickRule();
    void setCompact(bool compact);

    ClientSettings& m_settings;
    ServerList& m_servers;
    ServerDirectory& m_directory;
    MessageLog& m_log;
    QString m_appdir;
    // The rows that turn into columns when the page is narrow.
    QBoxLayout* m_generalRow = nullptr;
    QBoxLayout* m_checksRow = nullptr;
    QBoxLayout* m_proxyRow = nullptr;
    bool m_compact = false;
    int m_wideMinimum = 0;
    QTabWidget* m_opttab = nullptr;

    QRadioButton* m_trwuser = nullptr;
    QRadioButton* m_downuser = nullptr;
    QLabel* m_tnameLabel = nullptr;
    QLabel* m_nickRule = nullptr;
    QLabel* m_tpassLabel = nullptr;
    QLabel* m_dlnameLabel = nullptr;
    QLabel* m_dlpassLabel = nullptr;
    QLineEdit* m_tname = nullptr;
    QLineEdit* m_tpass = nullptr;
    QLineEdit* m_dlname = nullptr;
    QLineEdit* m_dlpass = nullptr;
    QCheckBox* m_sameuser = nullptr;
    QComboBox* m_verstring = nullptr;
    QLineEdit* m_dldir = nullptr;
    QPushButton* m_dldirButton = nullptr;
    QLabel* m_dldirMissing = nullptr;
    std::function<void()> m_afterFolderChosen;

    QCheckBox* m_ontop = nullptr;
    QCheckBox* m_nomotd = nullptr;
    QCheckBox* m_filesizeinbyte = nullptr;
    QCheckBox* m_ontop2 = nullptr;
    QCheckBox* m_mindltotray = nullptr;
    QCheckBox* m_queryreconnect = nullptr;
    QCheckBox* m_autowrap = nullptr;
    QCheckBox* m_closedlwind = nullptr;
    QCheckBox* m_useproxy = nullptr;
    QCheckBox* m_socks5proxy = nullptr;
    QGroupBox* m_proframe = nullptr;
    QLineEdit* m_proxyserver = nullptr;
    QLineEdit* m_proxyport = nullptr;
    QLineEdit* m_socks5user = nullptr;
    QLineEdit* m_socks5passwd = nullptr;
    QLineEdit* m_globalignore = nullptr;
    SettingBinder* m_binder = nullptr;

    QGroupBox* m_serverFrame = nullptr;
    QLabel* m_serverNote = nullptr;
    std::optional<QByteArray> m_serverFrameTranslation;
    // The nick rule in the language library's words.
    std::function<QString(const QString&)> m_translate = [](const QString& text) { return text; };
    QTreeView* m_server = nullptr;
    QLineEdit* m_directoryhost = nullptr;
    QLineEdit* m_directoryport = nullptr;
};
