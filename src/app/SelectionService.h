#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace vantrel {

namespace platform {
struct SelectionReading;
class KeyPoster;
class AccessibleSelection;
class Pasteboard;
class ScreenReaderPresence;
class WindowFocus;
}

// The text selected in the application in front, copied the way a user would: the copy
// keystroke that application understands, a wait for its copy, the clipboard read, and the
// user's clipboard put back whole. In a terminal without a copy key the selection that follows
// the mouse is read instead, when that terminal holds it. While a screen reader runs, no other
// window gets a keystroke either: the focused control's selection is read as the reader reads it,
// or, where the application tells none, the selection that follows the mouse. What may leave,
// whichever road it takes, is SelectionPolicy's to say.
class SelectionService : public QObject
{
    Q_OBJECT
public:
    // The desktop layers a capture works with; a capture without any of them is a wiring fault.
    struct Layers {
        platform::Pasteboard *pasteboard = nullptr;
        platform::Pasteboard *primarySelection = nullptr;
        platform::KeyPoster *keyPoster = nullptr;
        platform::WindowFocus *windowFocus = nullptr;
        // A running screen reader takes keys of its own and tells what each keystroke did.
        platform::ScreenReaderPresence *screenReader = nullptr;
        // What a screen reader reads as selected, which takes no keystroke.
        platform::AccessibleSelection *accessibleSelection = nullptr;
    };
    struct Timing {
        // Reading the user's clipboard before the copy: an owner slower than this is taken as hung.
        std::chrono::milliseconds snapshotDeadline;
        // The copy lands within this after the keystroke, and a copy later than this one is
        // undone for copyWatch after. The application that copied is given as long again to hand
        // its copy over: it is busy, not hung.
        std::chrono::milliseconds copyDeadline;
        std::chrono::milliseconds lateCopyWatch;
        // The longest a capture waits for the one before it.
        std::chrono::milliseconds turnWait;
    };

    // However long the accessibility bus took, the selection that follows the mouse is given this
    // much to tell its age and hand itself over: an owner answers in a round trip or two.
    static constexpr std::chrono::milliseconds primaryReadFloor{250};

    SelectionService(Layers layers, Timing timing, QObject *parent = nullptr);
    ~SelectionService() override;

    // Never fails: no selection, no synthetic input, or a clipboard whose owner does not
    // answer gives the empty text. Line ends are "\n".
    QCoro::Task<QString> currentSelection();
    // Whether a capture holds the clipboard: from its start until the user's clipboard is back,
    // which is a moment after currentSelection() has handed its copy over.
    bool isCapturing() const { return m_busy; }

    // Captured text with "\r\n" and lone "\r" line ends made "\n".
    static QString normalizedLineEnds(QString text);

Q_SIGNALS:
    // A capture gave its turn back.
    void turnReleased();

private:
    void releaseTurn();
    // The window in front at the press, and how it is copied from.
    struct CaptureStart;
    // The roads a capture takes: no keystroke (a reader's reading, the selection that follows the
    // mouse), and the copy key.
    QCoro::Task<QString> readWithoutKeystroke(const CaptureStart &start);
    QCoro::Task<QString> readPrimary(const CaptureStart &start, const platform::SelectionReading *reading,
                                     std::chrono::milliseconds left);
    QCoro::Task<QString> copyWithKeystroke(const CaptureStart &start);

    Layers m_layers;
    Timing m_timing;
    // Captures take turns. Overlapping ones would take each other's copied selection for the
    // user's clipboard, and read the clipboard that the other one put back as their selection.
    bool m_busy = false;
    // A capture of its own takes a fresh snapshot and puts that back, late copy or not.
    QPointer<QObject> m_lateCopyWatch;
};

} // namespace vantrel
