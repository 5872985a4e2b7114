#pragma once

#include "execution/ModelInfo.h"
#include "ui/design/Symbol.h"

#include <QColor>
#include <QList>
#include <QPalette>

#include <optional>

class QPainter;

namespace vantrel {

// One provider's section of the model list.
struct ModelGroup {
    QString provider;
    QList<ModelInfo> models;
};

// How the model picker sorts and marks the catalogue: the provider a model id belongs to, the
// provider sections in their fixed order with models by display name, and the icon of a model.
class ModelGrouping
{
public:
    ModelGrouping() = delete;

    // The first matching test on the lower-cased id: "gemini" or "google" → Gemini; "openai",
    // "gpt-…" or "o4…" → OpenAI; "claude"/"anthropic" → Anthropic; "llama"/"meta" → Meta
    // (Llama); "grok"/"xai" → Grok; else Other.
    static QString detectProvider(const QString &modelId);
    // Sections in the order OpenAI, Gemini, Anthropic, Meta (Llama), Grok, Other, empty ones
    // left out; inside, display names compared case-insensitively in the user's locale, ties
    // in catalogue order.
    static QList<ModelGroup> groups(const QList<ModelInfo> &models);

    struct Icon {
        Symbol symbol;
        QColor color;
    };
    // "sparkles" blue for ids beginning "gemini-", "brain.head.profile" green for "gpt-" (both
    // case-sensitive), "cpu" grey otherwise and for no model.
    static Icon iconFor(const std::optional<ModelInfo> &model, const QPalette &palette);
    // The icon on its tile: the symbol in its colour over the same colour at 10 %.
    static void paintTile(QPainter &painter, const QRectF &box, const Icon &icon, qreal devicePixelRatio);

    static constexpr int tileSide = 24;
};

} // namespace vantrel
