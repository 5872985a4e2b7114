#pragma once

#include "core/TypeName.h"
#include "core/WireWord.h"

#include <QHash>
#include <QString>

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>

namespace vantrel {

class LoggingService;

// A registry of services keyed by their type's name (without namespaces): instances or
// factories. Nothing in the application resolves through it: services come from the
// composition root (AppServices) as constructor arguments. The root owns one registry and the
// one logging service.
class ServiceLocator
{
public:

    template<typename T>
    static QString key()
    {
        return unqualifiedTypeName(typeid(T));
    }

    template<typename T>
    void registerInstance(std::shared_ptr<T> instance)
    {
        m_services.insert(key<T>(), std::any(std::move(instance)));
    }
    template<typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> factory)
    {
        m_services.insert(key<T>(), std::any(std::move(factory)));
    }

    // A factory-registered type is made anew on every resolve.
    template<typename T>
    std::shared_ptr<T> resolve() const
    {
        const auto it = m_services.constFind(key<T>());
        if (it == m_services.constEnd())
            return nullptr;
        if (auto *instance = std::any_cast<std::shared_ptr<T>>(&it.value()))
            return *instance;
        if (auto *factory = std::any_cast<std::function<std::shared_ptr<T>()>>(&it.value()))
            return (*factory)();
        return nullptr;
    }
    template<typename T>
    std::shared_ptr<T> resolve(std::shared_ptr<T> fallback) const
    {
        auto found = resolve<T>();
        return found ? found : fallback;
    }

    template<typename T>
    void remove()
    {
        m_services.remove(key<T>());
    }
    void clear() { m_services.clear(); }

    // The static configuration, and the logging service given (the root's one).
    void registerCoreServices(std::shared_ptr<LoggingService> logging);

private:
    QHash<QString, std::any> m_services;
};

enum class LogLevel { Debug, Info, Warning, Error };

constexpr std::array<WireWord<LogLevel>, 4> wireWords(LogLevel)
{
    using enum LogLevel;
    return {{{Debug, "debug"}, {Info, "info"}, {Warning, "warning"}, {Error, "error"}}};
}
static_assert(wire::isWholeTable<LogLevel>());

class Error;

// A logging service that drops what it is given; the application logs through its channels.
class LoggingService
{
public:

    void log(const QString &message, LogLevel level, const QString &category);
    void logError(const QString &message, const Error *error, const QString &category);
    static QString composeErrorText(const QString &message, const Error *error);
};

} // namespace vantrel
