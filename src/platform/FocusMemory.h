#pragma once

#include "core/platform/AccessibleSelection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel::platform {

// What applications told of their focus on the accessibility bus, kept for as long as each one is
// on the bus: the control that gained it last, when a password field of it had the focus, and
// which of its controls are password fields. A focus move to anything else adds nothing, so no
// number of them wears out what is known of a password field, and no application's news pushes
// out another's: only an application that left the bus is forgotten.
class FocusMemory
{
public:
    using Moment = SelectionReading::Moment;
    using Span = SelectionReading::Span;

    // A control that gained the focus, as its application told it.
    struct Gain {
        QString path;
        Moment at;
    };

    // The spans of each application past which the two closest together become one: the time
    // between them then counts as a password field's too, which refuses more, never less. Spans
    // whose role is not told yet are not counted; each is told, or counted a password field's,
    // within the time its question is given.
    static constexpr qsizetype kSpansKept = 16;
    // Password fields of each application. A page's fields are new controls each time it loads:
    // past this many, the one learnt first is dropped.
    static constexpr qsizetype kPasswordFieldsKept = 4096;

    // A control of that application gained the focus. Until its role is told (roleTold()), it
    // counts as a password field. Gives the gain's number.
    quint64 gained(const QString &application, const QString &path, Moment at);
    // What the control of that gain is, as its application answered (a password field, where it
    // did not answer). One that is no password field, and never was one, leaves nothing behind.
    void roleTold(const QString &application, quint64 gain, bool passwordField);

    void rememberPasswordField(const QString &application, const QString &path);
    bool wasPasswordField(const QString &application, const QString &path) const;

    std::optional<Gain> lastGain(const QString &application) const;
    // When a password field of that application had the focus (the last span open while it has):
    // oldest first.
    QList<Span> passwordFocus(const QString &application) const;

    // How many applications are remembered.
    qsizetype applications() const { return m_applications.size(); }
    // What has been heard so far: an application first heard after it is not in an answer given
    // before it.
    quint64 mark() const { return m_serial; }
    // Forgets the applications that are not on the bus: of those heard by `heardBy` (all, when
    // none).
    void forgetAllBut(const QStringList &onTheBus, std::optional<quint64> heardBy = std::nullopt);
    void clear() { m_applications.clear(); }

private:
    struct PasswordSpan {
        Moment from;
        Moment until; // Moment::max() while it has the focus
        quint64 gain = 0; // the gain that opened it, while its role is not told
        QString path;     // its control, while its role is not told
    };
    struct Application {
        quint64 firstHeard = 0;
        std::optional<Gain> last;
        QList<PasswordSpan> spans;     // oldest first
        QList<QString> passwordFields; // oldest first
    };

    static void keepBounded(QList<PasswordSpan> &spans);

    QHash<QString, Application> m_applications;
    quint64 m_serial = 0;
};

} // namespace vantrel::platform
