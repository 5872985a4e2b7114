#pragma once

#include <QWidget>

namespace vantrel {

// The column titles above the shortcut rows, placed by the same column geometry as the rows.
class ShortcutTableHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutTableHeader(QWidget *parent = nullptr);

    void setCompact(bool compact);
    static QStringList titles();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_compact = false;
};

} // namespace vantrel
