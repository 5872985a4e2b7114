/*
 * Loads the bundled English translation into the application once, and installs it when the
 * application object is made.
 */
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace vantrel {

bool Translations::install()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The object name marks the installed translator, so a second call finds it and returns true
    // without loading again.
    if (app->findChild<QTranslator *>(QStringLiteral("vantrelEnglish"), Qt::FindDirectChildrenOnly))
        return true;
    auto *english = new QTranslator(app);
    english->setObjectName(QStringLiteral("vantrelEnglish"));
    if (!english->load(QStringLiteral(":/vantrel/i18n/vantrel_en.qm")) || !QCoreApplication::installTranslator(english)) {
        delete english;
        return false;
    }
    return true;
}

} // namespace vantrel

namespace {
void installTranslationsAtStart()
{
    vantrel::Translations::install();
}
}

Q_COREAPP_STARTUP_FUNCTION(installTranslationsAtStart)
