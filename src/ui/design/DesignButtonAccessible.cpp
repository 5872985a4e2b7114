#include "ui/design/DesignButtonAccessible.h"

#include "ui/design/DesignButton.h"

#include <QAccessibleWidget>

namespace vantrel {

namespace {

class DesignButtonInterface : public QAccessibleWidget
{
public:
    explicit DesignButtonInterface(DesignButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    // Asked anew each time: a button may become checkable, or one of a group, after it was
    // first read.
    QAccessible::Role role() const override
    {
        if (!button()->isCheckable())
            return QAccessible::Button;
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    // An unavailable button keeps isEnabled() so that it keeps its Tab stop; it is read as
    // disabled all the same, with why as its description.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        if (!button()->isAvailable())
            state.disabled = true;
        // A choice of a group that is not the Tab stop is still reached by the arrows.
        if (button()->isCheckable() && button()->autoExclusive() && button()->isEnabled())
            state.focusable = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && !button()->isAvailable())
            return button()->unavailableReason();
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // Read when asked, never stored: a name given later, a text or a tooltip that changes
        // is what the next reading says.
        if (const QString given = widget()->accessibleName(); !given.isEmpty())
            return given;
        if (const QString drawn = button()->text(); !drawn.isEmpty())
            return drawn;
        return widget()->toolTip();
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction() && name != toggleAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // A click, on a later turn, as Qt's own Press does: the button shows pressed meanwhile,
        // and the screen reader's call never sees the window change under it. Its owner decides
        // what a click chooses; a check state flipped here would report a choice nobody made.
        if (!widget()->isEnabled())
            return;
        // Pressed while unavailable, it says why, as a click or Space on it does.
        if (button()->isAvailable())
            button()->animateClick();
        else
            Q_EMIT button()->refused();
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction() || name == toggleAction())
            return {QStringLiteral("Space")};
        return {};
    }

private:
    DesignButton *button() const { return static_cast<DesignButton *>(widget()); }
};

// Asked for each class of a widget's hierarchy in turn, most derived first: every class built
// on DesignButton reaches this key before Qt's own for QAbstractButton.
QAccessibleInterface *designButtonFactory(const QString &key, QObject *object)
{
    if (key != QLatin1String("vantrel::DesignButton"))
        return nullptr;
    if (auto *button = qobject_cast<DesignButton *>(object))
        return new DesignButtonInterface(button);
    return nullptr;
}

} // namespace

void DesignButtonAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&designButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace vantrel
