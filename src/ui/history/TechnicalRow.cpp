/*
 * Lays out a caption 96 px wide beside a selectable value that takes all the remaining width. The
 * value's colour is picked at construction from isError: danger for an error, primary text
 * otherwise.
 */
#include "ui/history/TechnicalRow.h"

#include "ui/history/SelectableText.h"

#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>

namespace vantrel {

TechnicalRow::TechnicalRow(const QString &label, const QString &value, bool isError, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_isError(isError)
    , m_value(new SelectableText(value, TypeScale::monoCaption(), isError ? &Palette::danger : &Palette::textPrimary, this))
{
    auto *caption = new TokenLabel(label, &Palette::textSecondary, TypeScale::weighted(TypeScale::caption(), QFont::Medium), this);
    caption->setFixedWidth(96);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Top alignment keeps the caption level with the value's first line when the value wraps onto
    // several.
    layout->addWidget(caption, 0, Qt::AlignTop);
    // Stretch 1 hands every spare pixel to the value, so long text wraps as late as possible.
    layout->addWidget(m_value, 1);
}

QString TechnicalRow::value() const
{
    return m_value->text();
}

} // namespace vantrel
