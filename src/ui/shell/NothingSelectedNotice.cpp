/*
 * Announces "Nothing selected" through an announcement window, and only while the given screen
 * reader presence reports a running reader.
 */
#include "ui/shell/NothingSelectedNotice.h"

#include "core/platform/ScreenReaderPresence.h"
#include "ui/design/AnnouncementWindow.h"

namespace vantrel {

NothingSelectedNotice::NothingSelectedNotice(platform::ScreenReaderPresence *screenReader, QObject *parent)
    : QObject(parent)
    , m_screenReader(screenReader)
    , m_window(new AnnouncementWindow(this))
{
}

void NothingSelectedNotice::tell()
{
    // A null or deleted presence object counts as no reader, so nothing is said.
    if (m_screenReader && m_screenReader->current() == platform::ScreenReader::Running)
        m_window->say(text());
}

QString NothingSelectedNotice::text()
{
    return tr("Nothing selected");
}

} // namespace vantrel
