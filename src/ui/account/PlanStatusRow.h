#pragma once

#include "billing/BillingV3Records.h"

#include <QWidget>

namespace vantrel {

class StatusPill;

// One active plan: monthly or yearly, when it ends, its credits and its status.
class PlanStatusRow : public QWidget
{
    Q_OBJECT
public:
    // "1 credit", "12,500 credits".
    static QString creditCount(qint64 credits);
    explicit PlanStatusRow(const billingv3::ActivePlan &plan, QWidget *parent = nullptr);

    QString planName() const { return m_name; }
    QString expiry() const { return m_expiry; }
    StatusPill *statusPill() const { return m_pill; }

private:
    QString m_name;
    QString m_expiry;
    StatusPill *m_pill;
};

} // namespace vantrel
