// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/options/optionspage.h"

#include "client/language/languagemodule.h"
#include "client/messages/messagelog.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/ui/frame/captiontable.h"
#include "client/ui/frame/filedialogs.h"
#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/settingbinder.h"
#include "client/ui/frame/twips.h"
#include "client/ui/servers/addserverform.h"
#include "common/nickrule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// Latin-1 maps each byte to the character with the same number, so the conversion cannot fail and
// bytes() turns the result back into the same bytes. The settings, the log messages and the server
// frame's caption arrive as bytes and pass through here before a widget shows them.
QString text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// The way back from text(). It is exact for characters up to U+00FF; a character beyond that has
// no Latin-1 byte and does not survive the conversion.
QByteArray bytes(const QString& text)
{
    return text.toLatin1();
}

// The object name is more than a label: the caption table in applyTexts() finds controls by it, so
// a renamed control needs its table entry changed too. `masked` sets the echo mode Password, whose
// value 2 is what the constructor's style rule for the "*" character matches.
QLineEdit* makeField(const char* objectName, QWidget* parent, bool masked = false)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(objectName));
    if (masked) field->setEchoMode(QLineEdit::Password);
    return field;
}

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

// The client version choices, the build's own first.
QStringList versionChoices()
{
    QStringList choices{text(DefaultVersionString())};
    for (const char* v : {"v2.0 BETA 4", "v2.0 BETA 5", "v2.0 BETA 6", "v2.0 BETA 7", "v2.0 BETA 8",
                          "v2.0 BETA 9", "AudioGnome", "FileNavigator", "Secret", "Napster RuleZ"})
        choices << QLatin1String(v);
    return choices;
}

constexpr char kFolderTitle[] =
    "Please select the Folder to save the mp3s, downloaded from Trawler";

} // namespace

