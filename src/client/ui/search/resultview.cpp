// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/search/resultview.h"

#include "client/language/languagemodule.h"
#include "client/search/resultlistmodel.h"
#include "client/ui/frame/captiontable.h"
#include "client/ui/frame/menus.h"
#include "client/ui/frame/twips.h"
#include "common/downloadinfo.h"
#include "common/nametext.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

ResultView::ResultView(ResultListModel& model, QWidget* parent) : QTreeView(parent), m_model(model)
{
    setObjectName(QStringLiteral("list_results"));
    setToolTip(QStringLiteral("RightClick to Download"));
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::NoContextMenu);
    setSortingEnabled(false); // the model sorts once per click and then stays as it is

    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The sort mark has its room from the start, on no column yet: the first sort then
    // neither widens the columns nor draws the mark over a caption.
    head->setSortIndicator(-1, Qt::AscendingOrder);
    head->setSortIndicatorShown(true);
    connect(head, &QHeaderView::sectionClicked, this, &ResultView::onHeaderClicked);
    connect(head, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (m_fitting || column < 0 || column >= ResultListModel::ColumnCount) return;
        m_userSized[size_t(column)] = true;
        // The user now arranges the columns: the name keeps the width it was shown with
        // and is saved with it, so the next start looks the same.
        if (m_fillName) m_userSized[ResultListModel::FilenameColumn] = true;
        m_fillName = false;
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &ResultView::fitColumns);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mnu"));
    m_header = addNamedEntry(m_menu, "mnu_header", "-= Trawler =-");
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_menu->setDefaultAction(m_header);
    m_download = addNamedEntry(m_menu, "mnu_download_filename", "Download selected File");

    m_queueMenu = new QMenu(QStringLiteral("Add to Download Manager"), m_menu);
    m_queueMenu->setObjectName(QStringLiteral("mnu_towichquery"));
    QAction* downloads = addNamedEntry(m_queueMenu, "mnu_towichquery_0", "-=Downloads=-");
    downloads->setData(0);
    m_addToQueue = m_menu->addMenu(m_queueMenu);
    m_addToQueue->setObjectName(QStringLiteral("mnu_addtoquery"));

    m_browse = addNamedEntry(m_menu, "brwfiles", "Browse User Files");
    m_whois = addNamedEntry(m_menu, "whoisuser_mnu", "Whois/Ping User");
    m_copy = addNamedEntry(m_menu, "mnu_copy_filename", "Copy Filename");
    m_copyRows = addNamedEntry(m_menu, "mnu_copy_rows", "Copy Selected Rows");
    m_menu->addSeparator()->setObjectName(QStringLiteral("line"));

    m_clearMenu = new QMenu(QStringLiteral("Clear-Menue"), m_menu);
    m_clearMenu->setObjectName(QStringLiteral("clearsearch_menu"));
    QAction* clearAllEntry = addNamedEntry(m_clearMenu, "clear_all", "Clear All");
    QAction* clearSelectedEntry =
        addNamedEntry(m_clearMenu, "mnu_clear_Selected", "Clear Selected");
    m_clearMenu->addSeparator()->setObjectName(QStringLiteral("line2"));
    QAction* advancedClearEntry =
        addNamedEntry(m_clearMenu, "mnu_advanced_clear", "Advanced Clear");
    m_clearsearch = m_menu->addMenu(m_clearMenu);
    m_clearsearch->setObjectName(QStringLiteral("clearsearch"));

    connect(m_download, &QAction::triggered, this, &ResultView::downloadSelected);
    connect(m_queueMenu, &QMenu::triggered, this, [this](QAction* action) {
        const int row = selectedRow();
        if (row >= 0 && action->data().isValid()) Q_EMIT addToQueue(row, action->data().toInt());
    });
    connect(m_browse, &QAction::triggered, this, [this] {
        if (const int row = selectedRow(); row >= 0) Q_EMIT browseUserFiles(row);
    });
    connect(m_whois, &QAction::triggered, this, [this] {
        if (const int row = selectedRow(); row >= 0) Q_EMIT whoisUser(row);
    });
    connect(m_copy, &QAction::triggered, this, &ResultView::copyFilename);
    connect(m_copyRows, &QAction::triggered, this, &ResultView::copySelectedRows);
    connect(clearAllEntry, &QAction::triggered, this, &ResultView::clearAll);
    connect(clearSelectedEntry, &QAction::triggered, this, &ResultView::clearSelected);
    connect(advancedClearEntry, &QAction::triggered, this, &ResultView::advancedClear);
}

