/*
 * Holds a button and a busy group (a spinner and text) in one centred row, and only one of them is
 * visible at a time. setLoading() records the state and swaps their visibility; nothing else
 * changes it. The button's clicks are passed on as loadMoreClicked.
 */
#include "ui/history/LoadMoreView.h"

#include "ui/design/CompactButton.h"
#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vantrel {

LoadMoreView::LoadMoreView(QWidget *parent)
    : QWidget(parent)
    , m_button(new CompactButton(QStringLiteral("Load More"), CompactButton::Kind::Bordered, this))
    , m_busy(new QWidget(this))
{
    connect(m_button, &CompactButton::clicked, this, &LoadMoreView::loadMoreClicked);

    auto *busyLayout = new QHBoxLayout(m_busy);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->setSpacing(8);
    busyLayout->addWidget(new Spinner(14, m_busy));
    busyLayout->addWidget(new TokenLabel(QStringLiteral("Loading..."), &Palette::textSecondary, TypeScale::caption(), m_busy));
    // The busy group starts hidden, which matches the initial m_loading of false.
    m_busy->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    // The stretches on both sides centre whichever child is visible.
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
