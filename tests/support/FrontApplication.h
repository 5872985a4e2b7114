#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>

#include <utility>

namespace vantrel::testing {

// The application the user works in, for desktop tests and benchmarks: a separate process
// with one focused window whose text field holds selected text and copies it on the desktop's
// copy keystroke. The test program starts itself again in this role:
//
//     int main(int argc, char **argv) {
//         if (FrontApplication::isRequested(argc, argv))
//             return FrontApplication::run(argc, argv);
//         ...
class FrontApplication
{
public:
    static bool isRequested(int argc, char **argv);
    static int run(int argc, char **argv);

    // What "the user's clipboard" holds before a run: several formats, one of them binary.
    static const QList<std::pair<QString, QByteArray>> &userClipboard();

    explicit FrontApplication(const QString &selectedText);
    ~FrontApplication();
    FrontApplication(const FrontApplication &) = delete;
    FrontApplication &operator=(const FrontApplication &) = delete;

    // Waits until the window is shown and has the keyboard focus.
    bool waitReady();
    // The X window that holds the focus while the application is in front.
    unsigned long windowId() const { return m_windowId; }
    // Makes the application own the clipboard with userClipboard(), and waits until this
    // process has seen the change (as it has long before a real key press).
    bool ownClipboard();
    // The clipboard as the application reads it: each format with its bytes.
    QHash<QString, QByteArray> clipboard();
    // The field's text now (what the user typed into it shows here).
    QString text();
    // Replaces the field's text and selects all of it (an empty text selects nothing).
    bool select(const QString &text);

private:
    QByteArray line(int timeoutMs = 8000);

    QProcess m_process;
    unsigned long m_windowId = 0;
};

} // namespace vantrel::testing
