#pragma once

#include "ui/design/Symbol.h"

#include <QWidget>

namespace vantrel {

// The head of each section of the shortcut editor: a symbol and a bold title in the section's
// colour, over a thin bar of that colour as wide as the section.
class EditorSectionHeader : public QWidget
{
    Q_OBJECT
public:
    using Tint = QColor (*)(const QPalette &);

    EditorSectionHeader(const QString &title, Symbol icon, Tint tint, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    Symbol m_icon;
    Tint m_tint;
};

} // namespace vantrel
