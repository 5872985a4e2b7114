#include "ui/account/EmailPasswordAuthView.h"

#include "account/FirebaseAuthManager.h"
#include "account/SessionSupervisor.h"
#include "core/Launch.h"
#include "ui/UrlOpener.h"
#include "ui/account/BrandedHeader.h"
#include "ui/account/CapsuleButton.h"
#include "ui/account/CredentialField.h"
#include "ui/account/PasswordRequirementsView.h"
#include "ui/account/SavedSignInNotice.h"
#include "ui/account/SignInFormState.h"
#include "ui/account/SymbolView.h"
#include "ui/design/Announcement.h"
#include "ui/design/GlassCard.h"
#include "ui/design/PageScrollArea.h"
#include "ui/design/Palette.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/TabOrder.h"
#include "ui/design/TextFit.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QStringList>
#include <QVBoxLayout>

namespace vantrel {

namespace {
constexpr int contentWidth = 560;

// Runs the manager's operation; its failure is already published as the manager's error text.
QCoro::Task<bool> authenticate(QPointer<FirebaseAuthManager> auth, bool signUp, QString email, QString password, QString name)
{
    if (!auth)
        co_return false;
    try {
        // A named local: g++ 12 may destroy a temporary inside a co_await expression twice.
        const std::optional<QString> givenName = name;
        if (signUp)
            co_await auth->signUp(email, password, givenName);
        else
            co_await auth->signIn(email, password);
        co_return true;
    } catch (...) {
        co_return false;
    }
}
}

EmailPasswordAuthView::EmailPasswordAuthView(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_auth(services.authManager)
    , m_loginPage(services.loginPage)
    , m_form(new SignInFormState(this))
{
    auto *content = new QWidget;
    content->setFixedWidth(contentWidth);
    m_header = new BrandedHeader(services.sloganRotation, content);

    auto *form = new QWidget;
    m_email = new CredentialField("envelope.fill"_sym, QStringLiteral("Email"), QStringLiteral("Enter your email"),
                                  QLineEdit::Normal, form);
    m_name = new CredentialField("person.fill"_sym, QStringLiteral("Name"), QStringLiteral("Enter your name"),
                                 QLineEdit::Normal, form);
    m_password = new CredentialField("lock.fill"_sym, QStringLiteral("Password"), QStringLiteral("Enter your password"),
                                     QLineEdit::Password, form);
    m_confirm = new CredentialField("lock.shield.fill"_sym, QStringLiteral("Confirm Password"),
                                    QStringLiteral("Confirm your password"), QLineEdit::Password, form);
    m_requirements = new PasswordRequirementsView(form);
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(4, 4, 4, 4);
    formLayout->setSpacing(14);
    for (QWidget *w : {static_cast<QWidget *>(m_email), static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_confirm), static_cast<QWidget *>(m_requirements)})
        formLayout->addWidget(w);
    auto *card = new GlassCard(form, content);

    // Why the form is shown, when a stored session stopped working. The keyboard stops on it
    // and a screen reader reads it, as it does the form's fields.
    m_reasonRow = new QWidget(content);
    m_reasonText = new TokenLabel(QString(), &Palette::warnText, TypeScale::system(15), m_reasonRow);
    m_reasonText->setWordWrap(true);
    m_reasonText->setAlignment(Qt::AlignCenter);
    m_reasonText->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_reasonText->setFocusPolicy(Qt::TabFocus);
    m_reasonText->setAccessibleDescription(QStringLiteral("Why you are asked to sign in"));
    auto *reasonLayout = new QHBoxLayout(m_reasonRow);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->setSpacing(6);
    reasonLayout->addStretch(1);
    reasonLayout->addWidget(new SymbolView("clock"_sym, &Palette::orange, 14, m_reasonRow));
    reasonLayout->addWidget(m_reasonText, 0);
    reasonLayout->addStretch(1);
    m_savedSignIn = new SavedSignInNotice(services.keychain, services.session, content);

    m_errorRow = new QWidget(content);
    m_errorText = new TokenLabel(QString(), &Palette::red, TypeScale::system(15), m_errorRow);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addStretch(1);
    errorLayout->addWidget(new SymbolView("exclamationmark.triangle.fill"_sym, &Palette::red, 14, m_errorRow));
    errorLayout->addWidget(m_errorText, 0);
    errorLayout->addStretch(1);

    m_backToSignIn = new CapsuleButton(QStringLiteral("Back to Sign In"), "arrow.left"_sym, 16, 8, content);
    m_submit = new PrimaryButton(QStringLiteral("Sign In"), "arrow.right.circle.fill"_sym, content);
    m_submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_modeSwitch = new CapsuleButton(QString(), Symbol(), 14, 8, content);
    m_forgot = new CapsuleButton(QStringLiteral("Forgot your password?"), Symbol(), 14, 8, content);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 32, 0, 32);
    column->setSpacing(22);
    column->addWidget(m_header);
    column->addWidget(m_reasonRow);
    column->addWidget(m_savedSignIn);
    column->addWidget(card);
    column->addWidget(m_errorRow);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(m_backToSignIn, 0, Qt::AlignHCenter);
    buttons->addWidget(m_submit);
    buttons->addWidget(m_modeSwitch, 0, Qt::AlignHCenter);
    buttons->addWidget(m_forgot, 0, Qt::AlignHCenter);
    column->addLayout(buttons);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(32, 0, 32, 0);
    pageLayout->addStretch(1);
    pageLayout->addWidget(content, 0, Qt::AlignTop);
    pageLayout->addStretch(1);