void ResultView::setlistsize(const std::array<int, kResultColumns>& twips)
{
    m_fitting = true;
    for (int column = 0; column < kResultColumns; ++column) {
        const int width = twips[size_t(column)];
        if (width < 1 || column >= m_model.columnCount()) continue;
        const int pixels = qMax(1, Twips::toPixelsX(width, this));
        header()->resizeSection(column, pixels);
        m_storedTwips[size_t(column)] = width;
        m_appliedPixels[size_t(column)] = pixels;
    }
    // The Sources column has no stored width: a number needs no more than its caption.
    if (!m_userSized[ResultListModel::SourcesColumn])
        header()->resizeSection(ResultListModel::SourcesColumn,
                                header()->sectionSizeHint(ResultListModel::SourcesColumn));
    m_fitting = false;
    // Widths the user never changed are the defaults; those leave Filename free to fill.
    m_fillName = twips == ConfigValues().columnwidths;
    fitColumns();
}

void ResultView::fitColumns()
{
    if (m_fitting) return;
    m_fitting = true;
    QHeaderView* head = header();
    constexpr int size = ResultListModel::FilesizeColumn;
    if (!m_userSized[size] && m_model.rowCount() > 0) {
        const int needed = qMax(sizeHintForColumn(size), head->sectionSizeHint(size));
        if (head->sectionSize(size) < needed) head->resizeSection(size, needed);
    }
    // Until the user arranges the columns, each shows its whole caption, in whatever
    // language: the default widths were measured for other fonts. Widths the user
    // stored are kept as they are, however narrow.
    if (m_fillName) {
        for (int column = 1; column < head->count(); ++column)
            if (!m_userSized[size_t(column)] &&
                head->sectionSize(column) < head->sectionSizeHint(column))
                head->resizeSection(column, head->sectionSizeHint(column));
    }
    if (m_fillName && !m_userSized[ResultListModel::FilenameColumn]) {
        int others = 0;
        for (int column = 1; column < head->count(); ++column)
            others += head->sectionSize(column);
        const int least = m_appliedPixels[ResultListModel::FilenameColumn];
        const int free = viewport()->width() - others;
        head->resizeSection(ResultListModel::FilenameColumn, qMax(least, free));
    }
    m_fitting = false;
}

void ResultView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    fitColumns();
}

int ResultView::defaultColumnsWidth() const
{
    const ConfigValues defaults;
    int width = 0;
    for (int column = 0; column < m_model.columnCount(); ++column) {
        const int stored = column < kResultColumns
                               ? Twips::toPixelsX(defaults.columnwidths[size_t(column)], this)
                               : 0;
        // Every column but the name is widened to its caption at first start.
        width += column == ResultListModel::FilenameColumn
                     ? stored
                     : qMax(stored, header()->sectionSizeHint(column));
    }
    return width + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

std::array<int, kResultColumns> ResultView::columnWidthsTwips() const
{
    std::array<int, kResultColumns> widths{};
    for (int column = 0; column < kResultColumns; ++column) {
        const int pixels = header()->sectionSize(column);
        const size_t c = size_t(column);
        // A width only the layout changed is saved as it was read, so the free width of
        // this screen never becomes a stored width.
        widths[c] = m_storedTwips[c] > 0 && (!m_userSized[c] || pixels == m_appliedPixels[c])
                        ? m_storedTwips[c]
                        : Twips::fromPixelsX(pixels, this);
    }
    return widths;
}

int ResultView::selectedRow() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection) return -1;
    const QModelIndex current = currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return current.row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ResultView::applyTexts(const LanguageModule& language)
{
    static constexpr KeyedCaption kCaptions[] = {
        {"t2s23", "mnu_download_filename"},
        {"t2s24", "mnu_copy_filename"},
        {"t2s25", "clearsearch"},
        {"t2s26", "clear_all"},
        {"t2s27", "mnu_clear_Selected"},
        {"t2s28", "mnu_advanced_clear"},
        {"t2s34", "brwfiles"},
    };
    applyKeyedCaptions(*this, kCaptions, language);
    for (int column = 0; column < ResultListModel::SourcesColumn; ++column)
        m_model.setCaption(column, language.columnCaption(column));
    m_noSelection = language.shared(LanguageModule::NoSelection);
}

