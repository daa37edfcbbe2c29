/*
 * Loads Qt's base translations for Chinese from Qt's own translations directory and hands the
 * translator to the caller, or null when loading fails.
 */
#include "ui/QYQtTranslations.h"

#include <QLibraryInfo>
#include <QLocale>

std::unique_ptr<QTranslator> QYQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    // The interface is Chinese whatever the system's language.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}
