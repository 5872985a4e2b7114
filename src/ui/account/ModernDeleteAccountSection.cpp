/*
 * Shows a faint red box explaining that accounts are deleted from the web dashboard, with a
 * centred button that opens the dashboard page.
 */
#include "ui/account/ModernDeleteAccountSection.h"

#include "ui/UrlOpener.h"
#include "ui/account/TintedButton.h"
#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QVBoxLayout>

namespace vantrel {

ModernDeleteAccountSection::ModernDeleteAccountSection(QUrl dashboardPage, QWidget *parent)
    : FilledBox(&Palette::red, 0.05, 12, parent)
    , m_dashboardPage(std::move(dashboardPage))
    , m_open(new TintedButton(QStringLiteral("Open Account Settings"), "arrow.right.circle.fill"_sym, &Palette::dangerFill,
                              TypeScale::system(12, QFont::Medium), QMargins(16, 6, 16, 6), 6, this))
{
    // The outline at 0.2 sits over a fill at 0.05 of the same red, so the edge reads stronger than
    // the inside.
    setOutlineOpacity(0.2);
    auto *note = new TokenLabel(QStringLiteral("To delete your account, please visit Account Settings in the dashboard. "
                                               "This action cannot be undone and will permanently remove all your shortcuts and data."),
                                &Palette::textSecondary, TypeScale::caption(), this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // A dashboard address that is not valid makes the button do nothing.
        if (m_dashboardPage.isValid())
            UrlOpener::open(m_dashboardPage);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(note);
    layout->addWidget(m_open, 0, Qt::AlignHCenter);
}

} // namespace vantrel
