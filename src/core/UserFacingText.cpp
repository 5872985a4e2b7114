#include "core/UserFacingText.h"

#include "core/SuccessEnvelope.h"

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

bool insideSurrogatePair(const QString &text, qsizetype position)
{
    return position > 0 && position < text.size() && text.at(position).isLowSurrogate()
        && text.at(position - 1).isHighSurrogate();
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
    // Qt's finder takes the two halves of a character outside the first plane for two characters
    // when it follows a Thai, Devanagari or other letter whose script has break rules of its own
    // ("ก😀"): a cut there would leave half a character, drawn as a replacement glyph.
    while (insideSurrogatePair(line, finder.position()))
        finder.toPreviousBoundary();
    return line.left(finder.position()).trimmed() + QStringLiteral("…");
}

// Invisible characters that change how the text around them is ordered or shown.
bool isHiddenFormat(char32_t c)
{
    // Joiners stay: emoji sequences need them. Tag characters stay too: flags are made of them.
    if (c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F))
        return false;
    return QChar::category(c) == QChar::Other_Format;
}

// Control characters become spaces (a NUL or a line break still separates words); direction
// marks and overrides, other invisible format characters and lone surrogates go.
QString withoutHiddenCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (!isHiddenFormat(code)) {
                out.append(c);
                out.append(text.at(i + 1));
            }
            ++i;
            continue;
        }
        if (c.isSurrogate())
            continue;
        if (c.category() == QChar::Other_Control) {
            out.append(QLatin1Char(' '));
            continue;
        }
        if (isHiddenFormat(c.unicode()))
            continue;
        out.append(c);
    }
    return out;
}

} // namespace

std::optional<QString> backendText(const QString &text)
{
    // One line: line breaks and runs of white space become single spaces.
    const QString line = withoutHiddenCharacters(text).simplified();
    static const QRegularExpression markup(QStringLiteral("<\\s*[A-Za-z!/?]"));
    if (line.isEmpty() || markup.match(line).hasMatch())
        return std::nullopt;
    return shortened(line);
}

std::optional<QString> serverMessage(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto message = SuccessEnvelope::refusal(document.object()).userMessage;
    if (!message)
        return std::nullopt;
    return backendText(*message);
}

} // namespace vantrel::UserFacingText
