#pragma once

#include <QWidget>

namespace vantrel {

class CompactButton;
class StatCard;

// The top of the history window: its title, the total number of runs, the success rate of the
// loaded runs, and the button that opens the statistics.
class PromptHistoryHeader : public QWidget
{
    Q_OBJECT
public:
    explicit PromptHistoryHeader(QWidget *parent = nullptr);

    void setTotal(qint64 total);
    void setSuccessRate(double percent);

    StatCard *totalCard() const { return m_total; }
    StatCard *successCard() const { return m_success; }
    CompactButton *statisticsButton() const { return m_statistics; }
    QWidget *titleLabel() const { return m_title; }

Q_SIGNALS:
    void statisticsRequested();

private:
    StatCard *m_total;
    StatCard *m_success;
    CompactButton *m_statistics;
    QWidget *m_title = nullptr;
};

} // namespace vantrel