    // The area itself is no stop on the keyboard's way through the form; it follows the focus.
    auto *scroll = new PageScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    // The scroll area fills what it holds; the backdrop painted below must show through.
    page->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    m_announcement = new Announcement(this);
    m_submit->installEventFilter(this);

    // The keyboard goes through the page as the eye reads it, top to bottom: the header's way
    // back, why the form is shown, the saved sign-in's Retry, the fields, then the buttons under
    // them, but the submit first, also while the form cannot be sent yet: "Back to Sign In",
    // drawn above it, leaves the form, and is no place for one Tab too many from the last
    // field. The hidden controls of the other mode (and a hidden saved sign-in line) drop out
    // of the chain by themselves; the first field has the focus when the form opens.
    TabOrder::chain({m_header->backButton(), m_reasonText, m_savedSignIn->retryButton(), m_email->edit(), m_name->edit(),
                     m_password->edit(), m_confirm->edit()});
    TabOrder::submitBeforeExits(m_confirm->edit(), m_submit, {m_backToSignIn, m_modeSwitch, m_forgot});

    using Field = SignInFormState::Field;
    for (const auto &[field, shown] : {std::pair{Field::Email, m_email}, std::pair{Field::Name, m_name},
                                       std::pair{Field::Password, m_password}, std::pair{Field::Confirm, m_confirm}})
        connect(shown, &CredentialField::textChanged, m_form, [this, field = field](const QString &text) { m_form->setText(field, text); });
    connect(m_form, &SignInFormState::changed, this, &EmailPasswordAuthView::refresh);
    connect(m_header, &BrandedHeader::backToSignIn, this, &EmailPasswordAuthView::backToSignIn);
    connect(m_backToSignIn, &CapsuleButton::clicked, this, &EmailPasswordAuthView::backToSignIn);
    connect(m_modeSwitch, &CapsuleButton::clicked, this, [this] { switchForm(!isSignUp()); });
    connect(m_forgot, &CapsuleButton::clicked, this, [this] {
        if (m_loginPage.isValid())
            UrlOpener::open(m_loginPage);
    });
    connect(m_submit, &PrimaryButton::clicked, this, &EmailPasswordAuthView::submit);
    connect(m_submit, &PrimaryButton::refused, this, &EmailPasswordAuthView::submit);
    if (m_auth) {
        connect(m_auth, &FirebaseAuthManager::isLoadingChanged, this, &EmailPasswordAuthView::showManagerState);
        connect(m_auth, &FirebaseAuthManager::errorMessageChanged, this, &EmailPasswordAuthView::showManagerFailure);
    }
    QPointer<SessionSupervisor> session = services.session;
    if (session)
        connect(session, &SessionSupervisor::signInReasonChanged, this, &EmailPasswordAuthView::showReason);
    showReason(session ? session->signInReason() : QString());
    refresh();
}

