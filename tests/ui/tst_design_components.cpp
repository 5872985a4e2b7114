#include "UiTesting.h"

#include "ui/design/EditorButton.h"
#include "ui/design/GlassCard.h"
#include "ui/design/IconButton.h"
#include "ui/design/PageScrollArea.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/ScaleEffect.h"
#include "ui/design/SearchField.h"
#include "ui/design/StatusPill.h"
#include "ui/design/TextFit.h"
#include "ui/main/OptionCard.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace vantrel;
using namespace vantrel::testing;

class DesignComponentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageScrollAreaIsNoStopButScrollsByKeyboard();
    void init();
    void primaryButtonSizesToItsContent();
    void primaryButtonClicksAndLooksDisabled();
    void iconButtonTileDefaultsToSurface_data();
    void iconButtonTileDefaultsToSurface();
    void statusPillColoursByKind_data();
    void statusPillColoursByKind();
    void statusPillWithoutTextKeepsItsPadding();
    void glassCardEdgeIsBrighterTopLeft();
    void searchFieldWritesEveryKeystroke();
    void editorStylesDrawTheirTable_data();
    void editorStylesDrawTheirTable();
    void editorButtonShrinksWhilePressed();
    void scaleEffectDrawsTheWidgetScaled_data();
    void scaleEffectDrawsTheWidgetScaled();
    void disabledEditorButtonDoesNotLookClickable_data();
    void disabledEditorButtonDoesNotLookClickable();
    void unavailableButtonKeepsItsStopAndRefuses_data();
    void unavailableButtonKeepsItsStopAndRefuses();
    void interruptedPressEnds_data();
    void interruptedPressEnds();
    void everyChoiceOfAGroupStaysWithinReach();
    void arrowsWalkAChoiceGroupEitherWay_data();
    void arrowsWalkAChoiceGroupEitherWay();
};

void DesignComponentsTest::init()
{
    QApplication::setPalette(themePalette(false));
}

void DesignComponentsTest::primaryButtonSizesToItsContent()
{
    PrimaryButton plain(QStringLiteral("Sign In"));
    const int textWidth = TextFit::width(plain.font(), plain.text());
    QCOMPARE(plain.sizeHint(), QSize(textWidth + 32, 44));

    PrimaryButton withSymbol(QStringLiteral("Sign In"), "plus"_sym);
    QVERIFY(withSymbol.sizeHint().width() > plain.sizeHint().width() + PrimaryButton::symbolSpacing);
    QCOMPARE(withSymbol.sizeHint().height(), 44);

    // Taller content makes the button taller than the minimum.
    QFont big = plain.font();
    big.setPixelSize(48);
    plain.setFont(big);
    QVERIFY(plain.sizeHint().height() > 44);
}

void DesignComponentsTest::primaryButtonClicksAndLooksDisabled()
{
    for (bool dark : {false, true}) {
        PaletteScope scope(themePalette(dark));
        PrimaryButton button(QStringLiteral("Add Shortcut"), "plus"_sym);
        button.resize(button.sizeHint());
        button.show();
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // The fill is the accent (sampled left of the content, away from the text).
        const QPoint fillPoint(6, button.height() / 2);
        QVERIFY(near(rendered(&button).pixelColor(fillPoint), Palette::accent(button.palette())));
        button.setEnabled(false);
        QVERIFY(!near(rendered(&button).pixelColor(fillPoint), Palette::accent(button.palette()), 20));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }
}

