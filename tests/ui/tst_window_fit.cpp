#include "WindowTour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>

using namespace vantrel::testing;

namespace {
// Set in the processes that run on one small screen.
const char *const screenVariable = "VANTREL_WINDOW_FIT_SCREEN";

bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

QString describe(const QWidget *w)
{
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(button->text());
    return text;
}

// Scrolls every scroll area around the control to it (innermost first), then tells whether
// its middle shows inside each widget around it, up to the window: a user can get to it.
bool reachable(QWidget *control, QWidget *window)
{
    for (QWidget *around = control->parentWidget(); around && around != window->parentWidget(); around = around->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(around)) {
            // The whole control where the viewport holds it, else its middle.
            const QRect at(control->mapTo(area->widget(), QPoint(0, 0)), control->size());
            const QSize view = area->viewport()->size();
            area->ensureVisible(at.center().x(), at.center().y(), std::min(at.width(), view.width()) / 2 - 1,
                                std::min(at.height(), view.height()) / 2 - 1);
        }
    }
    const QPoint middle = control->rect().center();
    for (QWidget *around = control->parentWidget(); around; around = around->parentWidget()) {
        if (!around->rect().contains(control->mapTo(around, middle)))
            return false;
        if (around == window)
            break;
    }
    return true;
}

// The lists and pages that scroll (text fields may scroll inside a page: they hold the user's text).
bool isScrollingView(const QAbstractScrollArea *area)
{
    return qobject_cast<const QAbstractItemView *>(area) || qobject_cast<const QScrollArea *>(area);
}

bool scrolls(const QAbstractScrollArea *area, Qt::Orientation orientation)
{
    const QScrollBar *bar = orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    return bar->maximum() > bar->minimum();
}

// Lists and pages that scroll the way one around them scrolls too, and lists that scroll
// sideways: each a scroll bar the user must find and work besides the one that matters.
QStringList scrollingTwice(QWidget *window)
{
    QStringList found;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisibleTo(window) || !isScrollingView(area))
            continue;
        if (qobject_cast<QAbstractItemView *>(area) && scrolls(area, Qt::Horizontal))
            found << QStringLiteral("%1 scrolls sideways").arg(describe(area));
        for (QWidget *around = area->parentWidget(); around && around != window->parentWidget(); around = around->parentWidget()) {
            auto *outer = qobject_cast<QAbstractScrollArea *>(around);
            if (!outer || !isScrollingView(outer))
                continue;
            for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
                if (scrolls(area, orientation) && scrolls(outer, orientation))
                    found << QStringLiteral("%1 scrolls %2 inside %3, which scrolls too")
                                 .arg(describe(area), orientation == Qt::Vertical ? QStringLiteral("down") : QStringLiteral("across"),
                                      describe(outer));
            }
        }
    }
    return found;
}
}

class WindowFitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWindowFitsScrollsOnceAndEveryControlIsReachable_data();
    void everyWindowFitsScrollsOnceAndEveryControlIsReachable();
};

void WindowFitTest::everyWindowFitsScrollsOnceAndEveryControlIsReachable_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : WindowTour::windows())
        QTest::newRow(qPrintable(name)) << name;
}

void WindowFitTest::everyWindowFitsScrollsOnceAndEveryControlIsReachable()
{
    QFETCH(QString, window);
    WindowTour tour;
    QWidget *shown = tour.open(window);
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    const QRect available = shown->screen()->availableGeometry();
    QVERIFY2(available.contains(shown->frameGeometry()),
             qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 on %6x%7").arg(window).arg(shown->frameGeometry().x())
                            .arg(shown->frameGeometry().y()).arg(shown->frameGeometry().width())
                            .arg(shown->frameGeometry().height()).arg(available.width()).arg(available.height())));

    // A sheet hangs from its window's top, centred across it: below the window's menu bar, or
    // over it where the screen is too low, never leaving a cut strip of the menus above it.
    if (shown->parentWidget()) {
        const QRect sheet = shown->frameGeometry();
        const QWidget *ownerWindow = shown->parentWidget()->window();
        const QRect owner = ownerWindow->frameGeometry();
        int menuBottom = owner.top();
        if (const auto *main = qobject_cast<const QMainWindow *>(ownerWindow); main && main->menuWidget() && main->menuWidget()->isVisible())
            menuBottom = main->menuWidget()->mapToGlobal(QPoint(0, main->menuWidget()->height())).y();
        QVERIFY2(sheet.top() <= owner.top() || sheet.top() == menuBottom,
                 qPrintable(QStringLiteral("%1: the sheet's top at %2, its window's at %3, below its menus at %4")
                                .arg(window).arg(sheet.top()).arg(owner.top()).arg(menuBottom)));
        const bool againstAnEdge = sheet.left() == available.left() || sheet.right() == available.right();
        QVERIFY2(againstAnEdge || std::abs(sheet.center().x() - owner.center().x()) <= 1,
                 qPrintable(QStringLiteral("%1: the sheet's middle at %2, its window's at %3")
                                .arg(window).arg(sheet.center().x()).arg(owner.center().x())));
    }

    const QStringList twice = scrollingTwice(shown);
    QVERIFY2(twice.isEmpty(), qPrintable(window + QStringLiteral(": ") + twice.join(QStringLiteral(", "))));

    QStringList unreachable;
    int controls = 0;
    for (QWidget *child : shown->findChildren<QWidget *>()) {
        if (!isControl(child) || !child->isVisibleTo(shown) || !child->isEnabled() || child->window() != shown)
            continue;
        // The scroll bars of scroll areas are how the rest is reached.
        if (qobject_cast<QAbstractButton *>(child) && child->parentWidget() && child->parentWidget()->inherits("QScrollBar"))
            continue;
        ++controls;
        if (!reachable(child, shown)) {
            const QRect at(child->mapTo(shown, QPoint(0, 0)), child->size());
            unreachable << QStringLiteral("%1 at %2,%3 %4x%5").arg(describe(child)).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
        }
    }
    QVERIFY(controls > 0);
    QVERIFY2(unreachable.isEmpty(), qPrintable(window + QStringLiteral(": out of reach: ") + unreachable.join(QStringLiteral(", "))));
}

int main(int argc, char *argv[])
{
    const QString tag = qEnvironmentVariable(screenVariable);
    if (!tag.isEmpty()) {
        QApplication app(argc, argv);
        WindowFitTest test;
        return QTest::qExec(&test, argc, argv);
    }
    // Each small screen in a process of its own: the screen is the one the platform starts with.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    int failed = 0;
    for (const WindowTour::Screen &screen : WindowTour::smallScreens()) {
        QProcess child;
        QProcessEnvironment env = WindowTour::environmentFor(screen, dir.path());
        env.insert(QString::fromLatin1(screenVariable), screen.tag);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        std::printf("=== on the %s screen\n", qPrintable(screen.tag));
        std::fflush(stdout);
        child.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        if (!child.waitForFinished(240000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++failed;
    }
    return failed;
}

#include "tst_window_fit.moc"
