#pragma once

#include <QObject>

namespace vantrel::platform {

// Whether this session lets the application post keys to other applications.
class Accessibility : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // With prompt set, a session that is not trusted may tell the user how to grant it.
    virtual bool isTrusted(bool prompt) = 0;
    // Shows the user where the permission is granted.
    virtual void openSettings() = 0;
};

} // namespace vantrel::platform
