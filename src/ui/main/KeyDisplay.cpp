#include "ui/main/KeyDisplay.h"

#include "shortcuts/ModifierSymbol.h"

#include <QStringList>

namespace vantrel {

namespace {

QString modifierWord(ModifierSymbol symbol)
{
    switch (symbol) {
    case ModifierSymbol::command:
        return QStringLiteral("Super");
    case ModifierSymbol::option:
        return QStringLiteral("Alt");
    case ModifierSymbol::control:
        return QStringLiteral("Ctrl");
    case ModifierSymbol::shift:
        return QStringLiteral("Shift");
    }
    return {};
}

QString keyWord(const QString &key)
{
    if (key == QLatin1String("Return"))
        return QStringLiteral("Enter");
    if (key == QLatin1String("Delete"))
        return QStringLiteral("Backspace");
    return key;
}

// One step: "⌘+⇧+K". A "+" key itself ends a label as "++", so the last part is the key
// whatever it holds, and only the parts before it can be modifiers.
QString stepText(const QString &step)
{
    const QString trimmed = step.trimmed();
    if (trimmed.isEmpty())
        return {};
    QStringList parts = trimmed.split(QLatin1Char('+'));
    QString key = parts.takeLast();
    if (key.isEmpty() && !parts.isEmpty() && parts.last().isEmpty()) {
        parts.removeLast();
        key = QStringLiteral("+");
    }
    QStringList words;
    for (const QString &part : parts) {
        const auto symbol = modifierSymbolFromRawValue(part.trimmed());
        words.append(symbol ? modifierWord(*symbol) : part.trimmed());
    }
    words.append(keyWord(key.trimmed()));
    return words.join(QLatin1Char('+'));
}

} // namespace

QString KeyDisplay::text(const QString &storedLabel)
{
    QStringList steps;
    for (const QString &step : storedLabel.split(QLatin1Char(','))) {
        const QString shown = stepText(step);
        if (!shown.isEmpty())
            steps.append(shown);
    }
    return steps.join(QStringLiteral(", "));
}

} // namespace vantrel
