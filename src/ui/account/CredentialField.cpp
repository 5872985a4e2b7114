/*
 * Assembles a label row, a line edit inside a small margin box, and a wrapping note that starts
 * hidden. setNote shows or hides the note and flips a flagged state, and paintEvent draws a red
 * rounded outline around the edit only while that state is set. The outline is painted on this
 * widget, in the margin left around the edit. The edit's textChanged is forwarded as the field's
 * own signal.
 */
#include "ui/account/CredentialField.h"

#include "ui/account/SymbolView.h"
#include "ui/design/LineEditAccessible.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/design/WholeTextField.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// The 2 px around the edit leaves room in this widget for the 1.5 px outline drawn just outside
// the edit.
constexpr int outlineMargin = 2;
}

CredentialField::CredentialField(Symbol symbol, const QString &label, const QString &placeholder, QLineEdit::EchoMode echo,
                                 QWidget *parent)
    : QWidget(parent)
    , m_edit(LineEditAccessible::newLineEdit(this))
    , m_hint(new TokenLabel(QString(), &Palette::red, TypeScale::system(13), this))
{
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    labelRow->addWidget(new SymbolView(symbol, &Palette::textSecondary, 14, this));
    auto *caption = new TokenLabel(label, &Palette::textPrimary, TypeScale::system(14, QFont::Medium), this);
    // The buddy makes the caption's mnemonic move the focus to the edit.
    caption->setBuddy(m_edit);
    labelRow->addWidget(caption);
    labelRow->addStretch(1);

    m_edit->setPlaceholderText(placeholder);
    m_edit->setEchoMode(echo);
    m_edit->setFont(TypeScale::system(15));
    m_edit->setMinimumHeight(36);
    m_edit->setAccessibleName(label);
    WholeTextField::apply(m_edit);
    // Nothing here submits: Return in a field does nothing.
    m_edit->setInputMethodHints(echo == QLineEdit::Normal ? Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText
                                                          : Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    connect(m_edit, &QLineEdit::textChanged, this, &CredentialField::textChanged);

    m_hint->setWordWrap(true);
    m_hint->hide();

    auto *fieldBox = new QHBoxLayout;
    fieldBox->setContentsMargins(outlineMargin, outlineMargin, outlineMargin, outlineMargin);
    fieldBox->addWidget(m_edit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(labelRow);
    layout->addLayout(fieldBox);
    layout->addWidget(m_hint);
}

void CredentialField::setNote(const QString &note)
{
    // Setting the same text again is skipped.
    if (m_hint->text() != note)
        m_hint->setText(note);
    const bool flagged = !note.isEmpty();
    m_hint->setVisible(flagged);
    // A repaint is needed only when the outline appears or goes; replacing one note with another
    // keeps the outline as it is.
    if (m_flagged == flagged)
        return;
    m_flagged = flagged;
    update();
}

QString CredentialField::hint() const
{
    return m_hint->text();
}

bool CredentialField::isHintShown() const
{
    // isHidden reports the note's own state even while the field or its window is not shown.
    return !m_hint->isHidden();
}

void CredentialField::paintEvent(QPaintEvent *)
{
    // An unflagged field paints nothing of its own; the edit and the labels draw themselves.
    if (!m_flagged)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The edit's geometry is in this widget's coordinates because the edit is a child; growing it
    // by 1.5 px on each side stays inside the 2 px margin.
    const QRectF box = QRectF(m_edit->geometry()).adjusted(-1.5, -1.5, 1.5, 1.5);
    p.setPen(QPen(Palette::red(palette()), 1.5));
    p.drawPath(RoundedShape::path(box, 5));
}

} // namespace vantrel
