#pragma once

#include "ui/account/FilledBox.h"

#include <QUrl>

class QAbstractButton;

namespace vantrel {

// How to delete the account: in the web dashboard, which its one button opens.
class ModernDeleteAccountSection : public FilledBox
{
    Q_OBJECT
public:
    ModernDeleteAccountSection(QUrl dashboardPage, QWidget *parent = nullptr);

    QAbstractButton *openButton() const { return m_open; }

private:
    QUrl m_dashboardPage;
    QAbstractButton *m_open;
};

} // namespace vantrel
