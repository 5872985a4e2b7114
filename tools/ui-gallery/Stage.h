#pragma once

#include <QWidget>

// A window-coloured backdrop with room around one exhibit, so shadows and edges show as they
// would in a window.
class Stage : public QWidget
{
public:
    explicit Stage(QWidget *exhibit, int margin = 28, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
