/*
 * Runs the program's whole life inside InitInstance. The site folder is entered before the skin is
 * opened, because the skin's relative file name is looked up in the current directory.
 */
#include "console/ClockAdminApp.h"

#include "snmpset/SnmpConfigFolder.h"
#include "console/ClockAdminDlg.h"
#include "console/SiteFolder.h"
#include "controls/ToolkitTranslation.h"

#include <QApplication>
#include <QFile>

#include <memory>

void StartSkin(const char *skinFile)
{
    QFile file(QString::fromUtf8(skinFile));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

void StopSkin()
{
    qApp->setStyleSheet(QString());
}

bool CClockAdminApp::InitInstance()
{
    ToolkitTranslation::Install(*qApp);
    // The console works in its site folder: the workbooks, the settings and the log live there.
    if (!SiteFolder::Enter())
        return false;
    SnmpConfigFolder::StartUp();
    StartSkin(SkinFileName);
    {
        // The block destroys the console before StopSkin clears the style sheet, so its widgets
        // are not restyled on the way out.
        auto console = std::make_unique<CClockAdminDlg>();
        console->DoModal();
    }
    StopSkin();
    return false;
}
