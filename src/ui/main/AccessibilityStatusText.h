#pragma once

#include <QCoreApplication>
#include <QString>

namespace vantrel {

// What the tool row's access chip says: its label, and a description of what holds in the
// session the application runs in. Granted means the session posts the copy keystroke (an X
// server with synthetic input); refused, either the session is not an X11 one (Wayland closes
// global keys and synthetic input) or its X server offers no synthetic input.
struct AccessibilityStatusText {
    Q_DECLARE_TR_FUNCTIONS(AccessibilityStatusText)

public:
    enum class Session { X11, Other };

    QString label;
    QString description;

    static AccessibilityStatusText forStatus(bool granted, Session session);
    // The session this process shows its windows in.
    static Session currentSession();
};

} // namespace vantrel
