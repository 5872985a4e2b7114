/*
 * An expandable model picker: a header showing the current choice, and under it a panel whose
 * content is thrown away and rebuilt whenever the catalogue's models, loading state or error
 * change. The first show the application makes loads the catalogue and reconciles the choice with
 * it. A header click toggles the panel, loading first if the list is empty, and opens the modal
 * ModelSheet when an empty or failed list is closed. Picks from the list and from the sheet both
 * pass through pick. Before panel content is hidden or destroyed, focus moves off it to the
 * header.
 */
#include "ui/main/ModelSelector.h"

#include "core/Launch.h"
#include "execution/ModelManager.h"
#include "ui/design/CompactButton.h"
#include "ui/design/PageScrollArea.h"
#include "ui/design/Palette.h"
#include "ui/design/RoundedShape.h"
#include "ui/design/Spinner.h"
#include "ui/design/TabOrder.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/main/ModelGrouping.h"
#include "ui/main/ModelRowButton.h"
#include "ui/main/ModelSelectorHeader.h"
#include "ui/main/ModelSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// One radius serves the fill and both borders in paintEvent; lists taller than listMaximumHeight
// scroll.
constexpr int cornerRadius = 14;
constexpr int listMaximumHeight = 280;

// A provider heading: upper case, letter-spaced, on a faint band.
QLabel *sectionHeading(const QString &provider, QWidget *parent)
{
    QFont font = TypeScale::weighted(TypeScale::system(13), QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    auto *label = new TokenLabel(provider.toUpper(), &Palette::textSecondary, font, parent);
    // sectionTitles finds the headings by this object name.
    label->setObjectName(QStringLiteral("providerHeading"));
    label->setContentsMargins(16, 8, 16, 8);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    // Grey at 5 % composited over the surface gives an opaque colour, so the auto-filled band
    // paints solid.
    pal.setColor(QPalette::Window, Palette::over(Palette::withOpacity(Palette::gray(pal), 0.05), Palette::surface(pal)));
    label->setPalette(pal);
    return label;
}
}

ModelSelector::ModelSelector(ModelManager *catalogue, QWidget *parent)
    : QWidget(parent)
    , m_catalogue(catalogue)
    , m_header(new ModelSelectorHeader(this))
    , m_panel(new QWidget(this))
    , m_panelLayout(new QVBoxLayout(m_panel))
{
    auto *layout = new QVBoxLayout(this);
    // The margins keep the children off the outer pixel, where the border is painted.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    // The list keeps clear of the rounded edge below it.
    m_panelLayout->setContentsMargins(1, 0, 1, 8);
    m_panelLayout->setSpacing(0);
    layout->addWidget(m_panel);
    m_panel->hide();
    connect(m_header, &ModelSelectorHeader::clicked, this, &ModelSelector::clickHeader);
    // Every catalogue change rebuilds the panel, even while it is collapsed.
    connect(catalogue, &ModelManager::availableModelsChanged, this, &ModelSelector::rebuildPanel);
    connect(catalogue, &ModelManager::isLoadingChanged, this, &ModelSelector::rebuildPanel);
    connect(catalogue, &ModelManager::errorChanged, this, &ModelSelector::rebuildPanel);
    m_header->showModel(m_selected, false);
    rebuildPanel();
}

void ModelSelector::setSelectedModel(const std::optional<ModelInfo> &model)
{
    // An unchanged value triggers no rebuild and no push. A choice set here reaches the catalogue
    // only when present, and unlike setChoice it emits no signal.
    if (model == m_selected)
        return;
    m_selected = model;
    if (model && m_catalogue)
        m_catalogue->setSelectedModel(model);
    m_header->showModel(m_selected, m_expanded);
    rebuildPanel();
}

void ModelSelector::setChoice(const std::optional<ModelInfo> &model)
{
    m_selected = model;
    m_header->showModel(m_selected, m_expanded);
    // Rows are re-marked in place by id rather than rebuilt.
    for (ModelRowButton *row : rows())
        row->setSelected(model && row->model().id == model->id);
    if (m_sheet)
        m_sheet->setSelectedId(model ? std::optional<QString>(model->id) : std::nullopt);
    // Emitted even when the choice did not change.
    Q_EMIT selectedModelChanged(model);
}

QList<ModelRowButton *> ModelSelector::rows() const
{
    // findChildren searches recursively, so it reaches the rows inside the scroll area. Content
    // still waiting for deleteLater is no longer m_panelContent, so it is left out.
    return m_panelContent ? m_panelContent->findChildren<ModelRowButton *>() : QList<ModelRowButton *>{};
}

