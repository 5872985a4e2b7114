#include "ui/NameRule.h"

#include "core/Graphemes.h"

namespace vantrel {

std::optional<QString> NameRule::lengthProblem(const QString &name)
{
    // Counting is the slow part: a text with fewer UTF-16 units than the limit fits anyway.
    if (name.size() <= maxLength)
        return std::nullopt;
    const qsizetype length = graphemeCount(name);
    if (length <= maxLength)
        return std::nullopt;
    return QStringLiteral("The name is %1 characters long; shorten it to %2 or fewer.")
        .arg(QString::number(length), QString::number(maxLength));
}

} // namespace vantrel