void DesignComponentsTest::iconButtonTileDefaultsToSurface_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void DesignComponentsTest::iconButtonTileDefaultsToSurface()
{
    QFETCH(bool, dark);
    PaletteScope scope(themePalette(dark));
    IconButton button("gearshape.fill"_sym);
    button.show();
    QCOMPARE(button.size(), QSize(28, 28));
    QVERIFY(!button.tint());
    QCOMPARE(button.tileColor(), Palette::surface(themePalette(dark)));
    QVERIFY(near(rendered(&button).pixelColor(4, 14), Palette::surface(themePalette(dark))));
    // The untinted tile follows a palette switch.
    QApplication::setPalette(themePalette(!dark));
    QTRY_COMPARE(button.tileColor(), Palette::surface(themePalette(!dark)));

    const QColor tint(200, 30, 60);
    button.setTint(tint);
    // The offscreen pointer rests on the window's corner: no hover shade in the sample.
    button.setAttribute(Qt::WA_UnderMouse, false);
    QVERIFY2(near(rendered(&button).pixelColor(4, 14), tint), qPrintable(rendered(&button).pixelColor(4, 14).name()));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void DesignComponentsTest::statusPillColoursByKind_data()
{
    QTest::addColumn<StatusPill::Kind>("kind");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<qreal>("opacity");
    for (bool dark : {false, true}) {
        const QPalette p = themePalette(dark);
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("active %s", theme) << StatusPill::Kind::Active << dark << Palette::good(p) << 0.18;
        QTest::addRow("inactive %s", theme) << StatusPill::Kind::Inactive << dark << Palette::textSecondary(p) << 0.12;
        QTest::addRow("info %s", theme) << StatusPill::Kind::Info << dark << Palette::info(p) << 0.18;
        QTest::addRow("warn %s", theme) << StatusPill::Kind::Warn << dark << Palette::warn(p) << 0.18;
        QTest::addRow("danger %s", theme) << StatusPill::Kind::Danger << dark << Palette::danger(p) << 0.18;
    }
}

void DesignComponentsTest::statusPillColoursByKind()
{
    QFETCH(StatusPill::Kind, kind);
    QFETCH(bool, dark);
    QFETCH(QColor, text);
    QFETCH(qreal, opacity);
    PaletteScope scope(themePalette(dark));
    const QPalette p = themePalette(dark);
    QCOMPARE(StatusPill::textColor(kind, p), text);
    const QColor background = StatusPill::backgroundColor(kind, p);
    QCOMPARE(background.rgb(), text.rgb());
    QVERIFY(qAbs(background.alphaF() - text.alphaF() * opacity) < 0.005);

    // Drawn: 24 high, the tint over the window at the pill's edge.
    QWidget host;
    host.setAutoFillBackground(true);
    auto *pill = new StatusPill(QStringLiteral("Active"), kind, &host);
    pill->move(0, 0);
    pill->resize(pill->sizeHint());
    host.resize(pill->size());
    host.show();
    QCOMPARE(pill->height(), 24);
    const QColor expected = Palette::over(background, Palette::bg(p));
    QVERIFY(near(rendered(&host).pixelColor(6, 12), expected, 4));
}

void DesignComponentsTest::statusPillWithoutTextKeepsItsPadding()
{
    StatusPill pill(QString(), StatusPill::Kind::Info);
    QCOMPARE(pill.sizeHint(), QSize(20, 24));
    pill.setText(QStringLiteral("Grace period"));
    QVERIFY(pill.sizeHint().width() > 20);
    QCOMPARE(pill.sizeHint().height(), 24);
}

void DesignComponentsTest::glassCardEdgeIsBrighterTopLeft()
{
    PaletteScope scope(themePalette(true));
    QWidget host;
    host.setAutoFillBackground(true);
    auto *card = new GlassCard(&host);
    card->setGeometry(20, 20, 200, 120);
    host.resize(240, 160);
    host.show();
    const QImage image = rendered(&host);
    // Along the top edge near the left versus the bottom edge near the right.
    const QColor topLeft = image.pixelColor(card->x() + 30, card->y());
    const QColor bottomRight = image.pixelColor(card->geometry().right() - 30, card->geometry().bottom());
    QVERIFY2(topLeft.lightness() > bottomRight.lightness() + 10,
             qPrintable(QStringLiteral("%1 %2").arg(topLeft.name(), bottomRight.name())));
    QCOMPARE(GlassCard::edgeStartOpacity, 0.35);
    QCOMPARE(GlassCard::edgeEndOpacity, 0.05);
}

void DesignComponentsTest::searchFieldWritesEveryKeystroke()
{
    SearchField field;
    field.show();
    QCOMPARE(field.height(), 44);
    QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("Search shortcuts…"));
    QSignalSpy changed(&field, &SearchField::textChanged);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("abc"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().first().toString(), QStringLiteral("abc"));
    QCOMPARE(field.text(), QStringLiteral("abc"));
    field.setText(QStringLiteral("<b>bold</b>"));
    QCOMPARE(field.text(), QStringLiteral("<b>bold</b>"));
    QCOMPARE(field.height(), 44);
}