// The order matters. The pages are built first, because the start-up state and the binder work on
// their controls; the settings' signals are connected before bindAll(), so that a change made
// while binding is already seen. The refreshes at the end then bring the dependent parts into line
// with the stored values.
OptionsPage::OptionsPage(ClientSettings& settings, ServerList& servers, ServerDirectory& directory,
                         MessageLog& log, const QString& appdir, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_servers(servers), m_directory(directory), m_log(log),
      m_appdir(appdir)
{
    setObjectName(QStringLiteral("options"));
    // Masked fields show "*" for every character, whatever the style would draw.
    setStyleSheet(PageStyle::frameRules() + PageStyle::primaryButtonRules() +
                  PageStyle::listRules(QStringLiteral("server")) +
                  QStringLiteral("QLineEdit[echoMode=\"2\"] { lineedit-password-character: 42; }"));

    m_opttab = new QTabWidget(this);
    m_opttab->setObjectName(QStringLiteral("opttab"));
    m_opttab->addTab(buildGeneralPage(), QStringLiteral("General Config"));
    m_opttab->addTab(buildConfigPage(), QStringLiteral("TRW Config"));

    auto* command4 = makeButton("Command4", "Apply", this);
    // The doubled "&&" shows as a single "&" on the button; one alone would be taken as the mark
    // of a shortcut key.
    auto* command3 = makeButton("Command3", "Save && Apply", this);
    command3->setDefault(true);
    command3->setProperty("primary", true);
    // A nick the login line cannot carry is neither applied nor saved.
    connect(command4, &QPushButton::clicked, this, [this] {
        if (showNickRule()) Q_EMIT applyClicked();
    });
    connect(command3, &QPushButton::clicked, this, [this] {
        if (showNickRule()) Q_EMIT saveAndApplyClicked();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(command4);
    buttons->addWidget(command3);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addWidget(m_opttab, 1);
    column->addLayout(buttons);

    // Start-up state: the search account is shown and the proxy frame waits for the
    // firewall rule.
    m_trwuser->setChecked(true);
    m_proframe->setEnabled(false);

    // Every option control shows its key of the settings from now on, and writes the
    // user's edits there.
    m_binder = new SettingBinder(m_settings, this);
    connect(&m_settings, &ClientSettings::changed, this, &OptionsPage::settingChanged);
    connect(m_binder, &SettingBinder::edited, this, &OptionsPage::userEdited);
    m_binder->bindAll(this);
    // A check box signals only a change, so a stored value equal to the box's initial state
    // triggers nothing. These calls set the proxy frame, the account rows, the server frame's
    // caption and the nick rule once from what is now bound.
    showFirewallRule();
    updateAccountPanel();
    showServerFrameCaption(m_settings.values().directoryhost.trimmed());
    showNickRule();
}

// The page has no parent until addTab() takes it over. The row is kept in a member because
// setCompact() turns it from side by side to stacked. With stretch 0 against 1, the extra width
// goes to the server list.
QWidget* OptionsPage::buildGeneralPage()
{
    auto* page = new QWidget;
    m_generalRow = new QBoxLayout(QBoxLayout::LeftToRight, page);
    m_generalRow->setContentsMargins(8, 8, 8, 8);
    m_generalRow->setSpacing(10);
    m_generalRow->addWidget(buildAccountFrame(), 0);
    m_generalRow->addWidget(buildServerFrame(), 1);
    return page;
}

// Builds the search account's and the download account's fields over each other;
// updateAccountPanel() decides which pair shows. The two signals are connected last, when the
// controls that updateAccountPanel() touches exist.
QGroupBox* OptionsPage::buildAccountFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("TRW - User Configuration"));
    frame->setObjectName(QStringLiteral("Frame2"));

    m_trwuser = new QRadioButton(QStringLiteral("TRW Username"), frame);
    m_trwuser->setObjectName(QStringLiteral("trwuser"));
    m_downuser = new QRadioButton(QStringLiteral("TRW Download Username"), frame);
    m_downuser->setObjectName(QStringLiteral("downuser"));

    m_tnameLabel = PageStyle::makeLabel("Label1", "Use this Username:", frame);
    m_tpassLabel = PageStyle::makeLabel("Label2", "Usernames Password:", frame);
    m_tname = makeField("tname", frame);
    m_tpass = makeField("tpass", frame, true);
    m_dlname = makeField("dlname", frame);
    m_dlpass = makeField("dlpass", frame, true);
    m_tnameLabel->setBuddy(m_tname);
    m_tpassLabel->setBuddy(m_tpass);

    m_sameuser =
        new QCheckBox(QStringLiteral("Use the same Username and PW for TRW and Download."), frame);
    m_sameuser->setObjectName(QStringLiteral("sameuser"));
    // Switching accounts must not make the rows below jump.
    QSizePolicy keep = m_sameuser->sizePolicy();
    // Without this the grid would close row 3 whenever the box hides, and the version choice below
    // would move up and down with each switch of account.
    keep.setRetainSizeWhenHidden(true);
    m_sameuser->setSizePolicy(keep);

    m_verstring = new QComboBox(frame);
    m_verstring->setObjectName(QStringLiteral("verstring"));
    m_verstring->setEditable(true);
    // The user may type a version that is not in the list; NoInsert keeps such text in the edit
    // field without adding it to the choices.
    m_verstring->setInsertPolicy(QComboBox::NoInsert);
    m_verstring->addItems(versionChoices());
    auto* label3 = PageStyle::makeLabel("Label3", "Use this as Client Version:", frame);
    label3->setBuddy(m_verstring);

    auto* accounts = new QHBoxLayout;
    accounts->addWidget(m_trwuser);
    accounts->addWidget(m_downuser);
    accounts->addStretch(1);

    // The search and the download account share the two rows; only one pair shows.
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addLayout(accounts, 0, 0, 1, 2);
    grid->addWidget(m_tnameLabel, 1, 0);
    grid->addWidget(m_tname, 1, 1);
    grid->addWidget(m_dlname, 1, 1);
    grid->addWidget(m_tpassLabel, 2, 0);
    grid->addWidget(m_tpass, 2, 1);
    grid->addWidget(m_dlpass, 2, 1);
    grid->addWidget(m_sameuser, 3, 0, 1, 2);
    m_nickRule = new QLabel(frame);
    m_nickRule->setObjectName(QStringLiteral("lbl_nickrule"));
    m_nickRule->setWordWrap(true);
    m_nickRule->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_nickRule->hide();
    grid->addWidget(m_nickRule, 4, 0, 1, 2);
    // The spacer shares row 4 with the nick rule. A hidden label takes no room, so the spacer
    // keeps a gap of at least 8 pixels above the version label while no refusal shows.
    grid->addItem(new QSpacerItem(0, 8), 4, 0);
    grid->addWidget(label3, 5, 0, 1, 2);
    grid->addWidget(m_verstring, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    m_tname->setMinimumWidth(Twips::toPixelsX(2200, frame));

    // The two radio buttons share one parent and so exclude each other: checking either one
    // toggles `trwuser`, and its signal alone covers both directions.
    connect(m_trwuser, &QRadioButton::toggled, this, &OptionsPage::updateAccountPanel);
    connect(m_sameuser, &QCheckBox::toggled, this, &OptionsPage::updateAccountPanel);
    return frame;
}

// The frame starts without a title, since the title depends on the directory host and on a
// translation; the constructor sets it through showServerFrameCaption() once the settings are
// bound.
QGroupBox* OptionsPage::buildServerFrame()
{
    m_serverFrame = new QGroupBox;
    m_serverFrame->setObjectName(QStringLiteral("Frame1"));

    m_server = new QTreeView(m_serverFrame);
    m_server->setObjectName(QStringLiteral("server"));
    m_server->setModel(&m_servers);
    m_server->setRootIsDecorated(false);
    // With uniform heights the view measures one row and uses that height for all, which keeps a
    // long list quick. It holds only as long as no row needs more room than the others.
    m_server->setUniformRowHeights(true);
    m_server->setAlternatingRowColors(true);
    // Extended selection with whole rows lets one press of "Remove Selected" take several servers,
    // picked with Ctrl or Shift.
    m_server->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_server->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The widths must follow setModel(): before that the header has no columns, and a width set
    // then would be lost. The last column is left out because it stretches over the rest.
    m_server->setColumnWidth(ServerList::ServerIpColumn,
                             Twips::toPixelsX(ServerList::kServerIpWidth, m_server));
    m_server->setColumnWidth(ServerList::ServerNetworkColumn,
                             Twips::toPixelsX(ServerList::kServerNetworkWidth, m_server));
    m_server->header()->setStretchLastSection(true);

    auto* command1 = makeButton("Command1", "Download List", m_serverFrame);
    auto* command2 = makeButton("Command2", "Save to Disk", m_serverFrame);
    auto* command5 = makeButton("Command5", "Remove Selected", m_serverFrame);
    auto* addServer = makeButton("cmd_addserver", "Add Server", m_serverFrame);
    auto* loadList = makeButton("cmd_loadlist", "Load List", m_serverFrame);
    connect(command1, &QPushButton::clicked, this, [this] { m_directory.downloadlist(); });
    connect(command2, &QPushButton::clicked, this, &OptionsPage::saveServerList);
    connect(command5, &QPushButton::clicked, this, &OptionsPage::removeSelectedServers);
    connect(addServer, &QPushButton::clicked, this, &OptionsPage::openAddServer);
    connect(loadList, &QPushButton::clicked, this, &OptionsPage::chooseServerList);

    m_directoryhost = makeField("directoryhost", m_serverFrame);
    m_directoryport = makeField("directoryport", m_serverFrame);
    // Five characters are enough for the highest port, 65535. The "80" below is a placeholder,
    // shown while the field is empty; it is not the field's text.
    m_directoryport->setMaxLength(5);
    m_directoryport->setPlaceholderText(QStringLiteral("80"));
    // Room for six digits, one more than can be typed, plus 16 pixels for the field's frame and
    // margins, so that the host field gets the rest of the row.
    m_directoryport->setFixedWidth(
        m_directoryport->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    auto* hostLabel = PageStyle::makeLabel("lbl_directoryhost", "Directory:", m_serverFrame);
    auto* portLabel = PageStyle::makeLabel("lbl_directoryport", "Port:", m_serverFrame);
    hostLabel->setBuddy(m_directoryhost);
    portLabel->setBuddy(m_directoryport);
    auto* directoryRow = new QHBoxLayout;
    directoryRow->addWidget(hostLabel);
    directoryRow->addWidget(m_directoryhost, 1);
    directoryRow->addWidget(portLabel);
    directoryRow->addWidget(m_directoryport);
    directoryRow->addWidget(command1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addServer);
    buttons->addWidget(loadList);
    buttons->addStretch(1);
    buttons->addWidget(command5);
    buttons->addWidget(command2);

    // Why the last "Download List" got nothing, where the user pressed it; the log has
    // the same line.
    m_serverNote = new QLabel(m_serverFrame);
    m_serverNote->setObjectName(QStringLiteral("serverlistnote"));
    m_serverNote->setWordWrap(true);
    m_serverNote->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::kErrorText.name()));
    m_serverNote->hide();
    ServerDirectory& directory = m_directory;
    // The note follows the course of a download: progress hides the old reason, a finished list
    // hides it as well, and a failure writes a new one. loadServerList() uses the same label, so
    // it shows the latest failure of either source.
    connect(&directory, &ServerDirectory::progressShown, m_serverNote, &QLabel::hide);
    connect(&directory, &ServerDirectory::listDownloaded, m_serverNote, &QLabel::hide);
    connect(&directory, &ServerDirectory::downloadFailed, m_serverNote,
            [this](const QByteArray& message) {
                // `m_translate` is read when the failure arrives, not when the signal is
                // connected, so the message comes out in the language applied by then.
                m_serverNote->setText(m_translate(text(message)));
                m_serverNote->show();
            });

    auto* column = new QVBoxLayout(m_serverFrame);
    column->setSpacing(6);
    column->addWidget(m_server, 1);
    column->addWidget(m_serverNote);
    column->addLayout(directoryRow);
    column->addLayout(buttons);
    return m_serverFrame;
}

// The box is made without a parent. It gets one when its layout becomes part of the frame's
// layout, so each box made here must be put into a layout that ends up there; otherwise nothing
// would own it or show it.
QCheckBox* OptionsPage::addCheck(const char* objectName, const char* caption)
{
    auto* box = new QCheckBox(QLatin1String(caption));
    box->setObjectName(QLatin1String(objectName));
    return box;
}

QWidget* OptionsPage::buildConfigPage()
{
    auto* page = new QWidget;
    auto* frame = new QGroupBox(QStringLiteral("Trawler Configuration"), page);
    frame->setObjectName(QStringLiteral("Frame3"));

    auto* label8 = PageStyle::makeLabel("Label8", "Download Dir:", frame);
    m_dldir = makeField("dldir", frame);
    PageStyle::markAsDisplay(m_dldir);
    m_dldirButton = makeButton("Command6", "..", frame);
    // Sized from the font rather than fixed in pixels: the width of three dots plus 28 pixels, so
    // the button stays narrow but its caption fits at larger font sizes.
    m_dldirButton->setFixedWidth(
        m_dldirButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 28);
    connect(m_dldirButton, &QPushButton::clicked, this, [this] { chooseDownloadFolder(); });
    auto* folder = new QHBoxLayout;
    folder->addWidget(label8);
    folder->addWidget(m_dldir, 1);
    folder->addWidget(m_dldirButton);
    m_dldirMissing = PageStyle::makeLabel("lbl_dldirmissing", "This folder does not exist.", frame);
    m_dldirMissing->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::kErrorText.name()));
    m_dldirMissing->hide();

    m_ontop = addCheck("ontop", "Set TRW always on Top.");
    m_nomotd = addCheck("nomotd", "Dont show the Motd in the Messages Window");
    m_filesizeinbyte = addCheck("filesizeinbyte", "Show Filesize in byte");
    m_ontop2 = addCheck("ontop2", "Set TRW Download App always on Top.");
    m_mindltotray = addCheck("mindltotray", "Minimize Download App to Tray");
    m_queryreconnect =
        addCheck("queryreconnect", "If QueryLimit reached Autorerequest after 60 Seconds");
    m_autowrap = addCheck("autowrap", "AutoExpand Wrapster Files");
    m_closedlwind = addCheck("closedlwind", "Close Download Window when Download complete");
    m_useproxy = addCheck("useproxy", "I'm behind a Firewall");
    m_socks5proxy = addCheck("socks5proxy", "Enable Socks 5 Support");

    // Client options on the left, the download engine's on the right (below them on a
    // narrow page).
    m_checksRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_checksRow->setSpacing(24);
    for (const QList<QCheckBox*>& group :
         {QList<QCheckBox*>{m_ontop, m_nomotd, m_filesizeinbyte},
          QList<QCheckBox*>{m_ontop2, m_mindltotray, m_queryreconnect, m_autowrap,
                            m_closedlwind}}) {
        auto* checks = new QVBoxLayout;
        checks->setSpacing(4);
        for (QCheckBox* box : group)
            checks->addWidget(box);
        // The groups hold three and five boxes. The stretch keeps the shorter one at the top
        // instead of spreading its boxes over the height of the longer one.
        checks->addStretch(1);
        m_checksRow->addLayout(checks);
    }
    m_checksRow->addStretch(1);

    auto* ignoreLabel = PageStyle::makeLabel("lbl_globalignore", "Global Ignore:", frame);
    m_globalignore = makeField("glignoreword", frame);
    PageStyle::markAsDisplay(m_globalignore);
    auto* ignoreButton = makeButton("globalignorecmd", "Global Ignore", frame);
    connect(ignoreButton, &QPushButton::clicked, this, &OptionsPage::globalIgnoreClicked);
    auto* ignore = new QHBoxLayout;
    ignore->addWidget(ignoreLabel);
    ignore->addWidget(m_globalignore, 1);
    ignore->addWidget(ignoreButton);

    m_proxyRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_proxyRow->setSpacing(12);
    // The two switches stand beside the proxy frame, not in it. Disabling a group box disables its
    // children, so inside the frame they would be locked by the very rule they control, and the
    // proxy could not be switched on again.
    auto* switches = new QVBoxLayout;
    switches->addWidget(m_useproxy);
    switches->addWidget(m_socks5proxy);
    switches->addStretch(1);
    m_proxyRow->addLayout(switches);
    m_proxyRow->addWidget(buildProxyFrame(), 1);

    auto* column = new QVBoxLayout(frame);
    column->setSpacing(8);
    column->addLayout(folder);
    column->addWidget(m_dldirMissing);
    column->addSpacing(4);
    column->addLayout(m_checksRow);
    column->addSpacing(4);
    column->addLayout(ignore);
    column->addSpacing(4);
    column->addLayout(m_proxyRow);
    column->addStretch(1);

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(frame);
    return page;
}

