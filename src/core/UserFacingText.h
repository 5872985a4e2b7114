#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantrel {

// Rules for texts users read that are put together from parts.
namespace UserFacingText {
// The text ending as a sentence: a full stop is added unless it already ends in ".", "!", "?"
// or "…", so joining a message and the advice that follows never doubles the punctuation.
QString sentence(const QString &text);

// What a server's error body may show the user: the message of the backend's error body
// ({"error": …, "message": …}) or of the nested form ({"error": {"message": …}}), on one line
// and at most maxCharacters long. Nothing for any other body (HTML pages, plain text, other
// JSON), for an empty message and for one that carries markup: the caller then shows the
// status alone.
std::optional<QString> serverMessage(const QByteArray &body);
inline constexpr qsizetype maxCharacters = 160;
}

} // namespace vantrel
