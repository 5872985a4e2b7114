/*
 * Makes sure a private file exists with owner-only access. prepare creates missing parent folders
 * with mode 0700 and creates the file 0600 if it is absent. For a file that already exists, it
 * strips group and other permissions instead.
 */
#include "core/PrivateFiles.h"

#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vantrel::PrivateFiles {

namespace {

constexpr QFile::Permissions kFileMode = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kFolderMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Each missing folder down to path, created 0700 from the start (never wider, not even briefly).
bool makeFolders(const QString &path)
{
    QStringList missing;
    QString folder = QDir::cleanPath(path);
    // Walks up from the target collecting the missing folders, so they are created top-down. For
    // "/a/b/c" with only "/a" present, missing becomes ["/a/b", "/a/b/c"].
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // At the root the parent equals the folder, which ends the walk.
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString &f : std::as_const(missing)) {
        // A folder made meanwhile by someone else still counts as success.
        if (!QDir().mkdir(f, kFolderMode) && !QFileInfo(f).isDir())
            return false;
    }
    return true;
}

} // namespace

bool prepare(const QString &filePath)
{
    if (filePath.isEmpty())
        return false;
    const QFileInfo info(filePath);
    if (!makeFolders(info.path())) {
        qCWarning(Log::storage()).noquote() << "Could not create the folder of" << info.path();
        return false;
    }
    QFile file(filePath);
    if (!info.exists()) {
        // NewOnly fails if the file already exists, so an existing file is never truncated here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFileMode)) {
            // Another process may have made it meanwhile: restrict that one below.
            if (!file.exists()) {
                qCWarning(Log::storage()).noquote() << "Could not create" << filePath;
                return false;
            }
        } else {
            file.close();
            return true;
        }
    }
    constexpr QFile::Permissions othersAccess = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if ((file.permissions() & othersAccess) && !file.setPermissions(kFileMode)) {
        qCWarning(Log::storage()).noquote() << "Could not restrict access to" << filePath;
        return false;
    }
    return true;
}

} // namespace vantrel::PrivateFiles
