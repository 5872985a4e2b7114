/*
 * Writes text through the platform pasteboard and reports success only when reading it back gives
 * the same text.
 */
#include "ui/ClipboardWriter.h"

#include "core/platform/Pasteboard.h"

namespace vantrel {

ClipboardWriter::ClipboardWriter(platform::Pasteboard *pasteboard)
    : m_pasteboard(pasteboard)
{
}

bool ClipboardWriter::writeText(const QString &text)
{
    if (!m_pasteboard)
        return false;
    m_pasteboard->setText(text);
    return m_pasteboard->text() == text;
}

} // namespace vantrel