// showFirewallRule() enables or disables this frame as a whole, and the fields and labels follow
// because they are its children. A new proxy field belongs in here too, to obey the same rule.
QGroupBox* OptionsPage::buildProxyFrame()
{
    m_proframe = new QGroupBox(QStringLiteral("Proxy Settings: (Socks 5)"));
    m_proframe->setObjectName(QStringLiteral("proframe"));

    m_proxyserver = makeField("proxyserver", m_proframe);
    m_proxyport = makeField("proxyport", m_proframe);
    m_proxyport->setMaxLength(5);
    // The proxy's own login, enabled with the rest of the frame.
    m_socks5user = makeField("socks5user", m_proframe);
    m_socks5passwd = makeField("socks5passwd", m_proframe, true);

    auto* grid = new QGridLayout(m_proframe);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(PageStyle::makeLabel("Label4", "Serveradress:", m_proframe), 0, 0);
    grid->addWidget(m_proxyserver, 0, 1);
    grid->addWidget(PageStyle::makeLabel("Label5", "Serverport:", m_proframe), 0, 2);
    grid->addWidget(m_proxyport, 0, 3);
    grid->addWidget(PageStyle::makeLabel("lbl_socks5user", "Username:", m_proframe), 1, 0);
    grid->addWidget(m_socks5user, 1, 1);
    grid->addWidget(PageStyle::makeLabel("lbl_socks5passwd", "Password;", m_proframe), 1, 2);
    grid->addWidget(m_socks5passwd, 1, 3);
    // The two field columns stretch 3 to 1, so the address and the user name get most of the width
    // while the port and the password get less; the label columns do not stretch.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    return m_proframe;
}

