/*
 * Builds a centred column of the application's status icon, a large title and a wrapped, dimmed
 * detail line.
 */
#include "ui/shell/PlaceholderView.h"

#include "ui/shell/TrayArtwork.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantrel {

PlaceholderView::PlaceholderView(const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent)
{
    auto *icon = new QLabel(this);
    // The icon is drawn at a fixed 72 by 72 pixels.
    icon->setPixmap(TrayArtwork::statusIcon().pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);

    auto *heading = new QLabel(title, this);
    // Plain text, so markup in a title shows as written.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    // The heading is 1.6 times the inherited size; a 9-point font becomes 14.4 points.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);

    auto *line = new QLabel(detail, this);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    // The placeholder text role gives the detail line the palette's muted colour.
    line->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the group vertically centred.
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addSpacing(12);
    layout->addWidget(heading);
    layout->addSpacing(4);
    layout->addWidget(line);
    layout->addStretch(1);
}

} // namespace vantrel
