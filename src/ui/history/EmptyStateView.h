#pragma once

#include <QWidget>

namespace vantrel {

// No runs loaded and nothing loading.
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    explicit EmptyStateView(QWidget *parent = nullptr);
};

} // namespace vantrel
