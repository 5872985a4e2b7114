#include "ui/design/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vantrel {

namespace {
// Places its sheet each time it is shown.
class SheetPlacement : public QObject
{
public:
    explicit SheetPlacement(QDialog *sheet) : QObject(sheet) { sheet->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before the dialog's own show event, which centres a dialog that was not moved, and
        // before the window reaches the screen: it appears where it belongs.
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous())
            place(static_cast<QDialog *>(watched));
        return false;
    }

private:
    static void place(QDialog *sheet)
    {
        const QWidget *owner = sheet->parentWidget() ? sheet->parentWidget()->window() : nullptr;
        if (!owner || !owner->isVisible())
            return;
        const QRect over = owner->frameGeometry();
        const QRect frame = sheet->frameGeometry();
        const int left = over.center().x() - (frame.width() - 1) / 2;
        // Below the window's menu bar, which stays whole above it, a little lower where the
        // sheet may be; where the room ends too soon for that, over the menu bar, which it then
        // hides whole.
        const auto *main = qobject_cast<const QMainWindow *>(owner);
        const QWidget *menu = main ? main->menuWidget() : nullptr;
        int top = over.top();
        if (menu && menu->isVisible()) {
            const int belowMenu = menu->mapToGlobal(QPoint(0, menu->height())).y();
            const int room = ScreenFit::room(sheet).bottom() + 1 - belowMenu;
            const int chrome = frame.height() - sheet->height();
            if (frame.height() <= room) {
                top = belowMenu;
            } else if (room - chrome >= sheet->minimumHeight()) {
                sheet->resize(sheet->width(), room - chrome);
                top = belowMenu;
            }
        }
        sheet->move(left, top);
        ScreenFit::keepInside(sheet);
    }
};
}

QRect ScreenFit::room(const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return screen->availableGeometry().marginsRemoved(assumedFrame());
}

QRect ScreenFit::room(const QWidget *window)
{
    if (!window || !window->isVisible())
        return room(window ? window->screen() : nullptr);
    // A shown window's own frame tells the margin exactly, once the desktop has drawn it.
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return window->screen()->availableGeometry().marginsRemoved(frame.isNull() ? assumedFrame() : frame);
}

void ScreenFit::apply(QWidget *window, QSize minimum, QSize preferred)
{
    const QSize room = ScreenFit::room(window).size();
    if (room.isEmpty()) {
        window->setMinimumSize(minimum);
        window->resize(preferred);
        return;
    }
    window->setMinimumSize(minimum.boundedTo(room));
    window->setMaximumSize(window->maximumSize().expandedTo(window->minimumSize()));
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSize()));
}

void ScreenFit::keepInside(QWidget *window)
{
    // Before the window is shown its frame is unknown: a frame saved on this screen is trusted
    // as long as the window itself lies on it.
    const QRect room = window->isVisible() || !window->screen() ? ScreenFit::room(window)
                                                                : window->screen()->availableGeometry();
    if (room.isEmpty())
        return;
    QRect inner = window->geometry();
    if (inner.width() > room.width() || inner.height() > room.height()) {
        window->setMinimumSize(window->minimumSize().boundedTo(room.size()));
        inner.setSize(inner.size().boundedTo(room.size()));
    }
    inner.moveLeft(std::clamp(inner.left(), room.left(), room.right() + 1 - inner.width()));
    inner.moveTop(std::clamp(inner.top(), room.top(), room.bottom() + 1 - inner.height()));
    if (inner != window->geometry())
        window->setGeometry(inner);
}

void ScreenFit::hangFromOwner(QDialog *sheet)
{
    new SheetPlacement(sheet);
}

} // namespace vantrel
