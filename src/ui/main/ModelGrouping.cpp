/*
 * Stateless helpers for the model picker. detectProvider names a model's provider by substring
 * tests. groups buckets a catalogue under those names and orders both the buckets and their
 * models. iconFor and paintTile choose and draw a model's icon. The row buttons and the selector
 * both draw with these, so a change here shows in both.
 */
#include "ui/main/ModelGrouping.h"

#include "ui/design/IconRegistry.h"
#include "ui/design/Palette.h"
#include "ui/design/Radii.h"
#include "ui/design/RoundedShape.h"

#include <QCollator>
#include <QMap>
#include <QPainter>

namespace vantrel {

QString ModelGrouping::detectProvider(const QString &modelId)
{
    // The tests run in order on substrings anywhere in the id, so the first hit decides: an id
    // containing both "gemini" and "openai" is Gemini.
    const QString id = modelId.toLower();
    if (id.contains(QLatin1String("gemini")) || id.contains(QLatin1String("google")))
        return QStringLiteral("Gemini");
    // The "gpt-" and "o4" tests match only at the start of the id, unlike the others.
    if (id.contains(QLatin1String("openai")) || id.startsWith(QLatin1String("gpt-")) || id.startsWith(QLatin1String("o4")))
        return QStringLiteral("OpenAI");
    if (id.contains(QLatin1String("claude")) || id.contains(QLatin1String("anthropic")))
        return QStringLiteral("Anthropic");
    if (id.contains(QLatin1String("llama")) || id.contains(QLatin1String("meta")))
        return QStringLiteral("Meta (Llama)");
    if (id.contains(QLatin1String("grok")) || id.contains(QLatin1String("xai")))
        return QStringLiteral("Grok");
    return QStringLiteral("Other");
}

QList<ModelGroup> ModelGrouping::groups(const QList<ModelInfo> &models)
{
    QMap<QString, QList<ModelInfo>> byProvider;
    // operator[] makes the bucket on first use, and QMap keeps the buckets sorted by provider
    // name.
    for (const ModelInfo &m : models)
        byProvider[detectProvider(m.id)].append(m);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (QList<ModelInfo> &list : byProvider)
        std::stable_sort(list.begin(), list.end(),
                         [&](const ModelInfo &a, const ModelInfo &b) { return collator.compare(a.displayName, b.displayName) < 0; });
    static const QStringList order{QStringLiteral("OpenAI"), QStringLiteral("Gemini"), QStringLiteral("Anthropic"),
                                   QStringLiteral("Meta (Llama)"), QStringLiteral("Grok"), QStringLiteral("Other")};
    QList<ModelGroup> out;
    // take removes each ordered bucket, so the loop that follows sees only the leftovers; with
    // value() instead, every group would be appended twice.
    for (const QString &provider : order)
        if (byProvider.contains(provider))
            out.append({provider, byProvider.take(provider)});
    // Providers outside the fixed order follow by name (the detection names none today).
    for (auto it = byProvider.cbegin(); it != byProvider.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

ModelGrouping::Icon ModelGrouping::iconFor(const std::optional<ModelInfo> &model, const QPalette &palette)
{
    if (model && model->id.startsWith(QLatin1String("gemini-")))
        return {"sparkles"_sym, Palette::blue(palette)};
    if (model && model->id.startsWith(QLatin1String("gpt-")))
        return {"brain.head.profile"_sym, Palette::green(palette)};
    return {"cpu"_sym, Palette::gray(palette)};
}

void ModelGrouping::paintTile(QPainter &p, const QRectF &box, const Icon &icon, qreal devicePixelRatio)
{
    // save and restore keep the antialiasing hint from leaking into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(RoundedShape::path(box, Radii::icon), Palette::withOpacity(icon.color, 0.1));
    constexpr int symbolSize = 16;
    // Centring the 16-pixel symbol: a 24-pixel box at (0, 0) has its centre at (12, 12), so the
    // pixmap's corner goes to (4, 4).
    p.drawPixmap(QPointF(box.center().x() - symbolSize / 2.0, box.center().y() - symbolSize / 2.0).toPoint(),
                 IconRegistry::pixmap(icon.symbol, symbolSize, icon.color, devicePixelRatio));
    p.restore();
}

} // namespace vantrel