void DesignComponentsTest::editorStylesDrawTheirTable_data()
{
    QTest::addColumn<EditorButton::Style>("style");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("padH");
    QTest::addColumn<int>("padV");
    QTest::addColumn<int>("radius");
    QTest::addColumn<qreal>("borderOpacity");
    QTest::newRow("primary") << EditorButton::Style::Primary << 18 << 32 << 14 << 12 << 0.0;
    QTest::newRow("secondary") << EditorButton::Style::Secondary << 16 << 24 << 12 << 10 << 0.3;
    QTest::newRow("tertiary") << EditorButton::Style::Tertiary << 15 << 20 << 10 << 8 << 0.2;
    QTest::newRow("action") << EditorButton::Style::Action << 16 << 20 << 10 << 8 << 0.2;
}

void DesignComponentsTest::editorStylesDrawTheirTable()
{
    QFETCH(EditorButton::Style, style);
    QFETCH(int, fontSize);
    QFETCH(int, padH);
    QFETCH(int, padV);
    QFETCH(int, radius);
    QFETCH(qreal, borderOpacity);
    const QPalette p = themePalette(false);
    const EditorButton::Look look = EditorButton::look(style, p, true);
    QCOMPARE(look.fontPixelSize, fontSize);
    QCOMPARE(look.padH, padH);
    QCOMPARE(look.padV, padV);
    QCOMPARE(look.cornerRadius, radius);
    QVERIFY(qAbs(look.border.alphaF() - borderOpacity) < 0.005);
    // The edge is the fill's own hue, stronger.
    if (borderOpacity > 0) {
        QCOMPARE(look.border.rgb(), look.fill.rgb());
        QVERIFY(look.border.alphaF() > look.fill.alphaF());
    }
    EditorButton button(QStringLiteral("Capture Shortcut"), style);
    QCOMPARE(button.font().pixelSize(), fontSize);
    const QFontMetrics fm(button.font());
    QCOMPARE(button.sizeHint(), QSize(TextFit::width(button.font(), button.text()) + 2 * padH, fm.height() + 2 * padV));
}

void DesignComponentsTest::editorButtonShrinksWhilePressed()
{
    EditorButton button(QStringLiteral("Save Shortcut"), EditorButton::Style::Primary);
    button.resize(button.sizeHint());
    button.show();
    QCOMPARE(button.pressScale(), 1.0);
    QTest::mousePress(&button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(button.pressScale(), EditorButton::pressedScale, 2000);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(button.pressScale(), 1.0, 2000);
}

void DesignComponentsTest::scaleEffectDrawsTheWidgetScaled_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("pastTheEdge");   // drawn 3 px left of its left edge
    QTest::addColumn<bool>("atTheEdge");     // drawn 3 px right of it
    QTest::newRow("at rest") << 1.0 << false << true;
    QTest::newRow("grown past its bounds") << 1.1 << true << true;
    QTest::newRow("shrunk inside them") << 0.9 << false << false;
}

void DesignComponentsTest::scaleEffectDrawsTheWidgetScaled()
{
    QFETCH(qreal, scale);
    QFETCH(bool, pastTheEdge);
    QFETCH(bool, atTheEdge);
    QWidget host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    host.resize(200, 120);
    auto *tile = new QWidget(&host);
    tile->setAutoFillBackground(true);
    tile->setPalette(QPalette(Qt::red));
    tile->setGeometry(50, 30, 100, 60);
    auto *effect = new ScaleEffect(tile, 0);
    effect->animateTo(scale);
    QCOMPARE(effect->scale(), scale);
    host.show();
    const QImage image = host.grab().toImage();
    auto isTile = [&](int x, int y) { return image.pixelColor(x, y) != QColor(Qt::white); };
    QCOMPARE(isTile(47, 60), pastTheEdge);
    QCOMPARE(isTile(53, 60), atTheEdge);
    QCOMPARE(isTile(100, 28), scale > 1.0);
}

