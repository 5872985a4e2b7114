#pragma once

#include <QString>

namespace vantrel::PrivateFiles {

// The user's own data that this application keeps under the home folder is theirs alone: the
// file readable and writable by the owner only (0600), each folder made for it 0700. Makes the
// missing folders and an empty file, and takes group and other access away from a file an
// earlier build left readable; a rewrite through QSaveFile (as QSettings does) keeps the mode
// of the file it replaces. False when the file could not be made or restricted.
bool prepare(const QString &filePath);

} // namespace vantrel::PrivateFiles
