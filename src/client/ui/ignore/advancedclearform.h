// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/ignore/advancedclear.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QMessageBox;
class QPushButton;
class QRadioButton;
class ResultListModel;
class TitleStrip;

// The advanced clear dialog `Form2`: keeps the file name, user and server of the row
// that was selected when it opened; the option buttons `selecte(0..2)` put the matching
// text into `contains`, "Remove" clears every row whose field equals it. Modal to the
// main window without a nested event loop; it deletes itself when it closes.
class AdvancedClearForm : public QWidget
{
    Q_OBJECT

public:
    // `mainWindow` owns the dialog and receives the "Status" box.
    AdvancedClearForm(ResultListModel& results, const QByteArray& DaFileName,
                      const QByteArray& DaUname, const QByteArray& DaServer, QWidget* mainWindow);

    QLineEdit* containsBox() const { return m_contains; }
    QRadioButton* option(int index) const;
    AdvancedClear::Field chosenField() const;

    void removeMatching(); // "Remove"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ResultListModel& m_results;
    QByteArray m_kept[3];
    TitleStrip* m_title = nullptr;
    QRadioButton* m_selecte[3] = {};
    QLineEdit* m_contains = nullptr;
};