void DesignComponentsTest::disabledEditorButtonDoesNotLookClickable_data()
{
    QTest::addColumn<EditorButton::Style>("style");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("primary %s", theme) << EditorButton::Style::Primary << dark;
        QTest::addRow("secondary %s", theme) << EditorButton::Style::Secondary << dark;
        QTest::addRow("tertiary %s", theme) << EditorButton::Style::Tertiary << dark;
        QTest::addRow("action %s", theme) << EditorButton::Style::Action << dark;
    }
}

void DesignComponentsTest::disabledEditorButtonDoesNotLookClickable()
{
    QFETCH(EditorButton::Style, style);
    QFETCH(bool, dark);
    PaletteScope scope(themePalette(dark));
    QWidget host;
    host.setAutoFillBackground(true);
    auto *button = new EditorButton(QStringLiteral("Save Shortcut"), style, &host);
    button->move(10, 10);
    button->resize(button->sizeHint());
    host.resize(button->width() + 20, button->height() + 20);
    host.show();
    const QImage enabled = rendered(&host);
    button->setEnabled(false);
    const QImage disabled = rendered(&host);
    QVERIFY(enabled != disabled);
    // The action colour is gone from the fill and the shadow.
    const QColor fillEnabled = enabled.pixelColor(button->x() + 6, button->geometry().center().y());
    const QColor fillDisabled = disabled.pixelColor(button->x() + 6, button->geometry().center().y());
    QVERIFY2(fillDisabled.hsvSaturation() < fillEnabled.hsvSaturation() || fillEnabled.hsvSaturation() < 30,
             qPrintable(QStringLiteral("%1 %2").arg(fillEnabled.name(), fillDisabled.name())));
    const EditorButton::Look look = EditorButton::look(style, themePalette(dark), false);
    QCOMPARE(look.shadow.alpha(), 0);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
}

// The page's area takes no Tab stop of its own, yet a keyboard user still reaches the page's
// text beyond its last control: the page keys a focused control leaves unused scroll the area.
void DesignComponentsTest::pageScrollAreaIsNoStopButScrollsByKeyboard()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *area = new PageScrollArea(&window);
    layout->addWidget(area);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *button = new QPushButton(QStringLiteral("Only control"), page);
    column->addWidget(button);
    column->addSpacing(2000); // text below the last control
    area->setWidget(page);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(area->focusPolicy(), Qt::NoFocus);

    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    QCOMPARE(area->verticalScrollBar()->value(), 0);
    QTest::keyClick(button, Qt::Key_PageDown);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(button, Qt::Key_PageDown);
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    QTest::keyClick(button, Qt::Key_PageUp);
    QVERIFY(area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum());
    QCOMPARE(QApplication::focusWidget(), button);
}

void DesignComponentsTest::interruptedPressEnds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("releasedOver"); // the pointer comes up over the button, else beside it
    for (const char *kind : {"primary", "editor"}) {
        QTest::addRow("%s, released over it", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, released beside it", kind) << QString::fromLatin1(kind) << false;
    }
}

