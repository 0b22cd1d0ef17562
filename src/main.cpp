#include "console/ClockAdminApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    CClockAdminApp clockAdmin;
    clockAdmin.InitInstance();
    return 0;
}
