#pragma once

#include "core/platform/HotKeyCenter.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace vantrel::platform {

// Grabs kept in memory; tests press combinations and mark some as taken by another client.
class FakeHotKeyCenter : public HotKeyCenter
{
    Q_OBJECT
public:
    using Combination = std::pair<quint32, quint32>;
    using HotKeyCenter::HotKeyCenter;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 modifiers) override;
    void unregisterHotKey(quint32 id) override;

    // Fires the grab of that combination, as a press would; false when none holds it.
    bool press(quint32 keyCode, quint32 modifiers);
    void setTaken(quint32 keyCode, quint32 modifiers) { m_taken.insert({keyCode, modifiers}); }
    void setAvailable(bool available) { m_available = available; }
    const QHash<quint32, Combination> &grabs() const { return m_grabs; }
    // Every registration asked of the desktop, refused ones included.
    int grabAttempts() const { return m_grabAttempts; }

private:
    QHash<quint32, Combination> m_grabs;
    QSet<Combination> m_taken;
    bool m_available = true;
    int m_grabAttempts = 0;
};

} // namespace vantrel::platform
