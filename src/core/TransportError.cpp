/*
 * Turns a TransportError into words and into judgements about what it meant. clause() gives the
 * lower-case phrase. description() builds full sentences from that phrase for failures that must
 * be named, and uses fixed platform-style texts for the rest. userText() narrows some cases to the
 * short texts users see. The six cases for which saysWhatFailed() is true are exactly the six
 * whose description() is built from clause(), so those sentences name the specific failure.
 */
#include "core/TransportError.h"

namespace vantrel::Transport {

QString clause(TransportError error)
{
    switch (error) {
    case TransportError::InvalidUrl:
        return QStringLiteral("the server address is not valid");
    case TransportError::InsecureUrl:
        return QStringLiteral("the server address is not secure (it must begin with https)");
    case TransportError::NotConnected:
        return QStringLiteral("there is no internet connection");
    case TransportError::ConnectionLost:
        return QStringLiteral("the network connection was lost");
    case TransportError::TimedOut:
        return QStringLiteral("the request timed out");
    case TransportError::CannotFindHost:
        return QStringLiteral("the server could not be found");
    case TransportError::CannotConnect:
        return QStringLiteral("the server could not be reached");
    case TransportError::TlsFailed:
        return QStringLiteral("a secure connection to the server could not be made");
    case TransportError::AnswerTooLarge:
        return QStringLiteral("the server's answer was too large to read");
    case TransportError::DamagedAnswer:
        return QStringLiteral("the server's answer broke off or arrived damaged");
    case TransportError::Redirected:
        return QStringLiteral("the server answered with a redirect, which is not followed");
    case TransportError::Cancelled:
        return QStringLiteral("the request was cancelled");
    // No failure and an unclassified one both get the generic clause below.
    case TransportError::None:
    case TransportError::Other:
        break;
    }
    // This is also reached by any value outside the listed cases.
    return QStringLiteral("a network error occurred");
}

namespace {
// A clause as a sentence of its own, with what it meant for the request.
QString clauseAsSentence(TransportError error, const QString &outcome)
{
    const QString what = clause(error);
    // InvalidUrl with ", so nothing was sent." gives "The server address is not valid, so nothing
    // was sent."; only the first character is upper-cased.
    return what.left(1).toUpper() + what.mid(1) + outcome;
}
}

QString description(TransportError error)
{
    switch (error) {
    case TransportError::None:
        // With no failure there is no text, so a caller gets an empty string.
        return {};
    case TransportError::InvalidUrl:
    case TransportError::InsecureUrl:
    case TransportError::TlsFailed:
        // All three stop before the request is written, which is what the appended outcome states.
        return clauseAsSentence(error, QStringLiteral(", so nothing was sent."));
    case TransportError::Redirected:
        return clauseAsSentence(error, QStringLiteral(", so the request was not carried out."));
    case TransportError::AnswerTooLarge:
    case TransportError::DamagedAnswer:
        // For example, AnswerTooLarge gives "The server's answer was too large to read."
        return clauseAsSentence(error, QStringLiteral("."));
    case TransportError::NotConnected:
        return QStringLiteral("The Internet connection appears to be offline.");
    case TransportError::ConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case TransportError::TimedOut:
        return QStringLiteral("The request timed out.");
    case TransportError::CannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case TransportError::CannotConnect:
        return QStringLiteral("Could not connect to the server.");
    case TransportError::Cancelled:
        return QStringLiteral("cancelled");
    case TransportError::Other:
        break;
    }
    // This is reached by Other and by any value outside the listed cases.
    return QStringLiteral("An unknown network error occurred.");
}

QString userText(TransportError error)
{
    switch (error) {
    case TransportError::NotConnected:
    case TransportError::ConnectionLost:
        return QStringLiteral("No internet connection");
    case TransportError::TimedOut:
        return QStringLiteral("Request timed out");
    case TransportError::CannotFindHost:
    case TransportError::CannotConnect:
        return QStringLiteral("Cannot connect to server");
    // The default covers None (empty), Cancelled, Other and the six cases whose full description
    // sentence names what failed.
    default:
        return description(error);
    }
}

bool saysWhatFailed(TransportError error)
{
    switch (error) {
    case TransportError::InvalidUrl:
    case TransportError::InsecureUrl:
    case TransportError::TlsFailed:
    case TransportError::AnswerTooLarge:
    case TransportError::DamagedAnswer:
    case TransportError::Redirected:
        return true;
    default:
        return false;
    }
}

bool mayHaveArrived(TransportError error)
{
    // True where the request may already have been written before the failure, so a caller cannot
    // assume the server did nothing; Cancelled and Other are counted here too.
    switch (error) {
    case TransportError::ConnectionLost:
    case TransportError::TimedOut:
    case TransportError::AnswerTooLarge:
    case TransportError::DamagedAnswer:
    case TransportError::Cancelled:
    case TransportError::Other:
        return true;
    case TransportError::None:
    case TransportError::InvalidUrl:
    case TransportError::InsecureUrl:
    // The server answered that the request belongs elsewhere.
    case TransportError::Redirected:
    case TransportError::NotConnected:
    case TransportError::CannotFindHost:
    case TransportError::CannotConnect:
    // Qt writes the request only once the handshake has succeeded.
    case TransportError::TlsFailed:
        break;
    }
    // This also covers any value outside the listed cases.
    return false;
}

} // namespace vantrel::Transport
