#pragma once

#include <QWidget>

namespace vantrel {

// Stands in a place of the main window whose view has not been built yet: the application's
// icon, a title and one line.
class PlaceholderView : public QWidget
{
    Q_OBJECT
public:
    PlaceholderView(const QString &title, const QString &detail, QWidget *parent = nullptr);
};

} // namespace vantrel
