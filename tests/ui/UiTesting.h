#pragma once

#include "ui/design/Palette.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>

namespace vantrel::testing {

// Switches the application palette for the life of a test step and back afterwards.
class PaletteScope
{
public:
    explicit PaletteScope(const QPalette &palette) : m_previous(QApplication::palette()) { QApplication::setPalette(palette); }
    ~PaletteScope() { QApplication::setPalette(m_previous); }
    PaletteScope(const PaletteScope &) = delete;
    PaletteScope &operator=(const PaletteScope &) = delete;

private:
    QPalette m_previous;
};

inline QPalette themePalette(bool dark)
{
    return dark ? Palette::darkPalette() : Palette::lightPalette();
}

// What the widget draws, at one device pixel per point.
inline QImage rendered(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Colours compared channel by channel with a small tolerance for antialiasing and rounding.
inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A text of many lines, one sentence a line, to move a caret through.
inline QString manyLines(int count)
{
    QStringList lines;
    for (int line = 1; line <= count; ++line)
        lines << QStringLiteral("Sentence %1 of a long text.").arg(line);
    return lines.join(QLatin1Char('\n'));
}

// Whether the caret of a text drawn whole inside a scrolling page is where the page shows it.
inline bool caretInSight(QTextEdit *text)
{
    QWidget *above = text->parentWidget();
    while (above && !qobject_cast<QScrollArea *>(above))
        above = above->parentWidget();
    auto *page = qobject_cast<QScrollArea *>(above);
    if (!page)
        return false;
    const QRect caret = text->cursorRect();
    const QRect onPage(text->viewport()->mapTo(page->viewport(), caret.topLeft()), caret.size());
    return page->viewport()->rect().contains(onPage);
}

// Moves the caret of a focused text of one-line paragraphs down to the start of paragraph `line`
// (from 0), with the Down key or as a screen reader puts it; false when it did not get there.
inline bool moveCaretToLine(QTextEdit *text, int line, bool byReader)
{
    if (byReader) {
        const int offset = text->document()->findBlockByNumber(line).position();
        QAccessible::queryAccessibleInterface(text)->textInterface()->setCursorPosition(offset);
    } else {
        for (int presses = line - text->textCursor().blockNumber(); presses > 0; --presses)
            QTest::keyClick(text, Qt::Key_Down);
    }
    return text->textCursor().blockNumber() == line;
}

} // namespace vantrel::testing
