/*
 * Wraps a QStackedLayout owned by this widget and forwards adding, removing and switching pages to
 * it; the zero margins let the shown page fill the widget edge to edge.
 */
#include "ui/design/PageStack.h"

#include <QStackedLayout>

namespace vantrel {

PageStack::PageStack(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void PageStack::addWidget(QWidget *page)
{
    m_layout->addWidget(page);
}

void PageStack::removeWidget(QWidget *page)
{
    m_layout->removeWidget(page);
}

QWidget *PageStack::currentWidget() const
{
    return m_layout->currentWidget();
}

void PageStack::setCurrentWidget(QWidget *page)
{
    m_layout->setCurrentWidget(page);
}

void PageStack::setCurrentIndex(int index)
{
    m_layout->setCurrentIndex(index);
}

} // namespace vantrel
