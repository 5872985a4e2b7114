/*
 * Builds the gallery's single scrolling page: a checkbox swaps the application palette, and each
 * swap calls rebuild, which recreates every exhibit from the catalogue into a two-column grid of
 * state labels and staged widgets. The constructor creates the scroll area once, and rebuild only
 * replaces its content. Settle callbacks run from a zero-delay timer, so they start after the new
 * page is laid out and shown. Headings assume the catalogue lists each component's exhibits next
 * to each other.
 */
#include "GalleryWindow.h"

#include "GalleryCatalog.h"
#include "Stage.h"

#include "ui/design/Palette.h"
#include "ui/design/TypeScale.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

using namespace vantrel;

GalleryWindow::GalleryWindow(GalleryCatalog *catalog, QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_outer(new QVBoxLayout(this))
{
    setWindowTitle(QStringLiteral("Vantrel UI gallery"));
    auto *dark = new QCheckBox(QStringLiteral("Dark palette"));
    dark->setChecked(Palette::isDark());
    connect(dark, &QCheckBox::toggled, this, [this](bool on) {
        QApplication::setPalette(on ? Palette::darkPalette() : Palette::lightPalette());
        rebuild();
    });
    m_outer->addWidget(dark);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_outer->addWidget(scroll, 1);
    rebuild();
    resize(1100, 900);
}

void GalleryWindow::rebuild()
{
    // The scroll area made in the constructor is looked up by type here rather than kept in a
    // field.
    auto *scroll = findChild<QScrollArea *>();
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    int line = 0;
    QString component;
    QList<std::pair<QWidget *, std::function<int(QWidget *)>>> pending;
    for (const Exhibit &exhibit : m_catalog->exhibits()) {
        if (exhibit.component == QLatin1String("responsive"))
            continue; // full windows: shown by the screenshots only
        // A heading is added whenever the component name changes, so a component whose exhibits
        // are not adjacent would get a second heading.
        if (exhibit.component != component) {
            component = exhibit.component;
            auto *heading = new QLabel(component);
            heading->setFont(TypeScale::title3());
            // The heading spans both columns and takes a row of its own; each exhibit then takes
            // one row, with its state label in column 0 and its stage in column 1.
            grid->addWidget(heading, line++, 0, 1, 2);
        }
        auto *state = new QLabel(exhibit.state);
        state->setFont(TypeScale::caption());
        grid->addWidget(state, line, 0, Qt::AlignTop | Qt::AlignRight);
        QWidget *built = exhibit.build();
        auto *stage = new Stage(built, 16);
        grid->addWidget(stage, line++, 1, Qt::AlignLeft);
        // The built widget, not its Stage wrapper, is what settle receives.
        if (exhibit.settle)
            pending.append({built, exhibit.settle});
    }
    grid->setColumnStretch(1, 1);
    m_page = new Stage(content, 0);
    // takeWidget gives up ownership of the previous page, so deleting it frees the old exhibits;
    // on the first call it returns null, which delete ignores.
    delete scroll->takeWidget();
    scroll->setWidget(m_page);
    // Settle once everything is laid out and shown.
    QTimer::singleShot(0, m_page, [pending] {
        for (const auto &[widget, settle] : pending)
            settle(widget);
    });
}
