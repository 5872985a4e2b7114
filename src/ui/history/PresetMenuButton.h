#pragma once

#include "history/DateRangePreset.h"

#include <QAbstractButton>

#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace vantrel {

// The date-range chooser: the chosen preset's name and a chevron on a small rounded chip;
// pressing it opens a menu of every preset, the chosen one checked and active. Choosing one, even
// the one shown, reports it.
class PresetMenuButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PresetMenuButton(QWidget *parent = nullptr);

    DateRangePreset preset() const { return m_preset; }
    void setPreset(DateRangePreset preset);
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void presetChosen(vantrel::DateRangePreset preset);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();

    DateRangePreset m_preset = DateRangePreset::Last7d;
    QMenu *m_menu;
    std::vector<std::pair<DateRangePreset, QAction *>> m_choices;
};

} // namespace vantrel
