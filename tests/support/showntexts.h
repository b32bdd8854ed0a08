// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a window shows a user, by place, for tests that compare one language with another:
// captions, titles, tips, tab and list entries, column captions, field hints and units.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>

// Where an object sits below `root`: the names of its parents and its own, an unnamed one
// by its class and position.
inline QString placeOf(const QObject* object, const QObject* root)
{
    QStringList parts;
    for (const QObject* o = object; o && o != root; o = o->parent()) {
        QString part = o->objectName();
        if (part.isEmpty() && o->parent())
            part = QLatin1String(o->metaObject()->className()) + QLatin1Char('#') +
                   QString::number(o->parent()->children().indexOf(const_cast<QObject*>(o)));
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

// Every text a user reads below `root`, by place: captions, titles, tips, tab and list
// entries, column captions and hints in empty fields.
inline QMap<QString, QString> shownTexts(const QObject* root)
{
    QMap<QString, QString> out;
    const auto add = [&](const QObject* o, const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty()) out.insert(placeOf(o, root) + QLatin1Char(':') + what, text);
    };
    QList<const QObject*> objects{root};
    for (const QObject* o : root->findChildren<QObject*>())
        objects << o;
    for (const QObject* o : std::as_const(objects)) {
        if (const auto* w = qobject_cast<const QWidget*>(o)) {
            add(o, QStringLiteral("tip"), w->toolTip());
            if (w->isWindow()) add(o, QStringLiteral("title"), w->windowTitle());
        }
        if (const auto* l = qobject_cast<const QLabel*>(o))
            add(o, QStringLiteral("text"), l->text());
        if (const auto* b = qobject_cast<const QAbstractButton*>(o))
            add(o, QStringLiteral("text"), b->text());
        if (const auto* g = qobject_cast<const QGroupBox*>(o))
            add(o, QStringLiteral("title"), g->title());
        if (const auto* a = qobject_cast<const QAction*>(o)) {
            if (!a->menu()) add(o, QStringLiteral("text"), a->text());
            add(o, QStringLiteral("tip"), a->toolTip() == a->text() ? QString() : a->toolTip());
        }
        if (const auto* m = qobject_cast<const QMenu*>(o))
            add(o, QStringLiteral("title"), m->title());
        if (const auto* t = qobject_cast<const QTabWidget*>(o))
            for (int i = 0; i < t->count(); ++i)
                add(o, QStringLiteral("tab%1").arg(i), t->tabText(i));
        if (const auto* c = qobject_cast<const QComboBox*>(o); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i)
                add(o, QStringLiteral("item%1").arg(i), c->itemText(i));
        if (const auto* e = qobject_cast<const QLineEdit*>(o))
            add(o, QStringLiteral("hint"), e->placeholderText());
        if (const auto* s = qobject_cast<const QSpinBox*>(o))
            add(o, QStringLiteral("suffix"), s->suffix());
        if (const auto* v = qobject_cast<const QAbstractItemView*>(o); v && v->model())
            for (int i = 0; i < v->model()->columnCount(); ++i)
                add(o, QStringLiteral("column%1").arg(i),
                    v->model()->headerData(i, Qt::Horizontal).toString());
    }
    return out;
}

// Texts of signs and numbers alone ("+", "..", "44100 Hz") are in no language.
inline bool holdsAWord(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return text.contains(word);
}

// The places whose text reads the same in `after` as in `before`, words and all, as
// "place \"text\""; texts in `alike` may (names, words both languages have).
inline QStringList textsLeftAlike(const QMap<QString, QString>& before,
                                  const QMap<QString, QString>& after, const QStringList& alike)
{
    QStringList left;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) == it.value() && !alike.contains(it.value()) &&
            holdsAWord(it.value()))
            left << it.key() + QStringLiteral(" \"") + it.value() + QLatin1Char('"');
    return left;
}
