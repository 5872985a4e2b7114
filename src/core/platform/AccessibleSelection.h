#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <QList>

#include <chrono>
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
    SelectionReading(Kind kind, QString text = {}, QList<Span> passwordFocus = {})
        : kind(kind)
        , text(std::move(text))
        , passwordFocus(std::move(passwordFocus))
    {
    }

    Kind kind = Kind::Untold;
    QString text;
    // When a password field of the application had the focus, as the bus told it: from, until
    // (the far future while it has it). What the application put in the selection that follows
    // the mouse meanwhile is that field's.
    QList<Span> passwordFocus;

    // The moment is the X server's word, the spans the bus's news as it reached us: either may
    // be late by some milliseconds. A moment this close to a span counts as in it; no user
    // selects elsewhere that soon after leaving a password field, or before reaching it.
    static constexpr std::chrono::milliseconds passwordFocusMargin{500};

    bool passwordFocusedAt(Moment moment) const
    {
        for (const auto &[from, until] : passwordFocus) {
            const bool open = until == Moment::max();
            if (from - passwordFocusMargin <= moment && (open || moment < until + passwordFocusMargin))
                return true;
        }
        return false;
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
