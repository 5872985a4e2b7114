/*
 * Pads the card's content by the shared padding on every edge and puts the card shadow on the
 * widget. It holds at most one content widget, deleting the one it replaces.
 */
#include "ui/design/Card.h"

#include "ui/design/DropShadow.h"
#include "ui/design/ShadowSpec.h"

namespace vantrel {

Card::Card(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_shadow(new DropShadow(this, ShadowSpec::card()))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(8);
}

void Card::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content);
}

} // namespace vantrel
