// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/queue/downloadqueuewindow.h"

#include "client/language/languagemodule.h"
#include "client/queue/downloadqueue.h"
#include "client/queue/queuerunner.h"
#include "client/ui/frame/menus.h"
#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/twips.h"
#include "client/ui/frame/windowplace.h"
#include "client/ui/queue/queuelogwindow.h"
#include "theme/theme.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int kWidthTwips = 8865;
constexpr int kHeightTwips = 4665;
constexpr int kNrTwips = 400;
constexpr int kFilenameTwips = 3000;

// The press selects the row under the pointer first, so the menu speaks of that row.
template <typename View> class MenuOnPress : public View
{
public:
    using View::View;
    std::function<void(const QPoint&)> onMenu;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        View::mousePressEvent(event);
        if (opensContextMenu(event->button(), event->modifiers()) && onMenu)
            onMenu(event->globalPosition().toPoint());
    }
};

} // namespace

DownloadQueueWindow::DownloadQueueWindow(DownloadQueue& queue, QWidget* owner, QueueRunner* runner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_queue(queue), m_runner(runner),
      m_owner(owner)
{
    setObjectName(QStringLiteral("query"));
    styleToolWindow(this, Theme::kSurface, PageStyle::listRules(QStringLiteral("entrys")));
    setWindowTitle(QStringLiteral("TRW Download Manager"));
    auto* list = new MenuOnPress<QListWidget>(this);
    list->setObjectName(QStringLiteral("list"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->onMenu = [this](const QPoint& at) { prepareCategoryMenu()->popup(at); };
    m_list = list;
    connect(m_list, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { chooseCategory(index.row()); });
    // Keys choose as a click does. Not the current row: the list makes its first row
    // current when it takes the focus, and showing the window chooses nothing.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        const int row = selected.isEmpty() ? -1 : m_list->row(selected.first());
        if (row >= 0 && row != m_chosen) chooseCategory(row);
    });

    auto* entrys = new MenuOnPress<QTreeView>(this);
    entrys->setObjectName(QStringLiteral("entrys"));
    entrys->setToolTip(QStringLiteral("Right Click to start Download"));
    entrys->setModel(&m_shown);
    entrys->setRootIsDecorated(false);
    entrys->setItemsExpandable(false);
    entrys->setUniformRowHeights(true);
    entrys->setAllColumnsShowFocus(true);
    entrys->setSelectionMode(QAbstractItemView::SingleSelection);
    entrys->setSelectionBehavior(QAbstractItemView::SelectRows);
    entrys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    entrys->header()->setStretchLastSection(false);
    entrys->header()->ensurePolished(); // the caption's size in the window's style
    // The classic widths, or as much as the caption needs in this desktop's font.
    const auto classicWidth = [entrys, this](int column, int twips) {
        QHeaderView* head = entrys->header();
        head->resizeSection(column,
                            qMax(Twips::toPixelsX(twips, this), head->sectionSizeHint(column)));
    };
    classicWidth(QueueEntriesModel::NrColumn, kNrTwips);
    classicWidth(QueueEntriesModel::FilenameColumn, kFilenameTwips);
    // User and server read whole (see chooseCategory); the name takes what is left and
    // shows the whole path on hover.
    entrys->header()->setSectionResizeMode(QueueEntriesModel::FilenameColumn, QHeaderView::Stretch);
    entrys->onMenu = [this](const QPoint& at) {
        QMenu* menu = prepareEntryMenu();
        menu->popup(at, m_header);
    };
    m_entrys = entrys;
    // Enter belongs to the file list (it starts the selected file); Escape does what the
    // close button does.
    new ToolWindowKeys(this, m_list, {}, [this] { hide(); });
    // Captions the language texts replace are shown whole as well.
    connect(&m_shown, &QAbstractItemModel::headerDataChanged, this,
            &DownloadQueueWindow::fitColumns);
    if (m_runner) {
        m_shown.stateOf = [this](const QByteArray& key) {
            const QueueRun* run = m_runner->run(key);
            return run ? run->stateText() : QByteArray();
        };
        m_shown.shownState = [this](const QString& text) { return shownState(text); };
        connect(m_runner, &QueueRunner::runChanged, this, [this](const QByteArray& key) {
            m_shown.stateChanged(key);
            showStateColumnIfUsed();
        });
    }
    m_entrys->setColumnHidden(QueueEntriesModel::StateColumn, true);

    m_mnuRight = new QMenu(this);
    m_mnuRight->setObjectName(QStringLiteral("mnu_right"));
    m_add = addNamedEntry(m_mnuRight, "add", "Add New Categorie");
    m_rem = addNamedEntry(m_mnuRight, "rem", "Remove Selected Categorie");
    connect(m_add, &QAction::triggered, this, [this] { askNewCategory(); });
    connect(m_rem, &QAction::triggered, this, &DownloadQueueWindow::removeSelectedCategory);
    if (m_runner) {
        m_mnuRight->addSeparator();
        m_startCategory = addNamedEntry(m_mnuRight, "mnu_startcat", "Start Category");
        m_stopCategory = addNamedEntry(m_mnuRight, "mnu_stopcat", "Stop Category");
        connect(m_startCategory, &QAction::triggered, this,
                &DownloadQueueWindow::startChosenCategory);
        connect(m_stopCategory, &QAction::triggered, this,
                &DownloadQueueWindow::stopChosenCategory);
    }

    m_mnu2 = new QMenu(this);
    m_mnu2->setObjectName(QStringLiteral("mnu_2"));
    m_header = addNamedEntry(m_mnu2, "mnu_header", "-= nix =-");
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_mnu2->setDefaultAction(m_header);
    m_dl = addNamedEntry(m_mnu2, "mnu_dl", "Download selected file");
    if (m_runner) {
        m_startSelected = addNamedEntry(m_mnu2, "mnu_startsel", "Start Selected");
        connect(m_startSelected, &QAction::triggered, this, &DownloadQueueWindow::startSelected);
    }
    m_mnu2->addSeparator()->setObjectName(QStringLiteral("mnu_line"));
    m_rmentry = addNamedEntry(m_mnu2, "mnu_rmentry", "Remove file from list");
    connect(m_dl, &QAction::triggered, this, &DownloadQueueWindow::downloadSelected);
    connect(m_rmentry, &QAction::triggered, this, &DownloadQueueWindow::removeSelectedEntry);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    grid->addWidget(PageStyle::makeLabel("Label2", "Categorie:", this), 0, 0);
    grid->addWidget(PageStyle::makeLabel("Label3", "Files:", this), 0, 1);
    grid->addWidget(m_list, 1, 0);
    // Over the empty list: how to make the first category. Clicks go through to the list.
    m_hint = new QLabel(QStringLiteral("No Categorie yet. Right click here to add one."), this);
    m_hint->setObjectName(QStringLiteral("list_hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral("color: %1; padding: 6px;").arg(Theme::kMuted.name()));
    grid->addWidget(m_hint, 1, 0);
    grid->addWidget(m_entrys, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 4);

    // The corner grip sizes the frameless window; the lists take the room.
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("query_grip"));
    grid->addWidget(grip, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setRowStretch(1, 1);

    m_title = frameToolWindow(this, QStringLiteral("TRW Download Manager"), 1, grid);
    connect(m_title, &TitleStrip::closeRequested, this, &QWidget::hide);
    setMinimumSize(minimumSizeHint());
    resize(QSize(Twips::toPixelsX(kWidthTwips, this), Twips::toPixelsY(kHeightTwips, this))
               .expandedTo(minimumSizeHint()));

    // Keys on the file list: Enter starts the selected file, Delete removes it.
    const auto onKey = [this](const QKeySequence& keys, void (DownloadQueueWindow::*action)()) {
        auto* shortcut = new QShortcut(keys, m_entrys, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    onKey(QKeySequence(Qt::Key_Return), &DownloadQueueWindow::downloadSelected);
    onKey(QKeySequence(Qt::Key_Enter), &DownloadQueueWindow::downloadSelected);
    onKey(QKeySequence(Qt::Key_Delete), &DownloadQueueWindow::removeSelectedEntry);
    // A running entry of the queue run shows its log instead: it has an engine already.
    connect(m_entrys, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const QueueEntry* entry = m_shown.entryAt(index.row());
        if (m_runner && entry && m_runner->state(entry->key) == QueueRunState::Running)
            showLogOf(index.row());
        else
            downloadSelected();
    });

    // A load and a category removal replace the table: no category is chosen afterwards.
    connect(&m_queue.all(), &QAbstractItemModel::modelReset, this,
            &DownloadQueueWindow::refillCategories);
    // An entry a run completed leaves the queue; the shown category must not keep it. (An
    // added entry shows when its category is chosen again, as it always has.)
    connect(&m_queue.all(), &QAbstractItemModel::rowsRemoved, this,
            &DownloadQueueWindow::followQueue);
    refillCategories();
}

void DownloadQueueWindow::followQueue()
{
    if (m_chosen < 0 || m_chosen >= m_list->count()) return;
    const QueueEntry* selected = selectedEntry();
    const QByteArray key = selected ? selected->key : QByteArray();
    m_shown.show(m_queue.all().entriesOf(m_chosen + 1));
    fitColumns();
    for (int row = 0; !key.isEmpty() && row < m_shown.rowCount(); ++row)
        if (m_shown.entryAt(row)->key == key) {
            m_entrys->setCurrentIndex(m_shown.index(row, 0));
            break;
        }
}

void DownloadQueueWindow::showWindow()
{
    showAboveOwner(this, m_owner, m_placed);
}

void DownloadQueueWindow::refillCategories()
{
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const QByteArray& name : m_queue.all().categories())
        m_list->addItem(QString::fromLatin1(name));
    forgetChoice();
    showHint();
}

void DownloadQueueWindow::showHint()
{
    m_hint->setVisible(m_list->count() == 0);
}

void DownloadQueueWindow::selectCategory(int row)
{
    if (row < 0 || row >= m_list->count()) return;
    {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentRow(row);
    }
    chooseCategory(row);
}

void DownloadQueueWindow::forgetChoice()
{
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    m_chosen = -1;
    m_shown.clear();
}

void DownloadQueueWindow::chooseCategory(int row)
{
    if (row < 0 || row >= m_list->count()) return;
    m_chosen = row;
    m_shown.show(m_queue.all().entriesOf(row + 1));
    fitColumns();
}

void DownloadQueueWindow::fitColumns()
{
    QHeaderView* head = m_entrys->header();
    showStateColumnIfUsed();
    for (const int column : {QueueEntriesModel::UsernameColumn, QueueEntriesModel::ServerColumn,
                             QueueEntriesModel::StateColumn})
        head->resizeSection(
            column, qMax(static_cast<const QAbstractItemView*>(m_entrys)->sizeHintForColumn(column),
                         head->sectionSizeHint(column)));
}

// The state column shows once an entry of the shown category has joined a run; until
// then the list keeps its classic columns.
void DownloadQueueWindow::showStateColumnIfUsed()
{
    bool used = false;
    for (int row = 0; m_runner && row < m_shown.rowCount() && !used; ++row)
        used = m_runner->state(m_shown.entryAt(row)->key) != QueueRunState::Idle;
    if (used == !m_entrys->isColumnHidden(QueueEntriesModel::StateColumn)) return;
    m_entrys->setColumnHidden(QueueEntriesModel::StateColumn, !used);
    if (used) {
        QHeaderView* head = m_entrys->header();
        const int stateWidth =
            std::max({head->sectionSizeHint(QueueEntriesModel::StateColumn),
                      static_cast<const QAbstractItemView*>(m_entrys)->sizeHintForColumn(
                          QueueEntriesModel::StateColumn),
                      m_entrys->fontMetrics().horizontalAdvance(
                          shownState(QStringLiteral("Running 100% 999.9 kB/s")))});
        head->resizeSection(QueueEntriesModel::StateColumn, stateWidth);
        // The new column comes beside the file name, not out of it: the window grows by
        // it as far as its screen allows.
        const QScreen* screen = this->screen();
        const int room = screen ? screen->availableGeometry().width() - width() : stateWidth;
        if (room > 0 && !isMaximized()) resize(width() + qMin(room, stateWidth), height());
    }
}

void DownloadQueueWindow::askNewCategory(std::function<void(int)> thenUse)
{
    m_afterAdd = std::move(thenUse);
    if (m_askName) {
        m_askName->raise();
        return;
    }
    m_askName = new QInputDialog(this);
    m_askName->setObjectName(QStringLiteral("addCategorieBox"));
    m_askName->setWindowTitle(QStringLiteral("Add new Categorie"));
    m_askName->setLabelText(QStringLiteral("Please insert name of the new Categorie!"));
    m_askName->setTextValue(m_translate(QStringLiteral("New Categorie")));
    m_askName->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_askName, &QInputDialog::textValueSelected, this, &DownloadQueueWindow::addCategory);
    connect(m_askName, &QInputDialog::rejected, this, [this] { m_afterAdd = nullptr; });
    m_askName->open();
}

void DownloadQueueWindow::addCategory(const QString& answer)
{
    // Only a name the file gives back as it stands: the reader drops blanks around a
    // value and a pair of quotes around it, cuts it at 254 characters, and ends the names
    // at an empty one, so such a name would change or lose every category behind it.
    const QByteArray name = answer.toLatin1().trimmed();
    std::function<void(int)> thenUse = std::exchange(m_afterAdd, nullptr);
    if (name.isEmpty() || !DownloadQueue::keepsCategoryName(name)) return;
    m_queue.all().addCategory(name);
    m_list->addItem(QString::fromLatin1(name));
    showHint();
    if (thenUse) thenUse(m_list->count());
}

void DownloadQueueWindow::removeSelectedCategory()
{
    const int category = m_chosen + 1;
    if (category < 1) return;
    QueueModel& all = m_queue.all();
    if (!all.categoryHasEntries(category)) {
        all.removeCategory(category);
        return;
    }
    if (m_askRemove) {
        m_askRemove->raise();
        return;
    }
    m_askRemove = new QMessageBox(QMessageBox::Question, QStringLiteral("Remove Categorie"),
                                  QStringLiteral("In this Categorie some Subitems exists. Do you "
                                                 "really want delete this Categorie with all "
                                                 "Subitems?"),
                                  QMessageBox::Yes | QMessageBox::No, this);
    m_askRemove->setObjectName(QStringLiteral("removeCategorieBox"));
    m_askRemove->setAttribute(Qt::WA_DeleteOnClose);
    // The category asked about, even if the choice moved while the box was open.
    const QByteArray name = all.categories().value(category - 1);
    connect(m_askRemove, &QMessageBox::finished, this, [this, category, name](int button) {
        QueueModel& table = m_queue.all();
        if (button == QMessageBox::Yes && table.categories().value(category - 1) == name)
            table.removeCategory(category);
    });
    m_askRemove->open();
}

const QueueEntry* DownloadQueueWindow::selectedEntry() const
{
    const QModelIndex current = m_entrys->currentIndex();
    const bool selected =
        current.isValid() && m_entrys->selectionModel()->isRowSelected(current.row(), {});
    return selected ? m_shown.entryAt(current.row()) : nullptr;
}

void DownloadQueueWindow::downloadSelected()
{
    if (const QueueEntry* entry = selectedEntry()) Q_EMIT downloadRequested(*entry);
}

void DownloadQueueWindow::removeSelectedEntry()
{
    const QueueEntry* entry = selectedEntry();
    if (!entry) return;
    const QByteArray key = entry->key;
    // The table is read back afresh; the user stays in the category he was looking at.
    const int category = m_chosen;
    m_queue.removeEntry(key);
    selectCategory(category);
}

void DownloadQueueWindow::startChosenCategory()
{
    if (m_runner && m_chosen >= 0) m_runner->startCategory(m_chosen + 1);
}

void DownloadQueueWindow::stopChosenCategory()
{
    if (m_runner && m_chosen >= 0) m_runner->stopCategory(m_chosen + 1);
}

void DownloadQueueWindow::startSelected()
{
    const QueueEntry* entry = selectedEntry();
    if (m_runner && entry) m_runner->start({entry->key});
}

void DownloadQueueWindow::showLogOf(int row)
{
    const QueueEntry* entry = m_shown.entryAt(row);
    if (!m_runner || !entry || m_runner->state(entry->key) != QueueRunState::Running) return;
    for (QueueLogWindow* open : findChildren<QueueLogWindow*>()) {
        if (open->key() != entry->key) continue;
        open->raise();
        open->activateWindow();
        return;
    }
    auto* log = new QueueLogWindow(*m_runner, entry->key, this);
    log->show();
}

void DownloadQueueWindow::applyTexts(const LanguageModule& language)
{
    m_noSelection = language.shared(LanguageModule::NoSelection);
    m_translate = [&language](const QString& text) { return language.translated(text); };
    m_translateParts = [&language](const QString& text) {
        return language.translatedWithParts(text);
    };
    m_shown.setHeaderData(QueueEntriesModel::FilenameColumn, Qt::Horizontal,
                          QString::fromLatin1(language.columnCaption(0)));
}

// The run's words in the window's language, and its reason translated on its own: a reason
// may hold ": " and brackets of its own, which must not split the state's text.
QString DownloadQueueWindow::shownState(const QString& english) const
{
    static const QRegularExpression withReason(
        QStringLiteral("^(Retry at \\d\\d:\\d\\d:\\d\\d: |Failed: )(.+)$"
                       "|^((?:Running|Done)[^(]*) \\((.+)\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Where the reason goes; the model shows no control characters of its own.
    const QString hole(QChar(0x01));
    const QRegularExpressionMatch m = withReason.match(english);
    QString skeleton = english;
    QString reason;
    if (m.hasMatch() && m.capturedLength(1) > 0) {
        skeleton = m.captured(1) + hole;
        reason = m.captured(2);
    } else if (m.hasMatch()) {
        skeleton = m.captured(3) + QStringLiteral(" (") + hole + QLatin1Char(')');
        reason = m.captured(4);
    }
    QString shown = m_translate(skeleton);
    if (shown == skeleton) shown = withStateWord(skeleton);
    if (m.hasMatch()) shown.replace(hole, m_translateParts(reason));
    return shown;
}

// A form no text covers still starts with the state's word in the window's language.
QString DownloadQueueWindow::withStateWord(const QString& english) const
{
    for (const QueueRunState state :
         {QueueRunState::Waiting, QueueRunState::Running, QueueRunState::Done,
          QueueRunState::Failed, QueueRunState::Retry}) {
        const QString word = QString::fromLatin1(QueueRunStateName(state));
        if (english == word || (english.startsWith(word) && !english.at(word.size()).isLetter()))
            return m_translate(word) + english.mid(word.size());
    }
    return english;
}

QMenu* DownloadQueueWindow::prepareCategoryMenu()
{
    m_rem->setEnabled(m_chosen >= 0);
    if (m_startCategory) m_startCategory->setEnabled(m_chosen >= 0);
    if (m_stopCategory) m_stopCategory->setEnabled(m_chosen >= 0);
    return m_mnuRight;
}

QMenu* DownloadQueueWindow::prepareEntryMenu()
{
    const QueueEntry* entry = selectedEntry();
    const QByteArray name = entry ? entry->filename : m_noSelection;
    m_header->setText(QLatin1String("-= ") + QString::fromLatin1(name) + QLatin1String(" =-"));
    m_dl->setEnabled(entry != nullptr);
    m_rmentry->setEnabled(entry != nullptr);
    if (m_startSelected) m_startSelected->setEnabled(entry != nullptr);
    return m_mnu2;
}

QAction* DownloadQueueWindow::menuAction(const QString& objectName) const
{
    return findNamedEntry({m_mnuRight, m_mnu2}, objectName);
}
