#pragma once

#include "history/PromptStatus.h"

#include <QWidget>

namespace vantrel {

// One status of the statistics sheet: its pill and "count (percent%)".
class StatusRow : public QWidget
{
    Q_OBJECT
public:
    StatusRow(PromptStatus status, qint64 count, qint64 total, QWidget *parent = nullptr);

    QString figures() const { return m_figures; }
    static QString figures(qint64 count, qint64 total);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_figures;
};

} // namespace vantrel
