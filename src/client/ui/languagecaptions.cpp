// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/languagecaptions.h"

#include "client/app/clientcore.h"
#include "client/language/languagemodule.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Puts the texts of a language library on the main window and on the parts of the client that show
// words of their own. Captions of named controls come from a table of library keys and object
// names: applyLanguageTexts() looks up each key, finds the objects of that name, and setCaption()
// picks the setter that fits their class. Tabs, search methods and result columns follow by
// position. A keyed text the library lacks leaves the present caption standing, be it the built-in
// one or one from an earlier call.
struct ControlCaption
{
    const char* key;
    const char* objectName;
};

// The captions that belong to one named control; the tabs, the method list and the
// shared texts are set by position below.
constexpr ControlCaption kControls[] = {
    {"t1s2", "clearMsgs"},
    {"t2s2", "Label6"},
    {"t2s8", "Label11"},
    {"t2s9", "Label10"},
    {"t2s10", "wordload"},
    {"t2s11", "Command10"},
    {"t2s12", "Command9"},
    {"t2s13", "Command7"},
    {"t2s23", "mnu_download_filename"},
    {"t2s24", "mnu_copy_filename"},
    {"t2s25", "clearsearch"},
    {"t2s26", "clear_all"},
    {"t2s27", "mnu_clear_Selected"},
    {"t2s28", "mnu_advanced_clear"},
    {"t2s29", "Label9"},
    {"t2s30", "Label14"},
    {"t2s31", "Label13"},
    {"t2s32", "Label12"},
    {"t2s33", "Command8"},
    {"t2s34", "brwfiles"},
    {"t3s2", "Frame2"},
    {"t3s3", "Label1"},
    {"t3s4", "Label2"},
    {"t3s5", "Label3"},
    {"t3s6", "Frame3"},
    {"t3s7", "Label8"},
    {"t3s8", "ontop"},
    {"t3s9", "ontop2"},
    {"t3s10", "mindltotray"},
    {"t3s11", "queryreconnect"},
    {"t3s12", "autowrap"},
    {"t3s13", "closedlwind"},
    {"t3s14", "useproxy"},
    {"t3s15", "socks5proxy"},
    {"t3s16", "Label4"},
    {"t3s17", "Label5"},
    {"t3s18", "Command1"},
    {"t3s19", "Command2"},
    {"t3s20", "Command5"},
    {"t3s21", "Command3"},
    {"t3s22", "Command4"},
};

// Qt has no common setter for captions, so the class decides. An object of any other class is left
// untouched, which matters because the search by name accepts every QObject.
void setCaption(QObject* control, const QString& caption)
{
    if (auto* action = qobject_cast<QAction*>(control))
        action->setText(caption);
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A tip that names the button as its caption does follows the caption.
        if (!button->toolTip().isEmpty() && button->toolTip() == button->text())
            button->setToolTip(caption);
        // Has its place between two checks: the tip above is compared with the old caption, and
        // the size hint below must be that of the new one. A minimum width of 80 with a hint of
        // 110 becomes 110, and a shorter caption later does not bring it back down. Buttons
        // without a minimum width are left to their layout.
        button->setText(caption);
        // A button sized for its English caption grows with a longer translation.
        if (button->minimumWidth() > 0)
            button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
    } else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(caption);
}

} // namespace

void applyLanguageTexts(MainWindow& window, ClientCore& core, const LanguageModule& language)
{
    for (const ControlCaption& entry : kControls) {
        // An empty optional means the library has no such text, which is different from a text
        // that is empty: the latter is set.
        const std::optional<QByteArray> text = language.text(entry.key);
        if (!text) continue;
        // The search covers the whole tree below the window, and each object with that name gets
        // the caption, not just the first. Library texts are bytes read as Latin-1.
        for (QObject* control : window.findChildren<QObject*>(QLatin1String(entry.objectName)))
            setCaption(control, QString::fromLatin1(*text));
    }

    // The server frame's caption otherwise follows the directory host.
    if (const std::optional<QByteArray> text = language.text("t3s23"))
        window.options()->setServerFrameTranslation(*text);

    // Pairs a library key with a tab's number. The keys count the tabs in another order than the
    // window does, so the number comes from MainWindow's own constants.
    const auto tab = [&](const char* key, int number) {
        if (const std::optional<QByteArray> text = language.text(key))
            window.tabs()->setTabText(number, QString::fromLatin1(*text));
    };
    tab("t3s1", MainWindow::OptionsTab);
    tab("t2s1", MainWindow::SearchTab);
    tab("t1s1", MainWindow::MessagesTab);

    QComboBox* methods = window.searchPage()->methodSwitch();
    // Key i belongs to entry i of the list. The loop also stops at the list's own count, so a
    // shorter list is not overrun. Only the text of an entry changes; the chosen method stays
    // chosen.
    const char* methodKeys[] = {"t2s3", "t2s4", "t2s5"};
    for (int i = 0; i < 3 && i < methods->count(); ++i)
        if (const std::optional<QByteArray> text = language.text(methodKeys[i]))
            methods->setItemText(i, QString::fromLatin1(*text));

    // The library names the eight classic columns; Sources keeps its own caption.
    for (int column = 0; column < ResultListModel::SourcesColumn; ++column)
        core.results().setCaption(column, language.columnCaption(column));
    // shared() returns its text without an optional, so unlike the keyed captions these are set on
    // every call. They are stored in the driver and not shown here.
    core.driver().wordlistLabel = language.shared(LanguageModule::WordlistLabel);
    core.driver().noWordlistText = language.shared(LanguageModule::WordlistHint);
    window.resultList()->setNoSelectionText(language.shared(LanguageModule::NoSelection));
    // The pointer is tested because there may be no queue window; its texts are then skipped.
    if (DownloadQueueWindow* query = window.queryWindow()) {
        query->setNoSelectionText(language.shared(LanguageModule::NoSelection));
        // The file list's name column is the result list's.
        query->entryList()->model()->setHeaderData(QueueEntriesModel::FilenameColumn,
                                                   Qt::Horizontal,
                                                   QString::fromLatin1(language.columnCaption(0)));
    }
}
