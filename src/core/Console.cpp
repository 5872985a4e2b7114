/*
 * Writes console lines either to an installed sink or as UTF-8 to stdout, each one first made
 * single-line and bounded by printable(). The sink is one function-local static shared by every
 * call. setSink() swaps it and hands back the old one. ConsoleCapture relies on that: it installs
 * a collector when constructed and puts the previous sink back when destroyed, so output returns
 * to where it went before.
 */
#include "core/Console.h"

#include <algorithm>
#include <cstdio>

namespace vantrel {

namespace {
Console::Sink &sink()
{
    // Made on first use and empty until setSink() installs a function, which is what sends
    // writeLine() to stdout.
    static Console::Sink current;
    return current;
}

void writeLine(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // Flushed after each line so it shows at once even when stdout is a pipe or a file.
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString consoleEscape(char16_t c)
{
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c <= 0xFF)
        return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

bool needsConsoleEscape(QChar c)
{
    // Other_Control covers the C0 range, DEL and C1. The line and paragraph separators are not in
    // that category, so they are checked by code point.
    return c.category() == QChar::Other_Control || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}
} // namespace

QString Console::printable(const QString &text)
{
    // A text of 4005 characters keeps 4000 and ends with "… (5 more characters)".
    qsizetype kept = std::min(text.size(), maxLineCharacters);
    // Never between the halves of a surrogate pair.
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    QString out;
    out.reserve(kept + 32);
    for (qsizetype i = 0; i < kept; ++i) {
        const QChar c = text.at(i);
        if (needsConsoleEscape(c))
            out += consoleEscape(c.unicode());
        else
            out += c;
    }
    if (kept < text.size())
        out += QStringLiteral("… (%1 more characters)").arg(text.size() - kept);
    return out;
}

void Console::line(const QString &text)
{
    writeLine(printable(text));
}

void Console::block(const QStringList &lines)
{
    QStringList shown;
    shown.reserve(lines.size());
    for (const QString &l : lines)
        shown.append(printable(l));
    // The breaks are joined in after escaping, so the only new lines in the output are those
    // between entries.
    writeLine(shown.join(QLatin1Char('\n')));
}

Console::Sink Console::setSink(Sink newSink)
{
    Sink previous = std::move(sink());
    sink() = std::move(newSink);
    return previous;
}

ConsoleCapture::ConsoleCapture()
{
    // The installed sink holds this object's address, which is why a capture cannot be copied.
    m_previous = Console::setSink([this](const QString &text) { m_lines.append(text); });
}

ConsoleCapture::~ConsoleCapture()
{
    // Puts back the sink that was in force before, so captures nest when they end in reverse
    // order.
    Console::setSink(std::move(m_previous));
}

bool ConsoleCapture::contains(const QString &fragment) const
{
    return count(fragment) > 0;
}

int ConsoleCapture::count(const QString &fragment) const
{
    // Counts lines, not occurrences: a line holding the fragment twice counts once.
    int n = 0;
    for (const auto &l : m_lines)
        if (l.contains(fragment))
            ++n;
    return n;
}

} // namespace vantrel
