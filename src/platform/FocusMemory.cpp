#include "platform/FocusMemory.h"

#include <QSet>

namespace vantrel::platform {

quint64 FocusMemory::gained(const QString &application, const QString &path, Moment at)
{
    const quint64 gain = ++m_serial;
    Application &known = m_applications[application];
    if (!known.firstHeard)
        known.firstHeard = gain;
    known.last = Gain{path, at};
    QList<PasswordSpan> &spans = known.spans;
    // The control that had the focus lost it.
    if (!spans.isEmpty() && spans.constLast().until == Moment::max())
        spans.last().until = at;
    spans.append(PasswordSpan{at, Moment::max(), gain, path});
    if (spans.size() > kSpansKept) {
        qsizetype closest = 0;
        for (qsizetype i = 1; i + 1 < spans.size(); ++i) {
            if (spans.at(i + 1).from - spans.at(i).until < spans.at(closest + 1).from - spans.at(closest).until)
                closest = i;
        }
        // One told no password field later is still in the span the two make.
        spans[closest] = PasswordSpan{spans.at(closest).from, spans.at(closest + 1).until, 0, QString()};
        spans.removeAt(closest + 1);
    }
    return gain;
}

void FocusMemory::roleTold(const QString &application, quint64 gain, bool passwordField)
{
    const auto known = m_applications.find(application);
    if (known == m_applications.end())
        return;
    QList<PasswordSpan> &spans = known->spans;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (spans.at(i).gain != gain)
            continue;
        // A "show password" switch makes a password field a plain one: it still holds a password.
        if (passwordField || known->passwordFields.contains(spans.at(i).path)) {
            spans[i].gain = 0;
            spans[i].path.clear();
        } else {
            spans.removeAt(i);
        }
        return;
    }
}

void FocusMemory::rememberPasswordField(const QString &application, const QString &path)
{
    Application &known = m_applications[application];
    if (!known.firstHeard)
        known.firstHeard = ++m_serial;
    if (known.passwordFields.contains(path))
        return;
    known.passwordFields.append(path);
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
        if (present.contains(known.key()) || (heardBy && known->firstHeard > *heardBy))
            ++known;
        else
            known = m_applications.erase(known);
    }
}

} // namespace vantrel::platform
