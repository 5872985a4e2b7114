/*
 * Shows the catalogue's models in a window-modal dialog and rebuilds its whole body whenever the
 * catalogue's model list, loading flag or error changes. The body is one content widget that
 * rebuild() replaces: a spinner while loading, the error with a Retry button, or a scrolling list
 * of rows. A click on a row emits picked() with that model, and Retry emits retryRequested(). The
 * dialog itself neither stores a pick nor reloads; it only keeps the chosen id so that rebuilt
 * rows show it.
 */
#include "ui/main/ModelSheet.h"
#include "ui/design/PageScrollArea.h"

#include "execution/ModelManager.h"
#include "ui/design/CompactButton.h"
#include "ui/design/Palette.h"
#include "ui/design/ScreenFit.h"
#include "ui/design/Spinner.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"
#include "ui/main/ModelRowButton.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vantrel {

ModelSheet::ModelSheet(ModelManager *catalogue, QWidget *parent)
    : QDialog(parent)
    , m_catalogue(catalogue)
{
    setWindowTitle(tr("Select AI Model"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *title = new QHBoxLayout;
    title->addWidget(new TokenLabel(tr("Select AI Model"), &Palette::textPrimary, TypeScale::weighted(TypeScale::title3(), QFont::DemiBold), this));
    title->addStretch(1);
    auto *close = new CompactButton(tr("Close"), CompactButton::Kind::Bordered, this);
    connect(close, &CompactButton::clicked, this, &QDialog::reject);
    title->addWidget(close);
    layout->addLayout(title);
    layout->addSpacing(8);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body, 1);
    // The minimum size is 452 × 440 unless ScreenFit reports less room, in which case each side is
    // cut down to fit.
    setMinimumSize(QSize(452, 440).boundedTo(ScreenFit::room(this).size()));
    ScreenFit::hangFromOwner(this);

    // Each of these signals leads to a full rebuild, so one catalogue change that raises several
    // of them rebuilds once per signal.
    connect(catalogue, &ModelManager::availableModelsChanged, this, &ModelSheet::rebuild);
    connect(catalogue, &ModelManager::isLoadingChanged, this, &ModelSheet::rebuild);
    connect(catalogue, &ModelManager::errorChanged, this, &ModelSheet::rebuild);
    rebuild();
}

void ModelSheet::setSelectedId(const std::optional<QString> &id)
{
    // Stored first so that rows built by a later rebuild() get the same mark; the loop only
    // updates the rows that exist now.
    m_selectedId = id;
    for (ModelRowButton *row : rows())
        row->setSelected(id && row->model().id == *id);
}

QList<ModelRowButton *> ModelSheet::rows() const
{
    // Searched under the current content only, so rows of a replaced content still waiting for
    // deletion are not returned.
    return m_content ? m_content->findChildren<ModelRowButton *>() : QList<ModelRowButton *>{};
}

QString ModelSheet::statusText() const
{
    return m_status;
}

void ModelSheet::rebuild()
{
    // The old content is hidden at once so old and new never show together, and it is deleted once
    // control returns to the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *box = new QVBoxLayout(m_content);
    box->setContentsMargins(0, 0, 0, 0);
    m_status.clear();
    // Without a catalogue (the QPointer went null) the sheet shows an empty body and the status
    // text stays empty.
    if (!m_catalogue) {
        m_body->addWidget(m_content);
        return;
    }
    if (m_catalogue->isLoading()) {
        m_status = tr("Loading models…");
        auto *row = new QHBoxLayout;
        row->addWidget(new Spinner(16, m_content));
        row->addWidget(new TokenLabel(m_status, &Palette::textSecondary, TypeScale::body(), m_content));
        row->addStretch(1);
        box->addLayout(row);
        box->addStretch(1);
    } else if (m_catalogue->error()) {
        m_status = tr("Error: %1").arg(*m_catalogue->error());
        auto *text = new TokenLabel(m_status, &Palette::red, TypeScale::body(), m_content);
        text->setWordWrap(true);
        box->addWidget(text);
        auto *retry = new CompactButton(tr("Retry"), CompactButton::Kind::Bordered, m_content);
        connect(retry, &CompactButton::clicked, this, &ModelSheet::retryRequested);
        box->addWidget(retry, 0, Qt::AlignLeft);
        box->addStretch(1);
    } else {
        auto *scroll = new PageScrollArea(m_content);
        scroll->setFrameShape(QFrame::StyledPanel);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (const ModelInfo &model : m_catalogue->availableModels()) {
            auto *row = new ModelRowButton(model, ModelRowButton::Look::Plain, list);
            // Rows are marked against the stored id; if the catalogue holds no model with that id,
            // no row shows as chosen.
            row->setSelected(m_selectedId && model.id == *m_selectedId);
            // The model is captured by value, so a row reports the model it was built from even
            // after the catalogue's list changes.
            connect(row, &ModelRowButton::clicked, this, [this, model] { Q_EMIT picked(model); });
            rows->addWidget(row);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        box->addWidget(scroll, 1);
    }
    m_body->addWidget(m_content);
}

} // namespace vantrel
