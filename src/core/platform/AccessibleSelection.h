#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <QList>

#include <chrono>
#include <optional>
#include <utility>

namespace vantrel::platform {

// What the control of an application that had the focus says of its selection.
struct SelectionReading {
    enum class Kind {
        Selected,        // the text holds it
        NothingSelected, // a control that tells its own selection has none
        Withheld,        // a password field: what it holds is never read, masked or not
        Untold,          // nothing that tells: the application is not on the bus, no control had
                         // the focus, the answer came too late, the focused control offers no
                         // text, a selection whose text stands as placeholders, or a document
                         // selected through parts that do not report it
    };
    using Moment = std::chrono::steady_clock::time_point;
    using Span = std::pair<Moment, Moment>;

    SelectionReading() = default;
    SelectionReading(Kind kind, QString text = {}, QList<Span> passwordFocus = {},
                     std::optional<Moment> untoldDocumentFocused = std::nullopt)
        : kind(kind)
        , text(std::move(text))
        , passwordFocus(std::move(passwordFocus))
        , untoldDocumentFocused(untoldDocumentFocused)
    {
    }

    Kind kind = Kind::Untold;
    QString text;
    // When a password field of the application had the focus, as the bus told it: from, until
    // (the far future while it has it). What the application put in the selection that follows
    // the mouse meanwhile is that field's.
    QList<Span> passwordFocus;
    // Where a document that puts its caret nowhere and reports no selection was read (a page
    // selected whole, or one that has nothing selected): when it last gained the focus, as the
    // bus told it; none when it was not told. What the application put in the selection that
    // follows the mouse before then was selected in what it showed before (the page a link left).
    std::optional<Moment> untoldDocumentFocused;

    // A moment of a selection is the X server's word, the focus gains the bus's news as it
    // reached us: either may be late by some milliseconds.
    static constexpr std::chrono::milliseconds focusNewsMargin{500};

    // A moment this close to a span counts as in it; no user selects elsewhere that soon after
    // leaving a password field, or before reaching it.
    bool passwordFocusedAt(Moment moment) const
    {
        for (const auto &[from, until] : passwordFocus) {
            const bool open = until == Moment::max();
            if (from - focusNewsMargin <= moment && (open || moment < until + focusNewsMargin))
                return true;
        }
        return false;
    }

    // Whether a selection that follows the mouse, taken then (none: its owner does not tell when),
    // is older than the document that told nothing. A live one is made after the document got the
    // focus, but that news may reach us after the selection's moment: only one taken further back
    // than the margin is older. No page loads and takes the focus that soon after a selection
    // made in the one before it.
    bool olderThanUntoldDocument(std::optional<Moment> taken) const
    {
        return untoldDocumentFocused && (!taken || *taken < *untoldDocumentFocused - focusNewsMargin);
    }

    friend bool operator==(const SelectionReading &, const SelectionReading &) = default;
};

// The text selected in an application as a screen reader reads it: from the control that had the
// focus there before the shortcut's keys took the keyboard, through the desktop's accessibility
// interfaces, without any input to it.
class AccessibleSelection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The selection in the focused control of the application that runs as that process, as far
    // as that application tells it within the deadline, and when a password field of it had the
    // focus.
    virtual QCoro::Task<SelectionReading> selectedText(qint64 processId, std::chrono::milliseconds deadline) = 0;
};

} // namespace vantrel::platform
