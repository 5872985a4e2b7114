#pragma once

#include <QString>
#include <QUrl>

#include <exception>

namespace vantrel {

class PromptExecutionError;

// What the user reads when a text action fails: the result window's text for a popup run and
// for a follow-up, and the notice that this version of the application must be updated.
class RunOutcomeText
{
public:
    RunOutcomeText() = delete;

    // Markdown, our own text: the only result text that is ever shown as markup.
    static QString updateRequired(const QUrl &downloadPage);
    static bool isUpdateRequired(const QString &text, const QUrl &downloadPage);

    // What a run's completion failed with: the pipeline's own error, or a system error
    // carrying the description of anything else.
    static PromptExecutionError executionError(const std::exception_ptr &error);

    // A failed popup run: the update notice, else the error's description.
    static QString popupFailure(const PromptExecutionError &error, const QUrl &downloadPage);
    // A failed follow-up: the update notice, "💳 " and the message for missing credits,
    // "Error: " and the message for a system error, the sentence alone for a run the user's
    // sign-out stopped, else "Error: " and the description.
    static QString followUpFailure(const PromptExecutionError &error, const QUrl &downloadPage);
};

} // namespace vantrel
