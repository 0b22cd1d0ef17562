#pragma once

#include <QString>

// The site folder: the folder that holds a site's workbooks, "clockadmin.ini" and its log, in which
// the console works (its current folder). A console started from the desktop menu starts in the home
// folder; it then works in the site folder used last, or asks for one.
namespace SiteFolder {

inline constexpr const char *DialogTitle = "选择站点文件夹";

// A folder is a site when it holds the configuration workbook or the inventory workbook.
bool IsSite(const QString &folder);

// The remembered site folder: the one line of clockadmin/site in the user's configuration folder
// (~/.config unless $XDG_CONFIG_HOME names another); empty when none is remembered.
QString Remembered();
void Remember(const QString &folder);

// The folder to work in: the current folder when it is a site; else the remembered folder while it
// is still a site; else the operator's choice in the folder dialog "选择站点文件夹". Empty when the
// operator cancelled the dialog.
QString Choose();

// Makes the chosen folder the current folder and remembers it when it is a site. False when the
// operator cancelled the choice or the folder cannot be entered.
bool Enter();

} // namespace SiteFolder
