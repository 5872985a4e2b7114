#include "ui/history/LoadMoreView.h"

#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vantrel {

LoadMoreView::LoadMoreView(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(QStringLiteral("Load More"), this))
    , m_busy(new QWidget(this))
{
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, &LoadMoreView::loadMoreClicked);

    auto *busyLayout = new QHBoxLayout(m_busy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(8);
    busyLayout->addWidget(new Spinner(14, m_busy));
    auto *text = new QLabel(QStringLiteral("Loading..."), m_busy);
    text->setFont(TypeScale::caption());
    QPalette secondary = text->palette();
    secondary.setColor(QPalette::WindowText, Palette::textSecondary(palette()));
    text->setPalette(secondary);
    busyLayout->addWidget(text);
    m_busy->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addStretch();
    layout->addWidget(m_button);
    layout->addWidget(m_busy);
    layout->addStretch();
}

void LoadMoreView::setLoading(bool loading)
{
    m_loading = loading;
    m_button->setVisible(!loading);
    m_busy->setVisible(loading);
}

} // namespace vantrel
