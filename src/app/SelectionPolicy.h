#pragma once

#include "core/platform/AccessibleSelection.h"
#include "core/platform/WindowFocus.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// What may leave a capture, and why. Each road's evidence is weighed here and nowhere else: what
// the application in front tells on the accessibility bus, what the window in front says of
// itself, its selection that follows the mouse and how old that is, and what a copy brought. A
// text leaves only on positive evidence that the user selected it now in the window in front;
// every refusal carries its reason, which is logged (the text never is).
class SelectionPolicy
{
public:
    enum class Refusal {
        PasswordField,           // the focused control is, or was in this run, a password field
        PasswordMask,            // the text is a password field's mask
        NothingSelected,         // the application tells that nothing is selected
        NotFoundOnBus,           // no application on the bus shows the window, and it is no
                                 // program known to stay off the bus
        Untold,                  // the application told nothing in time, or the search's bound ran out
        PrimaryElsewhere,        // the window does not own the selection that follows the mouse
        OlderThanClick,          // a highlight the user clicked away
        AgeUnanswered,           // the owner did not tell in time when it took its selection
        TakenInPasswordField,    // taken while a password field had the focus
        TakenBeforeFocusFollowed,// taken before any focus of the application was heard
        OlderThanPage,           // taken before the page that has the focus got it
        NotOnThePage,            // the page's own words do not hold it
        NotThePagesSelection,    // it does not hold the words of the page's selection over several
                                 // parts: its first at its start, its last at its end, those between
                                 // in order
        NotHandedOver,           // the owner did not hand its selection over in time
    };
    struct Verdict {
        std::optional<QString> text; // what may leave; none: nothing does
        Refusal refusal = Refusal::Untold;
        static Verdict send(QString text) { return {std::move(text), Refusal::Untold}; }
        static Verdict refuse(Refusal why) { return {std::nullopt, why}; }
        friend bool operator==(const Verdict &, const Verdict &) = default;
    };

    // While a reader runs, after the bus was asked: the text, a refusal, or the window's selection
    // that follows the mouse to be weighed next.
    struct ReaderStep {
        bool readPrimary = false;
        Verdict verdict;
    };
    // `offBus`: the window in front is a program known to stay off the bus (knownOffBus()).
    static ReaderStep afterReading(const platform::SelectionReading &reading, bool offBus);

    // Programs that are on no accessibility bus, known by what their windows say of themselves:
    // the terminals, Emacs and gvim by their class, Tk and Java by what their toolkit leaves on
    // the window. Only their selection that follows the mouse is theirs to give.
    static bool knownOffBus(const std::optional<platform::WindowFocus::WindowClass> &windowClass,
                            platform::WindowFocus::Toolkit toolkit);

    // The window's selection that follows the mouse, by its age; `reading` is what the bus told of
    // the application, none when the bus was not asked (no reader).
    static std::optional<Refusal> primaryAgeRefusal(const platform::WindowFocus::PrimaryAge &age,
                                                    const platform::SelectionReading *reading);
    // The selection that follows the mouse as it was handed over.
    static Verdict primaryText(const QString &text, const platform::SelectionReading *reading);
    // What the copy key brought.
    static Verdict copied(const QString &text);

    // A password field that puts its selection anywhere puts its mask there: one mask character
    // per character it holds. A text made of nothing else tells nothing an action could use.
    static bool isPasswordMask(const QString &text);
    // Whether each line of `text` stands in `page`, in order, whatever the white space between.
    static bool standsOnPage(const QString &text, const QString &page);
    // Whether `text` holds each of `parts`' words in order, the first at its start and the last at
    // its end; words only, whatever the punctuation, space and placeholders around them. A part
    // that is a placeholder alone, first or last, is a control at that end: there `text` may run
    // on past the words.
    static bool holdsPartsInOrder(const QString &text, const QStringList &parts);
    // A page's selection as the page gives it: a field it holds stands in it as a placeholder,
    // which is no text of the user's.
    static QString withoutPlaceholders(const QString &text);

    // Why, in words for the log.
    static const char *reasonOf(Refusal refusal);
};

} // namespace vantrel
