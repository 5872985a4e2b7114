#pragma once

#include <QWidget>

namespace vantrel {

class ChipButton;
class IconButton;

// The tool row under the counters: the input-access chip with its re-check, and the button
// that reloads the shortcuts from the backend.
class MainToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit MainToolbar(QWidget *parent = nullptr);

    void setAccessibilityGranted(bool granted);

    ChipButton *accessibilityChip() const { return m_accessibility; }
    IconButton *recheckButton() const { return m_recheck; }
    ChipButton *refreshButton() const { return m_refresh; }

private:
    ChipButton *m_accessibility;
    IconButton *m_recheck;
    ChipButton *m_refresh;
};

} // namespace vantrel
