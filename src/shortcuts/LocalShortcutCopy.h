#pragma once

#include "shortcuts/Shortcut.h"

#include <QList>

class QSettings;

namespace vantrel {

// The copy of the shown shortcut list kept in the settings ("shortcuts"). Nothing reads it
// back; it is written after each load and addition.
class LocalShortcutCopy
{
public:
    explicit LocalShortcutCopy(QSettings *settings);

    // False when the settings file could not be written.
    bool save(const QList<Shortcut> &shortcuts);

private:
    QSettings *m_settings;
};

} // namespace vantrel
