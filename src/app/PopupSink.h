#pragma once

#include "app/RunSink.h"

#include <QUrl>

namespace vantrel {

// What a popup run ended with, for the result window of its request id: the answer, or the
// text of its failure.
struct PopupAnswer {
    QString requestId;
    QString text;
    bool success = false;
    friend bool operator==(const PopupAnswer &, const PopupAnswer &) = default;
};

// The popup action: the answer goes to the result window. This sink alone asks for the window
// (by signal: the windows live above this layer) and words what the window shows, the answer
// or the failure with its update notice.
class PopupSink : public RunSink
{
    Q_OBJECT
public:
    static constexpr qint64 tokenLimit = 2048;

    explicit PopupSink(QUrl downloadPage, QObject *parent = nullptr);

    qint64 maxTokens() const override { return tokenLimit; }
    void runUnderWay(const SinkRun &run) override;
    Ending runFinished(const SinkRun &run, const Result<PromptExecutionResult> &result) override;

Q_SIGNALS:
    // A popup run's request is out: close any earlier result window, open one for this
    // request id. (The window opens while the request travels: its building and first
    // painting never hold the request up.)
    void resultWindowRequested(const QString &title, const QString &modelName, const QString &requestId);
    // A popup run ended; its window takes the answer by its request id.
    void popupAnswered(const vantrel::PopupAnswer &answer);

private:
    QUrl m_downloadPage;
};

} // namespace vantrel
