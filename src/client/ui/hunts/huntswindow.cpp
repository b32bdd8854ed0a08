// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/hunts/huntswindow.h"

#include "client/hunts/huntscheduler.h"
#include "client/language/languagemodule.h"
#include "client/search/resultlistmodel.h"
#include "client/settings/searchoptions.h"
#include "client/ui/frame/pagestyle.h"
#include "client/ui/frame/titlestrip.h"
#include "client/ui/frame/toolkeys.h"
#include "client/ui/frame/windowplace.h"
#include "client/ui/hunts/hunteditform.h"
#include "client/ui/search/resultview.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QWindow>

namespace {

// Shows the hunts a HuntScheduler keeps, lets the user act on the selected one, and lists the new
// files beneath. The window stores no hunts of its own: an action takes the selected name, calls
// the scheduler, and puts the outcome in the status line through say(). Hunts are addressed by
// name, not by row, because a model reset makes rows meaningless; the reset handlers in the
// constructor carry the selection across by name. Texts set after construction pass through
// m_translate, which returns them unchanged until applyTexts() has supplied a language.
QPushButton* button(const char* objectName, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(objectName));
    return b;
}

// A name for a hunt made of a search: the search text, else the word list's file name,
// cut to what a name may hold, and numbered when it is taken.
QByteArray freeName(const HuntScheduler& hunts, const Hunt& search)
{
    QByteArray base = search.text.trimmed();
    if (base.isEmpty()) base = QFileInfo(QFile::decodeName(search.wordlist)).fileName().toUtf8();
    // Tabs and line breaks become single spaces first; otherwise the loop below, which drops
    // control bytes, would run the words around them together.
    base = decodeNameUtf8(base).simplified();
    QByteArray clean;
    for (const char c : base)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    // Six bytes are held back for the number added below: " (2)" takes four, " (999)" takes six.
    // left() counts bytes, not characters, so the cut can fall inside a character.
    clean = clean.left(Hunt::kMaxNameBytes - 6).trimmed();
    // Not inside a UTF-8 sequence.
    while (!clean.isEmpty() && (static_cast<unsigned char>(clean.back()) & 0xC0) == 0x80)
        clean.chop(1);
    if (!clean.isEmpty() && static_cast<unsigned char>(clean.back()) >= 0xC0) clean.chop(1);
    if (clean.isEmpty()) clean = "Hunt";
    QByteArray name = clean;
    // With "linux" and "linux (2)" taken, the result is "linux (3)". The number is put on the
    // clean base each time, so suffixes do not pile up.
    for (int n = 2; hunts.book().find(name); ++n)
        name = clean + " (" + QByteArray::number(n) + ')';
    return name;
}

} // namespace

