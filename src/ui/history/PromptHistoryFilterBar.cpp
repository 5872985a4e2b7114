/*
 * Holds the history window's search field and a date box with the preset chooser, Apply, Reset and
 * a custom row of From and To dates, visible only while the Custom preset is chosen. state() reads
 * the widgets together with a shortcut and a status that the bar only stores, and setState writes
 * all of them back, clears any refusal and updates the row. A refusal is only ever shown from
 * outside through showRefusal; recheckRefusal can only hide it, once edited dates pass the state's
 * own check.
 */
#include "ui/history/PromptHistoryFilterBar.h"

#include "ui/history/PresetMenuButton.h"

#include "ui/design/CompactButton.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/LineEditAccessible.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/SearchField.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// Caption type for the "Date Range:" and "Custom Range:" labels.
QFont captionFont()
{
    return TypeScale::weighted(TypeScale::subheadline(), QFont::DemiBold);
}

// Date field with a calendar popup, shown in the default locale's short date format, at least 130
// px wide.
QDateEdit *makeDateEdit(QWidget *parent)
{
    auto *edit = LineEditAccessible::newDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    edit->setMinimumWidth(130);
    return edit;
}

// Puts the caption before the field in a row with no margins, and makes the label the field's
// buddy.
QWidget *labelled(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *label = new TokenLabel(caption, &Palette::textSecondary, TypeScale::weighted(TypeScale::caption(), QFont::Medium), box);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    // Read by its caption, as it is drawn ("From:" reads "From").
    QString name = caption;
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name);
    return box;
}
}

PromptHistoryFilterBar::PromptHistoryFilterBar(QWidget *parent)
    : QWidget(parent)
    , m_search(new SearchField(this))
    , m_preset(new PresetMenuButton(this))
    , m_apply(new CompactButton(QStringLiteral("Apply"), CompactButton::Kind::Prominent, this))
    , m_reset(new CompactButton(QStringLiteral("Reset"), CompactButton::Kind::Bordered, this))
    , m_dateBox(new QWidget(this))
    , m_customRow(new QWidget(m_dateBox))
    , m_from(makeDateEdit(m_customRow))
    , m_to(makeDateEdit(m_customRow))
    , m_refusal(new TokenLabel(QString(), &Palette::danger, TypeScale::weighted(TypeScale::caption(), QFont::Medium), m_customRow))
{
    m_search->setPlaceholderText(QStringLiteral("Search prompts..."));
    // A trailing clear icon inside the search field, shown only while the field has text. Clearing
    // both empties the field and asks for a load, while typing asks for none.
    m_clear = m_search->lineEdit()->addAction(IconRegistry::icon("xmark.circle.fill"_sym, Palette::textSecondary(palette())),
                                              QLineEdit::TrailingPosition);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setVisible(false);
    connect(m_search, &SearchField::textChanged, this, [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->setText(QString());
        Q_EMIT applyRequested();
    });
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &PromptHistoryFilterBar::applyRequested);

    // The custom row is shown or hidden before the load request, so the row already matches the
    // preset the listener reads. A preset chosen again, even the one shown, still asks for a load.
    connect(m_preset, &PresetMenuButton::presetChosen, this, [this] {
        updateCustomRow();
        Q_EMIT applyRequested();
    });
    connect(m_apply, &CompactButton::clicked, this, &PromptHistoryFilterBar::applyRequested);
    connect(m_reset, &CompactButton::clicked, this, &PromptHistoryFilterBar::resetRequested);
    // Editing either date asks for no load; it can only clear a refusal that the new dates no
    // longer deserve.
    connect(m_from, &QDateEdit::dateChanged, this, &PromptHistoryFilterBar::recheckRefusal);
    connect(m_to, &QDateEdit::dateChanged, this, &PromptHistoryFilterBar::recheckRefusal);

    auto *presetRow = new QHBoxLayout;
    presetRow->setSpacing(16);
    presetRow->addWidget(new TokenLabel(QStringLiteral("Date Range:"), &Palette::textSecondary, captionFont(), m_dateBox));
    presetRow->addWidget(m_preset);
    presetRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_apply);
    buttons->addWidget(m_reset);
    presetRow->addLayout(buttons);

    auto *customLayout = new QHBoxLayout(m_customRow);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->setSpacing(16);
    customLayout->addWidget(new TokenLabel(QStringLiteral("Custom Range:"), &Palette::textSecondary, captionFont(), m_customRow));
    customLayout->addWidget(labelled(QStringLiteral("From:"), m_from, m_customRow));
    customLayout->addWidget(labelled(QStringLiteral("To:"), m_to, m_customRow));
    customLayout->addWidget(m_refusal);
    customLayout->addStretch();
    // refusal() treats the hidden label as no refusal.
    m_refusal->hide();

    auto *dateLayout = new QVBoxLayout(m_dateBox);
    dateLayout->setContentsMargins(16, 10, 12, 10);
    dateLayout->setSpacing(10);
    dateLayout->addLayout(presetRow);
    dateLayout->addWidget(m_customRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_search);
    layout->addWidget(m_dateBox);
    // Matches the row to the chooser's starting preset.
    updateCustomRow();
}

// The shortcut and status have no widgets here; they pass through unchanged from the last
// setState.
PromptHistoryFilterState PromptHistoryFilterBar::state() const
{
    PromptHistoryFilterState state;
    state.shortcutId = m_shortcutId;
    state.status = m_status;
    state.dateRange = m_preset->preset();
    state.customDateFrom = m_from->date();
    state.customDateTo = m_to->date();
    state.searchText = m_search->text();
    return state;
}

// setPreset emits no presetChosen, so restoring a state asks for no load. The dates are set before
// the refusal is cleared, so the rechecks they may start are overridden by the clear that follows.
void PromptHistoryFilterBar::setState(const PromptHistoryFilterState &state)
{
    m_shortcutId = state.shortcutId;
    m_status = state.status;
    m_preset->setPreset(state.dateRange);
    m_from->setDate(state.customDateFrom);
    m_to->setDate(state.customDateTo);
    m_search->setText(state.searchText);
    showRefusal(std::nullopt);
    updateCustomRow();
}

void PromptHistoryFilterBar::showRefusal(const std::optional<QString> &text)
{
    m_refusal->setText(text.value_or(QString()));
    m_refusal->setVisible(text.has_value());
}

// isHidden rather than isVisible, so a shown refusal still counts while the bar itself is off
// screen.
std::optional<QString> PromptHistoryFilterBar::refusal() const
{
    if (m_refusal->isHidden())
        return std::nullopt;
    return m_refusal->text();
}

void PromptHistoryFilterBar::recheckRefusal()
{
    // Once the dates make sense again the message has nothing left to say.
    if (refusal() && !state().refusal())
        showRefusal(std::nullopt);
}

void PromptHistoryFilterBar::updateCustomRow()
{
    m_customRow->setVisible(m_preset->preset() == DateRangePreset::Custom);
}

void PromptHistoryFilterBar::paintEvent(QPaintEvent *)
{
    // The date box: a faint rounded panel under the preset and date rows.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(m_dateBox->geometry());
    p.fillPath(RoundedShape::path(box, 14), Palette::withOpacity(Palette::surface(palette()), 0.5));
    p.strokePath(RoundedShape::innerStroke(box, 14), QPen(Palette::separator(palette()), 1));
}

} // namespace vantrel
