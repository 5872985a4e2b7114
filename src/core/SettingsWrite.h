#pragma once

class QSettings;

namespace vantrel {

// Writes that must survive a restart go through here: the settings file is written at once and
// the outcome is known. A read-only settings folder or a full disk fails the write; the values
// stay in memory for this run only, and the caller tells the user so in the words of its action.
namespace SettingsWrite {
// Writes every pending change to the file; false when the file could not be written.
bool commit(QSettings &settings);
}

} // namespace vantrel
