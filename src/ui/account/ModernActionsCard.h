#pragma once

#include "ui/account/SettingsCard.h"

class QAbstractButton;

namespace vantrel {

// "Sign Out", at once and without confirmation.
class ModernActionsCard : public SettingsCard
{
    Q_OBJECT
public:
    explicit ModernActionsCard(QWidget *parent = nullptr);

    QAbstractButton *signOutButton() const { return m_signOut; }

Q_SIGNALS:
    void signOutRequested();

private:
    QAbstractButton *m_signOut;
};

} // namespace vantrel
