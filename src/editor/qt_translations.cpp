#include "editor/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace qv::editor {

QTranslator* InstallQtFrenchTranslations() {
    // Owned by the application, so that it lives as long as the texts it
    // translates are shown.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // A Qt installed with its translations has them in its folder; a
    // program linked with a static Qt carries its own copy among its
    // resources.
    if (!translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(QStringLiteral("qtbase_fr"), QStringLiteral(":/qt/translations"))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace qv::editor