void EmailPasswordAuthView::showReason(const QString &reason)
{
    m_reasonText->setText(reason);
    m_reasonText->setAccessibleName(reason);
    // A wrapped label asks for little width: give it its line, up to the column's width.
    m_reasonText->setMinimumWidth(qMin(TextFit::width(m_reasonText->font(), reason) + 2, contentWidth - 40));
    m_reasonRow->setVisible(!reason.isEmpty());
    // The form opens on its first field, drawn under the reason: a screen reader hears the
    // reason with the field it lands on, without having to go back to it.
    describeFields();
}

QString EmailPasswordAuthView::shownReason() const
{
    return m_reasonRow->isHidden() ? QString() : m_reasonText->text();
}

QLabel *EmailPasswordAuthView::reasonLabel() const
{
    return m_reasonText;
}

bool EmailPasswordAuthView::isSignUp() const
{
    return m_form->isSignUp();
}

void EmailPasswordAuthView::switchForm(bool signUp)
{
    // The other form comes back as it was left; only the manager's failure text goes.
    m_form->setSignUp(signUp);
    if (m_auth)
        m_auth->clearErrorMessage();
    focusFirstField();
}

void EmailPasswordAuthView::backToSignIn()
{
    switchForm(false);
}

void EmailPasswordAuthView::focusFirstField()
{
    // E-mail is drawn first in both modes.
    m_email->edit()->setFocus(Qt::OtherFocusReason);
}

void EmailPasswordAuthView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // What the user types first goes into the form, unless the focus is in it already.
    QWidget *focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused))
        focusFirstField();
}

bool EmailPasswordAuthView::isFormValid() const
{
    return m_form->isValid();
}

CredentialField *EmailPasswordAuthView::field(SignInFormState::Field field) const
{
    switch (field) {
    case SignInFormState::Field::Email: return m_email;
    case SignInFormState::Field::Name: return m_name;
    case SignInFormState::Field::Password: return m_password;
    case SignInFormState::Field::Confirm: return m_confirm;
    }
    return m_email;
}

void EmailPasswordAuthView::refresh()
{
    const bool signUp = m_form->isSignUp();
    m_header->setSignUp(signUp);
    m_name->setVisible(signUp);
    m_confirm->setVisible(signUp);
    m_requirements->setVisible(signUp);
    m_backToSignIn->setVisible(signUp);
    m_forgot->setVisible(!signUp);
    m_submit->setText(signUp ? QStringLiteral("Create Account") : QStringLiteral("Sign In"));
    if (const QString switchText = signUp ? QStringLiteral("Already have an account? Sign In")
                                          : QStringLiteral("Don't have an account? Sign Up");
        m_modeSwitch->text() != switchText) {
        m_modeSwitch->setText(switchText);
        m_modeSwitch->updateGeometry();
    }
    for (const SignInFormState::Field each : SignInFormState::fields)
        if (QLineEdit *edit = field(each)->edit(); edit->text() != m_form->text(each))
            edit->setText(m_form->text(each));
    for (const SignInFormState::Field each : SignInFormState::fields)
        field(each)->setNote(m_form->note(each));
    describeFields();
    m_requirements->setPassword(m_form->text(SignInFormState::Field::Password));
    showManagerState();
}

void EmailPasswordAuthView::describeFields()
{
    // Each field is described by what its note says; the first one also by why the form is
    // shown at all.
    const QString reason = m_reasonRow->isHidden() ? QString() : m_reasonText->text();
    for (const SignInFormState::Field each : SignInFormState::fields) {
        QStringList parts;
        if (each == SignInFormState::Field::Email && !reason.isEmpty())
            parts.append(reason);
        if (const QString note = m_form->note(each); !note.isEmpty())
            parts.append(note);
        QLineEdit *edit = field(each)->edit();
        if (const QString description = parts.join(QLatin1Char('\n')); edit->accessibleDescription() != description)
            edit->setAccessibleDescription(description);
    }
}

