/*
 * Installs at most one translator: for English, the program's catalog from its resources; for any
 * other language, Qt's German catalog from Qt's translations folder. A catalog that fails to load
 * is deleted unused.
 */
#include "ui/WindowLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

void install(const QString& name, const QString& folder)
{
    // Parented to the application object, so it lives as long as the application does.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

void useWindowLanguage(platform::UserLanguage language)
{
    if (language == platform::UserLanguage::English) {
        // Qt's own texts are English already.
        install(QStringLiteral("qenads_en"), QStringLiteral(":/translations"));
        return;
    }
    install(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
