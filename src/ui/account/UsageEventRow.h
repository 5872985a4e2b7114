#pragma once

#include "billing/UsageEventsClient.h"

#include <QWidget>

namespace vantrel {

class StatusPill;
class TokenLabel;

// One usage event: its date as the backend sent it, its status and token count as pills, the
// model, the token figures and the event's id (selectable, to copy).
class UsageEventRow : public QWidget
{
    Q_OBJECT
public:
    // "1 token", "300 tokens".
    static QString tokenCount(qint64 tokens);
    explicit UsageEventRow(const UsageEventsClient::UsageEvent &event, QWidget *parent = nullptr);

    StatusPill *statusPill() const { return m_status; }
    StatusPill *tokenPill() const { return m_tokens; }
    QString modelText() const;
    // "Input Tokens", "Output Tokens", "Total Tokens" as shown.
    QStringList tokenFigures() const;
    QString dateText() const;

    // The text of a figure the backend does not give.
    static QString unavailable() { return QStringLiteral("—"); }

private:
    StatusPill *m_status;
    StatusPill *m_tokens;
    TokenLabel *m_date;
    TokenLabel *m_model;
    QList<TokenLabel *> m_figures;
};

} // namespace vantrel
