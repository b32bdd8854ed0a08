// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

class QMessageBox;
class QWidget;

// The question a close asks while the download manager's downloads run: stop them, or
// leave them running after the program has closed. Non-blocking; `stop` or `leave` runs
// once its button is pressed, nothing on "Cancel".
QMessageBox* askAboutRunningDownloads(QWidget* owner, int running,
                                      const std::function<void()>& stop,
                                      const std::function<void()>& leave);
