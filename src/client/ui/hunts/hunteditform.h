// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/hunts/hunt.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TitleStrip;

// The form that edits one hunt `hunt_edit_form`: its search text, method, word list,
// interval, category and whether it is on. The name stays what it is. "OK" reports the
// edited hunt; the owner says whether it was taken, and a refusal shows in the form.
class HuntEditForm : public QWidget
{
    Q_OBJECT

public:
    explicit HuntEditForm(const Hunt& hunt, QWidget* owner = nullptr);

    Hunt edited() const;
    // Why the owner did not take the edit; the form stays open.
    void refuse(const QByteArray& problem);
    // The method list's entries in the window's language, in the order of the methods.
    void setMethodCaptions(const QStringList& captions);

    QLineEdit* textField() const { return m_text; }
    QSpinBox* everyField() const { return m_every; }

Q_SIGNALS:
    void accepted(const Hunt& hunt);

private:
    Hunt m_hunt;
    QLineEdit* m_text = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_wordlist = nullptr;
    QSpinBox* m_every = nullptr;
    QLineEdit* m_category = nullptr;
    QCheckBox* m_on = nullptr;
    QLabel* m_problem = nullptr;
    TitleStrip* m_title = nullptr;
};
