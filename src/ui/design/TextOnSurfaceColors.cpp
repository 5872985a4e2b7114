/*
 * Gives a widget a transparent base and the text colours of its parent's palette, or the
 * application's palette when it has no parent.
 */
#include "ui/design/TextOnSurfaceColors.h"

#include "ui/design/Palette.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace vantrel {

void TextOnSurfaceColors::apply()
{
    // Setting the palette sends a palette change of its own: do not answer it.
    if (m_applying)
        return;
    m_applying = true;
    // Reads the parent's palette, because this widget's own palette still holds the colours set
    // last time.
    QWidget *surroundingsOwner = m_widget->parentWidget();
    const QPalette surroundings = surroundingsOwner ? surroundingsOwner->palette() : QGuiApplication::palette();
    QPalette pal = m_widget->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textPrimary(surroundings));
    pal.setColor(QPalette::WindowText, Palette::textPrimary(surroundings));
    pal.setColor(QPalette::PlaceholderText, Palette::textSecondary(surroundings));
    m_widget->setPalette(pal);
    m_applying = false;
}

} // namespace vantrel