// The scheduler is held by reference and its list of finds is shown directly, so it must outlive
// the window.
HuntsWindow::HuntsWindow(HuntScheduler& hunts, QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_hunts(hunts), m_owner(owner),
      m_model(hunts)
{
    setObjectName(QStringLiteral("hunts"));
    styleToolWindow(this, Theme::kSurface,
                    PageStyle::listRules(QStringLiteral("hunt_list")) +
                        PageStyle::listRules(QStringLiteral("hunt_finds")));
    setWindowTitle(QStringLiteral("Hunts"));

    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("hunt_list"));
    m_list->setModel(&m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_list, &QTreeView::doubleClicked, this, &HuntsWindow::editSelected);
    // The short columns as wide as their texts, in any language; the search takes the rest.
    QHeaderView* head = m_list->header();
    head->setStretchLastSection(false);
    head->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call above, which sets the mode of all columns at once and would undo this
    // exception.
    head->setSectionResizeMode(HuntListModel::SearchColumn, QHeaderView::Stretch);
    // setModel() gives the view a new selection model, so this connection can only be made after
    // it.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HuntsWindow::refreshButtons);
    // The list is read anew whenever a hunt moves on: the selection follows its name.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { setProperty("keptSelection", selectedName()); });
    // By now the view has dropped its selection, which is why the name was stored before the
    // reset. A hunt that is no longer in the list leaves nothing selected.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        select(property("keptSelection").toByteArray());
        // A selection model that is reset sends no selectionChanged, so the buttons have to be
        // brought up to date by hand.
        refreshButtons();
        showHint();
    });
    // A first look at an empty window says where hunts come from.
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("hunt_hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral("color: %1; padding: 6px;").arg(Theme::kMuted.name()));

    m_editButton = button("hunt_edit", "Edit", this);
    m_onOffButton = button("hunt_onoff", "On/Off", this);
    m_removeButton = button("hunt_remove", "Remove", this);
    m_runButton = button("hunt_runnow", "Run Now", this);
    connect(m_editButton, &QPushButton::clicked, this, &HuntsWindow::editSelected);
    connect(m_onOffButton, &QPushButton::clicked, this, &HuntsWindow::toggleSelected);
    connect(m_removeButton, &QPushButton::clicked, this, &HuntsWindow::removeSelected);
    connect(m_runButton, &QPushButton::clicked, this, &HuntsWindow::runSelected);

    m_finds = new ResultView(m_hunts.finds(), this);
    m_finds->setObjectName(QStringLiteral("hunt_finds"));
    // The hunt's name in front of the result list's columns.
    m_finds->header()->moveSection(ResultListModel::OriginColumn, 0);
    // The result list's first-start widths, the name filling what the others leave.
    m_finds->setlistsize(ConfigValues().columnwidths);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("hunt_status"));
    m_status->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_editButton, m_onOffButton, m_removeButton, m_runButton})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setVerticalSpacing(6);
    grid->addWidget(PageStyle::makeLabel("hunts_label", "Hunts:", this), 0, 0);
    grid->addWidget(m_list, 1, 0);
    // The hint shares the list's cell. It was created after the list, so it lies on top, and it
    // lets the mouse through to the list.
    grid->addWidget(m_hint, 1, 0);
    grid->addLayout(buttons, 2, 0);
    grid->addWidget(PageStyle::makeLabel("finds_label", "New files:", this), 3, 0);
    grid->addWidget(m_finds, 4, 0);
    grid->addWidget(m_status, 5, 0);
    // The two lists divide the spare height two to three; the other rows keep their own height.
    grid->setRowStretch(1, 2);
    grid->setRowStretch(4, 3);

    m_title = frameToolWindow(this, QStringLiteral("Hunts"), 1, grid);
    connect(m_title, &TitleStrip::closeRequested, this, &QWidget::hide);
    // Enter belongs to the lists; Escape does what the close button does.
    new ToolWindowKeys(this, m_list, {}, [this] { hide(); });
    resize(760, 520);
    // No selection or reset signal has arrived yet, so the first state of buttons and hint is set
    // here.
    refreshButtons();
    showHint();
}

// Sets the text anew on each call, so that the hint follows a change of language as well as the
// number of hunts.
void HuntsWindow::showHint()
{
    m_hint->setText(m_translate(QStringLiteral(
        "No hunts yet. Set up a search and press \"Keep Hunting\" beside the search button.")));
    m_hint->setVisible(m_model.rowCount() == 0);
}

void HuntsWindow::applyTexts(const LanguageModule& language)
{
    m_finds->applyTexts(language);
    // Must come before the lines below that use it. The function holds a reference to the language
    // module, not a copy, so the module must live as long as the window can still show a text.
    m_translate = [&language](const QString& text) { return language.translated(text); };
    ResultListModel& finds = m_hunts.finds();
    finds.setCaption(
        ResultListModel::OriginColumn,
        m_translate(QString::fromLatin1(finds.caption(ResultListModel::OriginColumn))).toLatin1());
    m_model.setShownText(m_translate);
    // Emptied first, so that a second language replaces the captions instead of adding to them.
    // They are handed to an edit form when it is made; one already open keeps what it has.
    m_methodCaptions.clear();
    const QByteArrayList& methods = SearchOptions::methods();
    for (int i = 0; i < methods.size(); ++i)
        m_methodCaptions << language.methodCaption(i, methods.at(i));
    showHint();
}

void HuntsWindow::showWindow()
{
    // The first time, wide enough for the new files' columns in the captions' language,
    // as far as the screen allows.
    if (!m_placed) {
        // The layout has to be worked out before the first show, or the widths measured below
        // would not be the real ones.
        if (layout()) layout()->activate();
        const int columns =
            qMax(m_finds->defaultColumnsWidth(),
                 m_finds->header()->length() + m_finds->verticalScrollBar()->sizeHint().width() +
                     2 * m_finds->frameWidth());
        // The difference is what lies around the list of finds. For a window of 760 and a list of
        // 738 it is 22, so columns needing 900 ask for 922. The window is only ever widened here,
        // not narrowed.
        int wanted = columns + (width() - m_finds->width());
        if (const QScreen* display = screen())
            wanted = qMin(wanted, display->availableGeometry().width());
        if (width() < wanted) resize(wanted, height());
    }
    // Comes after the resize, so that centring on the owner counts with the final width.
    showAboveOwner(this, m_owner, m_placed);
}

