/*
 * Raises the descriptor limit before Qt starts, then hands over to the console.
 */
#include "console/ClockAdminApp.h"
#include "platform/DescriptorLimit.h"

#include <QApplication>

int main(int argc, char **argv)
{
    DescriptorLimit::Raise();
    QApplication application(argc, argv);
    CClockAdminApp clockAdmin;
    clockAdmin.InitInstance();
    return 0;
}
