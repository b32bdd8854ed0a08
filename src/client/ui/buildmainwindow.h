// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

class MainWindow;
class TrawlerApp;

// The main window over the logic objects of `app`, which outlives it: the one place where
// a window meets the application object. The window keeps the search history on disk as
// it changes, and a quit signal closes it as its close button does, leaving the queue's
// downloads running.
std::unique_ptr<MainWindow> buildMainWindow(TrawlerApp& app);
