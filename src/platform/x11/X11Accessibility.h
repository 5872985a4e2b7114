#pragma once

#include "core/platform/Accessibility.h"

#include <QUrl>

struct _XDisplay;

namespace vantrel::platform {

// An X11 session lets any client post keys when the server offers XTest; a session without
// an X server (native Wayland) closes synthetic input, and nothing can grant it.
class X11Accessibility : public Accessibility
{
    Q_OBJECT
public:
    explicit X11Accessibility(QUrl helpPage, QObject *parent = nullptr);

    bool isTrusted(bool prompt) override;
    void openSettings() override;

private:
    QUrl m_helpPage;
    _XDisplay *m_askedDisplay = nullptr; // the connection the answer below belongs to
    bool m_hasXTest = false;
};

} // namespace vantrel::platform
