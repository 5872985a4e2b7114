/*
 * Builds one row of the statistics sheet: the status pill on the left, then a stretch, then the
 * count with its share of the total on the right, all over a rounded surface fill. The figures
 * text is computed once in the constructor and kept, so figures() returns exactly the text shown.
 */
#include "ui/history/StatusRow.h"

#include "ui/history/PercentFormat.h"
#include "ui/history/PromptStatusStyle.h"

#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantrel {

QString StatusRow::figures(qint64 count, qint64 total)
{
    // The count as a plain number, followed by PercentFormat's text for count out of total in
    // parentheses. For example, 3 of 12 becomes "3 (…)" with that share filled in.
    return QStringLiteral("%1 (%2)").arg(QString::number(count), PercentFormat::text(PercentFormat::of(count, total)));
}

StatusRow::StatusRow(PromptStatus status, qint64 count, qint64 total, QWidget *parent)
    : QWidget(parent)
    , m_figures(figures(count, total))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(new StatusPill(PromptStatuses::displayName(status), PromptStatusStyle::pillKind(status), this));
    layout->addStretch();
    layout->addWidget(new TokenLabel(m_figures, &Palette::textPrimary, TypeScale::weighted(TypeScale::body(), QFont::Medium), this));
}

void StatusRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(RoundedShape::path(QRectF(rect()), 8), Palette::surface(palette()));
}

} // namespace vantrel
