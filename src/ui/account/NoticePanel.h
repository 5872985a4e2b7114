#pragma once

#include <QWidget>

namespace vantrel {

// The update notice's panel: the window colour on a rounded shape with a deep shadow, so it
// stands clear of the darkened window behind it.
class NoticePanel : public QWidget
{
    Q_OBJECT
public:
    explicit NoticePanel(QWidget *parent = nullptr);

    static constexpr int cornerRadius = 16;
    static constexpr int maximumWidth = 460;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vantrel
