/*
 * Draws one plan as a row: a calendar symbol, the plan name and expiry on the left, and the credit
 * count above a status pill on the right. All text is worked out once in the constructor from the
 * ActivePlan record and kept in members, so planName(), expiry() and statusPill() return what was
 * drawn. The row never updates afterwards.
 */
#include "ui/account/PlanStatusRow.h"

#include "ui/account/SettingsFormat.h"
#include "ui/account/SymbolView.h"
#include "ui/design/Palette.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <limits>

namespace vantrel {

QString PlanStatusRow::creditCount(qint64 credits)
{
    // Grouped as the user's locale writes numbers, like every other count of credits.
    if (credits >= std::numeric_limits<int>::min() && credits <= std::numeric_limits<int>::max())
        return tr("%Ln credits", nullptr, int(credits));
    return tr("%1 credits").arg(SettingsFormat::count(credits));
}

PlanStatusRow::PlanStatusRow(const billingv3::ActivePlan &plan, QWidget *parent)
    : QWidget(parent)
{
    // Any type other than "monthly_ad_hoc", unknown types included, is shown as a yearly plan.
    const bool monthly = plan.type == QLatin1String("monthly_ad_hoc");
    m_name = monthly ? QStringLiteral("Monthly Plan") : QStringLiteral("Yearly Plan");
    m_expiry = QStringLiteral("Expires: ") + SettingsFormat::planDate(plan.term_end);
    // Only the exact lowercase status "active" gets the active pill style. The label itself goes
    // through capitalizedWords, so "past_due" reads "Past_due".
    m_pill = new StatusPill(SettingsFormat::capitalizedWords(plan.status),
                            plan.status == QLatin1String("active") ? StatusPill::Kind::Active : StatusPill::Kind::Inactive, this);

    auto *symbol = new SymbolView(monthly ? "calendar"_sym : "calendar.badge.clock"_sym, &Palette::blue, 14, this);
    symbol->setBoxWidth(20);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new TokenLabel(m_name, &Palette::textPrimary, TypeScale::weighted(TypeScale::subheadline(), QFont::Medium), this));
    names->addWidget(new TokenLabel(m_expiry, &Palette::textSecondary, TypeScale::caption(), this));
    auto *figures = new QVBoxLayout;
    figures->setSpacing(2);
    auto *credits = new TokenLabel(creditCount(plan.subscription_pool), &Palette::green,
                                   TypeScale::weighted(TypeScale::caption(), QFont::Medium), this);
    credits->setAlignment(Qt::AlignRight);
    figures->addWidget(credits, 0, Qt::AlignRight);
    figures->addWidget(m_pill, 0, Qt::AlignRight);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(symbol);
    layout->addLayout(names);
    // The stretch pushes the credit count and pill to the right edge, whatever the width of the
    // name.
    layout->addStretch(1);
    layout->addLayout(figures);
}

} // namespace vantrel
