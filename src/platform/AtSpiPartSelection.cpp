#include "platform/AtSpiPartSelection.h"

namespace vantrel::platform {

QCoro::Task<std::optional<AtSpiPartSelection::Range>> AtSpiPartSelection::firstOf(QDBusConnection bus, atspi::Object part,
                                                                                QDeadlineTimer deadline)
{
    using namespace atspi;
    const auto range = co_await askObject(bus, part, kText, kGetSelection, oneNumber(0), deadline);
    if (!range || range->signature() != QLatin1String("ii"))
        co_return std::nullopt;
    Range selected{part, range->arguments().at(0).toInt(), range->arguments().at(1).toInt(), QString()};
    if (selected.to <= selected.from)
        co_return selected;
    const auto words = co_await askObject(bus, part, kText, kGetText, twoNumbers(selected.from, selected.to), deadline);
    if (!words || words->signature() != QLatin1String("s"))
        co_return std::nullopt;
    selected.words = words->arguments().constFirst().toString();
    co_return selected;
}

} // namespace vantrel::platform