// The pointer holds a button down when the form makes it unavailable: the press ends there. It is
// drawn released, moves do not press it again, its release clicks nothing (over the button it is
// refused, as a click on an unavailable button is), and the next press is a press like any other.
void DesignComponentsTest::interruptedPressEnds()
{
    QFETCH(QString, kind);
    QFETCH(bool, releasedOver);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    DesignButton *submit = kind == QLatin1String("primary")
        ? static_cast<DesignButton *>(new PrimaryButton(QStringLiteral("Sign In"), &window))
        : new EditorButton(QStringLiteral("Create Shortcut"), EditorButton::Style::Primary, &window);
    layout->addWidget(submit);
    layout->addSpacing(60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(submit, &QAbstractButton::clicked);
    QSignalSpy refused(submit, &DesignButton::refused);
    const QPoint inside = submit->rect().center();
    const QPoint beside(inside.x(), submit->height() + 30);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, submit->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(submit, &event);
    };

    send(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(submit->isDown());
    submit->setAvailable(false, QStringLiteral("Signing in, please wait."));
    QVERIFY(!submit->isDown());
    const QPoint end = releasedOver ? inside : beside;
    for (const QPoint at : {beside, inside, end}) {
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        QVERIFY(!submit->isDown());
    }
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!submit->isDown());
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(refused.count(), releasedOver ? 1 : 0);
    // A later move over it, the button up, leaves it up.
    send(QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    QVERIFY(!submit->isDown());

    // Available again, a whole click clicks, once.
    submit->setAvailable(true);
    send(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(submit->isDown());
    send(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!submit->isDown());
    QCOMPARE(clicked.count(), 1);
}

// Of a group of choices only the chosen one is a Tab stop, yet none leaves the keyboard's reach:
// each is focusable (a screen reader lists it so, and a click may give it the focus, as in any
// group of radio buttons), and the arrows go from the chosen one to each of the others and
// choose it, after which Tab enters the group there.
void DesignComponentsTest::everyChoiceOfAGroupStaysWithinReach()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    before->setAccessibleName(QStringLiteral("Before"));
    layout->addWidget(before);
    QList<OptionCard *> cards;
    for (const QString &title : {QStringLiteral("Popup"), QStringLiteral("Clipboard"), QStringLiteral("Replace")}) {
        auto *card = new OptionCard(title, QString(), "checkmark.circle.fill"_sym, "circle"_sym, &Palette::purple, &window);
        card->setExclusive(true);
        layout->addWidget(card);
        cards.append(card);
    }
    // As the editor does: a click asks for the choice, and the state draws every card anew.
    for (OptionCard *card : cards)
        connect(card, &OptionCard::clicked, card, [card, &cards] {
            for (OptionCard *each : cards)
                each->setOn(each == card);
        });
    auto *after = new QLineEdit(&window);
    after->setAccessibleName(QStringLiteral("After"));
    layout->addWidget(after);
    cards[1]->setOn(true);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    for (OptionCard *card : cards) {
        QVERIFY2(QAccessible::queryAccessibleInterface(card)->state().focusable, qPrintable(card->title()));
        QVERIFY2(card->focusPolicy() & Qt::ClickFocus || card->isChecked(), qPrintable(card->title()));
    }

    // One stop, on the choice, from either side.
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), cards[1]);
    QTest::keyClick(cards[1], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), cards[1]);

    // The arrows reach the others and choose them.
    QTest::keyClick(cards[1], Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), cards[2]);
    QVERIFY(cards[2]->isOn());
    QTest::keyClick(cards[2], Qt::Key_Up);
    QTest::keyClick(cards[1], Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), cards[0]);
    QVERIFY(cards[0]->isOn() && !cards[1]->isOn() && !cards[2]->isOn());

    // The new choice is the group's stop.
    QTest::keyClick(cards[0], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), cards[0]);
    for (OptionCard *card : cards)
        QVERIFY2(QAccessible::queryAccessibleInterface(card)->state().focusable, qPrintable(card->title()));

    // A choice that cannot be taken holds no stop: Tab enters the group on the first that can,
    // the arrows reach the rest, and Tab leaves.
    cards[0]->setEnabled(false);
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), cards[1]);
    QTest::keyClick(cards[1], Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), cards[2]);
    QTest::keyClick(cards[2], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
}

void DesignComponentsTest::arrowsWalkAChoiceGroupEitherWay_data()
{
    QTest::addColumn<bool>("column"); // the choices stacked, else side by side
    QTest::addColumn<int>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("to"); // the choice then focused and chosen
    for (const bool column : {true, false}) {
        const char *layout = column ? "column" : "row";
        QTest::addRow("%s, Right", layout) << column << 1 << Qt::Key_Right << 2;
        QTest::addRow("%s, Down", layout) << column << 1 << Qt::Key_Down << 2;
        QTest::addRow("%s, Left", layout) << column << 1 << Qt::Key_Left << 0;
        QTest::addRow("%s, Up", layout) << column << 1 << Qt::Key_Up << 0;
        QTest::addRow("%s, Right on the last", layout) << column << 2 << Qt::Key_Right << 2;
        QTest::addRow("%s, Up on the first", layout) << column << 0 << Qt::Key_Up << 0;
    }
}

