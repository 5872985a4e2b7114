/*
 * Builds the history window's top strip: a title and subtitle on one side, and two stat cards and
 * a Statistics button on the other, placed through a WrapRow. The header opens nothing itself; a
 * button press is passed on as the statisticsRequested signal. The owner pushes figures in through
 * setTotal and setSuccessRate, which only rewrite the card texts.
 */
#include "ui/history/PromptHistoryHeader.h"

#include "ui/history/PercentFormat.h"
#include "ui/history/StatCard.h"

#include "ui/design/CompactButton.h"
#include "ui/design/HoverGrowth.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/design/WrapRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

// The cards start at "0" and "0%" until the owner calls the setters. Every child is parented to
// this widget, so Qt deletes them with it.
PromptHistoryHeader::PromptHistoryHeader(QWidget *parent)
    : QWidget(parent)
    , m_total(new StatCard(QStringLiteral("Total Records"), QStringLiteral("0"), "list.clipboard.fill"_sym, &Palette::info,
                           StatCard::Style::Header, this))
    , m_success(new StatCard(QStringLiteral("Success Rate"), QStringLiteral("0%"), "checkmark.circle.fill"_sym, &Palette::good,
                             StatCard::Style::Header, this))
    , m_statistics(new CompactButton(QStringLiteral("Statistics"), "chart.bar.fill"_sym, CompactButton::Kind::Bordered, this))
{
    auto *title = new TokenLabel(QStringLiteral("Prompt History"), &Palette::textPrimary, TypeScale::hero(), this);
    // Kept only so titleLabel() can hand the label out.
    m_title = title;
    auto *subtitle = new TokenLabel(QStringLiteral("View and manage your AI prompt execution history"), &Palette::textSecondary,
                                    TypeScale::body(), this);
    m_statistics->setToolTip(QStringLiteral("Statistics of your whole history"));
    // This is a signal-to-signal connection: the click goes out unchanged to whoever listens to
    // the header.
    connect(m_statistics, &CompactButton::clicked, this, &PromptHistoryHeader::statisticsRequested);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(title);
    titles->addWidget(subtitle);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(16);
    // The cards grow under the pointer into room their items keep around them.
    figures->addItem(m_total->growth()->layoutItem());
    figures->addItem(m_success->growth()->layoutItem());
    figures->addWidget(m_statistics);

    // In a narrow window the figures go under the title rather than cutting it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WrapRow(titles, figures, 16, this));
}

void PromptHistoryHeader::setTotal(qint64 total)
{
    // The count is shown in full, with no grouping or shortening: 12345 reads "12345".
    m_total->setValue(QString::number(total));
}

void PromptHistoryHeader::setSuccessRate(double percent)
{
    // PercentFormat decides the rounding and the sign. The card keeps only the text, not the
    // number.
    m_success->setValue(PercentFormat::text(percent));
}

} // namespace vantrel
