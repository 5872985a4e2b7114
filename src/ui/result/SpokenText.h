#pragma once

#include <QString>

namespace vantrel {

// What a screen reader is given to say of a text the result window shows.
class SpokenText
{
public:
    SpokenText() = delete;

    // Our own notice, written in Markdown, as its words are read: without the marks that format it.
    static QString fromMarkdown(const QString &markdown);

    // The start of `text` for an announcement, on one line. A text of up to `maxLength`
    // user-perceived characters is said whole; a longer one by its first whole sentences that
    // fit, or by the words of its first sentence that fit when that alone is longer, and "…"
    // (Orca says "dot dot dot") where it was cut. An answer arrives while the user works in
    // another application: its start tells what came back, and the whole of it is one Tab
    // away in the window.
    static QString excerpt(const QString &text, int maxLength = excerptLength);

    // About forty words: some fifteen seconds of speech at a screen reader's usual rate.
    static constexpr int excerptLength = 250;
};

} // namespace vantrel
