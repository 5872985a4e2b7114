/*
 * Turns a failed run into the text the user reads. updateRequired assembles the markdown update
 * notice, and isUpdateRequired recognizes it only by rebuilding it for the same download page.
 * executionError narrows any caught exception to a PromptExecutionError, which popupFailure and
 * followUpFailure then word, each checking for the update notice first.
 */
#include "app/RunOutcomeText.h"

#include "core/Error.h"
#include "execution/PromptExecutionError.h"

#include <QStringList>

namespace vantrel {

QString RunOutcomeText::updateRequired(const QUrl &downloadPage)
{
    // Empty strings become blank lines, which separate the notice's markdown paragraphs.
    return QStringList{
        QStringLiteral("🚀 **Vantrel Update Required**"),
        QString(),
        QStringLiteral("Your current version is no longer supported. Please download the latest version to continue "
                       "using Vantrel's AI features."),
        QString(),
        QStringLiteral("[Download Latest Version](") + downloadPage.toString(QUrl::FullyEncoded) + QLatin1Char(')'),
        QString(),
        QStringLiteral("*This ensures you have the latest security updates and new features.*"),
    }.join(QLatin1Char('\n'));
}

bool RunOutcomeText::isUpdateRequired(const QString &text, const QUrl &downloadPage)
{
    // Exact match only: a notice built with a different download page is not recognized.
    return text == updateRequired(downloadPage);
}

PromptExecutionError RunOutcomeText::executionError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PromptExecutionError &e) {
        return e;
    } catch (...) {
    }
    // Any other exception becomes a system error carrying its description from errorText.
    return PromptExecutionError::systemError(errorText(error));
}

QString RunOutcomeText::popupFailure(const PromptExecutionError &error, const QUrl &downloadPage)
{
    if (error.isUpdateRequired())
        return updateRequired(downloadPage);
    return error.errorDescription();
}

QString RunOutcomeText::followUpFailure(const PromptExecutionError &error, const QUrl &downloadPage)
{
    if (error.isUpdateRequired())
        return updateRequired(downloadPage);
    // Kinds not listed here fall through to the default wording with the error's description.
    switch (error.kind()) {
    case PromptExecutionError::Kind::InsufficientCredits:
        return QStringLiteral("💳 ") + error.message();
    case PromptExecutionError::Kind::SystemError:
        return QStringLiteral("Error: ") + error.message();
    case PromptExecutionError::Kind::SignedOut:
        return error.message();
    default:
        return QStringLiteral("Error: ") + error.errorDescription();
    }
}

} // namespace vantrel
