/*
 * Keeps, per application name, the last focus gain, the spans in which a password field (or a
 * control whose role is still untold) held the focus, and up to kPasswordFieldsKept known password
 * field paths. gained() closes the open span and opens a new one, tagged with its gain number and
 * path until roleTold() either clears the tag (password) or removes the span. m_serial numbers
 * both gains and first hearings, so forgetAllBut() can spare applications heard after a mark.
 */
#include "platform/FocusMemory.h"

#include <QSet>

#include <algorithm>

namespace vantrel::platform {

quint64 FocusMemory::gained(const QString &application, const QString &path, Moment at)
{
    // Gains are numbered from 1, so a gain of 0 in a span can mark it as told.
    const quint64 gain = ++m_serial;
    Application &known = m_applications[application];
    if (!known.firstHeard)
        known.firstHeard = gain;
    known.last = Gain{path, at};
    QList<PasswordSpan> &spans = known.spans;
    // The control that had the focus lost it.
    if (!spans.isEmpty() && spans.constLast().until == Moment::max())
        spans.last().until = at;
    // A control known to be a password field is one, whatever its role says now.
    const bool passwordField = known.passwordFields.contains(path);
    // A path already known as a password field gets gain 0 and no path at once, so it counts
    // toward the bound immediately; any other span waits for roleTold().
    spans.append(PasswordSpan{at, Moment::max(), passwordField ? 0 : gain, passwordField ? QString() : path});
    keepBounded(spans);
    return gain;
}

void FocusMemory::keepBounded(QList<PasswordSpan> &spans)
{
    // Only spans whose control is told a password field: one that waits for its role is dropped
    // once told it is none, and counts whole till then.
    const auto told = [](const PasswordSpan &span) { return span.gain == 0; };
    qsizetype count = std::count_if(spans.cbegin(), spans.cend(), told);
    // Each round merges the two adjacent told spans with the smallest gap. With a bound of 2, told
    // spans [0,1], [2,3], [10,11] have gaps 1 and 7, so the first two become [0,3].
    for (; count > kSpansKept; --count) {
        std::optional<qsizetype> closest;
        for (qsizetype i = 0; i + 1 < spans.size(); ++i) {
            // An untold span between two told ones keeps them from merging.
            if (!told(spans.at(i)) || !told(spans.at(i + 1)))
                continue;
            const auto gap = spans.at(i + 1).from - spans.at(i).until;
            if (!closest || gap < spans.at(*closest + 1).from - spans.at(*closest).until)
                closest = i;
        }
        // With no adjacent told pair left, the list stays over the bound.
        if (!closest)
            return;
        // The merged span takes the later end, which is Moment::max() when that span is still
        // open.
        spans[*closest].until = spans.at(*closest + 1).until;
        spans.removeAt(*closest + 1);
    }
}

void FocusMemory::roleTold(const QString &application, quint64 gain, bool passwordField)
{
    const auto known = m_applications.find(application);
    if (known == m_applications.end())
        return;
    QList<PasswordSpan> &spans = known->spans;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // An unknown gain, or one whose span is already told or removed, changes nothing.
        if (spans.at(i).gain != gain)
            continue;
        // A "show password" switch makes a password field a plain one: it still holds a password.
        if (passwordField || known->passwordFields.contains(spans.at(i).path)) {
            spans[i].gain = 0;
            spans[i].path.clear();
        } else {
            spans.removeAt(i);
        }
        keepBounded(spans);
        return;
    }
}

void FocusMemory::rememberPasswordField(const QString &application, const QString &path)
{
    Application &known = m_applications[application];
    // Learning a password field counts as first hearing the application and uses a serial number.
    if (!known.firstHeard)
        known.firstHeard = ++m_serial;
    if (known.passwordFields.contains(path))
        return;
    known.passwordFields.append(path);
    // Only one path is added per call, so dropping the oldest keeps exactly kPasswordFieldsKept.
    if (known.passwordFields.size() > kPasswordFieldsKept)
        known.passwordFields.removeFirst();
}

bool FocusMemory::wasPasswordField(const QString &application, const QString &path) const
{
    const auto known = m_applications.constFind(application);
    return known != m_applications.cend() && known->passwordFields.contains(path);
}

std::optional<FocusMemory::Gain> FocusMemory::lastGain(const QString &application) const
{
    const auto known = m_applications.constFind(application);
    return known != m_applications.cend() ? known->last : std::nullopt;
}

QList<FocusMemory::Span> FocusMemory::passwordFocus(const QString &application) const
{
    QList<Span> spans;
    const auto known = m_applications.constFind(application);
    if (known == m_applications.cend())
        return spans;
    for (const PasswordSpan &span : known->spans)
        spans.append({span.from, span.until});
    return spans;
}

void FocusMemory::forgetAllBut(const QStringList &onTheBus, std::optional<quint64> heardBy)
{
    const QSet<QString> present(onTheBus.cbegin(), onTheBus.cend());
    for (auto known = m_applications.begin(); known != m_applications.end();) {
        // An application missing from the bus is kept only when heardBy is given and it was first
        // heard strictly after that mark; one first heard exactly at the mark is erased.
        if (present.contains(known.key()) || (heardBy && known->firstHeard > *heardBy))
            ++known;
        else
            known = m_applications.erase(known);
    }
}

} // namespace vantrel::platform
