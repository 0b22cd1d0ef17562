#pragma once

#include "console/ClockAdminApp.h"
#include "console/ClockAdminDlg.h"

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs the console as the program does (the current folder is the site folder; its settings; the console
// as a modal dialog) and hands it to drive once it shows. drive ends it, as the operator would.
inline void RunConsoleAsTheProgram(const std::function<void(CClockAdminDlg &)> &drive)
{
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *console = qobject_cast<CClockAdminDlg *>(QApplication::activeModalWidget());
        if (!console)
            return;
        driver.stop();
        drive(*console);
    });
    driver.start(20);
    CClockAdminApp().InitInstance();
}
