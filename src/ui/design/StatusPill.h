#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

class QPainter;

namespace vantrel {

// A small status label: caption text (medium weight) in the kind's colour on the same colour at
// low opacity, 24 px high, 10 px side padding, corner radius 10. The text is shown as plain
// text and elided when the pill is squeezed.
class StatusPill : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Active, Inactive, Info, Warn, Danger };
    Q_ENUM(Kind)

    StatusPill(const QString &text, Kind kind, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    Kind kind() const { return m_kind; }
    void setKind(Kind kind);

    static QColor textColor(Kind kind, const QPalette &palette);
    static QColor backgroundColor(Kind kind, const QPalette &palette);

    // The pill as the widget draws it, vertically centred in box, for views that paint many.
    static void paint(QPainter &painter, const QRectF &box, const QString &text, Kind kind, const QPalette &palette,
                      const QFont &font);
    // The width a pill needs for text in font.
    static int widthFor(const QFont &font, const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int pillHeight = 24;
    static constexpr int horizontalPadding = 10;
    static constexpr int cornerRadius = 10;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    Kind m_kind;
};

} // namespace vantrel
