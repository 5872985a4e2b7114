#pragma once

#include "ui/account/SettingsServices.h"

#include <QWidget>

#include <QCoroTask>

namespace vantrel {

class SettingsCard;
class ModernInfoRow;

// The settings' "General" tab: the application's version, build and platform, and the shortcut
// counters. The two run counters come from the backend's usage analytics when it appears; when
// that fails, from the shortcut store's own counts.
class ModernGeneralTabView : public QWidget
{
    Q_OBJECT
public:
    ModernGeneralTabView(const SettingsServices &services, int shortcutCount, QWidget *parent = nullptr);

    bool isLoadingStats() const { return m_isLoadingStats; }
    qint64 shortcutsExecutedToday() const { return m_today; }
    qint64 totalShortcutsExecuted() const { return m_total; }
    // The value shown in the row with this label ("Version:", "Total Shortcuts:", ...); empty
    // while the row shows its spinner.
    QString rowValue(const QString &label) const;

Q_SIGNALS:
    void statsLoaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Row {
        QString label;
        ModernInfoRow *row;
        bool counts; // one of the two run counters, which load
    };
    void addRow(SettingsCard *card, const QString &label, const QString &value, bool canLoad);
    QCoro::Task<void> loadExecutionStats();
    void showStats();

    SettingsServices m_services;
    qint64 m_today = 0;
    qint64 m_total = 0;
    bool m_isLoadingStats = false;
    bool m_appeared = false;
    QList<Row> m_rows;
};

} // namespace vantrel
