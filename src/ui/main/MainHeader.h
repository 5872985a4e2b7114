#pragma once

#include "ui/design/SurfaceCard.h"

#include <QDateTime>

#include <optional>

class QAbstractButton;

namespace vantrel {

class ChipButton;
class CompactButton;
class IconButton;
class PrimaryButton;
class SyncIndicator;

// The main window's header card: the application's mark and slogan with the platform and
// privacy chips, and on the right the sync mark, settings, "Add Shortcut" and "History".
class MainHeader : public SurfaceCard
{
    Q_OBJECT
public:
    explicit MainHeader(QWidget *parent = nullptr);

    SyncIndicator *syncIndicator() const { return m_sync; }
    IconButton *settingsButton() const { return m_settings; }
    PrimaryButton *addButton() const { return m_add; }
    CompactButton *historyButton() const { return m_history; }
    QList<ChipButton *> chips() const { return m_chips; }

private:
    SyncIndicator *m_sync;
    IconButton *m_settings;
    PrimaryButton *m_add;
    CompactButton *m_history;
    QList<ChipButton *> m_chips;
};

} // namespace vantrel
