#pragma once

#include <QLoggingCategory>
#include <QString>

namespace vantrel {

// The application's log channels, "com.vantrel.app.<channel>".
namespace Log {
const QLoggingCategory &app();
const QLoggingCategory &ui();
const QLoggingCategory &auth();
const QLoggingCategory &storage();
const QLoggingCategory &network();
const QLoggingCategory &gemini();
// The desktop layers (X11, keyring, session bus).
const QLoggingCategory &platform();

bool debugLogging();

// Dynamic values in log lines are kept private unless debug logging is switched on:
// what reaches a persisted log never carries user text by accident.
QString priv(const QString &value);
QString priv(qint64 value);
// As priv, for a value that costs work to write out: the work is done only when it is shown.
template<typename MakeText>
QString privOf(MakeText &&makeText)
{
    return debugLogging() ? priv(makeText()) : priv(QString());
}
// A request path with its query string kept private: query values can be the user's words
// (a history search).
QString privQuery(const QString &path);
void setDebugLogging(bool enabled);
}

} // namespace vantrel
