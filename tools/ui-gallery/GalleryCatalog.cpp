/*
 * Builds the ordered list of gallery exhibits. Each entry holds a component name, a state name, a
 * factory that builds a fresh widget tree and an optional settle step. Run on the built widget,
 * the settle step forces a state such as hover, pressed, disabled, focus or loading, and returns a
 * wait in milliseconds. The constructor fills m_exhibits one section at a time. The loading
 * exhibits share the LoadingStateManager passed in and a request counter, so each showing starts
 * its own request. Free helpers build labels, rows and columns and fake mouse states, and two
 * painted widgets lay out the palette tokens and the icon registry.
 */
#include "GalleryCatalog.h"

#include "execution/LoadingStateManager.h"
#include "ui/design/EditorButton.h"
#include "ui/design/GlassCard.h"
#include "ui/design/IconButton.h"
#include "ui/design/IconRegistry.h"
#include "ui/design/InlineLoadingIndicator.h"
#include "ui/design/LoadingOverlay.h"
#include "ui/design/Palette.h"
#include "ui/design/PrimaryButton.h"
#include "ui/design/ResponsiveLayout.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/SearchField.h"
#include "ui/design/Spinner.h"
#include "ui/design/StatusPill.h"
#include "ui/design/SurfaceCard.h"
#include "ui/design/TypeScale.h"
#include "ui/shell/ReplaceTextLoadingIndicator.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace vantrel;

namespace {

// Plain text keeps exhibit strings from being read as rich text. The secondary colour comes from
// the application palette at build time, not from the label's own palette.
QLabel *label(const QString &text, const QFont &font, bool secondary = false)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    if (secondary) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Palette::textSecondary(QApplication::palette()));
        l->setPalette(p);
    }
    return l;
}

// Items are centred vertically, and the trailing stretch keeps them packed at the left at their
// natural widths.
QWidget *row(const QList<QWidget *> &items, int spacing = 12)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *item : items)
        l->addWidget(item, 0, Qt::AlignVCenter);
    l->addStretch();
    return w;
}

QWidget *column(const QList<QWidget *> &items, int spacing = 8)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *item : items)
        l->addWidget(item);
    return w;
}

// Only the press is sent, never a release, so the button stays in its pressed look. sendEvent
// delivers it straight to the button with no hit-testing: a 120x32 button is pressed at (60, 16).
void press(QWidget *button)
{
    const QPointF centre = QRectF(button->rect()).center();
    QMouseEvent event(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &event);
}

// WA_UnderMouse is set with no real cursor and no enter event, so only painting that checks the
// attribute shows hover.
void hover(QWidget *widget)
{
    widget->setAttribute(Qt::WA_UnderMouse, true);
    widget->update();
}

// Applies a settle step to every child of a type.
template<typename T>
int each(QWidget *root, const std::function<void(T *)> &step, int wait = 0)
{
    // findChildren searches only the descendants, so the root itself is checked first. The wait is
    // returned unchanged so a settle lambda can pass it on as its result.
    if (auto *self = qobject_cast<T *>(root))
        step(self);
    for (T *child : root->findChildren<T *>())
        step(child);
    return wait;
}

