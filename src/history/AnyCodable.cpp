/*
 * Converts between JSON values and QVariant-backed AnyCodable values, recursing into arrays and
 * objects, and compares such values. kindOf maps a QVariant's type to String, Integer, Double,
 * Boolean, Array, Object or Unsupported, and both toJson and operator== branch on that kind. A
 * dotted path of keys and indices is threaded through the recursion, so an error names where it
 * arose, such as "Unsupported type at items.2". JSON null and undefined values, and non-finite
 * doubles, throw instead of converting.
 */
#include "history/AnyCodable.h"

#include "core/Json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace vantrel {

namespace {
// At the root (empty path) the message carries no location suffix.
QString at(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("Unsupported type") : QStringLiteral("Unsupported type at %1").arg(path);
}

// Key "b" under path "a" gives "a.b"; the second array element under "a" gives "a.1"; at the root
// the path is just the key.
QString child(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

// A number written as a whole number reads as an integer when it fits; any other as a double.
QVariant readNumber(const QJsonValue &json)
{
    // A whole-valued double such as 3.0 becomes qint64 3, while 2.5 stays a double. When
    // Json::toInt64 gives no value, or the round trip changes the number, the double is kept.
    if (Json::isInteger(json))
        return QVariant::fromValue<qint64>(json.toInteger());
    const double d = json.toDouble();
    if (const auto whole = Json::toInt64(d); whole && double(*whole) == d)
        return QVariant::fromValue<qint64>(*whole);
    return QVariant::fromValue<double>(d);
}
}

AnyCodable::Kind AnyCodable::kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return Kind::Integer;
    case QMetaType::ULongLong:
        // Values above the qint64 maximum are unsupported because Integer is encoded through
        // toLongLong.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()) ? Kind::Integer : Kind::Unsupported;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::QVariantList:
    // A QStringList counts as an array, and toList turns each string into a QVariant element.
    case QMetaType::QStringList:
        return Kind::Array;
    // Only QVariantMap counts as an object; any other map type falls through to Unsupported.
    case QMetaType::QVariantMap:
        return Kind::Object;
    default:
        return Kind::Unsupported;
    }
}

AnyCodable AnyCodable::fromJson(const QJsonValue &json, const QString &path)
{
    switch (json.type()) {
    case QJsonValue::String:
        return AnyCodable(json.toString());
    case QJsonValue::Double:
        return AnyCodable(readNumber(json));
    case QJsonValue::Bool:
        return AnyCodable(json.toBool());
    case QJsonValue::Array: {
        QVariantList out;
        const QJsonArray array = json.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            out.append(fromJson(array.at(i), child(path, QString::number(i))).value());
        return AnyCodable(out);
    }
    case QJsonValue::Object: {
        QVariantMap out;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out.insert(it.key(), fromJson(it.value(), child(path, it.key())).value());
        return AnyCodable(out);
    }
    default:
        // Null and undefined JSON values have no AnyCodable form.
        throw JsonDecodeError(at(path));
    }
}

QJsonValue AnyCodable::toJson(const QString &path) const
{
    switch (kind()) {
    case Kind::String:
        return m_value.toString();
    case Kind::Integer:
        return QJsonValue(m_value.toLongLong());
    case Kind::Double: {
        const double d = m_value.toDouble();
        // NaN and infinity have no JSON number form, so they throw with the path.
        if (!std::isfinite(d))
            throw JsonEncodeError(at(path));
        return QJsonValue(d);
    }
    case Kind::Boolean:
        return m_value.toBool();
    case Kind::Array: {
        QJsonArray out;
        const QVariantList list = m_value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            out.append(AnyCodable(list.at(i)).toJson(child(path, QString::number(i))));
        return out;
    }
    case Kind::Object: {
        QJsonObject out;
        const QVariantMap map = m_value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.insert(it.key(), AnyCodable(it.value()).toJson(child(path, it.key())));
        return out;
    }
    case Kind::Unsupported:
        break;
    }
    // Only the Unsupported kind reaches this point.
    throw JsonEncodeError(at(path));
}

bool AnyCodable::operator==(const AnyCodable &other) const
{
    const Kind k = kind();
    // Kinds must match first, so Integer 3 and Double 3.0 compare unequal. JSON 3.0 decoded by
    // fromJson is Integer and does equal Integer 3.
    if (k != other.kind())
        return false;
    switch (k) {
    case Kind::Integer:
        return m_value.toLongLong() == other.m_value.toLongLong();
    case Kind::Double:
        return m_value.toDouble() == other.m_value.toDouble();
    case Kind::Array: {
        const QVariantList a = m_value.toList(), b = other.m_value.toList();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!(AnyCodable(a.at(i)) == AnyCodable(b.at(i))))
                return false;
        return true;
    }
    case Kind::Object: {
        const QVariantMap a = m_value.toMap(), b = other.m_value.toMap();
        // QVariantMap keeps its keys sorted, so two maps with the same key set pass this check
        // whatever order the keys were inserted in.
        if (a.keys() != b.keys())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!(AnyCodable(it.value()) == AnyCodable(b.value(it.key()))))
                return false;
        return true;
    }
    case Kind::Unsupported:
        return m_value == other.m_value;
    // String and Boolean values land here and use plain QVariant equality.
    default:
        return m_value == other.m_value;
    }
}

} // namespace vantrel