// Chooses between the side-by-side and the stacked layout for a given width. With a side-by-side
// minimum of 700, a width of 650 stacks the page and 700 sets it side by side again. If the
// minimum were measured while stacked it might be 400, and the next call with 650 would switch
// back, so the page would flip on each call.
void OptionsPage::fitWidth(int available)
{
    // The side-by-side minimum is only known while the page is laid out that way.
    if (!m_compact) m_wideMinimum = minimumSizeHint().width();
    setCompact(available < m_wideMinimum);
}

void OptionsPage::setCompact(bool compact)
{
    // fitWidth() may be called over and over with the same outcome; without this return each call
    // would invalidate all the layouts again.
    if (compact == m_compact) return;
    m_compact = compact;
    const auto direction = compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    m_generalRow->setDirection(direction);
    m_checksRow->setDirection(direction);
    m_checksRow->setSpacing(compact ? 4 : 24);
    m_proxyRow->setDirection(direction);
    m_proxyRow->setSpacing(compact ? 4 : 12);
    // The hidden page's layouts would keep their old minimum until shown, and the tabs
    // take the widest page's: every layout on the way up is measured again now.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    // The widgets are updated from the inside out: the general page and the frame that holds the
    // check boxes, then the tabs, then this page. `m_checksRow` is nested, so its parentWidget()
    // is the group box `Frame3`; the proxy row lies in the same frame and is covered by it.
    for (QWidget* page : {m_generalRow->parentWidget(), m_checksRow->parentWidget()})
        page->updateGeometry();
    m_opttab->updateGeometry();
    updateGeometry();
}

