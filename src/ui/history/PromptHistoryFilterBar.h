#pragma once

#include "ui/history/PromptHistoryFilterState.h"

#include <QWidget>

#include <optional>

class QAction;
class QDateEdit;
class QLabel;

namespace vantrel {

class CompactButton;
class PresetMenuButton;
class SearchField;
class TokenLabel;

// The history window's search row and date box. It holds the choices the user is making and
// asks for a load when one should happen: Return in the search field, its clear button, any
// preset chosen, "Apply"; "Reset" asks for the first state again. Typing and picking dates
// load nothing.
class PromptHistoryFilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit PromptHistoryFilterBar(QWidget *parent = nullptr);

    PromptHistoryFilterState state() const;
    void setState(const PromptHistoryFilterState &state);
    // A reason the choices cannot be applied, shown next to the dates; none hides it.
    void showRefusal(const std::optional<QString> &text);
    std::optional<QString> refusal() const;

    SearchField *searchField() const { return m_search; }
    QAction *clearSearchAction() const { return m_clear; }
    PresetMenuButton *presetButton() const { return m_preset; }
    QWidget *customRow() const { return m_customRow; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    CompactButton *applyButton() const { return m_apply; }
    CompactButton *resetButton() const { return m_reset; }

Q_SIGNALS:
    void applyRequested();
    void resetRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateCustomRow();
    void recheckRefusal();

    std::optional<QString> m_shortcutId;
    std::optional<PromptStatus> m_status;
    SearchField *m_search;
    QAction *m_clear;
    PresetMenuButton *m_preset;
    CompactButton *m_apply;
    CompactButton *m_reset;
    QWidget *m_dateBox;
    QWidget *m_customRow;
    QDateEdit *m_from;
    QDateEdit *m_to;
    TokenLabel *m_refusal;
};

} // namespace vantrel
