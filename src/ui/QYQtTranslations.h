#pragma once

#include <QTranslator>
#include <memory>

// Qt's own texts (the file chooser, the standard buttons, the text fields'
// context menus) in the interface's language: Qt's Simplified Chinese
// translations as the system installs them with Qt (Debian's
// qt6-translations-l10n). Null when they are missing: Qt's dialogs then stay
// in English. The caller installs it on the application and keeps it.
std::unique_ptr<QTranslator> QYQtTranslations();
