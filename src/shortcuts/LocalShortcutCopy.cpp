/*
 * Keeps the shown shortcut list encoded under the "shortcuts" settings key. save encodes the list
 * and compares it with what is stored. It writes and commits only when the two differ, and reports
 * a failed commit or an encoding exception as false.
 */
#include "shortcuts/LocalShortcutCopy.h"

#include "core/Json.h"
#include "core/Log.h"
#include "core/SettingsWrite.h"

#include <QSettings>

namespace vantrel {

namespace {

const QString shortcutsKey = QStringLiteral("shortcuts");

} // namespace

LocalShortcutCopy::LocalShortcutCopy(QSettings *settings) : m_settings(settings) {}

bool LocalShortcutCopy::save(const QList<Shortcut> &shortcuts)
{
    try {
        // Every write rewrites the settings file: a reload that found the list as it was
        // writes nothing.
        const QByteArray encoded = ShortcutList::encode(shortcuts);
        // An identical encoding counts as success without touching the file.
        if (m_settings->value(shortcutsKey).toByteArray() == encoded)
            return true;
        m_settings->setValue(shortcutsKey, encoded);
        // setValue alone does not show whether the file could be written; commit's result does.
        if (!SettingsWrite::commit(*m_settings)) {
            qCCritical(Log::storage()).noquote() << QStringLiteral("Error saving shortcuts locally: the settings file cannot be written");
            return false;
        }
        qCDebug(Log::storage()).noquote() << QStringLiteral("Saved %1 shortcuts to local storage").arg(shortcuts.size());
        return true;
    } catch (const std::exception &e) {
        qCCritical(Log::storage()).noquote() << QStringLiteral("Error saving shortcuts locally: %1").arg(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace vantrel