HuntEditForm* HuntsWindow::editForm() const
{
    return m_edit;
}

QString HuntsWindow::status() const
{
    return m_status->text();
}

// Takes English UTF-8 text and translates it here, so callers can pass on the scheduler's problems
// as they are.
void HuntsWindow::say(const QByteArray& text)
{
    m_status->setText(m_translate(QString::fromUtf8(text)));
}

void HuntsWindow::keepHunting(Hunt search)
{
    // Any name that came with the search is replaced; `search` is a copy, so the caller's hunt
    // stays as it was.
    search.name = freeName(m_hunts, search);
    const QByteArray problem = m_hunts.addHunt(search);
    // Shown before the outcome is looked at, because a refusal is told in this window's status
    // line.
    showWindow();
    if (!problem.isEmpty()) {
        say(problem);
        return;
    }
    select(search.name);
    say("Hunting for " + search.name + " every " + QByteArray::number(search.every) + " minutes.");
}

// Empty when nothing is selected, which callers use as their test. Single selection makes the
// first row the only one.
QByteArray HuntsWindow::selectedName() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? QByteArray() : m_model.nameAt(rows.first().row());
}

void HuntsWindow::select(const QByteArray& name)
{
    const int row = m_model.rowOf(name);
    if (row < 0) {
        m_list->clearSelection();
        return;
    }
    const QModelIndex index = m_model.index(row, 0);
    m_list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    // Makes the row current as well as selected, so that the arrow keys go on from it.
    m_list->setCurrentIndex(index);
}

void HuntsWindow::refreshButtons()
{
    const QByteArray name = selectedName();
    const bool chosen = !name.isEmpty();
    for (QPushButton* b : {m_editButton, m_onOffButton, m_removeButton})
        b->setEnabled(chosen);
    const HuntState state = m_hunts.state(name);
    // A hunt that is running or paused cannot be started again. The test of `chosen` covers the
    // state asked for with an empty name.
    m_runButton->setEnabled(chosen && state != HuntState::Running && state != HuntState::Paused);
}

void HuntsWindow::editSelected()
{
    const Hunt* hunt = m_hunts.book().find(selectedName());
    if (!hunt) return;
    // There is one edit form at a time: opening another closes the earlier one and drops what was
    // typed there.
    if (m_edit) m_edit->close();
    m_edit = new HuntEditForm(*hunt, this);
    // Until applyTexts() has run there are no captions to give, and the form keeps its own.
    if (!m_methodCaptions.isEmpty()) m_edit->setMethodCaptions(m_methodCaptions);
    // An empty problem means the scheduler took the edit, and the form closes. Otherwise the form
    // stays open with the translated reason, so nothing typed is lost. m_edit is a QPointer and
    // turns null if the form is destroyed.
    connect(m_edit, &HuntEditForm::accepted, this, [this](const Hunt& edited) {
        const QByteArray problem = m_hunts.updateHunt(edited);
        if (!problem.isEmpty()) {
            if (m_edit) m_edit->refuse(m_translate(QString::fromUtf8(problem)).toUtf8());
            return;
        }
        if (m_edit) m_edit->close();
        say("Hunt " + edited.name + " changed.");
    });
    m_edit->show();
}

void HuntsWindow::toggleSelected()
{
    const Hunt* hunt = m_hunts.book().find(selectedName());
    if (!hunt) return;
    // `hunt` points into the scheduler's book, so the name and the new state are copied before the
    // call that changes that book.
    const QByteArray name = hunt->name;
    const bool on = !hunt->on;
    const QByteArray problem = m_hunts.setOn(name, on);
    say(problem.isEmpty() ? "Hunt " + name + (on ? " is on." : " is off.") : problem);
}

void HuntsWindow::removeSelected()
{
    const QByteArray name = selectedName();
    if (name.isEmpty()) return;
    const QByteArray problem = m_hunts.removeHunt(name);
    say(problem.isEmpty() ? "Hunt " + name + " removed." : problem);
}

void HuntsWindow::runSelected()
{
    const QByteArray name = selectedName();
    if (name.isEmpty()) return;
    // This call hands no problem text to the window; the state read right after it tells what came
    // of the request.
    m_hunts.runNow(name);
    // The state in the window's words first, as the list shows it.
    const QString state = m_translate(QLatin1String(HuntStateName(m_hunts.state(name))));
    say("Hunt " + name + ": " + state.toUtf8() + '.');
}