// Returns why a nick is refused, or an empty array when both pass. The search nick goes first, so
// with two bad nicks the download nick's refusal appears after the first is mended. It judges the
// settings, not the text in the fields, and so relies on the binder having written the edits
// there.
QByteArray OptionsPage::nickRefusal() const
{
    const ConfigValues& values = m_settings.values();
    QByteArray refusal = NickRefusal(values.tname, "search");
    // The download account's own nick counts only while it is the one used.
    if (refusal.isEmpty() && !values.sameuser) refusal = NickRefusal(values.dlname, "download");
    return refusal;
}

// Shows the refusal and also gives the verdict: true means that the nicks may be used. "Apply" and
// "Save & Apply" send their signals only on true, so a blocked click leaves its reason on the
// page.
bool OptionsPage::showNickRule()
{
    const QByteArray refusal = nickRefusal();
    m_nickRule->setText(m_translate(text(refusal)));
    m_nickRule->setVisible(!refusal.isEmpty());
    return refusal.isEmpty();
}

void OptionsPage::applyTexts(const LanguageModule& language)
{
    // Each entry pairs a key of the language library with the object name of a control, on either
    // tab. `t3s23` is missing here on purpose: it belongs to the server frame, whose title also
    // depends on the host and is handled below.
    static constexpr KeyedCaption kCaptions[] = {
        {"t3s2", "Frame2"},          {"t3s3", "Label1"},       {"t3s4", "Label2"},
        {"t3s5", "Label3"},          {"t3s6", "Frame3"},       {"t3s7", "Label8"},
        {"t3s8", "ontop"},           {"t3s9", "ontop2"},       {"t3s10", "mindltotray"},
        {"t3s11", "queryreconnect"}, {"t3s12", "autowrap"},    {"t3s13", "closedlwind"},
        {"t3s14", "useproxy"},       {"t3s15", "socks5proxy"}, {"t3s16", "Label4"},
        {"t3s17", "Label5"},         {"t3s18", "Command1"},    {"t3s19", "Command2"},
        {"t3s20", "Command5"},       {"t3s21", "Command3"},    {"t3s22", "Command4"},
    };
    applyKeyedCaptions(*this, kCaptions, language);
    // The function keeps a reference to `language`, not a copy, so the module must live as long as
    // this page may translate a message, or until another call of applyTexts() replaces the
    // function.
    m_translate = [&language](const QString& text) { return language.translated(text); };
    // Otherwise the frame's caption follows the directory host.
    if (const std::optional<QByteArray> text = language.text("t3s23"))
        setServerFrameTranslation(*text);
}

