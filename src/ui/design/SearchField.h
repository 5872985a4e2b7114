#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace vantrel {

// A rounded search box: a magnifying glass and a one-line field ("Search shortcuts…" when
// empty), 44 px high, 14 px side padding, corner radius 14, on Palette::surface(). The caller
// owns the text: read text(), write setText(), follow textChanged() (every keystroke).
class SearchField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
public:
    explicit SearchField(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setPlaceholderText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }

    QSize sizeHint() const override;

    static constexpr int fieldHeight = 44;
    static constexpr int horizontalPadding = 14;
    static constexpr int cornerRadius = 14;

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyColors();

    QLabel *m_glass;
    QLineEdit *m_edit;
};

} // namespace vantrel