QStringList ModelSelector::sectionTitles() const
{
    QStringList out;
    if (m_panelContent)
        for (QLabel *label : m_panelContent->findChildren<QLabel *>(QStringLiteral("providerHeading")))
            out.append(label->text());
    return out;
}

void ModelSelector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system; only the first show the application
    // makes starts the load, once per selector.
    if (!m_appeared && !event->spontaneous()) {
        m_appeared = true;
        launch(loadThenSync(), this);
    }
}

QCoro::Task<void> ModelSelector::load()
{
    if (m_catalogue)
        co_await m_catalogue->fetchModels();
}

QCoro::Task<void> ModelSelector::loadThenSync()
{
    // The selector can be destroyed while the load is awaited; the QPointer tells whether it still
    // exists before any member is touched.
    QPointer<ModelSelector> self(this);
    co_await load();
    if (!self || !m_catalogue)
        co_return;
    // The owner's choice wins, listed or not; without one the catalogue's stands.
    if (m_selected)
        m_catalogue->setSelectedModel(m_selected);
    else
        setChoice(m_catalogue->selectedModel());
}

void ModelSelector::clickHeader()
{
    if (!m_catalogue)
        return;
    // Read before the load starts: the load turns the catalogue to loading at once (and clears
    // its error), and closing an empty or failed list must still open the sheet.
    const bool idle = !m_catalogue->isLoading();
    const bool emptyOrFailed = m_catalogue->availableModels().isEmpty() || m_catalogue->error().has_value();
    // Example: an empty, failed list is open. The click finds it idle and failed, starts a new
    // load, closes the panel and, because it read idle and failed before the load began, opens the
    // sheet. If a load was already running, the click only closes the panel.
    if (m_catalogue->availableModels().isEmpty() && idle)
        launch(load(), this);
    setExpanded(!m_expanded);
    if (!m_expanded && idle && emptyOrFailed)
        showSheet();
}

void ModelSelector::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // The panel is chained on each opening, since its content may have been rebuilt while it was
    // closed.
    if (expanded)
        chainPanel();
    m_panel->setVisible(expanded);
    m_header->showModel(m_selected, expanded);
    update();
}

void ModelSelector::pick(const ModelInfo &model, bool fromSheet)
{
    // setChoice emits selectedModelChanged before modelSelected, so each pick gives both signals
    // in that order.
    setChoice(model);
    if (m_catalogue)
        m_catalogue->setSelectedModel(model);
    Q_EMIT modelSelected(model);
    if (fromSheet) {
        if (m_sheet)
            m_sheet->accept();
    } else {
        // The list closes under the row that was picked with the keys: the focus goes back to
        // the header it came from, not on to whatever Qt finds next (the sheet's close button,
        // where the next Space would drop the whole shortcut).
        keepFocusOutOfPanel();
        setExpanded(false);
    }
}

void ModelSelector::retry()
{
    // No rebuild here: the catalogue's change signals rebuild the panel.
    launch(load(), this);
}

void ModelSelector::showSheet()
{
    if (m_sheet || !m_catalogue)
        return;
    auto *sheet = new ModelSheet(m_catalogue, this);
    // The sheet is deleted when it closes; open() below shows it window-modal and returns at once.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setSelectedId(m_selected ? std::optional<QString>(m_selected->id) : std::nullopt);
    connect(sheet, &ModelSheet::picked, this, [this](const ModelInfo &model) { pick(model, true); });
    connect(sheet, &ModelSheet::retryRequested, this, &ModelSelector::retry);
    m_sheet = sheet;
    sheet->open();
}

void ModelSelector::chainPanel()
{
    // The list is built (and the picker put in its form) after the rest of the form, so Qt puts
    // its controls at the end of the Tab order: they go where they are drawn, right after the
    // header.
    if (m_panelContent && m_header->window() == m_panelContent->window())
        TabOrder::chain(QList<QWidget *>{m_header} + TabOrder::inLayoutOrder(m_panelContent));
}

void ModelSelector::keepFocusOutOfPanel()
{
    QWidget *focus = QApplication::focusWidget();
    // If a focused row were hidden or deleted, focus would go wherever Qt picks next, so the
    // header takes it first.
    if (focus && m_panel->isAncestorOf(focus))
        m_header->setFocus(Qt::OtherFocusReason);
}

