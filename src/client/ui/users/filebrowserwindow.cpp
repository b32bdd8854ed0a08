// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/users/filebrowserwindow.h"

#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/twips.h"
#include "client/users/browselistmodel.h"
#include "client/users/filebrowser.h"
#include "common/nametext.h"
#include "common/outsidetext.h"
#include "theme/theme.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Puts a FileBrowser on screen and turns a double-click on its list into a download. The
// constructor builds the widgets and connects the browser's signals, and from then on the title,
// the status panel and the reason label follow those signals while the list reads the browser's
// model directly. A double-click goes through downloadSelected(), which hands the selected row to
// the DownloadHandoff and passes a result that asks for a message to showError(). Until
// setDownloader() has supplied a handoff, a double-click does nothing.
constexpr int kStartWidth = 9510;
constexpr int kStartHeight = 7320;

} // namespace

FileBrowserWindow::FileBrowserWindow(std::unique_ptr<FileBrowser> browser, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_browser(std::move(browser))
{
    setObjectName(QStringLiteral("hotlist"));
    // close() ends in deletion, so the window has to be created with new, and a pointer kept
    // elsewhere dangles once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    Theme::apply(this);

    m_title = new TitleStrip(this);
    m_title->setIconVisible(false);
    m_title->setButtons(1);
    // A caller can replace translate only after construction, so this first title is shown as it
    // comes; the signal handlers below look translate up each time they run.
    m_title->setTitle(decodeName(m_browser->title()));
    connect(m_title, &TitleStrip::closeRequested, this, &QWidget::close);

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("list_results"));
    m_list->setToolTip(QStringLiteral("DoubleClick at Filename to Download"));
    m_list->setModel(&m_browser->list());
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No default button: Escape closes, the keys stay with the list.
    new ToolWindowKeys(this, m_list, {}, [this] { close(); });
    m_list->setSortingEnabled(false); // the model sorts once per click and then stays
    QHeaderView* head = m_list->header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setStretchLastSection(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The model decides the direction of each click and returns it, and the arrow is set from that
    // answer. As the view's own sorting is off, moving the indicator does not sort a second time.
    connect(head, &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order = m_browser->list().sortColumnClicked(column);
        m_list->header()->setSortIndicatorShown(true);
        m_list->header()->setSortIndicator(column, order);
    });
    connect(m_list, &QTreeView::doubleClicked, this, [this] { downloadSelected(); });

    m_stat = new QStatusBar(this);
    m_stat->setObjectName(QStringLiteral("stat"));
    m_stat->setStyleSheet(QStringLiteral("QStatusBar { background: %1; color: white; }"
                                         "QStatusBar::item { border: none; }"
                                         "QStatusBar QLabel { color: white; padding: 3px 10px; }")
                              .arg(Theme::kNavy.name()));
    m_panel = new QLabel(this);
    m_panel->setObjectName(QStringLiteral("stat_panel1"));
    m_stat->addWidget(m_panel, 1);
    m_stat->setSizeGripEnabled(true);

    // "Error!" alone does not say what to change: the reason stands under the list.
    m_reason = new QLabel(this);
    m_reason->setObjectName(QStringLiteral("stat_reason"));
    // The error is shown character for character, so markup inside it is not rendered.
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setWordWrap(true);
    m_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_reason->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_reason->hide();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->addWidget(m_list, 1);
    body->addWidget(m_reason);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    frame->addWidget(m_title);
    frame->addLayout(body, 1);
    frame->addWidget(m_stat);

    connect(m_browser.get(), &FileBrowser::titleChanged, this,
            [this](const QByteArray& text) { m_title->setTitle(translate(decodeName(text))); });
    connect(m_browser.get(), &FileBrowser::statusChanged, this,
            [this](const QByteArray& text) { m_panel->setText(translate(decodeName(text))); });
    // The signal reports only later changes, so the status the browser already has is fetched once
    // here.
    m_panel->setText(decodeName(m_browser->statusText()));
    connect(m_browser.get(), &FileBrowser::failed, this, [this](const QByteArray& error) {
        m_reason->setText(translate(decodeName(escapeControls(error))));
        // An empty error hides the label again, which also makes reasonText() return an empty
        // string.
        m_reason->setVisible(!error.isEmpty());
    });
    // What was dropped or not taken, on hover over the status.
    connect(m_browser.get(), &FileBrowser::notice, this,
            [this] { m_panel->setToolTip(decodeName(m_browser->notices().join('\n'))); });

    // The start size is in 1/1440 inch: at 96 dpi, 15 units make a pixel, so 9510 by 7320 gives
    // 634 by 488.
    resize(Twips::toPixelsX(kStartWidth, this), Twips::toPixelsY(kStartHeight, this));
}