// Takes the host from the directory connector, whereas settingChanged() takes it from the
// settings; the caption thus shows the host the connector reports.
void OptionsPage::refreshServerFrameCaption()
{
    showServerFrameCaption(m_directory.directoryHost());
}

void OptionsPage::setServerFrameTranslation(const QByteArray& caption)
{
    // The caption is stored as well as shown, because showServerFrameCaption() runs again on each
    // change of the host and would otherwise put its own title over the translation.
    m_serverFrameTranslation = caption;
    m_serverFrame->setTitle(text(caption));
}

void OptionsPage::showServerFrameCaption(const QByteArray& host)
{
    // A translation wins over everything, then comes the caption made from the host, and with an
    // empty host the plain "Serverlist". The settings' host is trimmed by the callers, so one of
    // blanks alone counts as empty.
    if (m_serverFrameTranslation)
        m_serverFrame->setTitle(text(*m_serverFrameTranslation));
    else
        m_serverFrame->setTitle(host.isEmpty() ? QStringLiteral("Serverlist")
                                               : text(ServerDirectory::frameCaption(host)));
}

// Brings the account rows into line with the radio buttons and `sameuser`. With "TRW Username"
// chosen, the search pair shows and the box is hidden. With the download account chosen, its pair
// and the box show, and a checked box greys the pair without clearing it, so the old entries
// return when it is unchecked.
void OptionsPage::updateAccountPanel()
{
    const bool search = m_trwuser->isChecked();
    m_tname->setVisible(search);
    m_tpass->setVisible(search);
    m_dlname->setVisible(!search);
    m_dlpass->setVisible(!search);
    m_sameuser->setVisible(!search);
    const bool own = !m_sameuser->isChecked();
    m_dlname->setEnabled(own);
    m_dlpass->setEnabled(own);
    // The labels serve both accounts, so their buddy, the field a label's shortcut key leads to,
    // must move to the visible one; a hidden field cannot take the focus.
    m_tnameLabel->setBuddy(search ? m_tname : m_dlname);
    m_tpassLabel->setBuddy(search ? m_tpass : m_dlpass);
    if (m_nickRule) showNickRule();
}

