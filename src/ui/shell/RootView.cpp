#include "ui/shell/RootView.h"
#include "ui/design/PageScrollArea.h"
#include "ui/design/TabOrder.h"

#include "account/AuthContext.h"
#include "core/Console.h"
#include "core/VersionManager.h"
#include "ui/shell/PlaceholderView.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantrel {

RootView::Places RootView::placeholders()
{
    return {
        [](QWidget *parent) {
            return new PlaceholderView(tr("Vantrel is running"), tr("Your shortcuts will be listed here."), parent);
        },
        [](QWidget *parent) {
            return new PlaceholderView(tr("Sign in to Vantrel"), tr("Signing in with your e-mail address will be possible here."), parent);
        },
        [](QWidget *parent) {
            auto *notice = new PlaceholderView(tr("Update required"),
                                               tr("This version of Vantrel is no longer supported. Install the latest version to go on."),
                                               parent);
            notice->setAutoFillBackground(true);
            return notice;
        },
    };
}

RootView::RootView(AuthContext *auth, VersionManager *versionManager, Places places, QWidget *parent)
    : QWidget(parent)
    , m_places(std::move(places))
{
    // A view larger than the window (a small screen, a large scale) scrolls instead of being cut.
    m_scroll = new PageScrollArea(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    connect(auth, &AuthContext::isAuthenticatedChanged, this, &RootView::showViewFor);
    connect(versionManager, &VersionManager::isUpdateRequiredChanged, this, &RootView::showUpdateNotice);
    showViewFor(auth->isAuthenticated());
    showUpdateNotice(versionManager->isUpdateRequired());
}

void RootView::showViewFor(bool authenticated)
{
    // The state is published on every write; the view changes only with the value.
    if (m_hasView && authenticated == m_showsMainContent)
        return;
    m_hasView = true;
    m_showsMainContent = authenticated;
    if (m_view) {
        m_scroll->takeWidget();
        m_view->hide();
        m_view->setParent(this);
        m_view->deleteLater();
    }
    const ViewFactory &make = authenticated ? m_places.mainContent : m_places.signIn;
    m_view = make(this);
    m_scroll->setWidget(m_view);
    m_view->setEnabled(!m_notice);
    m_view->show();
    if (m_notice)
        m_notice->raise();
    // The focus was in the view that went (the sign-in form, after a sign-in): the keyboard
    // starts again from the new view's first control instead of from nowhere. A view that
    // places it itself (the sign-in form on its first field) has done so when shown.
    if (QWidget *focus = window()->focusWidget(); !focus || !m_view->isAncestorOf(focus) || !focus->isVisible())
        if (QWidget *first = TabOrder::firstStop(m_view))
            first->setFocus(Qt::OtherFocusReason);
    Console::line(authenticated ? QStringLiteral("RootView: Showing the main window content")
                                : QStringLiteral("RootView: Showing the sign-in view"));
}

void RootView::showUpdateNotice(bool required)
{
    if (required == bool(m_notice))
        return;
    if (!required) {
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    } else {
        m_notice = m_places.updateNotice(this);
        m_notice->setGeometry(rect());
        m_notice->show();
        m_notice->raise();
        Console::line(QStringLiteral("RootView: Showing the update notice"));
    }
    if (m_view)
        m_view->setEnabled(!required);
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_notice)
        m_notice->setGeometry(rect());
}

} // namespace vantrel
