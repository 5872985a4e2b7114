#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
        Withheld,        // a password field, now or earlier in this run: what it holds is never
                         // read, masked or not
        NoTextOfItsOwn,  // the focused control offers no text (a terminal's or an editor's
                         // drawing, a button): what is selected around it is not told
        AcrossParts,     // a selection that runs over several parts of a page: the words of
                         // its parts, in order, in partWords
        PageUntold,      // a page that reports no selection where one may be live (selected whole
                         // or across its parts): its own words are in pageText
        NotOnBus,        // no application on the bus shows the window in front
        Untold,          // found, but nothing that tells: no control had the focus, the answer
                         // came too late, or the bound on controls ran out first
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

    Kind kind = Kind::NotOnBus;
    QString text;
    // When a password field of the application had the focus, as the bus told it: from, until
    // (the far future while it has it). What the application put in the selection that follows
    // the mouse meanwhile is that field's.
    QList<Span> passwordFocus;
    // Where a page was read that does not tell its selection's text (one that reports none, or
    // one selected over several parts): when it last gained the focus, as the bus told it; none
    // when it was not told. What the application put in the selection that follows the mouse
    // before then was selected in what it showed before: the page a link left, or another window
    // or tab of the same site.
    std::optional<Moment> untoldDocumentFocused;
    // A page that told nothing: the text its parts show, read as a reader walks it, without any
    // field's content (a field holds what the user typed, a password maybe).
    QString pageText;
    // A selection over several parts: the words its parts hold, in order, as far as they were
    // read. The first begins it and the last ends it (past any field, check box, image or list
    // marker at its ends); between them stand those of the parts the deadline afforded.
    QStringList partWords;
    // When the application was first heard of on the bus while focus news was followed: a
    // selection taken before then was made where no focus was told.
    std::optional<Moment> followedSince;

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
    // How the application of the window in front is found on the bus.
    struct Front {
        // The process the window says shows it; none where it does not say.
        std::optional<qint64> process;
        // Also as the one application whose window the bus calls active, where no application
        // runs as that process: a sandboxed program's window names a process of its own
        // process-id space, while its bus connection is the host's.
        bool byActiveWindow = true;
    };

    using QObject::QObject;

    // The selection in the focused control of the application in front, as far as that
    // application tells it within the deadline, and when a password field of it had the focus.
    virtual QCoro::Task<SelectionReading> selectedText(Front front, std::chrono::milliseconds deadline) = 0;
};

} // namespace vantrel::platform
