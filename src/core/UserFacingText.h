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

// What a server's error body may show the user: the text "message" of the backend's error body
// ({"error": …, "message": …}, whatever "error" holds) or of the nested form ({"error":
// {"message": …}}), cleaned as backendText() cleans it. Nothing for any other body (HTML
// pages, plain text, other JSON): the caller then shows the status alone.
std::optional<QString> serverMessage(const QByteArray &body);

// A text that came from a server, as a user may read it: one line (line breaks and runs of
// white space become single spaces), at most maxCharacters long, without control characters
// (NUL, ESC, …), without the invisible marks that change the direction of what follows (a
// right-to-left override can make "exe.txt" read "txt.exe"), and without lone surrogates.
// Nothing when nothing readable is left or the text carries markup: the caller then shows its
// own text or the status alone. Every backend text a user sees goes through here.
std::optional<QString> backendText(const QString &text);
inline constexpr qsizetype maxCharacters = 160;
}

} // namespace vantrel
