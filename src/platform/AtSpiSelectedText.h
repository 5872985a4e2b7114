#pragma once

#include "core/platform/AccessibleSelection.h"
#include "platform/FocusMemory.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QDBusMessage;

namespace vantrel::platform {

class AtSpiScreenReaderPresence;

// The selection of the control that had the focus, read over the accessibility bus the way a
// screen reader reads it (org.a11y.atspi: the application's tree, each control's state, its Text
// interface). Only the application in front is asked: the one that runs as the window's process,
// else the one whose window the bus calls active. Text never comes from another one.
//
// The shortcut's keys take the keyboard while they are held, and a toolkit takes the focus off
// its control meanwhile (GTK): the control is the one the application last told the bus it
// focused (a reader has every application tell that), else the one with the focus, searched in
// the application's active window first, then in its other shown windows, until the keys are
// let go or the deadline passes. In a document the selection may sit in a part inside the
// focused control: a page tells it as the placeholders of the parts that hold it, and it is
// followed down through those parts alone, to the text that holds it or, where it runs over
// several parts, to the words at its two ends. A page that reports none is searched for one, up
// to a bounded number of controls, and hands its own words over instead. A password field is
// never read, and a control known as one stays one for the run (a "show password" switch makes
// it a plain field); a field shown as text before it was heard of is a text field.
// Every call is asynchronous and the whole read keeps to the deadline; what it remembers of an
// application's focus is bounded, and kept until the application has left the bus.
class AtSpiSelectedText : public AccessibleSelection
{
    Q_OBJECT
public:
    // The bus is the one the presence watch joined; without it nothing is read.
    explicit AtSpiSelectedText(AtSpiScreenReaderPresence *bus, QObject *parent = nullptr);

    QCoro::Task<SelectionReading> selectedText(Front front, std::chrono::milliseconds deadline) override;

private Q_SLOTS:
    void onStateChanged(const QDBusMessage &event);

private:
    using FocusGain = FocusMemory::Gain;

    // Past this many applications remembered, the bus is asked which of them are still on it.
    static constexpr qsizetype kApplicationsBeforeAsking = 64;

    void followFocus();
    // What applications that left the bus told goes with them.
    void forgetDeparted(const QStringList &onTheBus);
    // Asks the bus which connections are on it, and forgets the applications that left; one
    // question at a time.
    void askWhoIsOnTheBus();
    void rememberPasswordField(const QString &bus, const QString &path);
    bool wasPasswordField(const QString &bus, const QString &path) const;
    std::optional<FocusGain> lastFocusOf(const QString &bus) const;
    // When that control gained the focus, where it is the one that gained it last, as its
    // application told it; none when not told.
    std::optional<SelectionReading::Moment> lastFocusGainOf(const QString &bus, const QString &path) const;
    // The spans in which a password field of that application had the focus. A control whose
    // role is not known (yet) counts as one.
    QList<SelectionReading::Span> passwordFocusOf(const QString &bus) const;

    QPointer<AtSpiScreenReaderPresence> m_bus;
    QString m_following; // the connection whose focus events are followed; empty while none
    std::optional<SelectionReading::Moment> m_followedSince;
    FocusMemory m_memory;
    quint64 m_joins = 0; // answers to a question asked on an earlier connection are stale
    bool m_asking = false;
    qsizetype m_askAt = kApplicationsBeforeAsking;
};

} // namespace vantrel::platform
