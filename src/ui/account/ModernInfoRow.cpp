/*
 * Shows a settings-card row made of two token labels, an optional symbol, and a spinner that is
 * created on first load. It also gives screen readers the row as a single static-text element. A
 * local accessibility factory is installed once, by the first row constructed. It maps each
 * ModernInfoRow to an interface whose name is spokenText and which reports no children. setValue
 * and setLoading change what is shown, then raise a NameChanged event so a reader picks up the new
 * line. Both return early when nothing changes, so a repeated value raises no event.
 */
#include "ui/account/ModernInfoRow.h"

#include "ui/account/SymbolView.h"
#include "ui/design/Palette.h"
#include "ui/design/Spinner.h"
#include "ui/design/TypeScale.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>

namespace vantrel {

namespace {

// The row as one line of text, with nothing inside it: its two labels read apart would give
// the value without its label.
class InfoRowAccessible : public QAccessibleWidget
{
public:
    // The StaticText role makes the row read as text, not as a control.
    explicit InfoRowAccessible(ModernInfoRow *row) : QAccessibleWidget(row, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // Only the name is replaced; every other text comes from the base class.
        if (t == QAccessible::Name)
            return static_cast<const ModernInfoRow *>(widget())->spokenText();
        return QAccessibleWidget::text(t);
    }
    // Reporting no children keeps a reader from walking into the two labels and reading the value
    // on its own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface *infoRowFactory(const QString &key, QObject *object)
{
    // Any other key, or an object that is not a row, yields null, so other factories or Qt's
    // default can answer.
    if (key == QLatin1String("vantrel::ModernInfoRow"))
        if (auto *row = qobject_cast<ModernInfoRow *>(object))
            return new InfoRowAccessible(row);
    return nullptr;
}

} // namespace

ModernInfoRow::ModernInfoRow(Symbol icon, const QString &label, const QString &value, TokenLabel::Token iconTint,
                             TokenLabel::Token valueTint, QWidget *parent)
    : QWidget(parent)
    , m_label(new TokenLabel(label, &Palette::textSecondary, TypeScale::subheadline(), this))
    , m_value(new TokenLabel(value, valueTint ? valueTint : &Palette::textPrimary,
                             TypeScale::weighted(TypeScale::subheadline(), QFont::Medium), this))
{
    // A function-local static runs its initialiser once, so the factory is installed by the first
    // row built and never again, however many rows exist.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&infoRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The value can be selected and copied with the mouse but not edited.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // A null symbol adds neither an icon nor its spacing; otherwise the symbol gets a box width of
    // 20.
    if (!icon.isNull()) {
        auto *symbol = new SymbolView(icon, iconTint, 14, this);
        symbol->setBoxWidth(20);
        layout->addWidget(symbol);
    }
    layout->addWidget(m_label);
    // The stretch pushes the value to the right edge.
    layout->addStretch(1);
    layout->addWidget(m_value);
}

QString ModernInfoRow::label() const { return m_label->text(); }
QString ModernInfoRow::value() const { return m_value->text(); }

void ModernInfoRow::setValue(const QString &value)
{
    if (value == m_value->text())
        return;
    m_value->setText(value);
    announceChange();
}

void ModernInfoRow::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // The spinner is made on the first load and kept afterwards. It is appended after the value,
    // so it takes the value's place at the right edge while the value is hidden.
    if (loading && !m_spinner) {
        m_spinner = new Spinner(13, this);
        layout()->addWidget(m_spinner);
    }
    m_value->setVisible(!loading);
    if (m_spinner)
        m_spinner->setVisible(loading);
    announceChange();
}

QString ModernInfoRow::spokenText() const
{
    const QString label = m_label->text();
    // While loading, the hidden value reads as "loading" rather than the stale text.
    const QString value = m_loading ? tr("loading") : m_value->text();
    // "Version:" carries its colon; "Email" is given one.
    return label.endsWith(QLatin1Char(':')) ? tr("%1 %2").arg(label, value) : tr("%1: %2").arg(label, value);
}

void ModernInfoRow::announceChange()
{
    // NameChanged asks assistive tools to read the name again, which comes from spokenText through
    // the factory above.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

} // namespace vantrel
