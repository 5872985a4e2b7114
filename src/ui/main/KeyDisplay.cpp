#include "ui/main/KeyDisplay.h"

#include "shortcuts/ModifierSymbol.h"

#include <QStringList>

#include <algorithm>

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

// This desktop's order of modifiers: Ctrl, Alt, Shift, Super.
int desktopRank(ModifierSymbol symbol)
{
    switch (symbol) {
    case ModifierSymbol::control:
        return 0;
    case ModifierSymbol::option:
        return 1;
    case ModifierSymbol::shift:
        return 2;
    case ModifierSymbol::command:
        return 3;
    }
    return 4;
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
    // Labels keep the order the keys were captured in; the desktop names modifiers in its own
    // order. Anything that is no modifier stays after them, in its place before the key.
    QList<std::pair<int, QString>> modifiers;
    for (const QString &part : parts) {
        const auto symbol = wire::parse<ModifierSymbol>(part.trimmed());
        modifiers.append(symbol ? std::pair(desktopRank(*symbol), modifierWord(*symbol)) : std::pair(4, part.trimmed()));
    }
    std::stable_sort(modifiers.begin(), modifiers.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList words;
    for (const auto &modifier : modifiers)
        words.append(modifier.second);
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
