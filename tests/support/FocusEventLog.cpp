/*
 * Records each keyboard focus move in the application while the log lives, with the accessible
 * name and description of the widget that took the focus, and joins them into one line for failure
 * messages.
 */
#include "FocusEventLog.h"

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace vantrel::testing {

FocusEventLog::FocusEventLog()
{
    // The member context object ends this connection when the log is destroyed, so the lambda
    // never runs with a dangling this.
    QObject::connect(qApp, &QApplication::focusChanged, &m_context, [this](QWidget *, QWidget *now) {
        // A null new widget means the focus left the application, which is not a move to log.
        if (!now)
            return;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(now);
        m_entries.append({now, iface ? iface->text(QAccessible::Name) : QString(),
                          iface ? iface->text(QAccessible::Description) : QString()});
    });
}

QString FocusEventLog::describe() const
{
    QStringList out;
    for (const Entry &entry : m_entries)
        out.append(QStringLiteral("%1 (%2)").arg(entry.name, entry.description));
    return out.join(QStringLiteral(" → "));
}

} // namespace vantrel::testing