// Colour swatches of every token.
class Swatches : public QWidget
{
public:
    // 4 columns by 5 rows of 170x60 cells gives 680x300, with room for 20 entries. The list below
    // has 18.
    Swatches() { setMinimumSize(columns * cell.width(), 5 * cell.height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The widget's own palette is used, so the swatches follow the theme set on the
        // application.
        const QPalette pal = palette();
        const QList<QPair<QString, QColor>> tokens = {
            {"bg", Palette::bg(pal)},           {"surface", Palette::surface(pal)},
            {"accent", Palette::accent(pal)},   {"textPrimary", Palette::textPrimary(pal)},
            {"textSecondary", Palette::textSecondary(pal)}, {"separator", Palette::separator(pal)},
            {"rowZebra", Palette::rowZebra(pal)}, {"good", Palette::good(pal)},
            {"info", Palette::info(pal)},       {"warn", Palette::warn(pal)},
            {"danger", Palette::danger(pal)},   {"dangerFill", Palette::dangerFill(pal)},
            {"purple", Palette::purple(pal)},   {"yellow", Palette::yellow(pal)},
            {"pink", Palette::pink(pal)},       {"teal", Palette::teal(pal)},
            {"gray", Palette::gray(pal)},       {"onAccent", Palette::onAccent(pal)},
        };
        p.setFont(TypeScale::caption());
        for (int i = 0; i < tokens.size(); ++i) {
            // Entry i goes to column i % 4 and row i / 4. For i = 6 that is column 2, row 1, a box
            // at (340, 60).
            const QRectF box(QPointF((i % columns) * cell.width(), (i / columns) * cell.height()), QSizeF(cell));
            const QRectF chip(box.left(), box.top(), 44, 44);
            // The surface fill goes under the token colour so translucent tokens show over the
            // surface rather than the window background.
            p.fillPath(RoundedShape::path(chip, 10), Palette::surface(pal));
            p.fillPath(RoundedShape::path(chip, 10), tokens[i].second);
            p.setPen(QPen(Palette::separator(pal), 1));
            // The hairline edge keeps chips visible when their colour is close to the background.
            p.drawPath(RoundedShape::innerStroke(chip, 10));
            p.setPen(Palette::textPrimary(pal));
            p.drawText(QRectF(chip.right() + 10, box.top() + 4, box.width() - 60, 20), Qt::AlignLeft, tokens[i].first);
            p.setPen(Palette::textSecondary(pal));
            p.drawText(QRectF(chip.right() + 10, box.top() + 22, box.width() - 60, 20), Qt::AlignLeft,
                       tokens[i].second.name(QColor::HexArgb));
        }
    }

private:
    static constexpr int columns = 4;
    static constexpr QSize cell{170, 60};
};

class SymbolSheet : public QWidget
{
public:
    SymbolSheet()
    {
        // This is ceiling division: 17 entries give (17 + 7) / 8 = 3 rows.
        const int rows = (IconRegistry::entries().size() + columns - 1) / columns;
        setMinimumSize(columns * cell.width(), rows * cell.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.setFont(TypeScale::caption2());
        const auto &entries = IconRegistry::entries();
        for (int i = 0; i < entries.size(); ++i) {
            const QRect box(QPoint((i % columns) * cell.width(), (i / columns) * cell.height()), cell);
            // The 20 px icon is centred in the 104 px cell at x + 42. Passing the device pixel
            // ratio keeps it sharp on high-density screens.
            p.drawPixmap(box.left() + (box.width() - 20) / 2, box.top() + 6,
                         IconRegistry::pixmap(Symbol(entries[i].symbol), 20, Palette::textPrimary(pal), devicePixelRatioF()));
            p.setPen(Palette::textSecondary(pal));
            // TextWrapAnywhere lets long symbol names break inside a word to fit the narrow cell.
            p.drawText(box.adjusted(2, 32, -2, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere,
                       QString::fromLatin1(entries[i].symbol));
        }
    }

private:
    static constexpr int columns = 8;
    static constexpr QSize cell{104, 62};
};

// A small stand-in for window content under the loading views.
QWidget *sampleContent()
{
    auto *card = new SurfaceCard;
    card->contentLayout()->addWidget(label(QStringLiteral("Fix grammar"), TypeScale::title()));
    auto *text = label(QStringLiteral("The quick brown fox jumps over the lazy dog. Every window draws with the same "
                                      "colours, cards and loading views."),
                       TypeScale::body(), true);
    text->setWordWrap(true);
    card->contentLayout()->addWidget(text);
    card->contentLayout()->addStretch();
    card->setMinimumSize(420, 260);
    return card;
}
} // namespace

// The order of these calls is the order of the exhibits.
GalleryCatalog::GalleryCatalog(LoadingStateManager *loading)
    : m_loading(loading)
{
    addTokens();
    addButtons();
    addPills();
    addCards();
    addLoading();
    addResponsive();
}

void GalleryCatalog::addTokens()
{
    m_exhibits.append({"palette", "tokens", [] { return new Swatches; }, {}});
    m_exhibits.append({"type-scale", "styles", [] {
                           return column({label("Hero 28", TypeScale::hero()), label("Title", TypeScale::title()),
                                          label("Title 3", TypeScale::title3()), label("Headline", TypeScale::headline()),
                                          label("Body text of every window", TypeScale::body()),
                                          label("Callout", TypeScale::callout()),
                                          label("Caption", TypeScale::caption(), true),
                                          label("monoCaption 0123456789", TypeScale::monoCaption(), true)},
                                         6);
                       },
                       {}});
    m_exhibits.append({"symbols", "all", [] { return new SymbolSheet; }, {}});
}

void GalleryCatalog::addButtons()
{
    // Each state calls this factory again, so every state gets its own buttons and one settle step
    // never affects another state.
    const auto primaries = [] {
        return row({new PrimaryButton(QStringLiteral("Add Shortcut"), "plus"_sym),
                    new PrimaryButton(QStringLiteral("Sign In"))});
    };
    m_exhibits.append({"primary-button", "normal", primaries, {}});
    m_exhibits.append({"primary-button", "hover", primaries,
                       [](QWidget *w) { return each<PrimaryButton>(w, [](PrimaryButton *b) { hover(b); }); }});
    m_exhibits.append({"primary-button", "pressed", primaries,
                       [](QWidget *w) { return each<PrimaryButton>(w, [](PrimaryButton *b) { b->setDown(true); }); }});
    m_exhibits.append({"primary-button", "disabled", primaries,
                       [](QWidget *w) { return each<PrimaryButton>(w, [](PrimaryButton *b) { b->setEnabled(false); }); }});

    const auto icons = [] {
        // The tinted button gets the accent colour at 16 % opacity as its background.
        auto *tinted = new IconButton("clock.fill"_sym, Palette::withOpacity(Palette::accent(), 0.16));
        return row({new IconButton("gearshape.fill"_sym), new IconButton("arrow.clockwise"_sym),
                    new IconButton("pencil"_sym), new IconButton("trash"_sym), tinted},
                   8);
    };
    m_exhibits.append({"icon-button", "normal", icons, {}});
    m_exhibits.append({"icon-button", "hover", icons,
                       [](QWidget *w) { return each<IconButton>(w, [](IconButton *b) { hover(b); }); }});
    m_exhibits.append({"icon-button", "pressed", icons,
                       [](QWidget *w) { return each<IconButton>(w, [](IconButton *b) { b->setDown(true); }); }});
    m_exhibits.append({"icon-button", "disabled", icons,
                       [](QWidget *w) { return each<IconButton>(w, [](IconButton *b) { b->setEnabled(false); }); }});

    const auto editors = [] {
        return row({new EditorButton(QStringLiteral("Save Shortcut"), EditorButton::Style::Primary),
                    new EditorButton(QStringLiteral("Cancel"), EditorButton::Style::Secondary),
                    new EditorButton(QStringLiteral("Clear"), EditorButton::Style::Tertiary),
                    new EditorButton(QStringLiteral("Capture Shortcut"), EditorButton::Style::Action)},
                   14);
    };
    m_exhibits.append({"editor-button", "normal", editors, {}});
    m_exhibits.append({"editor-button", "hover", editors,
                       [](QWidget *w) { return each<EditorButton>(w, [](EditorButton *b) { hover(b); }); }});
    m_exhibits.append({"editor-button", "pressed", editors,
                       [](QWidget *w) { return each<EditorButton>(w, [](EditorButton *b) { press(b); }, 250); }});
    m_exhibits.append({"editor-button", "disabled", editors,
                       [](QWidget *w) { return each<EditorButton>(w, [](EditorButton *b) { b->setEnabled(false); }); }});
}

void GalleryCatalog::addPills()
{
    // kinds and texts are read at the same index, so the two lists must keep the same length and
    // order.
    const QList<QPair<QString, StatusPill::Kind>> kinds = {
        {"active", StatusPill::Kind::Active}, {"inactive", StatusPill::Kind::Inactive},
        {"info", StatusPill::Kind::Info},     {"warn", StatusPill::Kind::Warn},
        {"danger", StatusPill::Kind::Danger},
    };
    const QStringList texts = {"Active", "Paused", "Popup", "Grace period", "Failed"};
    for (int i = 0; i < kinds.size(); ++i) {
        const auto kind = kinds[i].second;
        const QString text = texts[i];
        // kind and text are captured by value because the factory runs long after this loop has
        // ended.
        m_exhibits.append({"status-pill", kinds[i].first, [kind, text] { return row({new StatusPill(text, kind)}); }, {}});
    }
    // An empty text shows how the pill draws with no label.
    m_exhibits.append({"status-pill", "empty", [] { return row({new StatusPill(QString(), StatusPill::Kind::Info)}); }, {}});
}

void GalleryCatalog::addCards()
{
    m_exhibits.append({"surface-card", "content", [] {
                           auto *card = new SurfaceCard;
                           auto *top = row({label(QStringLiteral("Actions today"), TypeScale::headline()),
                                            new StatusPill(QStringLiteral("Active"), StatusPill::Kind::Active)});
                           card->contentLayout()->addWidget(top);
                           card->contentLayout()->addWidget(label(QStringLiteral("128"), TypeScale::hero()));
                           card->contentLayout()->addWidget(
                               label(QStringLiteral("Counted by the backend's usage analytics"), TypeScale::caption(), true));
                           card->setMinimumWidth(320);
                           return card;
                       },
                       {}});
    m_exhibits.append({"glass-card", "content", [] {
                           auto *card = new GlassCard;
                           card->contentLayout()->setSpacing(12);
                           card->contentLayout()->addWidget(label(QStringLiteral("Welcome back"), TypeScale::title()));
                           auto *email = new QLineEdit;
                           email->setPlaceholderText(QStringLiteral("Email"));
                           auto *password = new QLineEdit;
                           password->setPlaceholderText(QStringLiteral("Password"));
                           password->setEchoMode(QLineEdit::Password);
                           card->contentLayout()->addWidget(email);
                           card->contentLayout()->addWidget(password);
                           auto *signIn = new PrimaryButton(QStringLiteral("Sign In"), "arrow.right.circle.fill"_sym);
                           signIn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                           card->contentLayout()->addWidget(signIn);
                           card->setMinimumWidth(340);
                           return card;
                       },
                       {}});
    m_exhibits.append({"search-field", "empty", [] {
                           auto *field = new SearchField;
                           field->setMinimumWidth(360);
                           return field;
                       },
                       {}});
    m_exhibits.append({"search-field", "text", [] {
                           auto *field = new SearchField;
                           field->setMinimumWidth(360);
                           field->setText(QStringLiteral("grammar"));
                           return field;
                       },
                       {}});
    m_exhibits.append({"search-field", "focused", [] {
                           auto *field = new SearchField;
                           field->setMinimumWidth(360);
                           field->setText(QStringLiteral("translate"));
                           return field;
                       },
                       [](QWidget *w) {
                           w->window()->activateWindow();
                           QApplication::setActiveWindow(w->window());
                           static_cast<SearchField *>(w)->lineEdit()->setFocus(Qt::TabFocusReason);
                           return 50;
                       }});
}

void GalleryCatalog::addLoading()
{
    LoadingStateManager *loading = m_loading;
    // The lambdas keep a pointer to the member counter, so the catalog must outlive the exhibits
    // it holds.
    int *counter = &m_requests;
    // Each showing loads its own request, so exhibits never share a state.
    const auto nextId = [counter] { return QStringLiteral("gallery_%1").arg(++*counter); };

    m_exhibits.append({"loading-overlay", "hidden", [loading] {
                           auto *content = sampleContent();
                           // Nothing ever starts the id "gallery_idle", so this overlay stays in
                           // its hidden state.
                           new LoadingOverlay(loading, QStringLiteral("gallery_idle"), content);
                           return content;
                       },
                       {}});
    m_exhibits.append({"loading-overlay", "shown", [loading] {
                           auto *content = sampleContent();
                           // The overlay is built with no id. The settle step gives it a fresh id,
                           // starts loading it and returns 550 ms.
                           new LoadingOverlay(loading, QString(), content);
                           return content;
                       },
                       [loading, nextId](QWidget *w) {
                           const QString id = nextId();
                           w->findChild<LoadingOverlay *>()->setRequestId(id);
                           loading->startLoading(id, OutputAction::Popup, QStringLiteral("gemini-2.5-flash"));
                           return 150 + 400;
                       }});
    m_exhibits.append({"inline-indicator", "loading", [loading] {
                           return row({label(QStringLiteral("Enhancing prompt"), TypeScale::body()),
                                       new InlineLoadingIndicator(loading, QString(), QStringLiteral("text"))},
                                      8);
                       },
                       [loading, nextId](QWidget *w) {
                           const QString id = nextId();
                           auto *indicator = w->findChild<InlineLoadingIndicator *>();
                           // The indicator is built for its request; rebuild it with the new id.
                           auto *fresh = new InlineLoadingIndicator(loading, id, QStringLiteral("text"));
                           // replaceWidget hands back the layout item, which the caller then owns,
                           // and leaves the old widget undeleted. Both are deleted here.
                           delete w->layout()->replaceWidget(indicator, fresh); // the old item is ours
                           delete indicator;
                           loading->startLoading(id, OutputAction::Popup, QStringLiteral("gemini-2.5-flash"));
                           return 250;
                       }});
    m_exhibits.append({"inline-indicator", "error", [loading] {
                           auto *w = new QWidget;
                           w->setMinimumSize(320, 60);
                           auto *l = new QHBoxLayout(w);
                           l->addWidget(new InlineLoadingIndicator(loading, QString(), QStringLiteral("text")), 0,
                                        Qt::AlignCenter);
                           return w;
                       },
                       [](QWidget *w) {
                           // The error state is set directly, with no request behind it.
                           w->findChild<InlineLoadingIndicator *>()->showError(QStringLiteral("Generation failed"));
                           return 400;
                       }});
    m_exhibits.append({"processing-indicator", "shown", [loading] {
                           auto *w = new QWidget;
                           auto *l = new QHBoxLayout(w);
                           l->setContentsMargins(0, 0, 0, 0);
                           l->addWidget(new ReplaceTextLoadingIndicator(loading, QString()));
                           w->setMinimumSize(200, 50);
                           return w;
                       },
                       [loading, nextId](QWidget *w) {
                           const QString id = nextId();
                           // As with the overlay, the id is assigned after building, then its
                           // loading starts and 450 ms is returned.
                           w->findChild<ReplaceTextLoadingIndicator *>()->setRequestId(id);
                           loading->startLoading(id, OutputAction::Clipboard, QStringLiteral("gemini-2.5-flash"));
                           return 150 + 300;
                       }});
    m_exhibits.append({"spinner", "sizes", [] {
                           auto *big = new Spinner(50);
                           big->setLineWidth(3);
                           big->setStroke(Spinner::Stroke::Gradient);
                           return row({new Spinner(16), new Spinner(24), big}, 20);
                       },
                       {}});
}

void GalleryCatalog::addResponsive()
{
    const auto view = [](QSize window) {
        return [window] {
            auto *frame = new QWidget;
            // A 1000x700 window gives a 944x644 frame, so after the stage's margins the window has
            // the size being shown.
            frame->setFixedSize(window - QSize(56, 56)); // the stage adds 28 on each side
            auto *layout = new QVBoxLayout(frame);
            auto *card = new SurfaceCard;
            auto *name = label(QStringLiteral("Shortcut name (16 px, 14 px when compact)"), TypeScale::body());
            // The font is 16 px in the regular layout and 14 px in the compact one, and the
            // padding is 24 and 12.
            responsiveFont(name, 16, 14);
            auto *state = label(QString(), TypeScale::caption(), true);
            card->contentLayout()->addWidget(name);
            card->contentLayout()->addWidget(state);
            card->contentLayout()->addStretch();
            layout->addWidget(card);
            responsivePadding(frame, 24, 12);
            auto *tracker = responsiveLayout(frame);
            // The caption shows the tracked window size and the mode it was handed, for example
            // "window 1000 x 700: regular, padding 24".
            const auto describe = [state, tracker](bool compact) {
                state->setText(QStringLiteral("window %1 x %2: %3")
                                   .arg(tracker->windowSize().width())
                                   .arg(tracker->windowSize().height())
                                   .arg(compact ? QStringLiteral("compact, padding 12") : QStringLiteral("regular, padding 24")));
            };
            // Using the label as the connection's context ends the connection when the label is
            // destroyed.
            QObject::connect(tracker, &ResponsiveLayout::compactChanged, state, describe);
            // The first text is written before the tracker has reported anything.
            describe(false);
            return frame;
        };
    };
    // The two exhibits differ only by one pixel of width: 1000 for the regular one and 999 for the
    // compact one.
    m_exhibits.append({"responsive", "regular", view(QSize(1000, 700)), [](QWidget *w) {
                           auto *tracker = responsiveLayout(w);
                           // compactChanged is emitted again with the tracker's current value once
                           // the widget is on stage, so the caption matches the size actually
                           // tracked.
                           Q_EMIT tracker->compactChanged(tracker->isCompact());
                           return 0;
                       }});
    m_exhibits.append({"responsive", "compact", view(QSize(999, 700)), [](QWidget *w) {
                           auto *tracker = responsiveLayout(w);
                           Q_EMIT tracker->compactChanged(tracker->isCompact());
                           return 0;
                       }});
}
