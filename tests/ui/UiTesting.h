#pragma once

#include "ui/design/Palette.h"

#include <QAccessible>
#include <QApplication>
#include <QDebug>
#include <QScrollBar>
#include <QImage>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>

#include <cstdlib>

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

// The scrolling page that holds a text drawn whole; none when it stands in none.
inline QScrollArea *pageOf(QTextEdit *text)
{
    QWidget *above = text->parentWidget();
    while (above && !qobject_cast<QScrollArea *>(above))
        above = above->parentWidget();
    return qobject_cast<QScrollArea *>(above);
}

// Whether the caret of a text drawn whole inside a scrolling page is where the page shows it.
inline bool caretInSight(QTextEdit *text)
{
    QScrollArea *page = pageOf(text);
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

// Page Down twice and Page Up once in a focused long text, from where its caret is: empty when the
// caret moved a page each time (more than a line, far less than the text) and stayed in sight,
// else the paragraphs it stood at, for the failure's message.
inline QString pageKeysFault(QTextEdit *text)
{
    QList<int> lines{text->textCursor().blockNumber()};
    bool inSight = true;
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
        QTest::keyClick(text, key);
        lines << text->textCursor().blockNumber();
        inSight = inSight && caretInSight(text);
    }
    const int page = lines.at(1) - lines.at(0);
    const bool byPages = page > 1 && page < 60 && std::abs(lines.at(2) - lines.at(1) - page) <= 1
        && std::abs(lines.at(3) - lines.at(1)) <= 1;
    if (byPages && inSight)
        return {};
    return QStringLiteral("caret at paragraphs %1%2")
        .arg(QDebug::toString(lines), inSight ? QString() : QStringLiteral(", out of sight"));
}

// Another window activated, then the text's own again: empty when the text has the focus back, its
// page stands where it stood and the caret is in sight; else what was seen.
inline QString comingBackFault(QTextEdit *text)
{
    QScrollArea *page = pageOf(text);
    if (!page)
        return QStringLiteral("the text stands in no scrolling page");
    const int scrolled = page->verticalScrollBar()->value();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    if (!QTest::qWaitForWindowActive(&elsewhere))
        return QStringLiteral("the other window did not become active");
    text->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(text->window()))
        return QStringLiteral("the text's window did not become active again");
    if (!QTest::qWaitFor([&] { return text->hasFocus(); }))
        return QStringLiteral("the text did not get the focus back");
    QCoreApplication::processEvents();
    if (!caretInSight(text) || page->verticalScrollBar()->value() != scrolled)
        return QStringLiteral("scrolled to %1, was %2%3")
            .arg(page->verticalScrollBar()->value())
            .arg(scrolled)
            .arg(caretInSight(text) ? QString() : QStringLiteral(", the caret out of sight"));
    return {};
}

} // namespace vantrel::testing
