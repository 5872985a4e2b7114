/*
 * Builds one row from a usage event. The top line holds the date, a status pill and a token pill;
 * below it come the model line, a tinted box of three token figures and the selectable event id.
 * Missing optional fields get fallbacks: 0 tokens, and the model "unknown". The figure labels are
 * kept in m_figures in display order, and tokenFigures reads them from there.
 */
#include "ui/account/UsageEventRow.h"

#include "ui/account/FilledBox.h"
#include "ui/account/SettingsFormat.h"
#include "ui/design/Palette.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>

#include <limits>
#include <QVBoxLayout>

namespace vantrel {

QString UsageEventRow::tokenCount(qint64 tokens)
{
    // Counts that fit an int go through tr's %n plural handling, which takes an int. Larger or
    // smaller counts would be cut short by that conversion, so they are formatted as a plain
    // number.
    if (tokens >= std::numeric_limits<int>::min() && tokens <= std::numeric_limits<int>::max())
        return tr("%n tokens", nullptr, int(tokens));
    // Beyond what a plural rule is asked about: always the plural.
    return tr("%1 tokens").arg(tokens);
}

UsageEventRow::UsageEventRow(const UsageEventsClient::UsageEvent &event, QWidget *parent)
    : QWidget(parent)
{
    // A missing count shows as 0 in both the token pill and the Total figure.
    const qint64 tokens = event.tokens_used.value_or(0);
    m_date = new TokenLabel(QStringLiteral("Date: ") + event.created_at, &Palette::textSecondary, TypeScale::caption(), this);
    // Only the status "debited" gets the Active look; any other value, including an empty one, is
    // Inactive.
    m_status = new StatusPill(SettingsFormat::capitalizedWords(event.status),
                              event.status == QLatin1String("debited") ? StatusPill::Kind::Active : StatusPill::Kind::Inactive, this);
    m_tokens = new StatusPill(tokenCount(tokens), StatusPill::Kind::Info, this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_date);
    top->addStretch(1);
    top->setSpacing(8);
    top->addWidget(m_status);
    top->addWidget(m_tokens);

    m_model = new TokenLabel(QStringLiteral("Model: ") + event.model.value_or(QStringLiteral("unknown")), &Palette::textSecondary,
                             TypeScale::weighted(TypeScale::caption(), QFont::Medium), this);

    // The event carries one count, the total: input and output are not reported separately.
    auto *box = new FilledBox(&Palette::gray, 0.1, 6, this);
    auto *figures = new QHBoxLayout(box);
    figures->setContentsMargins(10, 8, 10, 8);
    const QList<QPair<QString, QString>> shown{{QStringLiteral("Input Tokens"), unavailable()},
                                               {QStringLiteral("Output Tokens"), unavailable()},
                                               {QStringLiteral("Total Tokens"), QString::number(tokens)}};
    // Stretch goes only between figures, so three figures get two stretches and the first and last
    // figures sit at the box's edges.
    for (int i = 0; i < shown.size(); ++i) {
        auto *figure = new QVBoxLayout;
        figure->setSpacing(4);
        figure->addWidget(new TokenLabel(shown[i].first, &Palette::textSecondary, TypeScale::caption2(), box));
        auto *value = new TokenLabel(shown[i].second, &Palette::textPrimary, TypeScale::weighted(TypeScale::caption(), QFont::Medium), box);
        // Only figures shown as the unavailable dash get the tooltip.
        if (shown[i].second == unavailable())
            value->setToolTip(QStringLiteral("Not reported for this event"));
        figure->addWidget(value);
        m_figures.append(value);
        figures->addLayout(figure);
        if (i + 1 < shown.size())
            figures->addStretch(1);
    }

    auto *id = new TokenLabel(QStringLiteral("Event ID: ") + event.id, &Palette::textSecondary, TypeScale::caption2(), this);
    // Selectable by mouse only, so the id can be copied.
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(m_model);
    layout->addWidget(box);
    layout->addWidget(id);
}

QString UsageEventRow::modelText() const { return m_model->text(); }
QString UsageEventRow::dateText() const { return m_date->text(); }

QStringList UsageEventRow::tokenFigures() const
{
    QStringList texts;
    for (const TokenLabel *label : m_figures)
        texts << label->text();
    return texts;
}

} // namespace vantrel
