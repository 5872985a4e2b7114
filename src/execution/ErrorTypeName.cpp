#include "execution/ErrorTypeName.h"

#include <QByteArray>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vantrel {

namespace {
QString demangledName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString full = QString::fromUtf8(status == 0 && name ? name.get() : type.name());
    const qsizetype colon = full.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? full.mid(colon + 2) : full;
}
}

QString errorTypeName(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return demangledName(typeid(e));
    } catch (...) {
        return QStringLiteral("Error");
    }
}

} // namespace vantrel
