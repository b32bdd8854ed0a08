// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/windowtranslator.h"

#include "client/language/languagemodule.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

// Replaces the texts of live widgets with what the LanguageModule returns for them.
// translateTree() does the work on one object tree; after watchApplication() the translator is
// also an event filter on the application and runs translateTree() on each top-level widget about
// to be shown. Nothing is remembered about earlier passes, so a window shown again has its current
// texts looked up again. The language module is held by reference and must outlive the translator.
WindowTranslator::WindowTranslator(const LanguageModule& language, QObject* parent)
    : QObject(parent), m_language(language)
{
}

WindowTranslator::~WindowTranslator()
{
    // qApp is null once the application object is gone, and then there is no filter left to
    // remove.
    if (m_watching && qApp) qApp->removeEventFilter(this);
}

void WindowTranslator::translateTree(QObject* root) const
{
    const auto to = [this](const QString& text) { return m_language.translated(text); };
    QList<QObject*> objects{root};
    // The search is recursive and the list is a snapshot, so dialogs and actions parented below
    // root are included.
    objects += root->findChildren<QObject*>();
    for (QObject* o : std::as_const(objects)) {
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (!w->toolTip().isEmpty()) w->setToolTip(to(w->toolTip()));
            if (w->isWindow() && !w->windowTitle().isEmpty())
                w->setWindowTitle(to(w->windowTitle()));
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(o); view && view->model()) {
            // Models that take their captions from outside; the others keep theirs.
            QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString english = model->headerData(column, Qt::Horizontal).toString();
                const QString shown = to(english);
                // Only a changed caption is written back, which spares the model needless header
                // updates.
                if (shown != english) model->setHeaderData(column, Qt::Horizontal, shown);
            }
        }
        if (auto* label = qobject_cast<QLabel*>(o))
            label->setText(to(label->text()));
        else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
            const QString shown = to(button->text());
            if (shown == button->text()) continue;
            // A button sized for its English caption follows the translation, keeping the
            // room it had beside its caption.
            const int room = button->minimumWidth() - button->sizeHint().width();
            // The room has to be measured before this line, as the size hint follows the new text.
            // With a minimum of 100 and a hint of 80 the room is 20; if the new hint is 110, the
            // minimum becomes 130.
            button->setText(shown);
            if (button->minimumWidth() > 0 && button->maximumWidth() == QWIDGETSIZE_MAX)
                button->setMinimumWidth(button->sizeHint().width() + qMax(0, room));
        } else if (auto* frame = qobject_cast<QGroupBox*>(o))
            frame->setTitle(to(frame->title()));
        else if (auto* action = qobject_cast<QAction*>(o)) {
            // A tip of its own only: one made from the text follows the text by itself.
            const QString tip = to(action->toolTip());
            // The tip was looked up before this line because a tip made from the text changes
            // along with it. If it now equals the looked-up tip, it is left alone and goes on
            // following the text.
            action->setText(to(action->text()));
            if (tip != action->toolTip()) action->setToolTip(tip);
        } else if (auto* menu = qobject_cast<QMenu*>(o))
            menu->setTitle(to(menu->title()));
        else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, to(tabs->tabText(i)));
        } else if (auto* box = qobject_cast<QComboBox*>(o); box && !box->isEditable()) {
            // An editable box holds what the user typed, never a caption.
            for (int i = 0; i < box->count(); ++i)
                box->setItemText(i, to(box->itemText(i)));
        } else if (auto* field = qobject_cast<QLineEdit*>(o)) {
            if (!field->placeholderText().isEmpty())
                field->setPlaceholderText(to(field->placeholderText()));
        } else if (auto* spin = qobject_cast<QSpinBox*>(o)) {
            // The unit after the number (" min").
            if (!spin->suffix().isEmpty()) spin->setSuffix(to(spin->suffix()));
        }
    }
}

void WindowTranslator::watchApplication()
{
    // A second call does nothing. Without an application m_watching stays false, so a later call
    // can still succeed.
    if (m_watching || !qApp) return;
    m_watching = true;
    qApp->installEventFilter(this);
}

bool WindowTranslator::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of all the application's objects, so the cheap type test comes
    // first. Child widgets are skipped, as their window's pass covers them.
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        translateTree(watched);
    return QObject::eventFilter(watched, event);
}
