// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// The question a download asks when its download folder is gone: it names the folder and
// offers to create it or to choose another one. Non-blocking; `create` or `choose` runs
// once its button is pressed, nothing on "Cancel".
QMessageBox* askForMissingFolder(QWidget* owner, const QString& folder,
                                 const std::function<void()>& create,
                                 const std::function<void()>& choose);
