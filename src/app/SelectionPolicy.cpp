#include "app/SelectionPolicy.h"

#include "platform/TerminalTable.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace vantrel {

using platform::SelectionReading;
using Kind = SelectionReading::Kind;

namespace {
// Programs on no accessibility bus whose class says what they are. gvim and Emacs draw their text
// themselves: where their toolkit puts them on the bus, nothing there tells their selection. Java's
// windows hand the keyboard focus to a window of their own that names itself "FocusProxy" and no
// process.
constexpr std::array<QStringView, 3> kOffBusClasses{u"Gvim", u"Emacs", u"FocusProxy"};

// The letters and numbers of a text, without anything between them, whatever their case: Firefox
// tells a heading its style shows in capitals in capitals, and hands it over as the page wrote it.
QString wordsOf(QStringView text)
{
    QString words;
    words.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c))
            words.append(QChar::fromUcs4(c));
    }
    return words.toCaseFolded();
}

QString withoutSpaces(QStringView text)
{
    QString bare;
    bare.reserve(text.size());
    for (const QChar c : text) {
        // A page's parts stand as placeholders in the text of what holds them.
        if (!c.isSpace() && c != QChar(0xFFFC))
            bare.append(c);
    }
    return bare;
}
} // namespace

bool SelectionPolicy::isPasswordMask(const QString &text)
{
    static constexpr std::array<char16_t, 5> kMasks{u'\u25CF', u'\u2022', u'\u2731', u'\u2217', u'*'};
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return std::find(kMasks.cbegin(), kMasks.cend(), c.unicode()) != kMasks.cend();
    });
}

bool SelectionPolicy::standsOnPage(const QString &text, const QString &page)
{
    // A browser puts line ends between a page's blocks where the page's parts put none, and a
    // list's markers stand in the parts but not in the selection: each line is looked for on its
    // own, after the one before it.
    const QString bare = withoutSpaces(page);
    qsizetype from = 0;
    bool any = false;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QString word = withoutSpaces(line);
        if (word.isEmpty())
            continue;
        const qsizetype at = bare.indexOf(word, from);
        if (at < 0)
            return false;
        from = at + word.size();
        any = true;
    }
    return any;
}

bool SelectionPolicy::holdsPartsInOrder(const QString &text, const QStringList &parts)
{
    // A browser hands a page over without its list markers and generated text (quotation marks,
    // arrows), with line ends between blocks and a placeholder for each field, where its parts tell
    // them otherwise: the words alone are the same. A control at an end (a placeholder there) is
    // handed over its own way (a placeholder, a button's label, a text area's text): the words
    // there need not begin or end it.
    const QString control(QChar(0xFFFC));
    const bool openStart = !parts.isEmpty() && parts.constFirst() == control;
    const bool openEnd = !parts.isEmpty() && parts.constLast() == control;
    QStringList words;
    for (const QString &part : parts) {
        const QString bare = wordsOf(part);
        if (!bare.isEmpty())
            words.append(bare);
    }
    const QString bare = wordsOf(text);
    if (words.isEmpty())
        return false;
    if (words.size() == 1 && !openStart && !openEnd)
        return bare == words.constFirst();
    if (!openStart && !bare.startsWith(words.constFirst()))
        return false;
    if (!openEnd && !bare.endsWith(words.constLast()))
        return false;
    qsizetype from = openStart ? 0 : words.constFirst().size();
    const qsizetype end = openEnd ? bare.size() : bare.size() - words.constLast().size();
    const qsizetype last = openEnd ? words.size() : words.size() - 1;
    for (qsizetype i = openStart ? 0 : 1; i < last; ++i) {
        const qsizetype at = bare.indexOf(words.at(i), from);
        if (at < 0 || at + words.at(i).size() > end)
            return false;
        from = at + words.at(i).size();
    }
    return from <= end;
}

QString SelectionPolicy::withoutPlaceholders(const QString &text)
{
    const QChar placeholder(0xFFFC);
    if (!text.contains(placeholder))
        return text;
    // A field that stands alone on its line leaves no empty line behind.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(placeholder)) {
            lines.append(line);
            continue;
        }
        // One inside a line (an image, a button) leaves one space between the words around it.
        QString kept;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line.at(i) != placeholder)
                kept.append(line.at(i));
            else if (!kept.isEmpty() && kept.back().isSpace() && i + 1 < line.size() && line.at(i + 1).isSpace())
                ++i;
        }
        if (!kept.trimmed().isEmpty())
            lines.append(kept);
    }
    return lines.join(QLatin1Char('\n'));
}

bool SelectionPolicy::knownOffBus(const std::optional<platform::WindowFocus::WindowClass> &windowClass,
                                  platform::WindowFocus::Toolkit toolkit)
{
    if (toolkit != platform::WindowFocus::Toolkit::Unknown)
        return true;
    if (!windowClass)
        return false;
    // Every terminal and vi-like editor in the table. The terminals with a copy key are sent
    // Ctrl+Shift+C, with a reader as without one, and never reach the bus.
    using platform::CopyMethod;
    if (platform::TerminalTable::copyMethodFor(windowClass, platform::ScreenReader::Absent) != CopyMethod::CopyKeystroke)
        return true;
    return std::any_of(kOffBusClasses.cbegin(), kOffBusClasses.cend(), [&](QStringView name) {
        return windowClass->className.compare(name, Qt::CaseInsensitive) == 0;
    });
}

