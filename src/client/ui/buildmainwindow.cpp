// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/buildmainwindow.h"

#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/ui/mainwindow.h"

// Turns on history writing in the core before constructing the window from the application's and
// core's objects, then ties the quit signal to it.
std::unique_ptr<MainWindow> buildMainWindow(TrawlerApp& app)
{
    ClientCore& core = app.core();
    core.setWritesHistory(true);
    auto window = std::make_unique<MainWindow>(
        MainWindow::Parts{app, core.settings(), core.language(), core.log(), core.driver(),
                          core.results(), core.servers(), core.directory(), app.handoff(),
                          app.queue(), app.runner(), app.hunts(), app.appdir()});
    MainWindow* shown = window.get();
    // With the window as context object, its destruction ends the connection, so the captured
    // pointer is not used afterwards.
    QObject::connect(&app, &TrawlerApp::quitRequested, shown, [shown] {
        shown->leaveDownloadsRunning();
        shown->close();
    });
    return window;
}