void ModelSelector::rebuildPanel()
{
    keepFocusOutOfPanel();
    if (m_panelContent) {
        // Hidden at once because deleteLater waits for the event loop; without this, old and new
        // content would show together.
        m_panelContent->hide();
        m_panelContent->deleteLater();
    }
    m_panelContent = new QWidget(m_panel);
    auto *box = new QVBoxLayout(m_panelContent);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // m_status holds the status text now shown; it is empty when the list is shown or nothing is.
    m_status.clear();
    if (!m_catalogue) {
        m_panelLayout->addWidget(m_panelContent);
        return;
    }
    // Wraps a status widget in a padded row ending in a stretch, and returns the row so callers
    // can add to it.
    auto addStatus = [&](QWidget *widget) {
        auto *padded = new QWidget(m_panelContent);
        auto *row = new QHBoxLayout(padded);
        row->setContentsMargins(16, 14, 16, 14);
        row->addWidget(widget);
        row->addStretch(1);
        box->addWidget(padded);
        return row;
    };
    // Loading takes precedence over an error, and an error over an empty list, so a reload hides a
    // stale error.
    if (m_catalogue->isLoading()) {
        m_status = tr("Loading models...");
        auto *row = addStatus(new Spinner(16, m_panelContent));
        // Index 1 puts the text after the spinner and before the stretch.
        row->insertWidget(1, new TokenLabel(m_status, &Palette::textSecondary, TypeScale::body(), m_panelContent));
    } else if (m_catalogue->error()) {
        m_status = tr("Error: %1").arg(*m_catalogue->error());
        auto *text = new TokenLabel(m_status, &Palette::red, TypeScale::body(), m_panelContent);
        text->setWordWrap(true);
        auto *row = addStatus(text);
        // The stretch on the text lets it wrap and holds Retry at the right.
        row->setStretch(0, 1);
        auto *retry = new CompactButton(tr("Retry"), CompactButton::Kind::Bordered, m_panelContent);
        connect(retry, &CompactButton::clicked, this, &ModelSelector::retry);
        row->addWidget(retry);
    } else if (m_catalogue->availableModels().isEmpty()) {
        m_status = tr("No models available.");
        addStatus(new TokenLabel(m_status, &Palette::textSecondary, TypeScale::body(), m_panelContent));
    } else {
        // The rows are the stops; the area only keeps the focused one in view.
        auto *scroll = new PageScrollArea(m_panelContent);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        list->setAutoFillBackground(false);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const ModelGroup &group : ModelGrouping::groups(m_catalogue->availableModels())) {
            rows->addWidget(sectionHeading(group.provider, list));
            for (const ModelInfo &model : group.models) {
                auto *row = new ModelRowButton(model, ModelRowButton::Look::Tiled, list);
                row->setSelected(m_selected && m_selected->id == model.id);
                // The model is captured by value, so the connection keeps its own copy.
                connect(row, &ModelRowButton::clicked, this, [this, model] { pick(model, false); });
                rows->addWidget(row);
            }
        }
        scroll->setWidget(list);
        // A transparent viewport lets the panel's background show through.
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setMaximumHeight(listMaximumHeight);
        // Short lists show whole without scrolling: a 150-pixel list gets a minimum of 150, while
        // a 600-pixel one is held at 280.
        scroll->setMinimumHeight(std::min(listMaximumHeight, list->sizeHint().height()));
        box->addWidget(scroll);
    }
    m_panelLayout->addWidget(m_panelContent);
    chainPanel();
}

void ModelSelector::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QRectF box(rect());
    p.fillPath(RoundedShape::path(box, cornerRadius), Palette::surface(pal));
    if (m_expanded) {
        p.setPen(QPen(Palette::accent(pal), 2));
        // Expanded: a 2-pixel accent border plus a separator under the header. QRect::bottom() is
        // one pixel above the header's lower edge, so y is the first row below it, and +0.5
        // centres the 1-pixel line on that row.
        p.drawPath(RoundedShape::innerStroke(box, cornerRadius, 2));
        p.setPen(QPen(Palette::separator(pal), 1));
        const int y = m_header->geometry().bottom() + 1;
        p.drawLine(QPointF(1, y + 0.5), QPointF(width() - 1, y + 0.5));
    } else {
        // Collapsed: a thin grey border at 30 %.
        p.setPen(QPen(Palette::withOpacity(Palette::gray(pal), 0.3), 1));
        p.drawPath(RoundedShape::innerStroke(box, cornerRadius));
    }
}

} // namespace vantrel
