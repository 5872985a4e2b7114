#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// The console lines each type prints ("ShortcutsClientV2: …"), separate from the log channels.
// UTF-8 to stdout, flushed per line; tests install a capture.
//
// Lines carry text from servers and users (ids, messages, answers). Whatever they hold, one call
// writes one line of bounded length that cannot move the terminal's cursor, clear it or forge a
// line of its own in the journal: see printable().
class Console
{
public:
    using Sink = std::function<void(const QString &)>;

    static void line(const QString &text);
    // Several lines that belong together (a report), written at once; each is printable().
    static void block(const QStringList &lines);
    // The text as one console line: control characters (line breaks, ESC, NUL, DEL, the C1
    // range, the Unicode line and paragraph separators) written as backslash escapes (a line
    // break as \n, ESC as \x1b), and cut after maxLineCharacters, saying how much was cut.
    static QString printable(const QString &text);
    static constexpr qsizetype maxLineCharacters = 4000;
    // Replaces the sink; an empty sink restores stdout. Returns the previous sink.
    static Sink setSink(Sink sink);
};

// Captures console lines while alive (tests).
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &fragment) const;
    int count(const QString &fragment) const;
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    Console::Sink m_previous;
};

} // namespace vantrel
