/*
 * Builds the header column (back row, logo, title, slogan, pills) and runs the slogan rotation.
 * setSignUp keeps the title and the back row's visibility in step with the mode. A timer started
 * in showEvent and stopped in hideEvent calls advanceSlogan, which steps the index around the
 * static slogan list and cross-fades the label to the new text. A click on the back button is
 * re-emitted as backToSignIn.
 */
#include "ui/account/BrandedHeader.h"

#include "ui/account/BenefitPillWithIcon.h"
#include "ui/account/BrandLogo.h"
#include "ui/account/CapsuleButton.h"
#include "ui/design/CrossfadeLabel.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

// A function-local static, built once on first use and shared by every header; the index below
// wraps over its size.
const QStringList &BrandedHeader::slogans()
{
    // "co‑pilot" holds a non-breaking hyphen (U+2011): the word never breaks across lines.
    static const QStringList list{
        QStringLiteral("Type smarter. Do more."),
        QStringLiteral("Shortcuts that think with you."),
        QStringLiteral("Your keyboard's AI co\u2011pilot."),
        QStringLiteral("From prompt to done in a keystroke."),
    };
    return list;
}

BrandedHeader::BrandedHeader(std::chrono::milliseconds rotationInterval, QWidget *parent)
    : QWidget(parent)
    , m_backRow(new QWidget(this))
    , m_back(new CapsuleButton(QStringLiteral("Back"), "arrow.left"_sym, 12, 6, m_backRow))
    , m_title(new TokenLabel(QString(), &Palette::textSecondary, TypeScale::system(18, QFont::Medium), this))
    , m_slogan(new CrossfadeLabel(slogans().first(), &Palette::textPrimary, TypeScale::system(16, QFont::DemiBold),
                                  sloganFadeMs, this))
{
    // Only the interval is set here; the timer first starts when the header is shown.
    m_rotation.setInterval(rotationInterval);
    connect(&m_rotation, &QTimer::timeout, this, &BrandedHeader::advanceSlogan);
    connect(m_back, &CapsuleButton::clicked, this, &BrandedHeader::backToSignIn);

    auto *backLayout = new QHBoxLayout(m_backRow);
    // The 8 px side margins keep the back button off the column's edges; the stretch after it pins
    // it to the left.
    backLayout->setContentsMargins(8, 0, 8, 0);
    backLayout->addWidget(m_back);
    backLayout->addStretch(1);

    m_title->setAlignment(Qt::AlignCenter);
    m_slogan->setAlignment(Qt::AlignCenter);
    m_slogan->setAccessibleName(QStringLiteral("Slogan"));

    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addStretch(1);
    pills->addWidget(new BenefitPillWithIcon(QStringLiteral("AI on Super+Space"), "sparkles"_sym, this));
    pills->addWidget(new BenefitPillWithIcon(QStringLiteral("Secure by design"), "lock.shield.fill"_sym, this));
    pills->addWidget(new BenefitPillWithIcon(QStringLiteral("Works in any app"), "app.fill"_sym, this));
    pills->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_backRow);
    layout->addWidget(new BrandLogo(this));
    layout->addWidget(m_title);
    layout->addWidget(m_slogan);
    layout->addSpacing(4);
    layout->addLayout(pills);
    // Starting in sign-in mode fills the title before the first show.
    setSignUp(false);
    m_backRow->setVisible(false);
}

void BrandedHeader::setSignUp(bool signUp)
{
    m_isSignUp = signUp;
    m_title->setText(title());
    m_backRow->setVisible(signUp);
}

QString BrandedHeader::title() const
{
    return m_isSignUp ? QStringLiteral("Create your account") : QStringLiteral("Sign in to your account");
}

QString BrandedHeader::slogan() const
{
    return slogans().at(m_sloganIndex);
}

void BrandedHeader::advanceSlogan()
{
    // Example with the four slogans: from index 3, (3 + 1) % 4 = 0 goes back to the first.
    m_sloganIndex = (m_sloganIndex + 1) % slogans().size();
    m_slogan->fadeTo(slogan());
}

void BrandedHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // One timer: showing again restarts it rather than adding another.
    if (!m_rotation.isActive())
        m_rotation.start();
}

void BrandedHeader::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The index is kept while hidden, so showing the header again resumes from the slogan last
    // shown.
    m_rotation.stop();
}

} // namespace vantrel
