/*
 * Shows a four-row checklist of password rules and updates each row's icon and colours as the
 * password changes. The constructor builds one row per entry of labels(), then calls setPassword
 * with an empty string so the first state comes from the same rules as every later one.
 * setPassword asks CredentialRules for its checks and maps them onto the rows by position, so
 * labels() and the order of m_met must stay aligned.
 */
#include "ui/account/PasswordRequirementsView.h"

#include "account/CredentialRules.h"
#include "ui/account/SymbolView.h"
#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

QStringList PasswordRequirementsView::labels()
{
    return {QStringLiteral("At least 8 characters"), QStringLiteral("One uppercase letter"),
            QStringLiteral("One lowercase letter"), QStringLiteral("One number")};
}

PasswordRequirementsView::PasswordRequirementsView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(new TokenLabel(QStringLiteral("Password must contain:"), &Palette::textSecondary, TypeScale::caption(), this));
    for (const QString &text : labels()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        Row r{new SymbolView("circle"_sym, &Palette::gray, 12, this), new TokenLabel(text, &Palette::textSecondary, TypeScale::caption(), this)};
        row->addWidget(r.symbol);
        row->addWidget(r.label);
        row->addStretch(1);
        layout->addLayout(row);
        m_rows.append(r);
    }
    setPassword(QString());
}

void PasswordRequirementsView::setPassword(const QString &password)
{
    const CredentialRules::PasswordChecks checks = CredentialRules::passwordChecks(password);
    // The order matches labels(): length, uppercase, lowercase, digit. m_met.at(i) below relies on
    // m_met having at least as many entries as m_rows, four each here.
    m_met = {checks.longEnough, checks.hasUppercase, checks.hasLowercase, checks.hasDigit};
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool met = m_met.at(i);
        // A met rule gets a green filled check and primary text. An unmet one gets a grey empty
        // circle and secondary text.
        m_rows[i].symbol->setSymbol(met ? "checkmark.circle.fill"_sym : "circle"_sym);
        m_rows[i].symbol->setTint(met ? &Palette::green : &Palette::gray);
        m_rows[i].label->setToken(met ? &Palette::textPrimary : &Palette::textSecondary);
    }
}

} // namespace vantrel
