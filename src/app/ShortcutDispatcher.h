#pragma once

#include "shortcuts/Shortcut.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>

namespace vantrel {

class AuthContext;
class ActionCounters;
class PromptExecutionService;

namespace platform {
class FocusReturn;
class Pasteboard;
}

// What a popup run ended with, for the result window of its request id: the answer, or the
// text of its failure.
struct PopupAnswer {
    QString requestId;
    QString text;
    bool success = false;
    friend bool operator==(const PopupAnswer &, const PopupAnswer &) = default;
};

// Runs one shortcut when its keys are pressed: checks the sign-in, captures the selected
// text, builds the prompt and hands it to the execution pipeline. The answer of a popup run
// goes to the result window by popupAnswered(); that of a clipboard run replaces the
// clipboard. What the desktop must do (open the result window, animate the status icon,
// beep) is asked for by signal, so this class needs no window of its own.
class ShortcutDispatcher : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    // Reads the text the user has selected in the application in front; empty when none.
    using SelectionReader = std::function<QCoro::Task<QString>()>;

    struct Services {
        AuthContext *auth = nullptr;
        PromptExecutionService *execution = nullptr;
        ActionCounters *counters = nullptr;
        platform::Pasteboard *pasteboard = nullptr;
        platform::FocusReturn *focusReturn = nullptr;
    };

    static constexpr qint64 popupMaxTokens = 2048;
    static constexpr qint64 clipboardMaxTokens = 8192;
    static const QString defaultModel;

    ShortcutDispatcher(Services services, SelectionReader selection, Clock clock, QUrl downloadPage,
                       QObject *parent = nullptr);

    // The hot-key handler: notes the application the user works in, starts a run and returns.
    void trigger(const Shortcut &shortcut);
    // One run up to the hand-over to the pipeline; the answer arrives later.
    QCoro::Task<void> executeShortcut(Shortcut shortcut);
    QCoro::Task<void> processAndShowPopup(QString prompt, QString model, Shortcut shortcut);
    QCoro::Task<void> processAndCopyToClipboard(QString prompt, QString model, Shortcut shortcut);

    // The trimmed template, a blank line when there is one, and the trimmed selection; every
    // "{{now}}" becomes the time as ISO 8601 with milliseconds in UTC.
    static QString buildPrompt(const QString &promptTemplate, const QString &selection, const QDateTime &now);
    // The shortcut id, "_" and the seconds since 1970 with their fractional part.
    static QString requestId(const QString &shortcutId, const QDateTime &now);

Q_SIGNALS:
    // A popup run's request is out: close any earlier result window, open one for this
    // request id. (The window opens while the request travels: its building and first
    // painting never hold the request up.)
    void resultWindowRequested(const QString &title, const QString &modelName, const QString &requestId);
    // A popup run ended; its window takes the answer by its request id.
    void popupAnswered(const vantrel::PopupAnswer &answer);
    // A clipboard run starts and ends (the status icon's processing animation).
    void clipboardRunStarted();
    void clipboardRunFinished();
    // The run ended with nothing to show: no selection, or a clipboard run that failed or copied.
    void beepRequested();

private:
    QPointer<AuthContext> m_auth;
    QPointer<PromptExecutionService> m_execution;
    QPointer<ActionCounters> m_counters;
    QPointer<platform::Pasteboard> m_pasteboard;
    QPointer<platform::FocusReturn> m_focusReturn;
    SelectionReader m_selection;
    Clock m_clock;
    QUrl m_downloadPage;
};

} // namespace vantrel
