#include "core/Json.h"

#include "core/IsoDate.h"

#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace vantrel {

JsonDecodeError::JsonDecodeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString JsonDecodeError::userText()
{
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

JsonEncodeError::JsonEncodeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace Json {

namespace {
QJsonDocument parseDocument(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(JsonDecodeError::userText());
    return doc;
}
}

QJsonObject parseObject(const QByteArray &body)
{
    const QJsonDocument doc = parseDocument(body);
    if (!doc.isObject())
        throw JsonDecodeError(QStringLiteral("Expected a JSON object."));
    return doc.object();
}

QJsonArray parseArray(const QByteArray &body)
{
    const QJsonDocument doc = parseDocument(body);
    if (!doc.isArray())
        throw JsonDecodeError(QStringLiteral("Expected a JSON array."));
    return doc.array();
}

QByteArray serialize(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray serialize(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QJsonValue finite(double value, const QString &field)
{
    if (!std::isfinite(value))
        throw JsonEncodeError(QStringLiteral("%1 is not a finite number").arg(field));
    return QJsonValue(value);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

std::optional<qint64> toInt64(double value)
{
    // 2^63 is exactly representable; anything at or past it is out of range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(value);
}

} // namespace Json

JsonReader::JsonReader(QJsonObject object, QString context)
    : m_object(std::move(object))
    , m_context(std::move(context))
{
}

bool JsonReader::has(const QString &key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
}

bool JsonReader::contains(const QString &key) const
{
    return m_object.contains(key);
}

void JsonReader::fail(const QString &key, const QString &expected) const
{
    const QString where = m_context.isEmpty() ? key : m_context + QLatin1Char('.') + key;
    throw JsonDecodeError(QStringLiteral("Field \"%1\": expected %2").arg(where, expected));
}

QJsonValue JsonReader::required(const QString &key) const
{
    if (!has(key))
        fail(key, QStringLiteral("a value, found none"));
    return m_object.value(key);
}

QString JsonReader::string(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isString())
        fail(key, QStringLiteral("a string"));
    return v.toString();
}

std::optional<QString> JsonReader::optString(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return string(key);
}

bool JsonReader::boolean(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isBool())
        fail(key, QStringLiteral("a boolean"));
    return v.toBool();
}

std::optional<bool> JsonReader::optBool(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return boolean(key);
}

qint64 JsonReader::int64(const QString &key, qint64 min, qint64 max) const
{
    const QJsonValue v = required(key);
    if (!v.isDouble())
        fail(key, QStringLiteral("an integer"));
    qint64 n = 0;
    if (Json::isInteger(v)) {
        n = v.toInteger();
    } else {
        // A whole number written with a fraction ("3.0") or beyond 2^63 arrives as a double.
        const double d = v.toDouble();
        const auto converted = Json::toInt64(d);
        if (!converted || double(*converted) != d)
            fail(key, QStringLiteral("an integer"));
        n = *converted;
    }
    if (n < min || n > max)
        fail(key, QStringLiteral("an integer in range"));
    return n;
}

std::optional<qint64> JsonReader::optInt64(const QString &key, qint64 min, qint64 max) const
{
    if (!has(key))
        return std::nullopt;
    return int64(key, min, max);
}

int JsonReader::int32(const QString &key) const
{
    return int(int64(key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> JsonReader::optInt32(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return int32(key);
}

double JsonReader::number(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        fail(key, QStringLiteral("a number"));
    return v.toDouble();
}

std::optional<double> JsonReader::optNumber(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return number(key);
}

QDateTime JsonReader::date(const QString &key) const
{
    const auto parsed = IsoDate::parse(string(key));
    if (!parsed)
        fail(key, QStringLiteral("an ISO 8601 date"));
    return *parsed;
}

std::optional<QDateTime> JsonReader::optDate(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return date(key);
}

QJsonObject JsonReader::obj(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isObject())
        fail(key, QStringLiteral("an object"));
    return v.toObject();
}

std::optional<QJsonObject> JsonReader::optObj(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return obj(key);
}

QJsonArray JsonReader::array(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isArray())
        fail(key, QStringLiteral("an array"));
    return v.toArray();
}

std::optional<QJsonArray> JsonReader::optArray(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return array(key);
}

QStringList JsonReader::stringList(const QString &key) const
{
    QStringList out;
    for (const auto &v : array(key)) {
        if (!v.isString())
            fail(key, QStringLiteral("an array of strings"));
        out.append(v.toString());
    }
    return out;
}

std::optional<QStringList> JsonReader::optStringList(const QString &key) const
{
    if (!has(key))
        return std::nullopt;
    return stringList(key);
}

QString JsonReader::enumRaw(const QString &key, const QStringList &rawValues) const
{
    const QString s = string(key);
    if (!rawValues.contains(s))
        fail(key, QStringLiteral("one of ") + rawValues.join(QLatin1String(", ")));
    return s;
}

} // namespace vantrel
