/*
 * Sets Chinese as the default locale, then loads the matching catalogue from Qt's own translations
 * folder and hands it to the application.
 */
#include "controls/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

QString ToolkitTranslation::Folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool ToolkitTranslation::Install(QCoreApplication &application)
{
    const QLocale chinese(QString::fromLatin1(Locale));
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&application);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), Folder())) {
        // Deleted at once, since as a child of the application it would otherwise stay unused
        // until exit.
        delete translator;
        std::fprintf(stderr,
                     "clockadmin: 找不到 Qt 的中文翻译 qtbase_%s.qm（%s，软件包 qt6-translations-l10n），"
                     "对话框的按钮将显示英文\n",
                     Locale, qPrintable(Folder()));
        return false;
    }
    application.installTranslator(translator);
    return true;
}
