/*
 * Shows a failed load in a centred column and passes the retry button's clicks on as retryClicked.
 * The full description is stored apart from the text on screen. fitDescription() refits it to at
 * most three lines at the label's width on every setDescription() and every resize. When the fit
 * cut anything, the whole description goes into the tool tip.
 */
#include "ui/history/ErrorView.h"

#include "ui/history/RetryButton.h"
#include "ui/history/StateSymbol.h"

#include "ui/design/Palette.h"
#include "ui/design/TokenLabel.h"
#include "ui/design/TypeScale.h"

#include <QTextLayout>
#include <QVBoxLayout>

namespace vantrel {

namespace {
// The description label is fixed at this width, so the fit does not depend on the window's width.
constexpr int textWidth = 440;

// The text as it fits in `lines` lines of `width` pixels, the last one elided.
QString fitLines(const QString &text, const QFont &font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        // An invalid line means the text ran out before the line limit was reached.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        if (n == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            out += QFontMetrics(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        out += part;
    }
    layout.endLayout();
    return out;
}
}

ErrorView::ErrorView(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_text(new TokenLabel(QString(), &Palette::textSecondary, TypeScale::subheadline(), this))
    , m_retry(new RetryButton(this))
{
    auto *heading = new TokenLabel(title, &Palette::textPrimary, TypeScale::weighted(TypeScale::title3(), QFont::DemiBold), this);
    heading->setAlignment(Qt::AlignCenter);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setFixedWidth(textWidth);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_retry, &RetryButton::clicked, this, &ErrorView::retryClicked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new StateSymbol("exclamationmark.triangle.fill"_sym, &Palette::warn, 80, this), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ErrorView::setDescription(const QString &description)
{
    m_description = description;
    fitDescription();
}

QString ErrorView::shownDescription() const
{
    return m_text->text();
}

void ErrorView::fitDescription()
{
    // The fit always starts from the stored full description, never from the already-cut label
    // text, so a wider label can show more again.
    m_text->setText(fitLines(m_description, m_text->font(), m_text->width(), maximumLines));
    // Tool tips guess rich text from the content: backend text goes in escaped, as rich text.
    m_text->setToolTip(m_text->text() == m_description
                           ? QString()
                           : QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(m_description.toHtmlEscaped()));
}

void ErrorView::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the description is refitted at the label's current width.
    QWidget::resizeEvent(event);
    fitDescription();
}

} // namespace vantrel