// Defaulted here because the unique_ptr needs the complete FileBrowser to delete it, and the
// header only declares that class.
FileBrowserWindow::~FileBrowserWindow() = default;

QString FileBrowserWindow::statusText() const
{
    return m_panel->text();
}

QString FileBrowserWindow::reasonText() const
{
    // isHidden() tells whether the label itself was hidden, so the reason can be read even while
    // the window is not on screen.
    return m_reason->isHidden() ? QString() : m_reason->text();
}

void FileBrowserWindow::setColumnWidths(const std::array<int, 5>& twips, bool wholeCaptions)
{
    QHeaderView* head = m_list->header();
    for (int column = 0; column < int(twips.size()); ++column) {
        if (twips[size_t(column)] < 1) continue;
        // A width of a few units may convert to 0 pixels, which would make the column vanish.
        int pixels = qMax(1, Twips::toPixelsX(twips[size_t(column)], this));
        if (wholeCaptions && column > 0) pixels = qMax(pixels, head->sectionSizeHint(column));
        head->resizeSection(column, pixels);
    }
    // The window opens wide enough to show every column whole, as far as the screen allows.
    if (layout()) layout()->activate();
    int columns = 0;
    for (int column = 0; column < head->count(); ++column)
        columns += head->sectionSize(column);
    const int scrollBar = m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // Everything in the window beside the columns is added, with room for a scroll bar even if
    // none shows yet. With columns of 600, a scroll bar of 17, a frame of 1, a window of 634 and a
    // list of 620, this gives 600 + 17 + 2 + 14 + 4 = 637.
    int wanted = columns + scrollBar + 2 * m_list->frameWidth() + (width() - m_list->width()) + 4;
    if (const QScreen* display = screen())
        wanted = qMin(wanted, display->availableGeometry().width());
    // The window is only ever widened here; one that is already wide enough keeps its size.
    if (width() < wanted) resize(wanted, height());
}

void FileBrowserWindow::setDownloader(const DownloadHandoff* handoff, const QString& downloadFolder)
{
    // The handoff is borrowed, not owned: it has to outlive the window or be replaced by another
    // call. Null switches downloads off.
    m_handoff = handoff;
    m_downloadFolder = downloadFolder;
}

int FileBrowserWindow::selectedRow() const
{
    const QItemSelectionModel* selection = m_list->selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

HandoffResult FileBrowserWindow::downloadSelected()
{
    const int row = selectedRow();
    if (row < 0 || !m_handoff) return {};
    const BrowseListModel& list = m_browser->list();
    // Name and key are read from the same row in one go, so no sort can come between them and pair
    // one file's name with another's key.
    HandoffResult result = m_handoff->startdownload(
        HandoffCaller::FileBrowser, list.displayNameAt(row), list.keyAt(row), m_browser->user(),
        m_browser->server(), m_downloadFolder);
    if (result.showMessage) showError(result);
    return result;
}

// A double-click may come while a box is up; one box at a time, never modal-blocking.
void FileBrowserWindow::showError(const HandoffResult& result)
{
    // The box deletes itself on closing and the QPointer then turns null, so the next error builds
    // a new box.
    if (m_errorBox) {
        m_errorBox->setWindowTitle(result.title);
        m_errorBox->setText(result.text);
        m_errorBox->raise();
        return;
    }
    m_errorBox =
        new QMessageBox(QMessageBox::Critical, result.title, result.text, QMessageBox::Ok, this);
    m_errorBox->setObjectName(QStringLiteral("hotlist_error"));
    m_errorBox->setAttribute(Qt::WA_DeleteOnClose);
    m_errorBox->open();
}