QMenu* ResultView::prepareMenu()
{
    // The download manager's categories are read back fresh each time.
    const QList<QAction*> items = m_queueMenu->actions();
    for (int i = 1; i < items.size(); ++i) {
        m_queueMenu->removeAction(items[i]);
        if (items[i]->parent() == m_queueMenu) items[i]->deleteLater();
    }
    Q_EMIT queueMenuRefresh(m_queueMenu);

    const int row = selectedRow();
    const QByteArray name = row >= 0 ? m_model.displayNameAt(row) : m_noSelection;
    m_header->setText(QLatin1String("-= ") + QString::fromLatin1(name) + QLatin1String(" =-"));
    for (QAction* entry :
         {m_download, m_copy, m_copyRows, m_clearsearch, m_browse, m_addToQueue, m_whois})
        entry->setEnabled(row >= 0);
    m_download->setEnabled(canDownload(row));
    return m_menu;
}

bool ResultView::canDownload(int row) const
{
    if (row < 0 || row >= m_model.rowCount()) return false;
    // The same fields the hand-off writes; one with a line break is never offered.
    DownloadInfo info;
    info.fileKey = m_model.keyAt(row);
    info.username = m_model.text(row, ResultListModel::UserColumn);
    info.server = m_model.text(row, ResultListModel::OnServerColumn);
    return downloadInfoFieldError(info).isEmpty();
}

void ResultView::openMenu(const QPoint& globalPos)
{
    prepareMenu()->popup(globalPos, m_header);
}

QAction* ResultView::menuAction(const QString& objectName) const
{
    return findNamedEntry({m_menu, m_queueMenu, m_clearMenu}, objectName);
}

void ResultView::copyFilename()
{
    const int row = selectedRow();
    if (row < 0) return;
    QGuiApplication::clipboard()->setText(decodeName(m_model.displayNameAt(row)));
}

void ResultView::copySelectedRows()
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection) return;
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty()) return;
    QGuiApplication::clipboard()->setText(QString::fromUtf8(m_model.tsvText(rows)));
}

void ResultView::clearSelected()
{
    const int row = selectedRow();
    if (row >= 0) m_model.clearRow(row);
}

void ResultView::clearAll()
{
    m_model.clearAll();
}

void ResultView::mousePressEvent(QMouseEvent* event)
{
    if (!opensContextMenu(event->button(), event->modifiers())) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // The row under the pointer gets the focus first, so the menu names that row. A row
    // outside the selection becomes the selection; one inside it keeps the selection
    // whole, for a copy of all of it (Ctrl would otherwise take it out).
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && selectionModel()) {
        const bool selected = selectionModel()->isRowSelected(at.row(), at.parent());
        selectionModel()->setCurrentIndex(at, selected ? QItemSelectionModel::NoUpdate
                                                       : QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    }
    event->accept();
    openMenu(event->globalPosition().toPoint());
}

void ResultView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        downloadSelected();
}

void ResultView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        downloadSelected();
        event->accept();
        return;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        // At the selected row, where the keyboard user is looking; else at the list's top.
        const int row = selectedRow();
        QPoint at = viewport()->rect().topLeft() + QPoint(8, 8);
        if (row >= 0) {
            const QRect cell = visualRect(m_model.index(row, ResultListModel::FilenameColumn));
            if (cell.isValid()) at = QPoint(cell.left() + 8, cell.bottom());
        }
        openMenu(viewport()->mapToGlobal(at));
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

bool ResultView::viewportEvent(QEvent* event)
{
    // The vertical scroll bar coming or going changes only the viewport: Filename then
    // takes the new free width, so no sideways scroll bar appears for a pixel or two.
    if (event->type() == QEvent::Resize) {
        const bool handled = QTreeView::viewportEvent(event);
        fitColumns();
        return handled;
    }
    // The rows have no tips of their own; the list's hint is shown over them as well.
    if (event->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), viewport());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

void ResultView::downloadSelected()
{
    if (const int row = selectedRow(); canDownload(row)) Q_EMIT downloadSelectedFile(row);
}

void ResultView::onHeaderClicked(int column)
{
    const Qt::SortOrder order = m_model.sortColumnClicked(column);
    header()->setSortIndicator(column, order);
}
