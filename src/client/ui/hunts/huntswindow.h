// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/hunts/hunt.h"
#include "client/hunts/huntlistmodel.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class HuntEditForm;
class HuntScheduler;
class LanguageModule;
class QLabel;
class QPushButton;
class QTreeView;
class ResultView;
class TitleStrip;

// The Hunts window `hunts`: the hunts in `hunt_list` with their last run, next run and new
// files; "Edit", "On/Off", "Remove" and "Run Now" for the selected one; and the new files
// of this session's runs in `hunt_finds`, a result list with the hunt's name in front and
// the result list's menu. Like the download manager it lives hidden from the main
// window's start to the program's end, above its owner but not its child.
class HuntsWindow : public QWidget
{
    Q_OBJECT

public:
    HuntsWindow(HuntScheduler& hunts, QWidget* owner = nullptr);

    // Shows the window, centred on its owner the first time.
    void showWindow();
    // "Keep Hunting": a hunt of `search` under a name of its own, then the window.
    void keepHunting(Hunt search);
    // The language library's texts: the list of new files, the hunt list's words, the
    // methods of the edit form and what the window says.
    void applyTexts(const LanguageModule& language);

    QByteArray selectedName() const;
    void select(const QByteArray& name);
    void editSelected();
    void toggleSelected();
    void removeSelected();
    void runSelected();

    QTreeView* huntList() const { return m_list; }
    ResultView* finds() const { return m_finds; }
    const HuntListModel& listModel() const { return m_model; }
    HuntEditForm* editForm() const;
    // The last line the window had to say (a refused edit, a hunt made).
    QString status() const;

private:
    void say(const QByteArray& text);
    void refreshButtons();

    HuntScheduler& m_hunts;
    QWidget* m_owner = nullptr;
    HuntListModel m_model;
    QTreeView* m_list = nullptr;
    ResultView* m_finds = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_onOffButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_runButton = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_hint = nullptr; // over the empty list
    void showHint();
    TitleStrip* m_title = nullptr;
    QPointer<HuntEditForm> m_edit;
    std::function<QString(const QString&)> m_translate = [](const QString& text) { return text; };
    QStringList m_methodCaptions;
    bool m_placed = false;
};