// The proxy frame needs both switches. With `useproxy` off, `socks5proxy` is greyed but keeps its
// check mark, so switching the firewall option on again brings the frame back as it was.
void OptionsPage::showFirewallRule()
{
    m_socks5proxy->setEnabled(m_useproxy->isChecked());
    m_proframe->setEnabled(m_useproxy->isChecked() && m_socks5proxy->isChecked());
}

// Runs for a changed setting wherever the change came from, and refreshes only what the page
// derives from it. userEdited() is the other half: it handles the user's own edits and tells the
// rest of the program.
void OptionsPage::settingChanged(SettingsKeys::Setting key)
{
    using SettingsKeys::Setting;
    switch (key) {
    case Setting::useproxy:
    case Setting::socksproxy:
        showFirewallRule();
        break;
    case Setting::sameuser:
        // This also runs showNickRule(), which is needed here: unchecking `sameuser` makes the
        // download nick count, and a bad one must show at once.
        updateAccountPanel();
        break;
    case Setting::tname:
    case Setting::dlname:
        showNickRule();
        break;
    case Setting::savepath:
        refreshFolderMark();
        break;
    case Setting::directoryhost:
        showServerFrameCaption(m_settings.values().directoryhost.trimmed());
        break;
    default:
        break;
    }
}

void OptionsPage::userEdited(SettingsKeys::Setting key)
{
    // "Download List" goes where the fields say, without "Apply" first.
    if (key == SettingsKeys::Setting::directoryhost || key == SettingsKeys::Setting::directoryport)
        Q_EMIT directoryEdited();
    Q_EMIT optionChanged();
}

void OptionsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshFolderMark(); // it may have gone since the page was last shown
}

void OptionsPage::refreshFolderMark()
{
    // Empty, the downloads go to the platform's folder, which exists.
    const QString folder = m_dldir->text();
    // isDir() is false for a missing path and also for one that names a file, so both bring up the
    // mark.
    m_dldirMissing->setVisible(!folder.isEmpty() && !QFileInfo(folder).isDir());
}

void OptionsPage::chooseDownloadFolder(const std::function<void()>& then)
{
    // The follow-up is kept in a member because the dialog is reused and its signals are connected
    // just once. A new call replaces the one still waiting, so at most one is pending.
    m_afterFolderChosen = then;
    // Non-modal and reused: the page stays usable and a second click just raises it.
    auto* dialog = findChild<QFileDialog*>(QStringLiteral("dldirdialog"));
    // Creation and connections go together. Connecting on each call would make one choice store
    // the folder and announce it several times.
    if (!dialog) {
        dialog = new QFileDialog(this, QLatin1String(kFolderTitle));
        dialog->setObjectName(QStringLiteral("dldirdialog"));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        closeCompletionWithDialog(dialog);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& folder) {
            if (folder.isEmpty()) return;
            const QByteArray chosen = bytes(QDir::toNativeSeparators(folder));
            // The folder is written straight into the settings, not typed into a bound field, so
            // the page announces the change itself, and only when set() returns true.
            if (m_settings.set(SettingsKeys::Setting::savepath, chosen)) Q_EMIT optionChanged();
            // Needed even when the setting stays the same: a folder that was missing may have been
            // created again and chosen under its old path, and the mark must then go.
            refreshFolderMark();
            // The member is emptied before the call. The follow-up thus runs once, and if it opens
            // the dialog again with a follow-up of its own, that new one is not wiped out.
            if (const auto then = std::exchange(m_afterFolderChosen, {})) then();
        });
        connect(dialog, &QFileDialog::rejected, this, [this] { m_afterFolderChosen = {}; });
    }
    // With an empty field the dialog keeps the folder it last showed.
    if (!m_dldir->text().isEmpty()) dialog->setDirectory(m_dldir->text());
    // open() returns at once; the choice arrives later through fileSelected or rejected, which is
    // why the follow-up cannot simply be run here.
    dialog->open();
}