void EmailPasswordAuthView::showManagerState()
{
    const bool loading = m_auth && m_auth->isLoading();
    m_submit->setSystemImage(loading ? "hourglass"_sym : "arrow.right.circle.fill"_sym);
    // The button keeps the focus while it cannot be pressed (a request runs, the form is not
    // complete): a Space meant for it never reaches "Sign Up" or "Back to Sign In".
    const std::optional<SignInFormState::Blocker> blocker = m_form->submitBlocker(loading);
    m_submit->setAvailable(!blocker, blocker ? blocker->text : QString());
    const std::optional<QString> error = m_auth ? m_auth->errorMessage() : std::nullopt;
    m_errorText->setText(error.value_or(QString()));
    describeSubmit(m_errorText->text());
    // A wrapped label asks for little width: give it its line, up to the column's width.
    m_errorText->setMinimumWidth(qMin(TextFit::width(m_errorText->font(), m_errorText->text()) + 2, contentWidth - 40));
    m_errorRow->setVisible(error.has_value());
}

void EmailPasswordAuthView::showManagerFailure()
{
    showManagerState();
    // Whatever the manager reports (a sign-in, a sign-up or a password reset that failed) is
    // heard as it happens; the focus stays where the press left it, on the submit, so that one
    // key tries again.
    if (const std::optional<QString> error = m_auth ? m_auth->errorMessage() : std::nullopt; error && !error->isEmpty())
        tellFailure(*error);
}

void EmailPasswordAuthView::describeSubmit(const QString &failure)
{
    // The submit is described by the failure shown, so that coming back to it says why the last
    // press failed. One that comes while the submit has the focus joins it only when the focus
    // leaves: the announcement says it then, and a screen reader that speaks a change of the
    // focused control's description would say it a second time. Taking one away says nothing.
    if (m_submit->accessibleDescription() == failure || (!failure.isEmpty() && m_submit->hasFocus()))
        return;
    m_submit->setAccessibleDescription(failure);
}

bool EmailPasswordAuthView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_submit && event->type() == QEvent::FocusOut)
        describeSubmit(m_errorText->text());
    return QWidget::eventFilter(watched, event);
}

void EmailPasswordAuthView::tellFailure(const QString &text, std::optional<SignInFormState::Field> fix)
{
    // Every failure is heard once, at the moment it happens: from the field to fix, whose
    // description holds the reason, when the focus moves there; else from the announcement.
    m_announcement->sayOrFocus(fix ? field(*fix)->edit() : nullptr, text);
}

QString EmailPasswordAuthView::shownError() const
{
    return m_errorRow->isHidden() ? QString() : m_errorText->text();
}

void EmailPasswordAuthView::submit()
{
    if (!m_auth)
        return;
    if (const std::optional<SignInFormState::Blocker> blocker = m_form->refuseSubmit(m_auth->isLoading())) {
        // Pressed too early: the reason is now written under the field to fix and is its
        // description.
        tellFailure(blocker->text, blocker->field);
        return;
    }
    using Field = SignInFormState::Field;
    launch(authenticate(m_auth, m_form->isSignUp(), m_form->text(Field::Email), m_form->text(Field::Password),
                        m_form->text(Field::Name)),
           this,
           [this](bool succeeded) {
               if (succeeded)
                   Q_EMIT this->succeeded();
           });
}

void EmailPasswordAuthView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QRectF box(rect());
    p.fillRect(box, Palette::bg(pal));
    const bool dark = Palette::isDark(pal);
    // A wash of blue into purple from the top-left corner, and a soft light from the top edge.
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0, Palette::withOpacity(Palette::blue(pal), dark ? 0.30 : 0.20));
    wash.setColorAt(0.5, Palette::withOpacity(Palette::purple(pal), dark ? 0.16 : 0.10));
    wash.setColorAt(1, Palette::withOpacity(Palette::purple(pal), 0));
    p.fillRect(box, wash);
    QRadialGradient light(QPointF(box.center().x(), box.top()), 600);
    light.setColorAt(0, Palette::withOpacity(Palette::blue(pal), dark ? 0.18 : 0.12));
    light.setColorAt(1, Palette::withOpacity(Palette::blue(pal), 0));
    p.fillRect(box, light);
}

} // namespace vantrel
