#include "ui/design/PasswordTextEvents.h"
#include "ui/design/UnshownTextEvents.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStyle>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace vantrel {

namespace {

// What a masked event carries in place of each character, where the field draws none of its own.
constexpr QChar fallbackMask = QChar(u'*');

// Whatever was installed before us (normally nothing: then the platform's bridge is next).
QAccessible::UpdateHandler nextHandler = nullptr;

// What the field draws for each hidden character, so a reader hears what the screen shows.
QChar maskOf(QObject *object)
{
    if (auto *edit = qobject_cast<QLineEdit *>(object)) {
        const int drawn = edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit);
        if (drawn > 0 && drawn <= 0xFFFF)
            return QChar(char16_t(drawn));
    }
    return fallbackMask;
}

// The same event's kind, for the same object (or interface), with `removed` and `inserted`.
template <typename Event, typename... Texts>
std::unique_ptr<QAccessibleEvent> remade(QAccessibleEvent *event, int position, int cursor, const Texts &...texts)
{
    std::unique_ptr<Event> copy = event->object()
                                      ? std::make_unique<Event>(event->object(), position, texts...)
                                      : std::make_unique<Event>(event->accessibleInterface(), position, texts...);
    copy->setCursorPosition(cursor);
    return copy;
}

void sendOn(QAccessibleEvent *event)
{
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    // Qt calls the bridge itself only when no handler is installed; installed, we stand in its place.
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *bridge = platform ? platform->accessibility() : nullptr)
        bridge->notifyAccessibilityUpdate(event);
}

void maskThenSend(QAccessibleEvent *event)
{
    if (UnshownTextEvents::withheld(event))
        return;
    if (const std::unique_ptr<QAccessibleEvent> masked = PasswordTextEvents::masked(event))
        sendOn(masked.get());
    else
        sendOn(event);
}

void installPasswordTextEvents()
{
    PasswordTextEvents::install();
}

} // namespace

// Every program with our windows masks its password fields from the first widget on.
Q_COREAPP_STARTUP_FUNCTION(installPasswordTextEvents)

void PasswordTextEvents::install()
{
    static const bool installed = [] {
        nextHandler = QAccessible::installUpdateHandler(&maskThenSend);
        return true;
    }();
    Q_UNUSED(installed);
}

std::unique_ptr<QAccessibleEvent> PasswordTextEvents::masked(QAccessibleEvent *event)
{
    const QAccessible::Event type = event->type();
    if (type != QAccessible::TextInserted && type != QAccessible::TextRemoved && type != QAccessible::TextUpdated)
        return nullptr;
    // Asked at the moment of the event: a field whose echo mode has become Normal sends its text
    // as any field does.
    QAccessibleInterface *iface = event->accessibleInterface();
    if (!iface || !iface->state().passwordEdit)
        return nullptr;
    const QChar mask = maskOf(event->object());
    const auto hidden = [mask](const QString &text) { return QString(text.size(), mask); };
    switch (type) {
    case QAccessible::TextInserted: {
        auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        return remade<QAccessibleTextInsertEvent>(event, inserted->changePosition(), inserted->cursorPosition(),
                                                  hidden(inserted->textInserted()));
    }
    case QAccessible::TextRemoved: {
        auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        return remade<QAccessibleTextRemoveEvent>(event, removed->changePosition(), removed->cursorPosition(),
                                                  hidden(removed->textRemoved()));
    }
    default: {
        auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        return remade<QAccessibleTextUpdateEvent>(event, updated->changePosition(), updated->cursorPosition(),
                                                  hidden(updated->textRemoved()), hidden(updated->textInserted()));
    }
    }
}

} // namespace vantrel
