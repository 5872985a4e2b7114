#include "ui/account/ModernInfoRow.h"

#include "ui/account/SymbolView.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>

namespace vantrel {

ModernInfoRow::ModernInfoRow(Symbol icon, const QString &label, const QString &value, TokenLabel::Token iconTint,
                             TokenLabel::Token valueTint, QWidget *parent)
    : QWidget(parent)
    , m_label(new TokenLabel(label, &Palette::textSecondary, TypeScale::subheadline(), this))
    , m_value(new TokenLabel(value, valueTint ? valueTint : &Palette::textPrimary,
                             TypeScale::weighted(TypeScale::subheadline(), QFont::Medium), this))
{
    auto *symbol = new SymbolView(icon, iconTint, 14, this);
    symbol->setBoxWidth(20);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(symbol);
    layout->addWidget(m_label);
    layout->addStretch(1);
    layout->addWidget(m_value);
}

QString ModernInfoRow::label() const { return m_label->text(); }
QString ModernInfoRow::value() const { return m_value->text(); }

} // namespace vantrel
