#include "resources/Icons.h"

// The resource file lives in a static library; nothing would pull it into the program otherwise.
static void InitResources()
{
    Q_INIT_RESOURCE(resources);
}

QIcon ConsoleIcon()
{
    static const bool initialised = (InitResources(), true);
    (void)initialised;
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/128-%1.png").arg(size), QSize(size, size));
    return icon;
}
