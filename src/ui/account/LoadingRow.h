#pragma once

#include <QWidget>

namespace vantrel {

// A small spinner and a line of secondary text: a card's content on its way.
class LoadingRow : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingRow(const QString &text, QWidget *parent = nullptr);
};

} // namespace vantrel
