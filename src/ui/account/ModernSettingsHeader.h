#pragma once

#include <QWidget>

namespace vantrel {

class CompactButton;

// The settings sheet's header: its title, a line on what it is for, and "Done".
class ModernSettingsHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ModernSettingsHeader(QWidget *parent = nullptr);

    CompactButton *doneButton() const { return m_done; }

Q_SIGNALS:
    void doneClicked();

private:
    CompactButton *m_done;
};

} // namespace vantrel
