/*
 * Sends every Qt log message into this object's list for as long as it lives, then puts back
 * whichever handler was installed before it. The static handler reaches the list only through
 * s_lines, which the constructor sets and the destructor clears.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace vantrel::testing {

// Captures the text of every Qt log message (all channels) while alive.
class MessageCapture
{
public:
    MessageCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    const QStringList &lines() const { return m_lines; }

private:
    // Messages are only appended to the list and never passed on to the previous handler, so
    // nothing captured is printed.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (s_lines)
            s_lines->append(text);
    }
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace vantrel::testing
