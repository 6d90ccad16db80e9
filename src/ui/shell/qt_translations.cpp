/*
 * Adds Qt's Russian texts to the running application, whose object must therefore exist before the
 * call.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace vexlo {

namespace {
Q_LOGGING_CATEGORY(lcTranslations, "vexlo.translations", QtWarningMsg)
}

bool installQtRussianTranslation() {
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application, because installTranslator takes no ownership and the translator
    // must live as long as its texts are used.
    auto *translator = new QTranslator(app);
    if (!translator->load(u"qtbase_ru"_s, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qCWarning(lcTranslations) << "Qt's Russian texts not found in" << folder;
        delete translator;
        return false;
    }
    return true;
}

} // namespace vexlo
