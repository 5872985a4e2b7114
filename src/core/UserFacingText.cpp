#include "core/UserFacingText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vantrel::UserFacingText {

QString sentence(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    static const QString endings = QStringLiteral(".!?…");
    if (endings.contains(trimmed.back()))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

namespace {

std::optional<QString> messageField(const QJsonObject &object)
{
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isString() && object.value(QLatin1String("message")).isString())
        return object.value(QLatin1String("message")).toString();
    if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
        return error.toObject().value(QLatin1String("message")).toString();
    return std::nullopt;
}

// Cut at a character boundary, never inside a user-perceived character.
QString shortened(const QString &line)
{
    if (line.size() <= maxCharacters)
        return line;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    finder.setPosition(int(maxCharacters - 1));
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return line.left(finder.position()).trimmed() + QStringLiteral("…");
}

} // namespace

std::optional<QString> serverMessage(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto message = messageField(document.object());
    if (!message)
        return std::nullopt;
    // One line: line breaks and runs of white space become single spaces.
    const QString line = message->simplified();
    static const QRegularExpression markup(QStringLiteral("<\\s*[A-Za-z!/?]"));
    if (line.isEmpty() || markup.match(line).hasMatch())
        return std::nullopt;
    return shortened(line);
}

} // namespace vantrel::UserFacingText
