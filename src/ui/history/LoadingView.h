#pragma once

#include <QWidget>

namespace vantrel {

// A spinner and a line of text, centred: a first page (or anything else) on its way.
class LoadingView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingView(const QString &text, QWidget *parent = nullptr);
};

} // namespace vantrel