SelectionPolicy::ReaderStep SelectionPolicy::afterReading(const SelectionReading &reading, bool offBus)
{
    switch (reading.kind) {
    case Kind::Selected:
        if (isPasswordMask(reading.text))
            return {false, Verdict::refuse(Refusal::PasswordMask)};
        return {false, Verdict::send(reading.text)};
    case Kind::NothingSelected:
        // The application tells what is selected now: an older selection it still holds for the
        // mouse is not it.
        return {false, Verdict::refuse(Refusal::NothingSelected)};
    case Kind::Withheld:
        return {false, Verdict::refuse(Refusal::PasswordField)};
    case Kind::NoTextOfItsOwn:
    case Kind::PageUntold:
    case Kind::AcrossParts:
        return {true, {}};
    case Kind::NotOnBus:
    case Kind::Untold:
        break;
    }
    // A program that is on no bus has only its selection that follows the mouse to give. Any
    // other window's application was not found, or did not tell: its selection that follows the
    // mouse may be a password it holds there.
    if (offBus)
        return {true, {}};
    return {false, Verdict::refuse(reading.kind == Kind::NotOnBus ? Refusal::NotFoundOnBus : Refusal::Untold)};
}

std::optional<SelectionPolicy::Refusal> SelectionPolicy::primaryAgeRefusal(const platform::WindowFocus::PrimaryAge &age,
                                                                          const SelectionReading *reading)
{
    using AgeVerdict = platform::WindowFocus::PrimaryAge::Verdict;
    switch (age.verdict) {
    case AgeVerdict::Shown:
        break;
    case AgeVerdict::OlderThanClick:
        return Refusal::OlderThanClick;
    case AgeVerdict::Unanswered:
        return Refusal::AgeUnanswered;
    }
    if (!reading)
        return std::nullopt;
    // A password field the user selected in fills the selection that follows the mouse with what
    // it holds, and the application keeps it there after the field is left.
    if (age.takenAt && reading->passwordFocusedAt(*age.takenAt))
        return Refusal::TakenInPasswordField;
    // Taken while no focus of the application was heard: in a password field, for all we know.
    if (reading->kind == Kind::NoTextOfItsOwn && age.takenAt && reading->followedSince
        && *age.takenAt < *reading->followedSince)
        return Refusal::TakenBeforeFocusFollowed;
    // A page that does not tell its selection's text took the focus after this was selected: it
    // was selected on the page before (a link followed from the keyboard), or in another window or
    // tab that showed the same site, whose selection begins and ends as this page's does.
    if ((reading->kind == Kind::PageUntold || reading->kind == Kind::AcrossParts)
        && reading->olderThanUntoldDocument(age.takenAt))
        return Refusal::OlderThanPage;
    return std::nullopt;
}

SelectionPolicy::Verdict SelectionPolicy::primaryText(const QString &text, const SelectionReading *reading)
{
    if (isPasswordMask(text))
        return Verdict::refuse(Refusal::PasswordMask);
    // A page that told nothing: its own words confirm the selection. No password is in them (no
    // field's content is), nor what was selected on another page.
    if (reading && reading->kind == Kind::PageUntold && !standsOnPage(text, reading->pageText))
        return Verdict::refuse(Refusal::NotOnThePage);
    // A page selected over several parts: the application hands the whole of it over only as its
    // selection that follows the mouse, which is this selection where it holds the words of the
    // page's parts in order. What a field holds is not read from the page (Chromium hands a field
    // over as a placeholder; Firefox puts a text area's text there, between the parts' words).
    if (reading && reading->kind == Kind::AcrossParts && !holdsPartsInOrder(text, reading->partWords))
        return Verdict::refuse(Refusal::NotThePagesSelection);
    if (reading && (reading->kind == Kind::AcrossParts || reading->kind == Kind::PageUntold))
        return Verdict::send(withoutPlaceholders(text));
    return Verdict::send(text);
}

SelectionPolicy::Verdict SelectionPolicy::copied(const QString &text)
{
    if (isPasswordMask(text))
        return Verdict::refuse(Refusal::PasswordMask);
    return Verdict::send(text);
}

const char *SelectionPolicy::reasonOf(Refusal refusal)
{
    switch (refusal) {
    case Refusal::PasswordField:
        return "the focused control is a password field";
    case Refusal::PasswordMask:
        return "the selection is a password field's mask";
    case Refusal::NothingSelected:
        return "the focused control has nothing selected";
    case Refusal::NotFoundOnBus:
        return "no application on the accessibility bus shows the window in front";
    case Refusal::Untold:
        return "the application did not tell its selection in time, or not within the controls searched";
    case Refusal::PrimaryElsewhere:
        return "the window does not own the selection that follows the mouse";
    case Refusal::OlderThanClick:
        return "the window's selection is older than the last click";
    case Refusal::AgeUnanswered:
        return "the window did not tell in time when it took its selection";
    case Refusal::TakenInPasswordField:
        return "the window's selection was taken in a password field";
    case Refusal::TakenBeforeFocusFollowed:
        return "the window's selection was taken before its focus was followed";
    case Refusal::OlderThanPage:
        return "the window's selection is older than the page that has the focus";
    case Refusal::NotOnThePage:
        return "the window's selection is not in the words of the page that has the focus";
    case Refusal::NotThePagesSelection:
        return "the window's selection does not hold the words of the page's selection in order";
    case Refusal::NotHandedOver:
        return "the window did not hand over its selection in time";
    }
    return "unknown";
}

} // namespace vantrel
