/*
 * Places one exhibit inside a margin and fills the whole widget, margin included, with the
 * palette's background.
 */
#include "Stage.h"

#include "ui/design/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

Stage::Stage(QWidget *exhibit, int margin, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(exhibit);
}

void Stage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), vantrel::Palette::bg(palette()));
}