// savelist() returns only success or failure and gives the reason through the signal saveFailed.
// The signal is caught for the length of this one call, and a failure without a reason gets a
// general text. Success is not logged.
void OptionsPage::saveServerList()
{
    ServerList& list = m_servers;
    QByteArray reason;
    const auto c = connect(&list, &ServerList::saveFailed, this,
                           [&reason](const QByteArray& message) { reason = message; });
    const bool ok = list.savelist(ServerList::fileIn(m_appdir));
    // The connection must end before the method returns: its lambda writes to the local `reason`,
    // which no longer exists afterwards, and a later failed save would write through a dangling
    // reference.
    disconnect(c);
    if (!ok)
        m_log.addtomsgs(MessageLog::Error, reason.isEmpty()
                                               ? QByteArrayLiteral("Could not save servers.ini")
                                               : reason);
}

void OptionsPage::openAddServer()
{
    // One at a time; a second click brings it back to the front.
    if (auto* open = findChild<AddServerForm*>(QStringLiteral("addserverform"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* form = new AddServerForm(m_servers, this);
    form->translate = m_translate;
    connect(form, &AddServerForm::serverAdded, this, [this](const QByteArray& address) {
        m_log.addtomsgs(MessageLog::Status,
                        "Added " + address + " to the Serverlist (\"Save to Disk\" keeps it).");
        m_server->scrollToBottom();
    });
    form->open();
}

// The dialog starts in the application's folder the first time. It is then reused, so later
// openings go on from where the user last was.
void OptionsPage::chooseServerList()
{
    auto* dialog = findChild<QFileDialog*>(QStringLiteral("serverlistdialog"));
    if (!dialog) {
        dialog = new QFileDialog(this, QStringLiteral("Open Serverlist"), m_appdir,
                                 QStringLiteral("Serverlist (*.ini);;All Files (*)"));
        dialog->setObjectName(QStringLiteral("serverlistdialog"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        closeCompletionWithDialog(dialog);
        connect(dialog, &QFileDialog::fileSelected, this, &OptionsPage::loadServerList);
    }
    dialog->open();
}

// Two kinds of trouble are told apart. A failure ends the load: it goes to the log and to the note
// under the list, and the result is false. Notes are logged one by one as errors, but the load
// still counts as done and the result is true.
bool OptionsPage::loadServerList(const QString& path)
{
    QByteArray failure;
    const QByteArrayList notes = m_servers.loadListFrom(path, &failure);
    MessageLog& log = m_log;
    if (!failure.isEmpty()) {
        log.addtomsgs(MessageLog::Error, failure);
        m_serverNote->setText(text(failure));
        m_serverNote->show();
        return false;
    }
    m_serverNote->hide();
    // The number is counted in the list after the load, so it tells what the list holds now. The
    // path is encoded to bytes because the log takes its lines as bytes.
    log.addtomsgs(MessageLog::Status, QByteArray::number(m_servers.rows().size()) +
                                          " Servers loaded from " +
                                          QFile::encodeName(QDir::toNativeSeparators(path)) +
                                          " (\"Save to Disk\" keeps them).");
    for (const QByteArray& note : notes)
        log.addtomsgs(MessageLog::Error, note);
    return true;
}

void OptionsPage::removeSelectedServers()
{
    QItemSelectionModel* selection = m_server->selectionModel();
    if (!selection) return;
    // Whole rows are selected, yet the list has one index for each cell: a row with three columns
    // appears three times. removeSelected() therefore gets cells, not distinct rows. The list is a
    // copy taken before anything is removed, since the removal changes the selection itself.
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty()) return;
    m_servers.removeSelected(selected);
}
