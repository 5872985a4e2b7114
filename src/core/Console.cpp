#include "core/Console.h"

#include <cstdio>

namespace vantrel {

namespace {
Console::Sink &sink()
{
    static Console::Sink current;
    return current;
}
}

void Console::line(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Console::Sink Console::setSink(Sink newSink)
{
    Sink previous = std::move(sink());
    sink() = std::move(newSink);
    return previous;
}

ConsoleCapture::ConsoleCapture()
{
    m_previous = Console::setSink([this](const QString &text) { m_lines.append(text); });
}

ConsoleCapture::~ConsoleCapture()
{
    Console::setSink(std::move(m_previous));
}

bool ConsoleCapture::contains(const QString &fragment) const
{
    return count(fragment) > 0;
}

int ConsoleCapture::count(const QString &fragment) const
{
    int n = 0;
    for (const auto &l : m_lines)
        if (l.contains(fragment))
            ++n;
    return n;
}

} // namespace vantrel
