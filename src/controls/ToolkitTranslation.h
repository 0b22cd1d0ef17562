#pragma once

#include <QString>

class QCoreApplication;

// The toolkit's own texts (the file dialog's labels and buttons, the message boxes' button) in
// Chinese, whatever the machine's locale: the whole console speaks Chinese. They come from Debian's
// Qt translations (package qt6-translations-l10n).
namespace ToolkitTranslation {

inline constexpr const char *Locale = "zh_CN";

// Loads qtbase's translation for zh_CN into the application and makes zh_CN the default locale.
// When the translation file is missing, says so on standard error and returns false; the toolkit's
// texts then stay English and everything else works as before.
bool Install(QCoreApplication &application);

// Where the translation is looked for.
QString Folder();

} // namespace ToolkitTranslation
