#include "core/SettingsWrite.h"

#include "core/Log.h"

#include <QSettings>

namespace vantrel::SettingsWrite {

bool commit(QSettings &settings)
{
    // A QSettings keeps the first error it met for good: asked after a failure, it would call
    // every later write failed too, also once the disk has room again. The changes not yet
    // written are held per file, shared by every QSettings of that file, so a fresh one writes
    // them and reports on this write alone.
    QSettings writer(settings.fileName(), settings.format());
    writer.sync();
    if (writer.status() == QSettings::NoError)
        return true;
    qCWarning(Log::storage(), "The settings file could not be written (status %d)", int(writer.status()));
    return false;
}

} // namespace vantrel::SettingsWrite
