#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// The console lines each type prints ("ShortcutsClientV2: …"), separate from the log channels.
// UTF-8 to stdout, flushed per line; tests install a capture.
class Console
{
public:
    using Sink = std::function<void(const QString &)>;

    static void line(const QString &text);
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