// A group of choices is read as radio buttons: Right and Down go to the next and choose it, Left
// and Up to the one before, however the group is laid out.
void DesignComponentsTest::arrowsWalkAChoiceGroupEitherWay()
{
    QFETCH(bool, column);
    QFETCH(int, from);
    QFETCH(Qt::Key, key);
    QFETCH(int, to);
    QWidget window;
    QBoxLayout *layout = column ? static_cast<QBoxLayout *>(new QVBoxLayout(&window)) : new QHBoxLayout(&window);
    QList<OptionCard *> cards;
    for (const char *title : {"First", "Second", "Third"}) {
        auto *card = new OptionCard(QString::fromLatin1(title), QString(), Symbol(), Symbol(), &Palette::purple, &window);
        card->setExclusive(true);
        layout->addWidget(card);
        cards.append(card);
    }
    // As the cards' owners do: a click asks, the owner chooses.
    const auto choose = [&cards](const OptionCard *chosen) {
        for (OptionCard *card : std::as_const(cards))
            card->setOn(card == chosen);
    };
    for (OptionCard *card : std::as_const(cards))
        connect(card, &OptionCard::clicked, card, [choose, card] { choose(card); });
    choose(cards.at(from));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    cards.at(from)->setFocus(Qt::TabFocusReason);

    QTest::keyClick(cards.at(from), key);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cards.at(to)));
    for (int i = 0; i < cards.size(); ++i)
        QCOMPARE(cards.at(i)->isOn(), i == to);
}

QTEST_MAIN(DesignComponentsTest)
#include "tst_design_components.moc"

void DesignComponentsTest::unavailableButtonKeepsItsStopAndRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("press");
    for (const char *kind : {"primary", "editor"}) {
        // Every way a user presses a button: the pointer, the keyboard, a screen reader.
        for (const char *press : {"click", "Space", "Shift+Space", "accessible press"})
            QTest::addRow("%s, %s", kind, press) << QString::fromLatin1(kind) << QString::fromLatin1(press);
    }
}

// A submit that cannot be pressed yet keeps its place after the last field, is drawn and read as
// unavailable, and a press of any kind says why instead of pressing it.
void DesignComponentsTest::unavailableButtonKeepsItsStopAndRefuses()
{
    QFETCH(QString, kind);
    QFETCH(QString, press);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    DesignButton *submit = kind == QLatin1String("primary")
        ? static_cast<DesignButton *>(new PrimaryButton(QStringLiteral("Create Account"), &window))
        : new EditorButton(QStringLiteral("Create Account"), EditorButton::Style::Primary, &window);
    auto *exit = new EditorButton(QStringLiteral("Cancel"), EditorButton::Style::Secondary, &window);
    for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(submit), static_cast<QWidget *>(exit)})
        layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QImage available = rendered(submit);
    submit->setEnabled(false);
    const QImage disabled = rendered(submit);
    submit->setEnabled(true);

    submit->setAvailable(false, QStringLiteral("Enter your name."));
    // Drawn as a disabled one is, so it never looks pressable.
    QCOMPARE(rendered(submit), disabled);
    QVERIFY(rendered(submit) != available);
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), submit);
    // Read as unavailable, by its text, with why.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(submit);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Create Account"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Enter your name."));
    QVERIFY(iface->state().disabled);
    QVERIFY(iface->state().focusable && iface->state().focused);

    QSignalSpy clicked(submit, &QAbstractButton::clicked);
    QSignalSpy pressed(submit, &QAbstractButton::pressed);
    QSignalSpy refused(submit, &DesignButton::refused);
    const auto pressIt = [&] {
        if (press == QLatin1String("click"))
            QTest::mouseClick(submit, Qt::LeftButton);
        else if (press == QLatin1String("Space"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        else if (press == QLatin1String("Shift+Space"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::ShiftModifier);
        else
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    pressIt();
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(refused.count(), 1);
    QVERIFY(!submit->isDown());
    QCOMPARE(QApplication::focusWidget(), submit);

    // Available again: the same press presses it, and it is read as a button like any other.
    submit->setAvailable(true);
    QVERIFY(!iface->state().disabled);
    QCOMPARE(iface->text(QAccessible::Description), QString());
    field->setFocus(Qt::OtherFocusReason);
    QCOMPARE(rendered(submit), available);
    QTest::keyClick(field, Qt::Key_Tab);
    pressIt();
    // A screen reader's press clicks on a later turn, as Qt's own does.
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(refused.count(), 1);
}
